/*
 * Keeps one lock-free count of granted bytes for the whole process.
 */
#include "engine/content/canvas/CachedBitmapBudget.h"

#include <atomic>

#include "engine/content/canvas/DrawingBudgets.h"

namespace Zelk {

namespace {

std::atomic<size_t> g_held{0};

} // namespace

bool CachedBitmapBudget::TryTake(size_t bytes)
{
    size_t held = g_held.load();
    do {
        // Testing bytes first keeps the subtraction from wrapping; a failed exchange reloads held,
        // so the limit is checked again.
        if (bytes > kBudgetCachedBitmapBytes || held > kBudgetCachedBitmapBytes - bytes)
            return false;
    } while (!g_held.compare_exchange_weak(held, held + bytes));
    return true;
}

void CachedBitmapBudget::Give(size_t bytes)
{
    // Giving back more than was taken would wrap the unsigned count.
    g_held.fetch_sub(bytes);
}

size_t CachedBitmapBudget::Held()
{
    return g_held.load();
}

} // namespace Zelk
