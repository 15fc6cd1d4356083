// The differences within a pair of text blocks: which words were inserted, deleted or replaced,
// and which characters of the words both blocks have changed font, size or colour.
#include <deque>
#include <string>

#include "engine/content/colour/Color.h"
#include "engine/content/text/Phrase.h"
#include "engine/editing/compare/CompareDocuments.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/geometry/RoundToInt.h"

namespace Zelk {

namespace {

bool SameWord(const Word& a, const Word& b)
{
    // The texts must match exactly, so a change of case or punctuation makes a different word.
    return a.GetText().View() == b.GetText().View();
}

std::u16string TextOf(const std::vector<const Word*>& words)
{
    // The words' texts are joined as they are, with no separator added.
    std::u16string text;
    for (const Word* word : words)
        text += word->GetText().View();
    return text;
}

std::vector<Quadrangle> QuadsOf(const std::vector<const Word*>& words)
{
    std::vector<Quadrangle> quads;
    for (const Word* word : words) {
        std::vector<Quadrangle> own = word->GetSymbolQuads();
        quads.insert(quads.end(), own.begin(), own.end());
    }
    return quads;
}

void MoveQuad(Quadrangle& quad, float dx)
{
    for (Point& point : quad.points)
        point.x += dx;
}

std::u16string Decimal(int64_t value)
{
    std::u16string text;
    // to_string yields only digits and a minus sign here, so each char can be widened on its own.
    for (char c : std::to_string(value))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

// What a character looks like: its run's font, size on the page and colour.
struct Attributes
{
    std::string font;
    int32_t size = 0;
    uint32_t color = 0; // ARGB; only red, green and blue count

    bool SameAs(const Attributes& other) const
    {
        // The mask drops the alpha byte: 0x80FF0000 and 0xFFFF0000 count as the same colour.
        return size == other.size && (color & 0xFFFFFFu) == (other.color & 0xFFFFFFu) && font == other.font;
    }
};

// A run without a font keeps the empty name, and one without a fill colour keeps 0, which compares
// equal to black.
Attributes AttributesOf(const SymbolRef& symbol)
{
    const CPhrase& phrase = *symbol.GetPhrase();
    Attributes attributes;
    if (const auto& font = phrase.GetTextState().GetFont().GetFont())
        attributes.font = font->GetDisplayName().Str();
    // Held as a whole number, so a size difference that rounding removes is not reported.
    attributes.size = RoundToInt(phrase.GetScaledFontSize());
    const GraphicsState& state = phrase.GetPaintState();
    if (state.fillColor)
        attributes.color = state.fillColor->ToARGB(state.fillAlpha);
    return attributes;
}

// The order matters: CompareTextAttributes pairs the symbols of two such lists by index.
std::vector<SymbolRef> SymbolsOf(const std::vector<const Word*>& words)
{
    std::vector<SymbolRef> symbols;
    for (const Word* word : words)
        for (const WordPart& part : word->GetParts())
            for (const SymbolRef& symbol : part.GetSymbolRefs())
                symbols.push_back(symbol);
    return symbols;
}

std::u16string ColorText(uint32_t argb)
{
    // 0xFFFF8000 becomes "255.128.0.", with a dot after the last number too.
    return Decimal((argb >> 16) & 0xFF) + u"." + Decimal((argb >> 8) & 0xFF) + u"." + Decimal(argb & 0xFF) +
           u".";
}

} // namespace

// A greedy match: each older word takes its first occurrence among the newer words still queued.
// Newer words skipped on the way are inserted, older words not found are deleted. From "a b c" to
// "a x c", b is not found and waits; c is found at index 1, which makes x inserted, and the flush
// joins b and x into one Replace. From "a b" to "b a", a is matched past b, so b is reported as
// inserted and later as deleted.
void CompareDocuments::CompareBlockWords(const TextBlock& older, const TextBlock& newer)
{
    const std::vector<const Word*> olderList = older.GetWords();
    const std::vector<const Word*> newerList = newer.GetWords();
    std::deque<const Word*> olderQueue(olderList.begin(), olderList.end());
    std::deque<const Word*> newerQueue(newerList.begin(), newerList.end());
    WordList inserted, deleted, matchedOlder, matchedNewer;
    const Word* anchor = nullptr;
    while (!olderQueue.empty()) {
        const Word* first = olderQueue.front();
        size_t found = 0;
        while (found < newerQueue.size() && !SameWord(*newerQueue[found], *first))
            ++found;
        if (found < newerQueue.size()) {
            // The two lists grow together, so equal indexes hold the same word, as the attribute
            // comparison needs.
            matchedOlder.push_back(first);
            matchedNewer.push_back(newerQueue[found]);
            inserted.insert(inserted.end(), newerQueue.begin(),
                            newerQueue.begin() + static_cast<std::ptrdiff_t>(found));
            newerQueue.erase(newerQueue.begin(), newerQueue.begin() + static_cast<std::ptrdiff_t>(found));
            // After the erase the matched word is at the front. It is popped only after the flush,
            // which may need it to place a deletion mark in front of it.
            FlushDifference(inserted, deleted, newerQueue.front(), false);
            anchor = newerQueue.front();
            newerQueue.pop_front();
        } else {
            deleted.push_back(first);
        }
        olderQueue.pop_front();
    }
    CompareTextAttributes(matchedOlder, matchedNewer);
    // Newer words left after the last match count as inserted; with deletions still pending they
    // become one Replace.
    inserted.insert(inserted.end(), newerQueue.begin(), newerQueue.end());
    FlushDifference(inserted, deleted, anchor, true);
}

void CompareDocuments::FlushDifference(WordList& inserted, WordList& deleted, const Word* anchor, bool atEnd)
{
    // Words pending on both sides make one replacement, marked on the new words; the old ones
    // appear only in the annotation's text.
    if (!inserted.empty() && !deleted.empty()) {
        const std::vector<Quadrangle> quads = QuadsOf(inserted);
        const std::u16string contents =
            u"Old text:\n\"" + TextOf(deleted) + u"\"\nNew text:\n\"" + TextOf(inserted) + u"\"";
        AddDifference(Rectangle::BoundsOfQuads(quads), CUString(contents), Difference::Replace, quads);
    } else if (!inserted.empty()) {
        const std::vector<Quadrangle> quads = QuadsOf(inserted);
        AddDifference(Rectangle::BoundsOfQuads(quads), CUString(TextOf(inserted)), Difference::Insert, quads);
    } else if (!deleted.empty()) {
        std::vector<Quadrangle> quads;
        const std::vector<Quadrangle> anchorQuads =
            anchor ? anchor->GetSymbolQuads() : std::vector<Quadrangle>();
        if (!anchorQuads.empty()) {
            // A mark where the words were: at the start of the word that follows them, or past the
            // end of the last word both blocks have.
            Quadrangle quad = atEnd ? anchorQuads.back() : anchorQuads.front();
            // A first symbol with corners at x 100 and 106 gives a mark from 98 to 104; at the end
            // of the block the last symbol's quad moves 2 to the right instead.
            MoveQuad(quad, atEnd ? 2.0f : -2.0f);
            quads.push_back(quad);
        } else {
            // No word of the pair is left to mark the place: the deleted words' own places.
            quads = QuadsOf(deleted);
        }
        AddDifference(Rectangle::BoundsOfQuads(quads), CUString(TextOf(deleted)), Difference::Delete, quads);
    }
    inserted.clear();
    deleted.clear();
}

// Walks both symbol lists in step and gathers neighbouring symbols that share the same old look
// and the same new look into one annotation. If the last two letters of "cat" went from size 12 to
// 14, c is equal and only refreshes the records, a opens a group for 12 to 14, t joins it, and the
// final flush reports both together.
void CompareDocuments::CompareTextAttributes(const WordList& olderWords, const WordList& newerWords)
{
    const std::vector<SymbolRef> olderSymbols = SymbolsOf(olderWords);
    const std::vector<SymbolRef> newerSymbols = SymbolsOf(newerWords);
    Attributes oldRecord, newRecord;
    std::vector<SymbolRef> group;
    // True while the next differing symbol has to set the records for its group.
    bool newGroup = true;

    const auto flush = [&] {
        if (group.empty())
            return;
        // The text is built from the records, so they must still describe the group here: the loop
        // flushes before it overwrites them. Only the attributes that differ are written.
        std::u16string contents = u"Text attributes were changed:\n";
        if (oldRecord.font != newRecord.font)
            contents += u"\nOld font: " + CUString::FromUtf8(oldRecord.font).Str() + u"\nNew font: " +
                        CUString::FromUtf8(newRecord.font).Str() + u"\n";
        if (oldRecord.size != newRecord.size)
            contents += u"\nOld font size: " + Decimal(oldRecord.size) + u"\nNew font size: " +
                        Decimal(newRecord.size) + u"\n";
        if ((oldRecord.color & 0xFFFFFFu) != (newRecord.color & 0xFFFFFFu))
            contents +=
                u"\nOld color: " + ColorText(oldRecord.color) + u"\nNew color: " + ColorText(newRecord.color);
        std::vector<Quadrangle> quads;
        for (const SymbolRef& symbol : group)
            quads.push_back(symbol.GetPhrase()->MapRect(symbol.GetRect()));
        AddDifference(Rectangle::BoundsOfQuads(quads), CUString(contents), Difference::Change, quads);
        group.clear();
        oldRecord = Attributes();
        newRecord = Attributes();
    };

    // Equal words have equal symbol counts; should they not, the common length is compared.
    const size_t count = std::min(olderSymbols.size(), newerSymbols.size());
    for (size_t k = 0; k < count; ++k) {
        const Attributes olderAttributes = AttributesOf(olderSymbols[k]);
        const Attributes newerAttributes = AttributesOf(newerSymbols[k]);
        if (newerAttributes.SameAs(olderAttributes)) {
            flush();
            // With both records at this equal look, a changed symbol that follows differs from at
            // least one of them and so opens a new group.
            oldRecord = olderAttributes;
            newRecord = newerAttributes;
            newGroup = false;
            continue;
        }
        if (!olderAttributes.SameAs(oldRecord) || !newerAttributes.SameAs(newRecord)) {
            flush();
            newGroup = true;
        }
        group.push_back(newerSymbols[k]);
        if (newGroup) {
            oldRecord = olderAttributes;
            newRecord = newerAttributes;
            newGroup = false;
        }
    }
    // A group that reaches the last symbol has no later symbol to close it.
    flush();
}

} // namespace Zelk
