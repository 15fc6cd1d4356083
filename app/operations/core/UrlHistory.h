#pragma once

// UrlHistory: the web addresses entered during this run, offered by every later web-address
// editor: distinct texts (compared exactly, UTF-8), sorted. It lives for the process and is
// never written to disk.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Zelk::App {

class UrlHistory
{
public:
    static UrlHistory& Instance();

    // What an editor does when it is made for the caller's text: "http://" goes in when the
    // history is empty, and the caller's text when it is not empty.
    void Open(const std::string& callers);
    // OK of the editor: false for an empty text (refused, with the "Please enter or select URL!"
    // message, and the editor stays open); otherwise the text joins the history.
    bool Accept(const std::string& text);
    // The entries in the editor's (sorted) order.
    std::vector<std::string> GetEntries() const { return {m_entries.begin(), m_entries.end()}; }
    // For tests: back to the empty history of a new run.
    void Clear() { m_entries.clear(); }

private:
    std::set<std::string> m_entries;
};

// The text shown when an empty address is confirmed.
inline constexpr uint32_t kTextEnterUrl = 5573;

} // namespace Zelk::App
