#pragma once

// CodeRuns: values over ranges of 32-bit codes (character codes, CIDs), held as non-overlapping
// runs so that a range from a file costs one entry whatever its length. A newer range cuts what
// it covers out of older runs and keeps their parts on either side. The payload is copied into
// each part a cut leaves, so a payload that depends on the code reads its run's start from the
// map key rather than storing it.
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

namespace Zelk {

template <class T>
class CodeRuns
{
public:
    struct Run
    {
        uint32_t high;
        T value;
    };
    using Map = std::map<uint32_t, Run>; // by low code
    using Entry = std::pair<const uint32_t, Run>;

    // Codes low..high (low <= high) take the value from now on.
    void Assign(uint32_t low, uint32_t high, T value)
    {
        auto it = m_runs.lower_bound(low);
        if (it != m_runs.begin()) {
            auto before = std::prev(it);
            if (before->second.high >= low) {
                Run cut = before->second;
                before->second.high = low - 1;
                if (cut.high > high)
                    m_runs.emplace(high + 1, std::move(cut));
            }
        }
        it = m_runs.lower_bound(low);
        while (it != m_runs.end() && it->first <= high) {
            if (it->second.high > high) {
                Run rest = std::move(it->second);
                m_runs.erase(it);
                m_runs.emplace(high + 1, std::move(rest));
                break;
            }
            it = m_runs.erase(it);
        }
        m_runs.emplace(low, Run{high, std::move(value)});
    }

    // The run holding the code (its low code and the run, lent); null when none does.
    const Entry* Find(uint32_t code) const
    {
        auto it = m_runs.upper_bound(code);
        if (it == m_runs.begin())
            return nullptr;
        --it;
        return it->second.high >= code ? &*it : nullptr;
    }

    // The value of the run holding the code; false, value unchanged, when none does.
    bool FindValue(uint32_t code, T& value) const
    {
        const Entry* run = Find(code);
        if (!run)
            return false;
        value = run->second.value;
        return true;
    }

    bool IsEmpty() const { return m_runs.empty(); }
    size_t Count() const { return m_runs.size(); }
    typename Map::const_iterator begin() const { return m_runs.begin(); }
    typename Map::const_iterator end() const { return m_runs.end(); }

private:
    Map m_runs;
};

} // namespace Zelk
