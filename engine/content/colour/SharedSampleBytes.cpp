#include "engine/content/colour/SharedSampleBytes.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Zelk {

namespace {

struct Index
{
    std::mutex mutex;
    std::unordered_multimap<size_t, std::weak_ptr<const std::vector<uint8_t>>> tables;
    // The count at which tables no function holds any more are swept out: twice those left at
    // the last sweep, so that sweeping costs a constant share of the tables entered.
    size_t sweepAt = 64;
};

Index& TheIndex()
{
    // Never destroyed: functions may be freed while the process ends.
    static Index* const index = std::make_unique<Index>().release();
    return *index;
}

} // namespace

SharedSampleBytes::Bytes SharedSampleBytes::Share(std::vector<uint8_t> bytes)
{
    if (bytes.size() < kSharedFrom)
        return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    const size_t hash = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Index& index = TheIndex();
    std::lock_guard lock(index.mutex);
    auto [it, end] = index.tables.equal_range(hash);
    while (it != end) {
        if (Bytes held = it->second.lock()) {
            if (*held == bytes)
                return held;
            ++it;
        } else {
            it = index.tables.erase(it);
        }
    }
    Bytes made = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    index.tables.emplace(hash, made);
    if (index.tables.size() >= index.sweepAt) {
        std::erase_if(index.tables, [](const auto& entry) { return entry.second.expired(); });
        index.sweepAt = std::max<size_t>(64, 2 * index.tables.size());
    }
    return made;
}

} // namespace Zelk
