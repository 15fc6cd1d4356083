/*
 * Keeps the addresses in one process-wide set, so entering or opening with a text already there
 * adds no second entry.
 */
#include "app/operations/core/UrlHistory.h"

namespace Zelk::App {

UrlHistory& UrlHistory::Instance()
{
    static UrlHistory history;
    return history;
}

void UrlHistory::Open(const std::string& callers)
{
    // Only an empty history gets this starting entry.
    if (m_entries.empty())
        m_entries.insert("http://");
    if (!callers.empty())
        m_entries.insert(callers);
}

bool UrlHistory::Accept(const std::string& text)
{
    if (text.empty())
        return false;
    m_entries.insert(text);
    return true;
}

} // namespace Zelk::App
