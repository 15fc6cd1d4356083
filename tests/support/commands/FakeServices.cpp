/*
 * Turns calls into log text and keeps just enough state for commands to react to. A recording
 * method usually builds its text with Call from pieces made by Text, Narrow and Ranges, adds it
 * through Record, and then changes fields or returns the answer the test set. Since CallLog::Count
 * compares whole strings, the formats made here are part of what tests expect. State set by one
 * call is seen by later ones, as with the current page, zoom and transformer type. Constructing
 * and destroying a FakeCommandHost swaps the global command host, so those two must pair up.
 */
#include "tests/support/commands/FakeServices.h"

#include <algorithm>
#include <utility>

#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"

namespace ZelkTest {

namespace {

// Gives one output character for each UTF-16 unit, so a character stored as a surrogate pair is
// logged as two question marks. ASCII passes unchanged.
std::string Narrow(std::u16string_view text)
{
    std::string narrow;
    for (char16_t unit : text)
        narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
    return narrow;
}

// A single page still gets both ends: {1,3} and {5,5} give "1-3,5-5", and no ranges give an empty
// string.
std::string Ranges(std::span<const PageRange> ranges)
{
    std::string text;
    for (const PageRange& range : ranges)
        text += (text.empty() ? "" : ",") + std::to_string(range.first) + "-" + std::to_string(range.last);
    return text;
}

// Expects arguments already turned into strings and escapes nothing, so a list of ranges blends
// with its neighbours: MovePages with "1-2,4-4" and "7" is logged as "MovePages(1-2,4-4,7)". With
// no arguments it would give "Name()", which is why calls without any record the bare name
// instead.
template <class... T> std::string Call(const std::string& name, const T&... arguments)
{
    std::string text = name + "(";
    bool first = true;
    // The comma fold below runs this once per argument from left to right, which keeps them in
    // call order.
    const auto add = [&](const std::string& argument) {
        text += (first ? "" : ",") + argument;
        first = false;
    };
    (add(arguments), ...);
    return text + ")";
}

// The overload is picked by the exact type. A pointer would quietly convert to bool, and a 64-bit
// size would be ambiguous, hence the explicit null comparisons and casts at the callers.
std::string Text(bool value)
{
    return value ? "true" : "false";
}

std::string Text(int32_t value)
{
    return std::to_string(value);
}

std::string Text(uint32_t value)
{
    return std::to_string(value);
}

std::string Text(float value)
{
    std::string text = std::to_string(value);
    // std::to_string writes six decimals. 1.5 goes from "1.500000" to "1.5"; 100 goes from
    // "100.000000" to "100.", as the point stops the trimming before the zeros of the whole part,
    // and then loses the point.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

// The text must match in full, arguments included: "GoToPage" does not count a logged
// "GoToPage(3)".
size_t CallLog::Count(const std::string& call) const
{
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

void FakePencil::SetWidth(float width)
{
    Record(Call("SetWidth", Text(width)));
}

void FakePencil::SetColor(uint32_t colour)
{
    Record(Call("SetColor", Text(colour)));
}

// Pages count from 1. A refused page is still logged but leaves the current page alone.
bool FakeDocumentView::GoToPage(int32_t pageNumber)
{
    Record(Call("GoToPage", Text(pageNumber)));
    if (pageNumber < 1 || pageNumber > pageCount)
        return false;
    currentPage = pageNumber;
    return true;
}

// Reads the label as a decimal page number and ignores currentPageLabel. Only leading digits
// count: "12a" goes to page 12, while "a12" and an empty label give 0 and are refused.
bool FakeDocumentView::GoToPageLabel(std::u16string_view label)
{
    Record(Call("GoToPageLabel", Narrow(label)));
    int32_t number = 0;
    for (char16_t unit : label) {
        // The size check keeps the next multiplication within int32_t: at most 100000 is
        // multiplied, giving 1000009 at the largest. "1234567" stops at 123456, which the page
        // count check then judges.
        if (unit < u'0' || unit > u'9' || number > 100000)
            break;
        number = number * 10 + (unit - u'0');
    }
    if (number < 1 || number > pageCount)
        return false;
    currentPage = number;
    return true;
}

void FakeDocumentView::GoToPreviousPage()
{
    Record("GoToPreviousPage");
    if (currentPage > 1)
        --currentPage;
}

void FakeDocumentView::GoToNextPage()
{
    Record("GoToNextPage");
    if (currentPage < pageCount)
        ++currentPage;
}

// Logs the percentage asked for, not the one kept: 5000 is logged as "SetZoom(5000)" while zoom
// becomes 1600.
void FakeDocumentView::SetZoom(float percent)
{
    Record(Call("SetZoom", Text(percent)));
    zoom = std::clamp(percent, 1.0f, 1600.0f);
    // Compared after clamping, so exactly 100 means actual size and another value ends a fit mode.
    zoomMode = zoom == 100.0f ? kZoomActualSize : kZoomFree;
}

// Doubles within the same limits as SetZoom and leaves zoomMode as it was. From 1000 it reaches
// 1600, and ZoomOut then gives 800, not 1000.
void FakeDocumentView::ZoomIn()
{
    Record("ZoomIn");
    zoom = std::clamp(zoom * 2, 1.0f, 1600.0f);
}

void FakeDocumentView::ZoomOut()
{
    Record("ZoomOut");
    zoom = std::clamp(zoom / 2, 1.0f, 1600.0f);
}

void FakeDocumentView::SetZoomMode(int32_t value, bool layOut)
{
    Record(Call("SetZoomMode", Text(value), Text(layOut)));
    // A value outside the span from actual size to fit page falls back to free zoom; the
    // percentage in zoom does not change.
    zoomMode = value >= kZoomActualSize && value <= kZoomFitPage ? value : kZoomFree;
}

void FakeDocumentView::SetLayoutMode(int32_t value)
{
    Record(Call("SetLayoutMode", Text(value)));
    layoutMode = value;
}

void FakeDocumentView::SetRotation(int32_t degrees)
{
    Record(Call("SetRotation", Text(degrees)));
    // The C++ remainder keeps the sign of the dividend, so 360 is added before the second one: -90
    // becomes 270, 450 becomes 90 and -360 becomes 0.
    rotation = ((degrees % 360) + 360) % 360;
}

int32_t FakeDocumentView::SetMode(int32_t newMode)
{
    Record(Call("SetMode", Text(newMode)));
    mode = newMode;
    return cursorId;
}

// Sets the mode directly, so no "SetMode" call appears in the log. Unchecking goes back to
// selecting whatever toolMode is.
void FakeDocumentView::SetTool(bool checked, int32_t toolMode)
{
    Record(Call("SetTool", Text(checked), Text(toolMode)));
    mode = checked ? toolMode : kModeSelect;
}

void FakeDocumentView::SetCommentsHidden(bool hidden)
{
    Record(Call("SetCommentsHidden", Text(hidden)));
    commentsHidden = hidden;
}

void FakeDocumentView::InvalidateAnnotations(bool drop)
{
    Record(Call("InvalidateAnnotations", Text(drop)));
}

bool FakeDocumentView::ScrollCaretIntoView()
{
    Record("ScrollCaretIntoView");
    return scrolls;
}

void FakeDocumentView::CreateTextBlockTransformer(Zelk::Document&, int32_t* pageIndex, bool flag)
{
    // A null page index is logged as -1.
    Record(Call("CreateTextBlockTransformer", Text(pageIndex ? *pageIndex : -1), Text(flag)));
}

bool FakeDocumentView::Paste(bool fromContextMenu)
{
    Record(Call("Paste", Text(fromContextMenu)));
    return pastes;
}

void FakeDocumentView::ApplyTextStyle(const Zelk::TextAttributes& attributes)
{
    appliedStyles.push_back(attributes);
    Record("ApplyTextStyle");
}

void FakeDocumentView::InsertImageFromFile(std::string_view path)
{
    Record(Call("InsertImageFromFile", std::string(path)));
}

void FakeDocumentView::CopySelectedImage(bool ownSize)
{
    Record(Call("CopySelectedImage", Text(ownSize)));
}

void FakeDocumentView::ChangeImageResolution(int32_t dotsPerInch)
{
    Record(Call("ChangeImageResolution", Text(dotsPerInch)));
    if (resampledImage)
        resampledImage->SetResolution(static_cast<float>(dotsPerInch), static_cast<float>(dotsPerInch));
}

void FakeDocumentView::BeginCrop()
{
    Record("BeginCrop");
    // Cropping starts only from the graphic-object frame; with another transformer the call is
    // just logged.
    if (transformerType == kGraphicObjectsTransformer)
        transformerType = kCropTransformer;
}

// Takes effect even when no crop was begun, and leaves the frame editable.
void FakeDocumentView::EndCrop()
{
    Record("EndCrop");
    transformerType = kGraphicObjectsTransformer;
    transformerEditable = true;
}

void FakeDocumentView::DeleteTransformer()
{
    Record("DeleteTransformer");
    transformerType = kNoTransformer;
}

// Hands the contents over and leaves an empty selection, so a second call gets nothing.
MultiSelectionContents FakeDocumentView::TakeMultiSelection()
{
    Record("TakeMultiSelection");
    transformerType = kNoTransformer;
    return std::exchange(multiSelection, {});
}

void FakeDocumentView::SetHighlightColor(uint32_t colour)
{
    Record(Call("SetHighlightColor", Text(colour)));
}

void FakeDocumentView::SetAnnotationWidth(float width)
{
    Record(Call("SetAnnotationWidth", Text(width)));
}

void FakeDocumentView::SetAnnotationColor(uint32_t colour)
{
    Record(Call("SetAnnotationColor", Text(colour)));
}

bool FakeDocumentView::QuickFind(std::u16string_view text)
{
    Record(Call("QuickFind", Narrow(text)));
    return findsText;
}

void FakeDocumentView::InsertPages(const std::shared_ptr<Zelk::Document>& source, int32_t position,
                                   int32_t count, std::span<const PageRange> sourceRanges)
{
    Record(Call("InsertPages", Text(source != nullptr), Text(position), Text(count), Ranges(sourceRanges)));
}

// Page edits are only logged. pageCount stays the same, so a test that needs the new count must
// set it.
void FakeDocumentView::DeletePages(std::span<const PageRange> ranges)
{
    Record(Call("DeletePages", Ranges(ranges)));
}

void FakeDocumentView::MovePages(std::span<const PageRange> ranges, int32_t target)
{
    Record(Call("MovePages", Ranges(ranges), Text(target)));
}

bool FakeDocumentView::RotatePages(std::span<const PageRange> ranges, int32_t angle)
{
    Record(Call("RotatePages", Ranges(ranges), Text(angle)));
    return rotates;
}

void FakeDocumentView::SetPageBackground(std::span<const PageRange> ranges,
                                         const PageBackgroundChoice& background)
{
    Record(Call("SetPageBackground", Ranges(ranges), Text(uint32_t{background.red}),
                Text(uint32_t{background.green}), Text(uint32_t{background.blue})));
}

FakePDFDocument::FakePDFDocument() : passwordSettings(std::make_unique<Zelk::PendingSecuritySettings>()) {}

// Defined here because deleting through the unique_ptr needs the complete settings type, which the
// header then does not have to supply.
FakePDFDocument::~FakePDFDocument() = default;

void FakePDFDocument::SetModifiedFlag(bool value)
{
    Record(Call("SetModifiedFlag", Text(value)));
    modified = value;
}

// A successful save clears modified directly, without a "SetModifiedFlag" entry in the log; a
// failed one leaves it set.
bool FakePDFDocument::DoFileSave()
{
    Record("DoFileSave");
    if (saves)
        modified = false;
    return saves;
}

void FakePDFDocument::SendMail(std::u16string_view to, std::u16string_view cc, std::u16string_view bcc,
                               std::u16string_view subject, std::u16string_view text)
{
    Record(Call("SendMail", Narrow(to), Narrow(cc), Narrow(bcc), Narrow(subject), Narrow(text)));
}

void FakePDFDocument::Print(DocumentView&)
{
    Record("Print");
}

bool FakePDFDocument::ExportImages(std::string_view path, std::string_view title, int32_t format)
{
    Record(Call("ExportImages", std::string(path), std::string(title), Text(format)));
    return exports;
}

void FakePDFDocument::ExportToWord(std::string_view path)
{
    Record(Call("ExportToWord", std::string(path)));
}

bool FakePDFDocument::RetainAsHeader(int32_t pageIndex, std::span<Zelk::PageElement* const> elements,
                                     std::span<const PageTextRange> ranges)
{
    // Only the numbers of elements and ranges are logged, not their contents: page 0 with two
    // elements and one range gives "RetainAsHeader(0,2,1)".
    Record(Call("RetainAsHeader", Text(pageIndex), Text(static_cast<int32_t>(elements.size())),
                Text(static_cast<int32_t>(ranges.size()))));
    return retains;
}

bool FakeOpenManager::IsPdfFile(std::string_view path) const
{
    return path.size() >= 4 && (path.ends_with(".pdf") || path.ends_with(".PDF"));
}

bool FakeOpenManager::Open(std::string_view path, std::u16string_view filter)
{
    Record(Call("Open", std::string(path), Narrow(filter)));
    return opens;
}

void FakeConvertedPdfResaver::ResaveConvertedPdf(std::string_view path)
{
    Record(Call("ResaveConvertedPdf", std::string(path)));
}

std::optional<std::u16string> FakeCommandDialogs::AskPassword(std::u16string_view prompt)
{
    Record(Call("AskPassword", Narrow(prompt)));
    return password;
}

// Leaves the settings as they came, so the log shows what the command had put in them before
// opening the dialog.
bool FakeCommandDialogs::RunPasswordSecurity(Zelk::PendingSecuritySettings& settings, PDFDocument&)
{
    Record(Call("RunPasswordSecurity", Narrow(settings.userPassword.Str()), Text(settings.revision)));
    return passwordSecurityOk;
}

bool FakeCommandDialogs::RunPermissionsPassword(Zelk::PendingSecuritySettings& settings, PDFDocument&)
{
    Record(Call("RunPermissionsPassword", Narrow(settings.ownerPassword.Str()), Text(settings.revision),
                Text(settings.permissions)));
    return permissionsPasswordOk;
}

void FakeCommandDialogs::RunDocumentProperties(bool editable, PDFDocument&)
{
    Record(Call("RunDocumentProperties", Text(editable)));
}

bool FakeCommandDialogs::RunImageResolution(Zelk::GraphicsObject&, DocumentView&)
{
    Record("RunImageResolution");
    return imageResolutionOk;
}

std::optional<InsertPagesChoice> FakeCommandDialogs::RunInsertPages(int32_t pageCount, int32_t currentPage)
{
    Record(Call("RunInsertPages", Text(pageCount), Text(currentPage)));
    return insertPages;
}

std::optional<std::vector<PageRange>> FakeCommandDialogs::RunDeletePages(int32_t pageCount,
                                                                         int32_t currentPage)
{
    Record(Call("RunDeletePages", Text(pageCount), Text(currentPage)));
    return deletePages;
}

std::optional<RelocatePagesChoice> FakeCommandDialogs::RunRelocatePages(int32_t pageCount,
                                                                        int32_t currentPage)
{
    Record(Call("RunRelocatePages", Text(pageCount), Text(currentPage)));
    return relocatePages;
}

std::optional<RotatePagesChoice> FakeCommandDialogs::RunRotatePages(int32_t pageCount, int32_t currentPage,
                                                                    int32_t currentRotation)
{
    Record(Call("RunRotatePages", Text(pageCount), Text(currentPage), Text(currentRotation)));
    return rotatePages;
}

std::optional<PageBackgroundPagesChoice>
FakeCommandDialogs::RunPageBackground(int32_t pageCount, int32_t currentPage, DocumentView&)
{
    Record(Call("RunPageBackground", Text(pageCount), Text(currentPage)));
    return pageBackground;
}

void FakeBookmarkDialog::SetView(DocumentView* value)
{
    Record(Call("SetView", Text(value != nullptr)));
    view = value;
}

void FakeAttachmentFilesDialog::SetDocument(PDFDocument* value)
{
    Record(Call("SetDocument", Text(value != nullptr)));
    document = value;
}

bool FakeAttachmentFilesDialog::Refresh()
{
    Record("Refresh");
    return hasFiles;
}

void FakeAttachmentFilesDialog::RefreshDocument(PDFDocument* value)
{
    Record(Call("RefreshDocument", Text(value != nullptr)));
}

void FakeAttachmentFilesDialog::SetPermissionGate(PermissionGate* value)
{
    Record(Call("SetPermissionGate", Text(value != nullptr)));
    gate = value;
}

void FakeSearchDialog::ForgetView(DocumentView* view)
{
    Record(Call("ForgetView", Text(view != nullptr)));
}

void FakePanesManager::ShowFormPropertiesPane(bool show)
{
    Record(Call("ShowFormPropertiesPane", Text(show)));
}

void FakePanesManager::ShowSelectedWidget(Zelk::Gui::GUIWidgetAnnotation* widget)
{
    Record(Call("ShowSelectedWidget", Text(widget != nullptr)));
}

void FakePanesManager::UpdateHierarchyPane(Zelk::AcroForm* form)
{
    Record(Call("UpdateHierarchyPane", Text(form != nullptr)));
}

void FakeMainFrame::SetAnnotationColor(uint32_t colour)
{
    Record(Call("SetAnnotationColor", Text(colour)));
}

void FakeMainFrame::SelectRibbonTab(int32_t index)
{
    Record(Call("SelectRibbonTab", Text(index)));
}

void FakeMainFrame::TogglePane(uint32_t id)
{
    Record(Call("TogglePane", Text(id)));
}

bool FakeMainFrame::EnsureOwnerAccess()
{
    Record("EnsureOwnerAccess");
    return ownerAccess;
}

PDFDocument* FakeApplication::GetFirstDocument() const
{
    return documents.empty() ? nullptr : documents.front();
}

// Gives null after the last document and for one not in the list, which ends a walk begun with
// GetFirstDocument. A document listed twice would send the walk back to its first place, so list
// each once.
PDFDocument* FakeApplication::GetNextDocument(const PDFDocument* document) const
{
    const auto found = std::find(documents.begin(), documents.end(), document);
    if (found == documents.end() || found + 1 == documents.end())
        return nullptr;
    return *(found + 1);
}

FakeCommandHost::FakeCommandHost() : m_previous(GetCommandHost())
{
    SetCommandHost(this);
}

// Hosts nest like a stack: a second host remembers the first and puts it back, so they must be
// destroyed in reverse order of creation.
FakeCommandHost::~FakeCommandHost()
{
    SetCommandHost(m_previous);
}

// -1 has every permission bit set. View, document, frame and gate hold pointers to members of this
// same object, so it has to stay where it was built.
FakeActiveView::FakeActiveView()
{
    view.document = &document;
    document.firstView = &view;
    view.gate.Init(-1, true);
    view.gate.SetPrompt(&prompt);
    host.Activate(&view);
}

// Both lists grow together, so shown[i] and refusals[i] describe the same refusal.
bool FakePermissionPrompt::ShowRefusal(int32_t type, const PermissionRefusal& refusal)
{
    shown.push_back(type);
    refusals.push_back(refusal);
    return showAgain;
}

} // namespace ZelkTest
