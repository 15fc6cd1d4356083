#pragma once

// ConvertManager: the export of a document's text and images into a new Word document. Page by
// page it sets the page size (a new section when the size changes), writes the page's text blocks
// as formatted paragraphs and places its images as pictures, all in reading order, into a
// WordSink; then it saves the document under the target path and shows it. It runs on whatever
// thread calls Run (the window's worker, or the command line's main thread) and reports through a
// ConvertHost; Finish and Discard may be called afterwards from another thread once Run ended.
// The document and the sink are borrowed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk {
class Document;
class Page;
class TextBlock;
class PageElement;
} // namespace Zelk

namespace Zelk::App {

class WordSink;

// Text 5450: the progress dialog's title; 5451: a document of the target's name is open; 5452:
// the question after a stopped export; 504: the file cannot be saved.
constexpr uint32_t kConvertTitleText = 5450;
constexpr uint32_t kConvertAlreadyOpenText = 5451;
constexpr uint32_t kConvertKeepQuestionText = 5452;
constexpr uint32_t kConvertCannotSaveText = 504;

// The window or the command line around one export.
class ConvertHost
{
public:
    virtual ~ConvertHost() = default;
    virtual void SetTitle(uint32_t textId) = 0;
    virtual void SetProgress(float percentage) = 0;
    virtual bool IsStopRequested() const = 0;
    // Ends the progress display (the worker's last word).
    virtual void CloseProgress() = 0;
    // A message with the OK button; detail (a file name) is shown under the text when given.
    virtual void ShowMessage(uint32_t textId, std::string_view detail) = 0;
    // Shows the saved document as the word processor would (the desktop's opener).
    virtual void ShowDocument(const std::string& path) = 0;
};

// One piece of text written with one format: size in whole points, colour 0xAARRGGBB.
struct FormattedRun
{
    std::u16string text;
    int32_t size = 0;
    uint32_t colour = 0xFF000000u;
    std::string fontName;
    bool bold = false;
    bool italic = false;
};

// The pieces as runs: a piece whose red, green and blue, font name (exactly), size, bold and
// italic equal the open run's joins it; any other opens a new run.
std::vector<FormattedRun> MergeRuns(const std::vector<FormattedRun>& pieces);

// 0xAARRGGBB as the word processor takes a colour: 0x00BBGGRR.
uint32_t WordColour(uint32_t argb);

// The path with a Word extension: ".doc" appended unless the part from its last '.' is exactly
// ".doc" or ".docx".
std::string WordTargetPath(std::string_view path);

// A page side in millimetres as centimetres for the word processor: within 0.26 to 55.87.
float WordPageCentimetres(float millimetres);

// The lock file LibreOffice keeps beside a document it has open: ".~lock.<name>#".
std::string OfficeLockFilePath(std::string_view path);

// Where the export stands: pages of the document, entries of the current page, paragraphs of the
// current text block.
class ConvertProgress
{
public:
    void SetPageCount(int32_t count) { m_pageCount = count; }
    void SetItemCount(int32_t count) { m_itemCount = count; }
    void SetParagraphCount(int32_t count) { m_paragraphCount = count; }
    void ParagraphDone() { ++m_paragraphsDone; }
    void ItemDone()
    {
        ++m_itemsDone;
        m_paragraphsDone = 0;
    }
    void PageDone()
    {
        ++m_pagesDone;
        m_itemsDone = 0;
    }
    // Per page = 100 / pages; per item = per page / items (per page without items); per paragraph
    // = per item / paragraphs (per item without paragraphs); the sum over what is done.
    float Percentage() const;

private:
    int32_t m_pagesDone = 0;
    int32_t m_pageCount = 0;
    int32_t m_itemsDone = 0;
    int32_t m_itemCount = 0;
    int32_t m_paragraphsDone = 0;
    int32_t m_paragraphCount = 0;
};

class ConvertManager
{
public:
    // Documents of this many pages or more have each page unloaded after its export, unless it
    // is modified.
    static constexpr int32_t kUnloadPageCount = 15;

    ConvertManager(Document& document, WordSink& sink, ConvertHost& host, std::string targetPath);

    // The export: 1 when the document was built and saved, 0 otherwise (IsStopped tells a stopped
    // export, whose document stays open in the sink for Finish or Discard). Closes the progress
    // display at its end.
    int32_t Run();
    // Saves the built document under the target path, quits the sink when nothing else is open
    // and shows the file; false when the document is gone or could not be saved (then the user is
    // told with text 504).
    bool Finish();
    // Closes the built document without saving.
    void Discard();

    // Exports only these pages (0-based, in this order) instead of every page.
    void SetPages(std::vector<int32_t> pages) { m_pages = std::move(pages); }

    bool IsStopped() const { return m_stopped; }
    // The target path with its Word extension (after Run started).
    const std::string& GetTargetPath() const { return m_target; }

private:
    struct Entry
    {
        PageElement* image = nullptr;
        const TextBlock* textBlock = nullptr;
    };

    bool ExportPages();
    std::vector<Entry> CollectEntries(Page& page);
    bool ExportTextBlock(const TextBlock& block);
    bool ExportImage(PageElement& image, int32_t pageRotation);
    void WriteRuns(const std::vector<FormattedRun>& pieces);
    void SetPageSize(float widthMm, float heightMm);
    int32_t FindBuiltDocument() const;
    void QuitWhenEmpty();
    // A step of the progress (a paragraph, an item or a page done), reported; false, counting
    // nothing, once a stop is asked.
    bool Step(void (ConvertProgress::*count)());

    Document& m_document;
    WordSink& m_sink;
    ConvertHost& m_host;
    std::string m_target;
    std::string m_builtName;
    std::vector<int32_t> m_pages;
    ConvertProgress m_progress;
    bool m_stopped = false;
};

} // namespace Zelk::App
