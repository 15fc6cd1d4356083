#include "engine/objects/file/SaveProgress.h"

#include <algorithm>

namespace Zelk {

SaveProgress& SaveProgress::Instance()
{
    static SaveProgress progress;
    return progress;
}

void SaveProgress::AddStep()
{
    m_percentage.store(std::min(100.0f, m_percentage.load() + m_step.load()));
}

bool SaveProgress::IsStopRequested() const
{
    const std::atomic<bool>* flag = m_stopFlag.load();
    return flag && flag->load();
}

} // namespace Zelk
