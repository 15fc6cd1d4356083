#include "engine/editing/caret/CaretEditSupport.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/Word.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"

namespace Zelk {

namespace {

using Fonts = std::vector<std::shared_ptr<FontResource>>;

// How many times the guard collects and takes the fonts when, between the collecting and the
// taking of the document's lock, an edit of another thread gave a page a font or a font held was
// unloaded.
constexpr int kFontTries = 3;

// The order in which the fonts' state locks are taken: Type 3 fonts first, since drawing or
// building a Type 3 glyph may show text in another font and takes that font's lock inside its
// own; then by address. The kind is the object's own class, which no loading changes.
bool LocksBefore(const std::shared_ptr<FontResource>& one, const std::shared_ptr<FontResource>& other)
{
    const bool oneType3 = dynamic_cast<const CFont_Resource_Type3*>(one.get()) != nullptr;
    const bool otherType3 = dynamic_cast<const CFont_Resource_Type3*>(other.get()) != nullptr;
    if (oneType3 != otherType3)
        return oneType3;
    return std::less<const FontResource*>{}(one.get(), other.get());
}

// The fonts met, each once: a page of many runs in few fonts is not sorted run by run.
struct FontSet
{
    Fonts fonts;
    std::unordered_set<const FontResource*> seen;

    void Add(const std::shared_ptr<FontResource>& font)
    {
        if (font && seen.insert(font.get()).second)
            fonts.push_back(font);
    }
};

void AddFontOf(const CPhrase* run, FontSet& fonts)
{
    if (run)
        fonts.Add(run->GetTextState().GetFont().GetFont());
}

void CollectFonts(PageElementSequence& sequence, FontSet& fonts)
{
    for (int32_t i = 0; i < sequence.Count(); ++i) {
        PageElement& element = *sequence.At(i);
        if (element.IsMarkedBlock()) {
            CollectFonts(static_cast<PageElementSequence&>(element), fonts);
            continue;
        }
        if (element.GetKind() != kElementTextObject)
            continue;
        const auto& text = static_cast<const TextObject&>(element);
        for (int32_t r = 0; r < text.Count(); ++r)
            AddFontOf(text.At(r), fonts);
    }
}

// The blocks also hold runs no text object lists: the spaces a page lacks after its words.
void CollectFonts(const TextBlockVector& blocks, FontSet& fonts)
{
    for (int32_t b = 0; b < blocks.Count(); ++b) {
        const TextBlock& block = blocks.At(b);
        for (int32_t p = 0; p < block.GetParagraphCount(); ++p) {
            const Paragraph& paragraph = block.GetParagraph(p);
            for (int32_t w = 0; w < paragraph.GetWordCount(); ++w) {
                const Word& word = paragraph.GetWord(w);
                for (int32_t part = 0; part < word.GetPartCount(); ++part)
                    AddFontOf(word.GetPart(part).GetPhrase(), fonts);
                AddFontOf(word.GetTrailer().GetPhrase(), fonts);
            }
        }
    }
}

// The fonts the runs of the pages first to last use (pages made and loaded only: the edit builds
// its pages first), each once, in the order their locks are taken. Read under the document's lock:
// another thread's edit may change the runs.
Fonts FontsOfPages(const PageList* pages, int32_t first, int32_t last, const Fonts& bringsIn)
{
    FontSet collected;
    for (const std::shared_ptr<FontResource>& font : bringsIn)
        collected.Add(font);
    for (int32_t index = std::max(first, 0); pages && index <= std::min(last, pages->Count() - 1); ++index) {
        Page* page = pages->MadePageAt(index);
        if (!page || !page->IsLoaded())
            continue;
        CollectFonts(page->GetElements(), collected);
        if (page->AreTextBlocksBuilt())
            if (const auto* blocks = dynamic_cast<const TextBlockVector*>(page->GetTextSlot()))
                CollectFonts(*blocks, collected);
    }
    Fonts fonts = std::move(collected.fonts);
    std::sort(fonts.begin(), fonts.end(), LocksBefore);
    return fonts;
}

} // namespace

void BuildEditPages(Document* document, PageList& pages, int32_t first, int32_t last)
{
    for (int32_t page = std::max(first, 0); page <= std::min(last, pages.Count() - 1); ++page) {
        Page* loaded = pages.GetPage(page);
        if (!loaded || loaded->AreTextBlocksBuilt())
            continue;
        // Building splits the page's runs: another thread drawing the page (an export, a print)
        // would read them as they change.
        if (document)
            document->BeginPageRearranging(loaded);
        try {
            BuildTextBlocks(*loaded);
        } catch (...) {
            if (document)
                document->EndPageRearranging(loaded);
            throw;
        }
        if (document)
            document->EndPageRearranging(loaded);
    }
}

CaretEditLock::CaretEditLock(Document* document, PageList* pages, int32_t first, int32_t last,
                             const Fonts& bringsIn)
{
    // The render thread is kept off the pages first: the pages are built below.
    if (document)
        m_pause.emplace(document->GetRenderThread());
    if (pages)
        BuildEditPages(document, *pages, first, last);
    if (!document)
        return;
    for (int attempt = 1;; ++attempt) {
        {
            const Locker reading(document->GetLock());
            m_fonts = FontsOfPages(pages, first, last, bringsIn);
        }
        // Each font is loaded again first (it may have been unloaded), holding no lock: loading
        // reads the font's object through the file, which takes the document's lock, and a query
        // made while the thread holds another font's state lock loads nothing.
        for (const std::shared_ptr<FontResource>& font : m_fonts)
            const ResourceStateLock loading = font->LockForReading();
        m_fontLocks.reserve(m_fonts.size());
        for (const std::shared_ptr<FontResource>& font : m_fonts)
            m_fontLocks.push_back(font->LockForReading());
        m_lock.emplace(document->GetLock());
        const Fonts now = FontsOfPages(pages, first, last, bringsIn);
        // Held, a font can no longer be unloaded; one unloaded meanwhile, or one an edit of
        // another thread gave a page meanwhile, means another try. After a few the edit goes ahead
        // all the same: such a font is measured as it comes.
        const bool allLoaded = std::all_of(m_fonts.begin(), m_fonts.end(), [](const auto& font) {
            return font->IsLoaded() || !font->GetReference();
        });
        if (attempt == kFontTries ||
            (allLoaded && std::includes(m_fonts.begin(), m_fonts.end(), now.begin(), now.end(), LocksBefore)))
            return;
        Release();
    }
}

void CaretEditLock::Release()
{
    m_lock.reset();
    while (!m_fontLocks.empty())
        m_fontLocks.pop_back();
    m_fonts.clear();
}

} // namespace Zelk
