#pragma once

// Fakes of the services the commands use, for the command tests of this and later components.
// Each records its calls in order, as "Name" or "Name(arguments)", and answers what the test set
// in its public fields. A FakeCommandHost installs itself as the command host for its lifetime.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/InteractiveServices.h"
#include "app/commands/core/services/OpenManager.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/commands/core/services/SidePanes.h"
#include "engine/content/text/TextAttributes.h"

namespace ZelkTest {

using namespace Zelk::App;

// The calls of one fake, in order.
class CallLog
{
public:
    // Takes the text by value and moves it, so a freshly built string is not copied. It is not
    // const, which is why const queries leave no entry.
    void Record(std::string call) { calls.push_back(std::move(call)); }
    // How often a call with exactly this text was made.
    size_t Count(const std::string& call) const;
    bool Called(const std::string& call) const { return Count(call) > 0; }

    // Public so that a test can compare the whole sequence or clear it between steps. Each fake
    // has its own list, so the order of calls made on two different fakes cannot be read from
    // them.
    std::vector<std::string> calls;
};

// Its two answers are plain settings that do not follow the view: moving FakeDocumentView to
// another page leaves them as they were. A test of the first or last page must set them itself.
class FakePageManager : public PageManager, public CallLog
{
public:
    bool IsAtFirstPage() const override { return atFirstPage; }
    bool IsAtLastPage() const override { return atLastPage; }

    bool atFirstPage = true;
    bool atLastPage = true;
};

// Keeps no width or colour; the log is the only trace of what was set. A width of 2.0 appears as
// "SetWidth(2)" and a colour as a decimal number.
class FakePencil : public Pencil, public CallLog
{
public:
    void Clear() override { Record("Clear"); }
    void SetWidth(float width) override;
    void SetColor(uint32_t colour) override;
};

// Has no log, since it only answers a query.
class FakeBookmarkManager : public BookmarkManager
{
public:
    bool HasBookmarks() const override { return hasBookmarks; }

    bool hasBookmarks = false;
};

// One object plays all five annotation managers, and FakeDocumentView returns it from five
// getters. A logged call therefore does not tell which manager the command asked for, and
// hasContext answers for all of them at once.
class FakeAnnotationsManager : public GUITextAnnotationsManager,
                               public GUITextMarkupAnnotationsManager,
                               public GUIStampAnnotationsManager,
                               public GUIInkAnnotationsManager,
                               public GUILinkAnnotationManager,
                               public CallLog
{
public:
    // The answer is fixed by the test, and hasContext stays as it was, so a later query still
    // finds the annotation unless the test clears it.
    bool DeleteContextAnnotation() override
    {
        Record("DeleteContextAnnotation");
        return deletes;
    }
    // Always answers 0; only the log shows that the link was edited.
    int32_t EditContextLink() override
    {
        Record("EditContextLink");
        return 0;
    }
    bool HasContextAnnotation() const override { return hasContext; }

    bool deletes = false;
    bool hasContext = false;
};

class FakeWidgetAnnotationsManager : public GUIWidgetAnnotationsManager, public CallLog
{
public:
    bool IsFieldHighlightOn() const override { return highlightOn; }
    // Really flips the flag, so a command's checked state can be tested after it runs; a second
    // toggle restores the first state.
    void ToggleFieldHighlight() override
    {
        Record("ToggleFieldHighlight");
        highlightOn = !highlightOn;
    }

    bool highlightOn = false;
};

// A view whose answers are its fields; its page calls move the current page within the page count.
class FakeDocumentView : public DocumentView, public CallLog
{
public:
    // The gate starts with a null argument here; FakeActiveView gives it permissions and a prompt
    // afterwards. A test that builds a bare view has to set up the gate itself when its command
    // asks for permission.
    FakeDocumentView() : gate(nullptr) {}

    // PagesView
    int32_t GetPageCount() const override { return pageCount; }
    int32_t GetCurrentPage() const override { return currentPage; }
    // Both page queries read the same field, so this fake cannot show a difference between the
    // page being kept and the page being looked up.
    int32_t FindCurrentPage() const override { return currentPage; }
    std::u16string GetCurrentPageLabel() const override { return currentPageLabel; }
    bool GoToPage(int32_t pageNumber) override;
    bool GoToPageLabel(std::u16string_view label) override;
    void GoToPreviousPage() override;
    void GoToNextPage() override;
    PageManager& GetPageManager() override { return pageManager; }
    float GetZoom() const override { return zoom; }
    void SetZoom(float percent) override;
    void ZoomIn() override;
    void ZoomOut() override;
    int32_t GetZoomMode() const override { return zoomMode; }
    void SetZoomMode(int32_t mode, bool layOut) override;
    int32_t GetLayoutMode() const override { return layoutMode; }
    void SetLayoutMode(int32_t mode) override;
    // With continuousOnly set, just kLayoutContinuous is allowed; otherwise every mode is.
    // SetLayoutMode does not ask this, so a command that skips the check still changes layoutMode.
    bool CanShowLayout(int32_t mode) const override { return !continuousOnly || mode == kLayoutContinuous; }
    int32_t GetRotation() const override { return rotation; }
    void SetRotation(int32_t degrees) override;
    void Update() override { Record("Update"); }
    void Invalidate() override { Record("Invalidate"); }

    // DocumentView
    PDFDocument* GetDocument() const override { return document; }
    int32_t GetMode() const override { return mode; }
    int32_t SetMode(int32_t newMode) override;
    void SetTool(bool checked, int32_t toolMode) override;
    uint32_t GetTransformerType() const override { return transformerType; }
    bool IsTransformerEditable() const override { return transformerEditable; }
    // Returned by reference to the field, so permissions a test changes on view.gate are the ones
    // the command sees next.
    PermissionGate& GetPermissionGate() override { return gate; }
    Pencil& GetPencil() override { return pencil; }
    bool AreCommentsHidden() const override { return commentsHidden; }
    void SetCommentsHidden(bool hidden) override;
    bool HasTextSelection() const override { return textSelection; }
    // The three selection answers are separate pointers. Setting the image does not set the object
    // that holds it, so a test of an image command sets each one the command reads.
    Zelk::GraphicsObject* GetSelectedGraphicObject() const override { return selectedGraphicObject; }
    Zelk::GraphicsObject* GetSelectedImageObject() const override { return selectedImageObject; }
    const Zelk::Image* GetSelectedImage() const override { return selectedImage; }
    void InvalidateAnnotations(bool drop) override;
    void OnLayoutChanged() override { Record("OnLayoutChanged"); }
    void UpdateCaret() override { Record("UpdateCaret"); }
    bool ScrollCaretIntoView() override;
    void ClearSelection() override { Record("ClearSelection"); }
    void CreateTextBlockTransformer(Zelk::Document& document, int32_t* pageIndex, bool flag) override;
    Zelk::CCaret* GetTextCaret() const override { return textCaret; }
    // Compares with this view's own field. FakeCommandHost has another clipboardKind, and changing
    // one does not change the other.
    bool IsClipboardKind(int32_t kind) const override { return clipboardKind == kind; }
    bool CanCopy() const override { return canCopy; }
    bool CanCut() const override { return canCut; }
    bool CanPaste() const override { return canPaste; }
    bool CanUndo() const override { return canUndo; }
    bool CanRedo() const override { return canRedo; }
    void Copy() override { Record("Copy"); }
    void Cut() override { Record("Cut"); }
    bool Paste(bool fromContextMenu) override;
    void Undo() override { Record("Undo"); }
    void Redo() override { Record("Redo"); }
    bool HasEditsSinceSave() const override { return editsSinceSave; }
    bool MultiSelectionHasNoImages() const override { return multiSelectionHasNoImages; }
    // One query serves both directions, each with its own field, so a test can allow moving to the
    // front while refusing moving to the back.
    bool CanChangeObjectOrder(bool front) const override { return front ? canMoveToFront : canMoveToBack; }
    void MoveObjectToFront() override { Record("MoveObjectToFront"); }
    void MoveObjectToBack() override { Record("MoveObjectToBack"); }
    void ApplyTextStyle(const Zelk::TextAttributes& attributes) override;
    void CopyTextAsTable() override { Record("CopyTextAsTable"); }
    void InsertImageFromFile(std::string_view path) override;
    void CopySelectedImage(bool ownSize) override;
    void ChangeImageResolution(int32_t dotsPerInch) override;
    void CommitCrop() override { Record("CommitCrop"); }
    void HighlightSelection() override { Record("HighlightSelection"); }
    void SetHighlightColor(uint32_t colour) override;
    void SetAnnotationWidth(float width) override;
    void SetAnnotationColor(uint32_t colour) override;
    void ToggleNotePopup() override { Record("ToggleNotePopup"); }
    void ToggleHighlightPopup() override { Record("ToggleHighlightPopup"); }
    void ToggleStampPopup() override { Record("ToggleStampPopup"); }
    void ToggleInkPopup() override { Record("ToggleInkPopup"); }
    bool HasContextSignature() const override { return contextSignature; }
    // Logs the command's number rather than its name: an enumerator with the value 2 gives
    // "RunSignatureCommand(2)".
    void RunSignatureCommand(SignatureCommand command) override
    {
        Record("RunSignatureCommand(" + std::to_string(static_cast<int32_t>(command)) + ")");
    }
    void LinkFromText() override { Record("LinkFromText"); }
    void LinkFromGraphic() override { Record("LinkFromGraphic"); }
    void LinkFromMultiSelection() override { Record("LinkFromMultiSelection"); }
    GUITextAnnotationsManager& GetTextAnnotationsManager() override { return annotations; }
    GUITextMarkupAnnotationsManager& GetTextMarkupAnnotationsManager() override { return annotations; }
    GUIStampAnnotationsManager& GetStampAnnotationsManager() override { return annotations; }
    GUIInkAnnotationsManager& GetInkAnnotationsManager() override { return annotations; }
    GUILinkAnnotationManager& GetLinkAnnotationManager() override { return annotations; }
    GUIWidgetAnnotationsManager& GetWidgetAnnotationsManager() override { return widgets; }
    BookmarkManager& GetBookmarkManager() override { return bookmarks; }
    bool QuickFind(std::u16string_view text) override;
    // Says whether searching is possible at all, while findsText is the result QuickFind returns.
    // A test of a failed search leaves searches true and findsText false.
    bool CanQuickFind() const override { return searches; }
    void InsertPages(const std::shared_ptr<Zelk::Document>& source, int32_t position, int32_t count,
                     std::span<const PageRange> sourceRanges) override;
    void DeletePages(std::span<const PageRange> ranges) override;
    void MovePages(std::span<const PageRange> ranges, int32_t target) override;
    bool RotatePages(std::span<const PageRange> ranges, int32_t angle) override;
    void SetPageBackground(std::span<const PageRange> ranges,
                           const PageBackgroundChoice& background) override;
    int32_t GetTransformerPage() const override { return transformerPage; }
    bool IsCropFrameChanged() const override { return cropFrameChanged; }
    // As the view does: the crop frame replaces the graphic-object frame, and back.
    void BeginCrop() override;
    void EndCrop() override;
    void DeleteTransformer() override;
    MultiSelectionContents TakeMultiSelection() override;

    // Answers and state.
    PDFDocument* document = nullptr;
    // Starts at 0, which makes GoToPage refuse every number and GoToNextPage stand still. Set it
    // before testing any movement.
    int32_t pageCount = 0;
    // Counted from 1, unlike the page indexes passed to the document, and kept within pageCount
    // only by the movement calls; a value assigned by a test is not checked.
    int32_t currentPage = 1;
    // Not derived from currentPage, so it keeps its text when the page moves.
    std::u16string currentPageLabel;
    float zoom = 100.0f;
    // Free at the start although zoom is 100; only SetZoom(100) or SetZoomMode turns it into
    // kZoomActualSize.
    int32_t zoomMode = kZoomFree;
    int32_t layoutMode = kLayoutSingle;
    bool continuousOnly = false;
    bool searches = true;
    int32_t rotation = 0;
    int32_t mode = kModeSelect;
    // The value SetMode returns, whatever mode was asked for.
    int32_t cursorId = 0;
    // Changed by BeginCrop, EndCrop, DeleteTransformer and TakeMultiSelection. A crop test starts
    // it at kGraphicObjectsTransformer, since BeginCrop changes nothing from another value.
    uint32_t transformerType = kNoTransformer;
    bool transformerEditable = false;
    bool commentsHidden = false;
    bool textSelection = false;
    Zelk::GraphicsObject* selectedGraphicObject = nullptr;
    Zelk::GraphicsObject* selectedImageObject = nullptr;
    const Zelk::Image* selectedImage = nullptr;
    // When set, ChangeImageResolution gives this picture the new resolution, as the view's
    // resampling does.
    Zelk::Image* resampledImage = nullptr;
    // Independent of transformerType: removing the transformer does not reset it to -1.
    int32_t transformerPage = -1;
    bool cropFrameChanged = false;
    // Emptied by TakeMultiSelection, so fill it again before each command that takes it.
    MultiSelectionContents multiSelection;
    bool scrolls = false;
    int32_t clipboardKind = kClipboardEmpty;
    bool canCopy = false;
    bool canCut = false;
    bool canPaste = false;
    bool canUndo = false;
    bool canRedo = false;
    // Separate from the document's modified flag; a save in FakePDFDocument does not clear it.
    bool editsSinceSave = false;
    Zelk::CCaret* textCaret = nullptr;
    // The attributes of every ApplyTextStyle, in order.
    std::vector<Zelk::TextAttributes> appliedStyles;
    bool pastes = false;
    // This and the two ordering answers below start out permissive, unlike the clipboard and undo
    // answers above, so a test of a disabled command must turn them off.
    bool multiSelectionHasNoImages = true;
    bool canMoveToFront = true;
    bool canMoveToBack = true;
    bool findsText = false;
    bool rotates = true;
    bool contextSignature = false;
    PermissionGate gate;
    // The managers are members, so the references the getters return stay valid as long as the
    // view does.
    FakePageManager pageManager;
    FakePencil pencil;
    FakeAnnotationsManager annotations;
    FakeWidgetAnnotationsManager widgets;
    FakeBookmarkManager bookmarks;
};

// Starts loaded, unmodified and with successful saving, exporting, mailing and printing, so a test
// changes only what should fail. The path is empty and there is no engine document until the test
// gives one.
class FakePDFDocument : public PDFDocument, public CallLog
{
public:
    FakePDFDocument();
    ~FakePDFDocument() override;

    bool IsLoaded() const override { return loaded; }
    Zelk::Document* GetEngineDocument() const override { return engineDocument; }
    bool IsModified() const override { return modified; }
    std::string GetPathName() const override { return pathName; }
    void SetModifiedFlag(bool value) override;
    DocumentView* GetFirstView() const override { return firstView; }
    bool DoFileSave() override;
    void OnCloseDocument() override { Record("OnCloseDocument"); }
    void Close() override { Record("Close"); }
    void OnFileSaveAs() override { Record("OnFileSaveAs"); }
    void SendMail(std::u16string_view to, std::u16string_view cc, std::u16string_view bcc,
                  std::u16string_view subject, std::u16string_view text) override;
    void Print(DocumentView& view) override;
    bool CanSendMail() const override { return mails; }
    bool CanPrint() const override { return prints; }
    bool ExportImages(std::string_view path, std::string_view title, int32_t format) override;
    void ExportToWord(std::string_view path) override;
    Zelk::ZelkColontitleMng* GetColontitleMng() const override { return colontitles; }
    bool RetainAsHeader(int32_t pageIndex, std::span<Zelk::PageElement* const> elements,
                        std::span<const PageTextRange> ranges) override;
    // Dereferences without a check and relies on the constructor having made the settings. A test
    // that replaces passwordSettings must not leave it null.
    Zelk::PendingSecuritySettings& GetPasswordSettings() override { return *passwordSettings; }

    bool loaded = true;
    // Still null while loaded is true, so a command that works on the engine document needs both
    // set.
    Zelk::Document* engineDocument = nullptr;
    bool modified = false;
    std::string pathName;
    // Not linked to the view's own document pointer; FakeActiveView sets the two together so that
    // each leads to the other.
    DocumentView* firstView = nullptr;
    bool saves = true;
    bool exports = true;
    bool mails = true;
    bool prints = true;
    bool retains = true;
    Zelk::ZelkColontitleMng* colontitles = nullptr;
    std::unique_ptr<Zelk::PendingSecuritySettings> passwordSettings;
};

class FakeOpenManager : public OpenManager, public CallLog
{
public:
    // Accepts the ending in all lower or all upper case, so "a.pdf" and "A.PDF" pass while "a.Pdf"
    // does not.
    bool IsPdfFile(std::string_view path) const override;
    // The filter is always logged, even when empty: opening "a.pdf" without one gives
    // "Open(a.pdf,)".
    bool Open(std::string_view path, std::u16string_view filter = {}) override;

    // The answer for every path; Open does not look at the file or at IsPdfFile.
    bool opens = true;
};

class FakeConvertedPdfResaver : public ConvertedPdfResaver, public CallLog
{
public:
    void ResaveConvertedPdf(std::string_view path) override;
};

// Each dialog answers with the field of its name; an empty optional is a cancelled dialog. The
// security dialogs record the settings they were given (password, revision and, for permissions, P).
class FakeCommandDialogs : public CommandDialogs, public CallLog
{
public:
    std::optional<std::u16string> AskPassword(std::u16string_view prompt) override;
    bool RunPasswordSecurity(Zelk::PendingSecuritySettings& settings, PDFDocument& document) override;
    bool RunPermissionsPassword(Zelk::PendingSecuritySettings& settings, PDFDocument& document) override;
    void RunDocumentProperties(bool editable, PDFDocument& document) override;
    // The view is not logged, so this entry shows only that the dialog was opened.
    void RunOptimizedSave(DocumentView&) override { Record("RunOptimizedSave"); }
    void RunAssociation() override { Record("RunAssociation"); }
    bool RunImageResolution(Zelk::GraphicsObject& image, DocumentView& view) override;
    void RunRecognize(const Zelk::Image&) override { Record("RunRecognize"); }
    void RunCombineFiles() override { Record("RunCombineFiles"); }
    void RunBatch() override { Record("RunBatch"); }
    std::optional<InsertPagesChoice> RunInsertPages(int32_t pageCount, int32_t currentPage) override;
    std::optional<std::vector<PageRange>> RunDeletePages(int32_t pageCount, int32_t currentPage) override;
    std::optional<RelocatePagesChoice> RunRelocatePages(int32_t pageCount, int32_t currentPage) override;
    std::optional<RotatePagesChoice> RunRotatePages(int32_t pageCount, int32_t currentPage,
                                                    int32_t currentRotation) override;
    std::optional<PageBackgroundPagesChoice> RunPageBackground(int32_t pageCount, int32_t currentPage,
                                                               DocumentView& view) override;

    // A value holding an empty string is a password entered as empty, which differs from no value
    // at all. The same answer is given each time, so a command that asks again after a wrong
    // password gets the same one.
    std::optional<std::u16string> password;
    // These three start as false, so a security or resolution dialog counts as not accepted until
    // the test says otherwise.
    bool passwordSecurityOk = false;
    bool permissionsPasswordOk = false;
    bool imageResolutionOk = false;
    std::optional<InsertPagesChoice> insertPages;
    // An empty list inside a set optional is an accepted dialog that chose no pages, a different
    // case from cancelling.
    std::optional<std::vector<PageRange>> deletePages;
    std::optional<RelocatePagesChoice> relocatePages;
    std::optional<RotatePagesChoice> rotatePages;
    std::optional<PageBackgroundPagesChoice> pageBackground;
};

class FakeBookmarkDialog : public BookmarkDialog, public CallLog
{
public:
    void SetView(DocumentView* view) override;

    // The log tells only whether the pointer was null; compare this field to learn which view was
    // given.
    DocumentView* view = nullptr;
};

class FakeAttachmentFilesDialog : public AttachmentFilesDialog, public CallLog
{
public:
    void SetDocument(PDFDocument* value) override;
    bool Refresh() override;
    // Only logs, so document keeps the value from the last SetDocument.
    void RefreshDocument(PDFDocument* value) override;
    void SetPermissionGate(PermissionGate* value) override;
    void ClearFiles() override { Record("ClearFiles"); }

    PDFDocument* document = nullptr;
    PermissionGate* gate = nullptr;
    // The answer of Refresh. ClearFiles does not reset it.
    bool hasFiles = false;
};

class FakeSearchDialog : public SearchDialog, public CallLog
{
public:
    void StopSearch() override { Record("StopSearch"); }
    void ForgetView(DocumentView* view) override;
};

// Logs whether a widget or form was given, not which one, and remembers no pane state.
class FakePanesManager : public PanesManager, public CallLog
{
public:
    void Create(MainFrame&) override { Record("Create"); }
    void ShowFormPropertiesPane(bool show) override;
    void ShowSelectedWidget(Zelk::Gui::GUIWidgetAnnotation* widget) override;
    void UpdateHierarchyPane(Zelk::AcroForm* form) override;
    void UpdateCaptions() override { Record("UpdateCaptions"); }
};

class FakeJsHost : public JsHost, public CallLog
{
public:
    void Initialize() override { Record("Initialize"); }
    void Shutdown() override { Record("Shutdown"); }
};

// Owns the panes, the search dialog and the attachments pane, each with its own log. A command
// that closes a view may therefore leave entries in several logs, and the frame's own log shows
// only calls made on the frame itself.
class FakeMainFrame : public MainFrame, public CallLog
{
public:
    DocumentView* GetActiveDocumentView() const override { return activeView; }
    PanesManager& GetPanesManager() override { return panes; }
    SearchDialog& GetSearchDialog() override { return search; }
    AttachmentFilesDialog& GetAttachmentsPane() override { return attachments; }
    bool IsWordInstalled() const override { return wordInstalled; }
    bool IsExcelInstalled() const override { return excelInstalled; }
    bool IsPowerPointInstalled() const override { return powerPointInstalled; }
    void SetAnnotationColor(uint32_t colour) override;
    void TogglePane(uint32_t id) override;
    void UpdateDocumentFonts() override { Record("UpdateDocumentFonts"); }
    bool EnsureOwnerAccess() override;
    void ShowAboutBox() override { Record("ShowAboutBox"); }
    void SelectRibbonTab(int32_t index) override;
    // A gallery's notification goes to the handler a test sets.
    void OnGalleryExecute(BarControl& control) override
    {
        // Calling an empty std::function throws, so without a handler the notification is dropped.
        // It is not logged either; a test that cares sets the handler.
        if (onGalleryExecute)
            onGalleryExecute(control);
    }

    // Null until Activate or a test sets it, which is how a command is tested with no document
    // open.
    DocumentView* activeView = nullptr;
    std::function<void(BarControl&)> onGalleryExecute;
    FakePanesManager panes;
    FakeSearchDialog search;
    FakeAttachmentFilesDialog attachments;
    bool wordInstalled = false;
    bool excelInstalled = false;
    bool powerPointInstalled = false;
    // True at the start, so commands that ask for owner access go ahead unless the test refuses
    // it.
    bool ownerAccess = true;
};

class FakeApplication : public Application, public CallLog
{
public:
    OpenManager& GetOpenManager() override { return openManager; }
    void OnFileNew() override { Record("OnFileNew"); }
    void OpenFormTemplate(int32_t commandId) override
    {
        // The number follows a space here, not in brackets: command 12 is logged as
        // "OpenFormTemplate 12".
        Record("OpenFormTemplate " + std::to_string(commandId));
    }
    void OnNewFormFromTemplate() override { Record("OnNewFormFromTemplate"); }
    PDFDocument* GetFirstDocument() const override;
    PDFDocument* GetNextDocument(const PDFDocument* document) const override;

    FakeOpenManager openManager;
    // In the order in which GetFirstDocument and GetNextDocument walk them. Activating a view does
    // not add its document, so a test of a command that goes through all documents fills this
    // itself.
    std::vector<PDFDocument*> documents;
};

// Installs itself as the command host while it lives (and puts the previous host back). The main
// window is the frame while mainFrameShown is set.
class FakeCommandHost : public CommandHost
{
public:
    FakeCommandHost();
    ~FakeCommandHost() override;
    // A copy would put the previous host back when destroyed, while this one still expected to be
    // installed.
    FakeCommandHost(const FakeCommandHost&) = delete;
    FakeCommandHost& operator=(const FakeCommandHost&) = delete;

    // Null once mainFrameShown is cleared, which tests a command run without a main window; the
    // frame and its logs stay readable.
    MainFrame* FindMainFrame() const override { return mainFrameShown ? &frame : nullptr; }
    Application* FindApplication() const override { return applicationShown ? &application : nullptr; }
    // Answers from the host's own field, not from the active view's.
    int32_t GetClipboardKind() const override { return clipboardKind; }

    // Makes the view the active one of the frame.
    void Activate(DocumentView* view) { frame.activeView = view; }

    // The host hands out the frame and the application from its const lookups.
    mutable FakeMainFrame frame;
    mutable FakeApplication application;
    bool mainFrameShown = true;
    bool applicationShown = true;
    int32_t clipboardKind = kClipboardEmpty;

private:
    // The host found at construction, not owned; it has to outlive this one, since the destructor
    // installs it again.
    CommandHost* m_previous;
};

// Answers every refusal with the set answer and records the types shown.
class FakePermissionPrompt : public PermissionPrompt
{
public:
    bool ShowRefusal(int32_t type, const PermissionRefusal& refusal) override;

    // Returned to the gate for every refusal, whatever its type.
    bool showAgain = true;
    std::vector<int32_t> shown;
    std::vector<PermissionRefusal> refusals;
};

// A host whose frame's active view shows a loaded fake document, its gate allowing everything
// and answering refusals through the fake prompt, for as long as this object lives.
struct FakeActiveView
{
    FakeActiveView();

    // Declared first, so the fake host is installed before the view, document and prompt are built
    // and removed only after they are gone.
    FakeCommandHost host;
    FakeDocumentView view;
    FakePDFDocument document;
    FakePermissionPrompt prompt;
};

} // namespace ZelkTest
