#include "engine/editing/caret/Caret.h"

namespace Zelk {

void CCaret::AddMarkedResult(std::shared_ptr<SearchResult> result)
{
    if (result)
        m_markedResults.push_back(std::move(result));
}

} // namespace Zelk
