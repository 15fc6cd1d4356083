/*
 * Turns the choices made in page dialogs into lists of 0-based page ranges and decides whether a
 * dialog may close. The setters keep the current state, Ok() checks it and answers with an
 * OkAnswer, and a model with Finish() needs that call after Ok() closed the dialog, to put a
 * single-page choice into m_ranges. The insert and background models settle their list inside Ok()
 * instead. Typed page numbers and m_currentPage are 1-based, while m_ranges and insertion
 * positions count from 0. The image resolution model stands apart and uses no page list.
 */
#include "app/operations/core/PagesDialogModel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/shell/core/PageRangeText.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/UString.h"

namespace Zelk::App {

namespace {

// Widening char by char is enough here, because std::to_string gives only ASCII digits and a minus
// sign.
std::u16string Digits(int32_t value)
{
    const std::string text = std::to_string(value);
    return {text.begin(), text.end()};
}

// A plain engine document of the file, null when it does not load.
std::shared_ptr<Document> LoadDocument(std::string_view path)
{
    auto document = std::make_shared<Document>();
    try {
        if (document->Load(CUString::FromUtf8(std::string(path)), DocumentInfoDefaults{}))
            return document;
    } catch (const std::exception&) {
        // A file the engine cannot read is not a source, like one it refuses.
    }
    return nullptr;
}

} // namespace

PagesDialogModel::PagesDialogModel(int32_t pageCount, int32_t currentPage)
    : m_pageCount(pageCount), m_currentPage(currentPage)
{
}

void PagesDialogModel::SetRangeText(std::u16string_view text, int32_t boundCount)
{
    m_rangeText = text;
    ParseRanges(m_rangeText, boundCount, m_ranges);
}

bool PagesDialogModel::IsRangeTextWellFormed() const
{
    return CheckRangeText(m_rangeText);
}

// An empty list and a list holding only the first page both give 0, so a caller that must tell
// them apart also checks m_ranges, as IsRangeValid does.
int32_t PagesDialogModel::LastSelectedPage() const
{
    int32_t last = 0;
    for (const PageRange& range : m_ranges)
        last = std::max(last, range.last);
    return last;
}

int32_t PagesDialogModel::CountSelectedPages() const
{
    int32_t count = 0;
    // Both ends are inclusive, hence the + 1: {0, 2} and {5, 5} count 3 + 1 = 4 pages.
    for (const PageRange& range : m_ranges)
        count += range.last - range.first + 1;
    return count;
}

// The bound is a count and the ranges hold indexes: with 10 pages, index 9 passes and index 10 is
// refused.
bool PagesDialogModel::IsRangeValid(int32_t boundCount) const
{
    return IsRangeTextWellFormed() && !m_ranges.empty() && LastSelectedPage() < boundCount;
}

// Converts to a 0-based range of one page: current page 3 gives {2, 2}. Range and All also fall to
// the current page here, so callers handle those choices first.
PageRange PagesDialogModel::SinglePage() const
{
    switch (m_choice) {
    case PageChoice::First:
        return {0, 0};
    case PageChoice::Last:
        return {m_pageCount - 1, m_pageCount - 1};
    default:
        return {m_currentPage - 1, m_currentPage - 1};
    }
}

OkAnswer DeletePagesModel::Ok() const
{
    if (m_choice == PageChoice::Range) {
        if (!IsRangeValid(m_pageCount))
            return OkAnswer::Warn(kInvalidPageRangeText, kDeleteCaptionText);
        // At least one page must remain: in a 5-page document a list of 4 pages passes and one of
        // 5 is refused.
        if (CountSelectedPages() >= m_pageCount)
            return OkAnswer::Warn(kCannotDeleteAllPagesText, kDeleteCaptionText);
        return OkAnswer::Close();
    }
    if (m_pageCount == 1)
        return OkAnswer::Warn(kCannotDeleteAllPagesText, kDeleteCaptionText);
    return OkAnswer::Close();
}

// A range list was already built by SetRangeText and stays as it is; any other choice overwrites
// m_ranges, so a list left from the range box cannot take effect.
bool DeletePagesModel::Finish()
{
    if (m_choice == PageChoice::Range)
        return !m_ranges.empty();
    m_ranges = {SinglePage()};
    return true;
}

// With 10 pages, base 3 gives position 2 before it and 3 after it. Base 12 becomes {10, false, 10}
// and base 0 becomes {0, true, 1}, so the requested direction is ignored for a base out of range.
InsertionPlace ResolveInsertionPlace(int32_t base, int32_t pageCount, bool before)
{
    if (base > pageCount)
        return {pageCount, false, pageCount};
    if (base <= 0)
        return {0, true, 1};
    return {before ? base - 1 : base, before, base};
}

InsertPagesModel::InsertPagesModel(int32_t pageCount, int32_t currentPage)
    : PagesDialogModel(pageCount, currentPage)
{
    m_choice = PageChoice::All;
    // Starts in front of the current page, until SetPosition replaces the place.
    m_place = ResolveInsertionPlace(currentPage, pageCount, true);
}

std::u16string InsertPagesModel::ClampBlankCount(std::u16string_view text)
{
    const std::string narrow(text.begin(), text.end());
    char* end = nullptr;
    // Text without a leading number parses as 0 and ends as 1 below, and a number too large for
    // long long saturates and ends as 1000. The value is compared before it is narrowed to
    // int32_t.
    const long long value = std::strtoll(narrow.c_str(), &end, 10);
    if (value > kMaxBlankPages) {
        m_blankCount = kMaxBlankPages;
        return Digits(kMaxBlankPages);
    }
    if (value <= 0) {
        m_blankCount = 1;
        return u"1";
    }
    m_blankCount = static_cast<int32_t>(value);
    return std::u16string(text);
}

std::u16string InsertPagesModel::SetSourcePath(std::string_view path)
{
    std::error_code error;
    // The overload with an error code reports a path that cannot be examined as false instead of
    // throwing.
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
        m_source.reset();
        m_sourcePageCount = 0;
        SetRangeText(u"", 0);
        return u"";
    }
    std::shared_ptr<Document> document = LoadDocument(path);
    if (!document) {
        SetRangeText(u"", m_sourcePageCount);
        return u"";
    }
    SetSource(std::move(document));
    return GetRangeText();
}

void InsertPagesModel::SetSource(std::shared_ptr<Document> source)
{
    m_source = std::move(source);
    m_sourcePageCount = m_source ? m_source->GetPageCount() : 0;
    // The page count must be updated first, as it is both the text's end and the parsing bound: 12
    // pages give "1-12". A null source gives an empty text and a count of 0.
    SetRangeText(m_source ? u"1-" + Digits(m_sourcePageCount) : u"", m_sourcePageCount);
}

void InsertPagesModel::SetPosition(PositionChoice choice, bool before, int32_t typedPage)
{
    int32_t base = typedPage;
    if (choice == PositionChoice::First)
        base = 1;
    else if (choice == PositionChoice::Last)
        base = m_pageCount;
    else if (choice == PositionChoice::Current)
        base = m_currentPage;
    m_place = ResolveInsertionPlace(base, m_pageCount, before);
    // The resolved place carries its base as typedPage. For the other choices the page box keeps
    // its own number: Last with 10 pages and 4 in the box, placed after, gives position 10 but
    // typedPage 4.
    if (choice != PositionChoice::Typed)
        m_place.typedPage = typedPage;
}

OkAnswer InsertPagesModel::Ok(std::string_view blankTemplatePath)
{
    if (m_blank) {
        std::shared_ptr<Document> blank = LoadDocument(blankTemplatePath);
        if (!blank)
            return OkAnswer::Warn(kCannotOpenDocumentText, kInsertCaptionText);
        // From here the template stands in as the source, replacing a file chosen earlier, so the
        // caller reads GetSource() and the ranges the same way in both cases.
        m_source = std::move(blank);
        m_sourcePageCount = m_source->GetPageCount();
        // A count of 3 gives {0, 0} three times. These repeats are intended, so this list must not
        // be merged like a typed one.
        m_ranges.assign(static_cast<size_t>(std::max(m_blankCount, 0)), PageRange{0, 0});
        return OkAnswer::Close();
    }
    if (!m_source)
        return OkAnswer::Warn(kInvalidPageRangeText, kInsertCaptionText);
    if (m_choice == PageChoice::All) {
        m_ranges = {{0, m_sourcePageCount - 1}};
        return OkAnswer::Close();
    }
    return IsRangeValid(m_sourcePageCount) ? OkAnswer::Close()
                                           : OkAnswer::Warn(kInvalidPageRangeText, kInsertCaptionText);
}

void RelocatePagesModel::SetTarget(bool before, int32_t typedPage)
{
    m_place = ResolveInsertionPlace(typedPage, m_pageCount, before);
}

OkAnswer RelocatePagesModel::Ok() const
{
    // Ok() works on a copy because it changes no state; Finish() later stores the same single page
    // in m_ranges.
    std::vector<PageRange> moved = m_ranges;
    if (m_choice == PageChoice::Range) {
        if (!IsRangeValid(m_pageCount))
            return OkAnswer::Warn(kInvalidPageRangeText, kMoveCaptionText);
    } else {
        moved = {SinglePage()};
    }
    // position is also the 0-based index of the page behind the insertion point. Moving {2, 4} is
    // refused for positions 2 to 4, while 1 and 5 pass.
    const bool holdsTarget = std::any_of(moved.begin(), moved.end(), [this](const PageRange& range) {
        return range.first <= m_place.position && m_place.position <= range.last;
    });
    return holdsTarget ? OkAnswer::Warn(kMovedAroundOwnPageText, kMoveCaptionText) : OkAnswer::Close();
}

void RelocatePagesModel::Finish()
{
    if (m_choice != PageChoice::Range)
        m_ranges = {SinglePage()};
}

// Only the three listed values are kept: a preset of 270 stays, while -90 or 450 starts the dialog
// at 0.
RotatePagesModel::RotatePagesModel(int32_t pageCount, int32_t currentPage, int32_t presetRotation)
    : PagesDialogModel(pageCount, currentPage),
      m_rotation(presetRotation == 90 || presetRotation == 180 || presetRotation == 270 ? presetRotation : 0)
{
}

OkAnswer RotatePagesModel::Ok() const
{
    if (m_choice == PageChoice::Range && !IsRangeValid(m_pageCount))
        return OkAnswer::Warn(kInvalidPageRangeText, kRotateCaptionText);
    return OkAnswer::Close();
}

// Call it after Ok(): a range choice relies on the list that Ok() checked.
void RotatePagesModel::Finish()
{
    if (m_choice != PageChoice::Range)
        m_ranges = {SinglePage()};
}

PageBackgroundModel::PageBackgroundModel(int32_t pageCount, int32_t currentPage)
    : PagesDialogModel(pageCount, currentPage)
{
    m_choice = PageChoice::All;
}

OkAnswer PageBackgroundModel::Ok(std::u16string_view rangeText,
                                 const std::function<bool(int32_t)>& hasBackground,
                                 const std::function<bool()>& confirmReplace)
{
    if (m_choice == PageChoice::Range) {
        SetRangeText(rangeText, m_pageCount);
        if (!IsRangeValid(m_pageCount))
            return OkAnswer::Warn(kInvalidPageRangeText, kBackgroundCaptionText);
    } else if (m_choice == PageChoice::All) {
        m_ranges = {{0, m_pageCount - 1}};
    } else {
        m_ranges = {SinglePage()};
    }
    // The list is complete before the question is asked. The first page with a background decides
    // the answer, and later pages are not looked at.
    for (const PageRange& range : m_ranges) {
        for (int32_t page = range.first; page <= range.last; ++page) {
            if (hasBackground(page))
                return confirmReplace() ? OkAnswer::Close() : OkAnswer::StayOpen();
        }
    }
    return OkAnswer::Close();
}

// Rounded and truncated values are kept apart: 299.6 by 200 shows 300, but the limit for Accepts()
// is 299.
ImageResolutionModel::ImageResolutionModel(float dpiX, float dpiY)
    : m_hasImage(true), m_rounded(static_cast<int32_t>(std::max(std::round(dpiX), std::round(dpiY)))),
      m_truncated(static_cast<int32_t>(std::max(std::trunc(dpiX), std::trunc(dpiY))))
{
}

// Each "%d" gets the same number, so "%dx%d" at 300 reads "300x300". A '%' followed by anything
// else, or at the end, is copied unchanged.
std::u16string ImageResolutionModel::FormatLabel(std::u16string_view pattern) const
{
    std::u16string label;
    const std::u16string number = Digits(m_rounded);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'd') {
            label += number;
            ++i;
        } else {
            label += pattern[i];
        }
    }
    return label;
}

// The limit itself is excluded: with m_truncated at 299, 298 is accepted and 299 is not.
bool ImageResolutionModel::Accepts(int32_t value) const
{
    return m_hasImage && value > 0 && value < m_truncated;
}

} // namespace Zelk::App
