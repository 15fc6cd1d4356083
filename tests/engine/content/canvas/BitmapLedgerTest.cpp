// The ledger of kept bitmaps: several owners filling it past its budget lose their least recently
// used values first, whoever keeps them; a value a drawing holds outlives its eviction; an owner
// gone before its drop arrives is left alone; the glyph cache's shards count in it and are
// emptied when picked; threads keeping, finding and dropping at once leave the count exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/canvas/BitmapLedger.h"
#include "engine/content/canvas/GlyphMaskCache.h"
#include "engine/content/canvas/KeptBitmaps.h"
#include "engine/objects/geometry/Path.h"

namespace Zelk {
namespace {

// A kept value standing for a bitmap of the given bytes.
struct Blob
{
    std::string name;
    size_t bytes = 0;
};

using Owner = KeptBitmaps<Blob>;

std::shared_ptr<Blob> FindIn(Owner& owner, const std::string& name)
{
    return owner.Find([&](const Blob& blob) { return blob.name == name; });
}

// The names an owner keeps, in alphabetical order, and their bytes added to total.
std::string NamesIn(Owner& owner, const std::vector<std::string>& candidates, size_t& total)
{
    std::string names;
    for (const std::string& name : candidates)
        if (const auto blob = FindIn(owner, name)) {
            names += name;
            total += blob->bytes;
        }
    return names;
}

struct LedgerCase
{
    const char* what;
    // Steps, one per line: "keep OWNER NAME BYTES" or "use OWNER NAME", owners f, p and m (a
    // form's bitmaps, a pattern's cells, a soft mask's masks, each keeping at most four).
    const char* steps;
    // What each owner keeps at the end (names in alphabetical order), and the bytes held.
    const char* forms;
    const char* patterns;
    const char* masks;
    size_t held;
};

TEST(BitmapLedger, OwnersPastTheBudgetLoseTheirLeastRecentlyUsedFirst)
{
    const LedgerCase cases[] = {
        {"the oldest goes, whichever owner keeps it", "keep f a 40\nkeep p b 40\nkeep m c 40", "", "b", "c",
         80},
        {"a use makes a value recent again", "keep f a 40\nkeep p b 40\nuse f a\nkeep m c 40", "a", "", "c",
         80},
        {"a large value takes the room of several", "keep f a 30\nkeep p b 30\nkeep m c 30\nkeep f d 90", "d",
         "", "", 90},
        {"an owner keeps no more than its count",
         "keep f a 10\nkeep f b 10\nkeep f c 10\nkeep f d 10\nkeep f e 10", "bcde", "", "", 40},
        {"more than the whole budget is not kept and takes nothing", "keep f a 50\nkeep p z 101", "a", "", "",
         50},
        {"the budget exactly is kept; a byte more evicts", "keep f a 50\nkeep m b 50\nkeep p c 1", "", "c",
         "b", 51},
        {"an owner's own older values go as others' do",
         "keep f a 30\nkeep p b 30\nuse p b\nkeep f c 30\nkeep f d 30", "cd", "b", "", 90},
    };
    for (const LedgerCase& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapLedger ledger(100);
        {
            std::map<std::string, std::unique_ptr<Owner>> owners;
            for (const char* name : {"f", "p", "m"})
                owners[name] = std::make_unique<Owner>(4, ledger);
            std::istringstream steps(c.steps);
            std::string line;
            while (std::getline(steps, line)) {
                std::istringstream words(line);
                std::string verb, owner, name;
                size_t bytes = 0;
                words >> verb >> owner >> name >> bytes;
                ASSERT_TRUE(owners.count(owner)) << line;
                if (verb == "keep")
                    owners[owner]->Keep(std::make_shared<Blob>(Blob{name, bytes}), bytes);
                else
                    ASSERT_TRUE(FindIn(*owners[owner], name)) << line;
                EXPECT_LE(ledger.GetHeld(), ledger.GetBudget()) << line;
            }
            const std::vector<std::string> names{"a", "b", "c", "d", "e", "z"};
            size_t total = 0;
            EXPECT_EQ(NamesIn(*owners["f"], names, total), c.forms);
            EXPECT_EQ(NamesIn(*owners["p"], names, total), c.patterns);
            EXPECT_EQ(NamesIn(*owners["m"], names, total), c.masks);
            // What the owners keep is what the ledger counts.
            EXPECT_EQ(total, c.held);
            EXPECT_EQ(ledger.GetHeld(), c.held);
        }
        // Owners gone, nothing is left counted.
        EXPECT_EQ(ledger.GetHeld(), 0u);
        EXPECT_EQ(ledger.GetCount(), 0u);
    }
}

TEST(BitmapLedger, AValueInUseOutlivesItsEviction)
{
    BitmapLedger ledger(100);
    Owner forms(4, ledger), masks(4, ledger);
    forms.Keep(std::make_shared<Blob>(Blob{"page", 60}), 60);
    // A drawing holds the bitmap while another cache takes its room.
    std::shared_ptr<Blob> drawing = FindIn(forms, "page");
    ASSERT_TRUE(drawing);
    const std::weak_ptr<Blob> watch = drawing;
    EXPECT_TRUE(masks.Keep(std::make_shared<Blob>(Blob{"mask", 60}), 60));
    EXPECT_FALSE(FindIn(forms, "page"));
    EXPECT_EQ(ledger.GetHeld(), 60u);
    // Still whole for the drawing, freed when it lets go.
    EXPECT_EQ(drawing->name, "page");
    EXPECT_EQ(drawing->bytes, 60u);
    drawing.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(BitmapLedger, ADropArrivingAfterItsOwnerWentDoesNothing)
{
    BitmapLedger ledger(100);
    BitmapLedger::Evictions evictions;
    std::weak_ptr<Blob> watch;
    BitmapLedger::Ticket large;
    {
        Owner forms(4, ledger);
        auto blob = std::make_shared<Blob>(Blob{"a", 60});
        watch = blob;
        forms.Keep(std::move(blob), 60);
        // The ledger picks the form's value; the drop waits, as it would behind the caller's lock.
        large = ledger.Enter(60, nullptr, evictions);
        ASSERT_FALSE(evictions.IsEmpty());
        EXPECT_EQ(ledger.GetHeld(), 60u);
    }
    EXPECT_TRUE(watch.expired());
    evictions.Run();
    EXPECT_EQ(ledger.GetHeld(), 60u);
    large = {};
    EXPECT_EQ(ledger.GetHeld(), 0u);
    EXPECT_EQ(ledger.GetCount(), 0u);
}

// A glyph-like outline: a square of the given side in text space units.
std::shared_ptr<const Path> Square(float side)
{
    auto path = std::make_shared<Path>(Path::kFillWinding);
    path->AddRectangle(0, 0, side, side);
    return path;
}

TEST(BitmapLedger, GlyphShardsCountInItAndAreEmptiedWhenPicked)
{
    BitmapLedger ledger(size_t{1} << 20);
    GlyphMaskCache glyphs(size_t{1} << 20, &ledger);
    Owner forms(4, ledger);
    const std::shared_ptr<const Path> outline = Square(1.0f);
    std::vector<GlyphMaskPtr> held;
    for (int size = 20; size < 60; ++size)
        held.push_back(glyphs.Get(outline, GlyphMaskCache::Round(size, 0, 0, size), 0, 0));
    ASSERT_GT(glyphs.GetByteCount(), 0u);
    EXPECT_EQ(ledger.GetHeld(), glyphs.GetByteCount());

    // A form's bitmap needs the room: the shards, used before it, are emptied.
    const size_t glyphBytes = glyphs.GetByteCount();
    const size_t formBytes = ledger.GetBudget() - glyphBytes / 2;
    ASSERT_TRUE(forms.Keep(std::make_shared<Blob>(Blob{"form", formBytes}), formBytes));
    EXPECT_LE(glyphs.GetByteCount(), glyphBytes / 2);
    EXPECT_LT(glyphs.GetCount(), held.size());
    EXPECT_EQ(ledger.GetHeld(), glyphs.GetByteCount() + formBytes);
    // Masks handed out stay whole, and the cache makes masks again, counted again (one too large
    // for the thread's own table, so that a shard keeps it): its shard is now the most recent,
    // and the shards left over from before go to make room beside the form.
    for (const auto& mask : held)
        EXPECT_EQ(mask->Bytes().size(),
                  static_cast<size_t>(mask->stride) * static_cast<size_t>(mask->height));
    const auto large = glyphs.Get(outline, GlyphMaskCache::Round(100, 0, 0, 100), 0, 0);
    EXPECT_GE(glyphs.GetByteCount(), large->Bytes().size());
    EXPECT_TRUE(FindIn(forms, "form"));
    EXPECT_LE(ledger.GetHeld(), ledger.GetBudget());
    EXPECT_EQ(ledger.GetHeld(), glyphs.GetByteCount() + (FindIn(forms, "form") ? formBytes : 0));
    glyphs.Clear();
    forms.Clear();
    EXPECT_EQ(ledger.GetHeld(), 0u);
}

// Threads keep, find and drop values in owners of their own and owners they share, while glyph
// masks are made; once they are done, the ledger counts exactly what the owners keep.
TEST(BitmapLedger, ThreadsKeepingFindingAndDroppingAtOnceLeaveTheCountExact)
{
    constexpr size_t kBytes = 1000;
    BitmapLedger ledger(20 * kBytes + kBytes / 2);
    GlyphMaskCache glyphs(size_t{256} << 10, &ledger);
    const std::shared_ptr<const Path> outline = Square(1.0f);
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < 8; ++i)
        owners.push_back(std::make_unique<Owner>(4, ledger));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int i = 0; i < 2000; ++i) {
                Owner& owner = *owners[random() % owners.size()];
                const std::string name = std::to_string(random() % 6);
                switch (random() % 5) {
                case 0:
                case 1:
                    owner.Keep(std::make_shared<Blob>(Blob{name, kBytes}), kBytes);
                    break;
                case 2: {
                    const auto blob = FindIn(owner, name);
                    EXPECT_TRUE(!blob || blob->bytes == kBytes);
                    break;
                }
                case 3:
                    owner.RemoveIf([&](const Blob& blob) { return blob.name == name; });
                    break;
                default:
                    glyphs.Get(outline, GlyphMaskCache::Round(8 + random() % 24, 0, 0, 10), 0, 0);
                    break;
                }
                EXPECT_LE(ledger.GetHeld(), ledger.GetBudget());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    size_t kept = 0;
    for (const auto& owner : owners)
        kept += owner->GetCount() * kBytes;
    EXPECT_EQ(ledger.GetHeld(), kept + glyphs.GetByteCount());
    owners.clear();
    glyphs.Clear();
    EXPECT_EQ(ledger.GetHeld(), 0u);
    EXPECT_EQ(ledger.GetCount(), 0u);
}

} // namespace
} // namespace Zelk
