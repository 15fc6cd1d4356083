/*
 * Exports the pages of a PDF document into a word processor's document through WordSink. Run
 * checks that the target can be written and is not open, adds a document and lets ExportPages fill
 * it; for each page CollectEntries gives images and text blocks in reading order, and ExportImage
 * or ExportTextBlock writes them at the document's end. After each paragraph, item and page, Step
 * looks for a stop request and moves the progress bar. A completed export is saved by Finish; a
 * stopped or failed one stays open in the sink, for Finish to save or Discard to close. The built
 * document is found again by its name, held in m_builtName.
 */
#include "app/operations/core/ConvertManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "app/operations/core/FormPictures.h"
#include "app/operations/core/PageImageExport.h"
#include "app/operations/core/WordFontNames.h"
#include "app/operations/core/WordSink.h"
#include "app/shell/core/texts/ReadingOrder.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::App {

namespace {

constexpr float kMinPageCentimetres = 0.26f;
constexpr float kMaxPageCentimetres = 55.87f;
constexpr int32_t kWrapInLine = 7;
// The character the word processor takes as a manual line break.
constexpr char16_t kLineBreak = u'\v';

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The lengths are compared first because this form of std::equal reads as many characters from
    // b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool FileExists(const std::string& path)
{
    // lstat does not follow links, so a link counts as present even when its target is missing.
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0;
}

// The page's size as it is shown, in millimetres: turned by its /Rotate.
Extent DisplayedSizeMm(Page& page)
{
    // A quarter turn exchanges width and height, so a portrait page shown on its side is exported
    // as a landscape one.
    Extent size = page.GetPageSizeMM();
    Matrix turn;
    turn.Rotate(static_cast<float>(page.GetRotation()), false);
    turn.TransformExtent(size);
    return size;
}

// Takes one phrase's text with the font, size and colour it is painted in. A phrase without a font
// leaves the name empty, and one whose font has no descriptor is judged by the font's name and a
// default face.
FormattedRun RunOfPhrase(const CPhrase& phrase)
{
    FormattedRun run;
    run.text = std::u16string(phrase.GetText().View());
    const float size = phrase.GetScaledFontSize();
    // Cut down to a whole number, so 11.9 becomes 11. Values that are not finite or are too large
    // give 0, since converting them to an integer would be undefined; WriteRuns takes 0 as "set no
    // font".
    run.size = std::isfinite(size) && std::fabs(size) < 1.0e6f ? static_cast<int32_t>(size) : 0;
    const GraphicsState& state = phrase.GetPaintState();
    // Without a fill colour the text is opaque black.
    run.colour = state.fillColor ? state.fillColor->ToARGB(state.fillAlpha) : 0xFF000000u;
    const auto& font = phrase.GetTextState().GetFont().GetFont();
    if (font) {
        PdfFontFace face;
        if (const auto& descriptor = font->GetDescriptor())
            face = {descriptor->GetFlags(), descriptor->GetItalicAngle(), descriptor->GetFontWeight()};
        WordFont word = WordFontOf(font->GetBaseFont().View(), face);
        run.fontName = std::move(word.family);
        run.bold = word.bold;
        run.italic = word.italic;
    }
    return run;
}

// The text of a word as the export writes it: its parts' runs.
std::u16string WordText(const Word& word)
{
    // The word's trailing symbol is left out, so a word with nothing else gives an empty text.
    // KeepsLineBreak relies on this to step over such words.
    std::u16string text;
    for (const WordPart& part : word.GetParts())
        if (const CPhrase* phrase = part.GetPhrase())
            text += phrase->GetText().View();
    return text;
}

bool AllOf(std::u16string_view text, std::u16string_view characters)
{
    // Empty text is refused, otherwise a word without text would pass as a page number or a
    // leader.
    return !text.empty() && text.find_first_not_of(characters) == std::u16string_view::npos;
}

// A page number of a table of contents: arabic, or roman in one case.
bool IsPageNumber(std::u16string_view text)
{
    return (text.size() <= 5 && AllOf(text, u"0123456789")) || (text.size() <= 7 && AllOf(text, u"ivxlc")) ||
           (text.size() <= 7 && AllOf(text, u"IVXLC"));
}

// Dots (or a rule) that lead the eye to a page number.
bool IsLeader(std::u16string_view text)
{
    return AllOf(text, u"._\u00B7\u2024\u2026\u22C5");
}

// The mark that begins an item of a list: a bullet or dash, or a number or letter closed by "."
// or ")" ("3.", "b)", "(iv)"). A section number such as "3.1" is none: prose cites them.
bool IsListMarker(std::u16string_view text)
{
    if (text.empty())
        return false;
    // Bullets, which may stand against the item's first word; dashes and stars stand alone.
    static constexpr std::u16string_view kBullets =
        u"\u2022\u25E6\u25AA\u25AB\u2023\u2043\u25CF\u25CB\u25A0\u25A1\u25BA\u2713\u27A2";
    if (kBullets.find(text.front()) != std::u16string_view::npos)
        return true;
    if (text.size() == 1 &&
        std::u16string_view(u"-*\u2013\u2014\u00B7").find(text.front()) != std::u16string_view::npos)
        return true;
    // From here on the marker is a short body with its closing mark. "(iv)" loses its bracket
    // first, and an opened marker must end in ")", so "(iv." is refused.
    std::u16string_view body = text;
    const bool opened = body.front() == u'(';
    if (opened)
        body.remove_prefix(1);
    // The length is tested before back() is called, because "(" alone leaves the body empty. "3.1"
    // fails here, as it ends in a digit.
    if (body.size() < 2 || (body.back() != u'.' && body.back() != u')') || (opened && body.back() != u')'))
        return false;
    body.remove_suffix(1);
    // Up to three digits, one ASCII letter or up to four roman digits in one case: "12." and "b)"
    // pass, "1234." does not. The test against 0x80 comes before isalpha, since the cast would cut
    // a wider character down to some unrelated one.
    return (body.size() <= 3 && AllOf(body, u"0123456789")) ||
           (body.size() == 1 && body.front() < 0x80 &&
            std::isalpha(static_cast<unsigned char>(body.front()))) ||
           (body.size() <= 4 && (AllOf(body, u"ivx") || AllOf(body, u"IVX")));
}

// Whether the page's line that ends with the word at last (the line starting at first) ends where
// the text must too: an entry of a table of contents (a page number after its leader), or a line
// before the next item of a list.
bool KeepsLineBreak(const std::vector<Word>& words, size_t first, size_t last)
{
    // The last word of the paragraph needs no break, as the paragraph itself ends there.
    if (last + 1 >= words.size())
        return false;
    if (IsPageNumber(WordText(words[last]))) {
        // The leader before it, past the words that are only spaces.
        size_t before = last;
        // Bounded by first, so that a leader on the line before is not taken for this one. A line
        // of "Scope", "....." and "12" keeps its break; "see page 12" does not on this ground.
        while (before > first && WordText(words[before - 1]).empty())
            --before;
        if (before > first && IsLeader(WordText(words[before - 1])))
            return true;
    }
    size_t next = last + 1;
    // Stops at the last word at the latest, so that next stays a valid index even when only empty
    // words follow.
    while (next + 1 < words.size() && WordText(words[next]).empty())
        ++next;
    return IsListMarker(WordText(words[next]));
}

float Distance(const Point& a, const Point& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Holds a page for reading while it lives.
class PageReading
{
public:
    // The release is in the destructor, so the hold ends on every way out of the block, a failed
    // export or an exception included. The object cannot be copied, as a copy would release the
    // page twice.
    PageReading(Document& document, const Page& page) : m_document(document), m_page(page)
    {
        m_document.HoldPageForReading(&m_page);
    }
    ~PageReading() { m_document.ReleasePageFromReading(&m_page); }
    PageReading(const PageReading&) = delete;
    PageReading& operator=(const PageReading&) = delete;

private:
    Document& m_document;
    const Page& m_page;
};

} // namespace

// Joins neighbouring pieces of equal format, so that a word split into several phrases goes to the
// sink as one run. Order is kept, and equal pieces with a different one between them stay apart.
std::vector<FormattedRun> MergeRuns(const std::vector<FormattedRun>& pieces)
{
    std::vector<FormattedRun> runs;
    for (const FormattedRun& piece : pieces) {
        if (!runs.empty()) {
            FormattedRun& open = runs.back();
            // Alpha is left out of the comparison because WordColour drops it too: pieces that
            // differ only in opacity would look the same in the output.
            if ((open.colour & 0xFFFFFFu) == (piece.colour & 0xFFFFFFu) && open.fontName == piece.fontName &&
                open.size == piece.size && open.bold == piece.bold && open.italic == piece.italic) {
                open.text += piece.text;
                continue;
            }
        }
        runs.push_back(piece);
    }
    return runs;
}

// Turns 0xAARRGGBB into 0x00BBGGRR: red and blue change places and alpha is dropped, so 0xFFFF8000
// becomes 0x000080FF.
uint32_t WordColour(uint32_t argb)
{
    return ((argb & 0xFFu) << 16) | (argb & 0xFF00u) | ((argb >> 16) & 0xFFu);
}

std::string WordTargetPath(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : path.substr(dot);
    std::string target(path);
    // The extension is added, not replaced, and compared with its case: "a.pdf" becomes
    // "a.pdf.doc". A path that already ends in ".doc" or ".docx" comes back unchanged, so a second
    // call does no harm.
    if (extension != ".doc" && extension != ".docx")
        target += ".doc";
    return target;
}

float WordPageCentimetres(float millimetres)
{
    // 210 mm gives 21 cm; 1000 mm would give 100 cm and is held at 55.87.
    return std::clamp(millimetres / 10.0f, kMinPageCentimetres, kMaxPageCentimetres);
}

std::string OfficeLockFilePath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "/d/a.doc" gives "/d/.~lock.a.doc#", the file LibreOffice keeps beside a document while it
    // is open.
    return std::string(folder) + ".~lock." + std::string(name) + "#";
}

float ConvertProgress::Percentage() const
{
    if (m_pageCount <= 0)
        return 100.0f;
    // Each level splits the share of the level above. With 4 pages, 5 items and 4 paragraphs, the
    // shares are 25, 5 and 1.25, so one page, two items and one paragraph done give 36.25. This
    // holds only if the finer counts are back at 0 when a coarser one advances. A level with no
    // count passes its share on undivided.
    const float perPage = 100.0f / static_cast<float>(m_pageCount);
    const float perItem = m_itemCount > 0 ? perPage / static_cast<float>(m_itemCount) : perPage;
    const float perParagraph =
        m_paragraphCount > 0 ? perItem / static_cast<float>(m_paragraphCount) : perItem;
    return perItem * static_cast<float>(m_itemsDone) + perPage * static_cast<float>(m_pagesDone) +
           perParagraph * static_cast<float>(m_paragraphsDone);
}

ConvertManager::ConvertManager(Document& document, WordSink& sink, ConvertHost& host, std::string targetPath)
    : m_document(document), m_sink(sink), m_host(host), m_target(std::move(targetPath))
{
}

// Returns 1 only for a saved document. Every return closes the progress first, and the refusals
// after a successful Open also let the sink quit if it holds no documents.
int32_t ConvertManager::Run()
{
    m_host.SetTitle(kConvertTitleText);
    if (!m_sink.Open()) {
        m_host.CloseProgress();
        return 0;
    }
    // The extension is settled before the checks, so that they test the very path that Finish
    // saves to.
    m_target = WordTargetPath(m_target);
    if (!m_sink.CanSaveAs(m_target)) {
        m_host.ShowMessage(kConvertCannotSaveText, m_target);
        QuitWhenEmpty();
        m_host.CloseProgress();
        return 0;
    }
    // Two signs of an open target: a lock file beside it, or a document of that name in the sink
    // itself. The search ends at the first hit.
    bool open = FileExists(OfficeLockFilePath(m_target));
    for (int32_t index = 0; index < m_sink.DocumentCount() && !open; ++index)
        open = EqualIgnoringCase(m_sink.DocumentFullName(index), m_target);
    if (open) {
        m_host.ShowMessage(kConvertAlreadyOpenText, {});
        QuitWhenEmpty();
        m_host.CloseProgress();
        return 0;
    }
    m_builtName = m_sink.AddDocument();
    if (m_builtName.empty()) {
        QuitWhenEmpty();
        m_host.CloseProgress();
        return 0;
    }
    bool exported = false;
    try {
        exported = ExportPages();
    } catch (const std::exception&) {
        exported = false; // the engine failed on a page: what was written so far is offered
    }
    if (!exported) {
        // The document is neither saved nor closed here, and m_builtName still names it, so Finish
        // or Discard can be called afterwards.
        m_stopped = true;
        m_host.CloseProgress();
        return 0;
    }
    const bool saved = Finish();
    m_host.CloseProgress();
    return saved ? 1 : 0;
}

bool ConvertManager::Finish()
{
    const int32_t index = FindBuiltDocument();
    // The document may be gone from the sink by now; then nothing is saved and no message is
    // shown.
    if (index < 0)
        return false;
    if (!m_sink.SaveAs(index, m_target)) {
        m_host.ShowMessage(kConvertCannotSaveText, m_target);
        return false;
    }
    // After saving, the document is looked up under its new name. When saving fails the old name
    // stays, so another Finish or a Discard still finds it.
    m_builtName = m_target;
    QuitWhenEmpty();
    m_host.ShowDocument(m_target);
    return true;
}

void ConvertManager::Discard()
{
    const int32_t index = FindBuiltDocument();
    if (index < 0)
        return;
    m_sink.Close(index, false);
    QuitWhenEmpty();
}

int32_t ConvertManager::FindBuiltDocument() const
{
    // Searched anew on each call instead of keeping an index, which would point to another
    // document once one before it has been closed.
    for (int32_t index = 0; index < m_sink.DocumentCount(); ++index)
        if (EqualIgnoringCase(m_sink.DocumentFullName(index), m_builtName))
            return index;
    return -1;
}

void ConvertManager::QuitWhenEmpty()
{
    // Documents still open in the sink, which may be the user's own, keep it running.
    if (m_sink.DocumentCount() == 0)
        m_sink.Quit();
}

// False when the user stops the export, a page cannot be loaded or an item cannot be written; what
// is already in the sink stays there.
bool ConvertManager::ExportPages()
{
    // An empty selection means the whole document. The indices are 0-based and exported in the
    // order given.
    std::vector<int32_t> indices = m_pages;
    if (indices.empty()) {
        indices.resize(static_cast<size_t>(m_document.GetPageCount()));
        for (size_t index = 0; index < indices.size(); ++index)
            indices[index] = static_cast<int32_t>(index);
    }
    const auto count = static_cast<int32_t>(indices.size());
    m_progress.SetPageCount(count);
    if (count == 0)
        return true;
    const bool unload = count >= kUnloadPageCount;
    PageList& pages = m_document.GetPageList();
    Page* page = pages.GetPage(indices[0]);
    if (!page)
        return false;
    Extent current = DisplayedSizeMm(*page);
    // Starts at zero so that the first page's size differs from it and is set. Later the size is
    // set only where it changes.
    Extent previous{0.0f, 0.0f};
    for (int32_t position = 0; position < count; ++position) {
        if (current.width != previous.width || current.height != previous.height)
            SetPageSize(current.width, current.height);
        {
            // Held as a reader of its text, so that no export drawing unloads it meanwhile.
            const PageReading reading(m_document, *page);
            // The entries point into the page and its text blocks, so they live in the same block
            // as the hold and are gone before the page may be unloaded.
            const std::vector<Entry> entries = CollectEntries(*page);
            m_progress.SetItemCount(static_cast<int32_t>(entries.size()));
            for (const Entry& entry : entries) {
                const bool done = entry.textBlock ? ExportTextBlock(*entry.textBlock)
                                                  : ExportImage(*entry.image, page->GetRotation());
                if (!done)
                    return false;
            }
        }
        // A page that is modified, shown or being drawn stays loaded.
        if (unload && !page->IsModified())
            m_document.UnloadPageIfUnused(indices[static_cast<size_t>(position)]);
        if (position + 1 < count) {
            // The next page is fetched now because the kind of break depends on its size. A page
            // size belongs to a section, so a changed size needs a section break; the next pass
            // then sets the size on that new last section. Two A4 pages followed by a landscape
            // one get a page break, then a section break.
            page = pages.GetPage(indices[static_cast<size_t>(position) + 1]);
            if (!page)
                return false;
            previous = current;
            current = DisplayedSizeMm(*page);
            const bool same = current.width == previous.width && current.height == previous.height;
            m_sink.InsertBreak(same ? WordBreak::Page : WordBreak::NextPageSection);
        }
        if (!Step(&ConvertProgress::PageDone))
            return false;
    }
    return true;
}

void ConvertManager::SetPageSize(float widthMm, float heightMm)
{
    m_sink.SetLastSectionPageSize(m_sink.CentimetersToPoints(WordPageCentimetres(widthMm)),
                                  m_sink.CentimetersToPoints(WordPageCentimetres(heightMm)));
}

// Each entry has exactly one of its two pointers set, and ExportPages tells them apart by
// textBlock. The text block pointers hold only until the page's blocks are built again.
std::vector<ConvertManager::Entry> ConvertManager::CollectEntries(Page& page)
{
    std::vector<Entry> entries;
    // Images first, in the element tree's order; sequences and marked content are entered.
    std::vector<std::pair<PageElementSequence*, int32_t>> stack{{&page.GetElements(), 0}};
    // An explicit stack of sequences, each with the index of its next element, takes the place of
    // recursion.
    while (!stack.empty()) {
        auto& [sequence, next] = stack.back();
        if (next >= sequence->Count()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before anything is pushed, because emplace_back may reallocate the
        // stack and leave sequence and next dangling.
        PageElement* element = sequence->At(next++);
        if (!element)
            continue;
        if (element->GetKind() == kElementSequence || element->IsMarkedBlock())
            stack.emplace_back(static_cast<PageElementSequence*>(element), 0);
        else if (element->GetKind() == kElementInlineImage || element->GetKind() == kElementRasterImage)
            entries.push_back({element, nullptr});
    }
    try {
        BuildTextBlocks(page);
        for (const TextBlock& block : GetTextBlocks(page))
            entries.push_back({nullptr, &block});
    } catch (const std::exception&) {
        // A page whose text cannot be built gives its images only.
    }

    // One place per entry, in the same order, so that the indices ReadingOrderOf returns can be
    // used on entries directly.
    std::vector<ReadingOrderPlace> places;
    places.reserve(entries.size());
    for (const Entry& entry : entries) {
        ExportItem item;
        item.textBlock = entry.textBlock;
        item.graphics = entry.image ? static_cast<const GraphicsObject*>(entry.image) : nullptr;
        places.push_back(ReadingOrderPlaceOf(item));
    }
    std::vector<Entry> ordered;
    ordered.reserve(entries.size());
    for (const size_t index : ReadingOrderOf(places))
        ordered.push_back(entries[index]);
    entries.swap(ordered);
    return entries;
}

// Writes each paragraph of the block as one paragraph of the output. The page's line ends are
// dropped and the text flows again, except where KeepsLineBreak asks for a break.
bool ConvertManager::ExportTextBlock(const TextBlock& block)
{
    m_progress.SetParagraphCount(static_cast<int32_t>(block.GetParagraphs().size()));
    for (const Paragraph& paragraph : block.GetParagraphs()) {
        std::vector<FormattedRun> pieces;
        const std::vector<Word>& words = paragraph.GetWords();
        const std::vector<int32_t>& lineStarts = paragraph.GetLineStarts();
        size_t line = 0;
        size_t lineFirst = 0;
        for (size_t index = 0; index < words.size(); ++index) {
            const Word& word = words[index];
            for (const WordPart& part : word.GetParts())
                if (const CPhrase* phrase = part.GetPhrase())
                    pieces.push_back(RunOfPhrase(*phrase));
            if (const CPhrase* trailing = word.GetTrailingSymbol().GetPhrase())
                pieces.push_back(RunOfPhrase(*trailing));
            // lineStarts holds the index of each line's first word. With {0, 4, 9}, word 3 has
            // lineFirst 0 and ends its line, because the next start is 4; at word 4 lineFirst
            // moves to 4.
            while (line < lineStarts.size() && static_cast<size_t>(lineStarts[line]) <= index)
                lineFirst = static_cast<size_t>(lineStarts[line++]);
            const bool lineEnds =
                line < lineStarts.size() && static_cast<size_t>(lineStarts[line]) == index + 1;
            // pieces has to be tested first, as back() on an empty vector is undefined.
            if (lineEnds && !pieces.empty() && KeepsLineBreak(words, lineFirst, index)) {
                // A manual line break in place of the word's space.
                FormattedRun& end = pieces.back();
                // The break goes into the last run, so it takes that run's format and starts no
                // run of its own.
                if (!end.text.empty() && end.text.back() == u' ')
                    end.text.pop_back();
                end.text += kLineBreak;
            }
        }
        WriteRuns(pieces);
        if (!Step(&ConvertProgress::ParagraphDone))
            return false;
        m_sink.SetProofingChecked();
        m_sink.InsertParagraphAfter();
    }
    return Step(&ConvertProgress::ItemDone);
}

void ConvertManager::WriteRuns(const std::vector<FormattedRun>& pieces)
{
    for (const FormattedRun& run : MergeRuns(pieces)) {
        // The end is read before and after the insertion to find the range the run fills. If it is
        // 1 before and 4 after "abc", the font is set on 0 to 3: both positions step back by one,
        // because the text goes in ahead of the paragraph's closing mark.
        const int32_t start = m_sink.LastParagraphEnd();
        m_sink.InsertAfterLastParagraph(run.text);
        const int32_t end = m_sink.LastParagraphEnd();
        if (run.size != 0)
            m_sink.SetFont(start - 1, end - 1, run.fontName, run.size, WordColour(run.colour), run.bold,
                           run.italic);
    }
}

// Places one image, or a form drawn as a picture, in a paragraph of its own. The picture travels
// through a temporary PNG file, which must exist until AddPicture has returned.
bool ConvertManager::ExportImage(PageElement& image, int32_t pageRotation)
{
    std::shared_ptr<Image> picture = Page::CopyImageAtOwnSize(image);
    // A figure drawn as a form (vector drawings, pictures and text inside it, which the page's
    // text blocks do not hold) is placed as its picture.
    constexpr float kFormDpi = 150.0f;
    Rectangle formBox;
    const bool form = !picture && IsFormElement(image);
    if (form)
        picture = DrawFormPicture(image, kFormDpi, formBox);
    // A picture that cannot be had counts as done, so the export goes on; a file that cannot be
    // written ends the export instead.
    if (!picture)
        return Step(&ConvertProgress::ItemDone); // a picture that cannot be decoded: nothing to place
    const std::string path = PDFZelk::MakeTempFileName(u"png").ToUtf8();
    if (!WritePageImage(picture, path, "png"))
        return false;
    if (WordShape* shape = m_sink.AddPicture(path)) {
        // A picture's unit square as the page places it; a form's picture is its box, upright.
        const Matrix ctm = form ? Matrix(std::fabs(formBox.x2 - formBox.x1), 0.0f, 0.0f,
                                         std::fabs(formBox.y2 - formBox.y1), 0.0f, 0.0f)
                                : static_cast<const GraphicsObject&>(image).GetCtm();
        // Three corners of the unit square are enough: up to corner is the width, origin to up the
        // height. Measured as distances they hold for a turned picture too. A matrix of 144 by 72
        // points gives 5.08 by 2.54 cm.
        Point origin{0.0f, 0.0f}, up{0.0f, 1.0f}, corner{1.0f, 1.0f};
        ctm.TransformPoint(origin);
        ctm.TransformPoint(up);
        ctm.TransformPoint(corner);
        constexpr float kCentimetresPerPoint = 2.54f / 72.0f;
        const float width = Distance(up, corner) * kCentimetresPerPoint;
        const float height = Distance(origin, up) * kCentimetresPerPoint;
        const float pointsPerCentimetre = m_sink.CentimetersToPoints(1.0f);
        // The factor is the wanted width over the present one, both in centimetres: a shape 2.54
        // cm wide that should be 5.08 gets 2. The tests keep a zero size from becoming a divisor.
        if (shape->Width() > 0.0f && pointsPerCentimetre > 0.0f)
            shape->ScaleWidth(width / (shape->Width() / pointsPerCentimetre));
        // The height is read only now, so any change that scaling the width made to it is taken
        // into account.
        if (shape->Height() > 0.0f && pointsPerCentimetre > 0.0f)
            shape->ScaleHeight(height / (shape->Height() / pointsPerCentimetre));
        // The page's /Rotate is worked into the picture's angle, because the output page has the
        // size of the page as shown, not as stored.
        Matrix turned = ctm;
        turned.Rotate(-static_cast<float>(pageRotation), false);
        float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
        turned.GetValues(a, b, c, d, e, f);
        shape->SetRotation(-std::atan2(b, d) * 180.0f / 3.1415927f);
        shape->SetWrapType(kWrapInLine);
    }
    unlink(path.c_str());
    m_sink.InsertParagraphAfter();
    return Step(&ConvertProgress::ItemDone);
}

// The one place where a stop request is noticed. It is asked for before the count advances, so a
// stopped step is not counted, and the false passes through the callers up to Run. The argument
// names which of the three counts moves on.
bool ConvertManager::Step(void (ConvertProgress::*count)())
{
    if (m_host.IsStopRequested())
        return false;
    (m_progress.*count)();
    m_host.SetProgress(m_progress.Percentage());
    return true;
}

} // namespace Zelk::App
