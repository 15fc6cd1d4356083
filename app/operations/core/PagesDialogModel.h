#pragma once

// The page dialogs without their windows: which pages the delete, insert, move, rotate and page
// background dialogs chose, where inserted or moved pages go, and the image resolution dialog's
// numbers. A dialog's window keeps its controls and hands the models what the user did; OK asks
// the model, which answers "close" or the UI text of the warning to show while the dialog stays
// open.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/core/services/PageRange.h"

namespace Zelk {
class Document;
}

namespace Zelk::App {

// UI texts of the page dialogs' warnings, questions and captions.
inline constexpr int32_t kInvalidPageRangeText = 60418;
inline constexpr int32_t kCannotDeleteAllPagesText = 60409;
inline constexpr int32_t kMovedAroundOwnPageText = 2593;
inline constexpr int32_t kReplaceBackgroundText = 7511;
inline constexpr int32_t kUnrecognizedFileFormatText = 215;
inline constexpr int32_t kCannotOpenDocumentText = 500;
inline constexpr int32_t kInsertCaptionText = 2375;
inline constexpr int32_t kMoveCaptionText = 2376;
inline constexpr int32_t kDeleteCaptionText = 2377;
inline constexpr int32_t kRotateCaptionText = 2401;
inline constexpr int32_t kBackgroundCaptionText = 2576;

// What OK answers: close the dialog, or stay open with a warning (text and caption are UI texts).
struct OkAnswer
{
    bool close = true;
    // 0 when the dialog stays open without a warning (the user declined a question).
    int32_t warningText = 0;
    int32_t captionText = 0;

    bool Closes() const { return close; }
    static OkAnswer Close() { return {}; }
    static OkAnswer Warn(int32_t text, int32_t caption) { return {false, text, caption}; }
    static OkAnswer StayOpen() { return {false, 0, 0}; }
    bool operator==(const OkAnswer&) const = default;
};

// Which pages a page dialog works on.
enum class PageChoice
{
    Current,
    First,
    Last,
    Range,
    All,
};

class PagesDialogModel
{
public:
    // currentPage is 1-based.
    PagesDialogModel(int32_t pageCount, int32_t currentPage);
    virtual ~PagesDialogModel() = default;

    int32_t GetPageCount() const { return m_pageCount; }
    int32_t GetCurrentPage() const { return m_currentPage; }
    PageChoice GetChoice() const { return m_choice; }
    void SetChoice(PageChoice choice) { m_choice = choice; }

    // The range box changed: its text is kept and parsed again, an open range ending at
    // boundCount (the page count, or the insert source's).
    void SetRangeText(std::u16string_view text, int32_t boundCount);
    const std::u16string& GetRangeText() const { return m_rangeText; }
    bool IsRangeTextWellFormed() const;
    // The largest last index of the list; 0 for an empty list.
    int32_t LastSelectedPage() const;
    // The number of pages the list names (ranges are merged, so each page once).
    int32_t CountSelectedPages() const;
    const std::vector<PageRange>& GetPageRanges() const { return m_ranges; }

protected:
    // Well-formed, not empty, and every page below the bound.
    bool IsRangeValid(int32_t boundCount) const;
    // The one page of the current, first and last choices as a range.
    PageRange SinglePage() const;

    std::vector<PageRange> m_ranges;
    int32_t m_pageCount;
    int32_t m_currentPage;
    PageChoice m_choice = PageChoice::Current;

private:
    std::u16string m_rangeText;
};

class DeletePagesModel : public PagesDialogModel
{
public:
    using PagesDialogModel::PagesDialogModel;
    OkAnswer Ok() const;
    // After OK closed the dialog: the range choice with an empty list turns into a cancel (false);
    // the single-page choices put their page in the list.
    bool Finish();
};

// Where inserted or moved pages go: a base page number (1-based) placed after or before.
struct InsertionPlace
{
    // The number of pages before the insertion point, 0 to the page count.
    int32_t position = 0;
    bool before = true;
    // The page number the page box shows afterwards.
    int32_t typedPage = 1;
};

// base outside 1 to pageCount turns into before the first or after the last page.
InsertionPlace ResolveInsertionPlace(int32_t base, int32_t pageCount, bool before);

enum class PositionChoice
{
    Current,
    First,
    Last,
    Typed,
};

class InsertPagesModel : public PagesDialogModel
{
public:
    static constexpr int32_t kMaxBlankPages = 1000;

    InsertPagesModel(int32_t pageCount, int32_t currentPage);

    // Blank pages (true, at first) or pages of a file.
    bool IsBlankSource() const { return m_blank; }
    void SetBlankSource(bool blank) { m_blank = blank; }
    // The count box's text held between 1 and 1000: the text the box must show instead, or the
    // same text when it is fine.
    std::u16string ClampBlankCount(std::u16string_view text);
    int32_t GetBlankCount() const { return m_blankCount; }

    // The path box changed: a file that exists is loaded as the source (the range box then
    // reads "1-N"; a file that does not load leaves the previous source and an empty range box);
    // a path that names no file drops the source. Returns the range box's new text.
    std::u16string SetSourcePath(std::string_view path);
    // A source loaded elsewhere (the open-file dialog's, with its password): becomes the source.
    void SetSource(std::shared_ptr<Document> source);
    const std::shared_ptr<Document>& GetSource() const { return m_source; }
    int32_t GetSourcePageCount() const { return m_sourcePageCount; }

    // The insertion place: recomputed from the choice, the direction and the typed page.
    void SetPosition(PositionChoice choice, bool before, int32_t typedPage);
    const InsertionPlace& GetPlace() const { return m_place; }

    // OK. Blank pages load the template (a failure keeps the dialog open with text 500) and the
    // list becomes count copies of page 0; a file gives all its pages or the checked range box.
    OkAnswer Ok(std::string_view blankTemplatePath);

private:
    std::shared_ptr<Document> m_source;
    int32_t m_sourcePageCount = 0;
    int32_t m_blankCount = 1;
    bool m_blank = true;
    InsertionPlace m_place;
};

class RelocatePagesModel : public PagesDialogModel
{
public:
    using PagesDialogModel::PagesDialogModel;

    // The target: the typed page placed before or after it.
    void SetTarget(bool before, int32_t typedPage);
    const InsertionPlace& GetPlace() const { return m_place; }
    // The moved pages may not hold the page that follows the insertion point; the single page of
    // the current, first and last choices is checked as well as a range.
    OkAnswer Ok() const;
    // After OK: the single-page choices put their page in the list.
    void Finish();

private:
    InsertionPlace m_place{0, true, 1};
};

class RotatePagesModel : public PagesDialogModel
{
public:
    // presetRotation: the current page's rotation in degrees; anything but 90, 180 or 270 is 0.
    RotatePagesModel(int32_t pageCount, int32_t currentPage, int32_t presetRotation);

    int32_t GetRotation() const { return m_rotation; }
    void SetRotation(int32_t degrees) { m_rotation = degrees; }
    OkAnswer Ok() const;
    void Finish();

private:
    int32_t m_rotation;
};

class PageBackgroundModel : public PagesDialogModel
{
public:
    PageBackgroundModel(int32_t pageCount, int32_t currentPage);

    // hasBackground tells whether a page (0-based) has a background already; confirmReplace asks
    // the user, once, at the first such page (false keeps the dialog open without a warning).
    // The range box's text is parsed again first. Closes with the list built.
    OkAnswer Ok(std::u16string_view rangeText, const std::function<bool(int32_t)>& hasBackground,
                const std::function<bool()>& confirmReplace);

    // COLORREF 0x00BBGGRR; white at first.
    uint32_t GetColor() const { return m_color; }
    void SetColor(uint32_t colorRef) { m_color = colorRef; }

private:
    uint32_t m_color = 0xFFFFFF;
};

class ImageResolutionModel
{
public:
    // The decoded image's resolutions in dots per inch; the constructor without them is for an
    // image that could not be decoded.
    ImageResolutionModel() = default;
    ImageResolutionModel(float dpiX, float dpiY);

    bool HasImage() const { return m_hasImage; }
    // The larger resolution rounded, halves away from zero: the label, the box and the range's top.
    int32_t GetResolution() const { return m_rounded; }
    // The label's text made from the UI text's pattern ("%dx%d").
    std::u16string FormatLabel(std::u16string_view pattern) const;
    // OK with the box's number: whether to lower the image to it. Only below the larger
    // resolution cut to a whole number, and above 0.
    bool Accepts(int32_t value) const;

private:
    bool m_hasImage = false;
    int32_t m_rounded = 0;
    int32_t m_truncated = 0;
};

} // namespace Zelk::App
