/*
 * Builds, runs and takes down the main window. The constructor sets up the message dispatcher and
 * the event bindings, OnCreate makes the galleries, command bars and side bars in that order, and
 * OnClose and the destructor undo the work. Side bars, title, tab handling and security calls ask
 * for the active child or its view each time they run, so no active view is stored here. Requests
 * from the rest of the program enter through HandleMessage; paths handed over before OnStartupDone
 * wait in m_handedFiles. The side bar pointers are null until OnCreate, which therefore has to run
 * before anything that uses them.
 */
#include "app/shell/MainFrameWindow.h"

#include <wx/aui/dockart.h>
#include <wx/dnd.h>
#include <wx/tooltip.h>

#include <mutex>
#include <set>

#include "app/commands/bars/GalleryWindow.h"
#include "app/commands/bars/RibbonBarCreator.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/commands/core/ribbon/RibbonModel.h"
#include "app/commands/core/security/DocumentPasswords.h"
#include "app/operations/AskPasswordDialog.h"
#include "app/operations/CustomTabDlg.h"
#include "app/operations/OpenManager.h"
#include "app/operations/PDFDocument.h"
#include "app/panes/AttachmentFilesDialog.h"
#include "app/panes/BookmarkDialog.h"
#include "app/panes/SearchDialog.h"
#include "app/shell/Application.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/FrameShortcuts.h"
#include "app/shell/NativeWindow.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/shell/core/FontsManager.h"
#include "app/shell/core/InstanceHandOff.h"
#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/StartPhase.h"
#include "app/shell/core/Startup.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/AboutDialog.h"
#include "app/shell/dialogs/AssociationDialog.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

// The navigation commands' group: their captions change with the language.
constexpr uint32_t kNavigationGroup = 2226;
// The kind of the transformer of a text block being edited.
constexpr uint32_t kTextBlockKind = 1;

// Goes through UTF-8, the form both string classes can exchange.
wxString Text(uint32_t id)
{
    return wxString::FromUTF8(CUString(App::LoadLocalizedString(id)).ToUtf8());
}

// The pane's key in the AUI manager, for example "bar4603". It is built from the id and not from
// the caption, so a language switch leaves it unchanged.
wxString BarName(uint32_t id)
{
    return wxString::Format("bar%u", id);
}

// Files dropped on the frame go to the frame's handler, paths whole and in drop order.
class FrameDropTarget final : public wxFileDropTarget
{
public:
    explicit FrameDropTarget(MainFrameWindow& frame) : m_frame(frame) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        std::vector<std::string> paths;
        for (const wxString& name : names)
            paths.push_back(name.utf8_string());
        m_frame.OnDropFiles(paths);
        // The drop counts as accepted whether or not the files could be opened.
        return true;
    }

private:
    MainFrameWindow& m_frame;
};

// The view the window-id messages work on: the first view of the first document, whichever tab is
// active. Null without an application or a document, or when that view is of another class.
DocumentView* FirstViewWindow()
{
    Application* application = GetGuiApplication();
    App::PDFDocument* document = application ? application->GetFirstDocument() : nullptr;
    return document ? dynamic_cast<DocumentView*>(document->GetFirstView()) : nullptr;
}

} // namespace

MainFrameWindow::MainFrameWindow(wxDocManager* manager)
    : MainFrameBase(manager, nullptr, wxID_ANY, "Zelk PDF", wxDefaultPosition, wxSize(1024, 768))
{
    // The first function answers a message in this frame, the second queues a task for the event
    // loop. The first holds a bare this while the dispatcher is shared and can outlive the frame,
    // so Shutdown has to come before the frame goes. Without an application object a task is
    // dropped.
    m_messages = std::make_shared<App::FrameMessageDispatcher>(
        [this](uint32_t message, const App::MessageValue& value) { return HandleMessage(message, value); },
        [](std::function<void()> task) {
            if (wxTheApp)
                wxTheApp->CallAfter(task);
        });
    // Handlers are never removed, and each finds the application's frame when it runs: one
    // registration serves every frame of the process.
    static std::once_flag registered;
    std::call_once(registered, [] {
        App::RegisterLanguageChangeHandler([] {
            if (Application* application = GetGuiApplication(); application && application->GetMainFrame())
                application->GetMainFrame()->OnLanguageChanged();
        });
    });
    Bind(wxEVT_CLOSE_WINDOW, &MainFrameWindow::OnClose, this);
    Bind(wxEVT_SIZE, &MainFrameWindow::OnSize, this);
    Bind(wxEVT_MOVE, &MainFrameWindow::OnMove, this);
    Bind(wxEVT_SHOW, &MainFrameWindow::OnShow, this);
}

// Cuts the ties to the outside before the members and child windows go. The dispatcher comes
// first, so that no message reaches a half-destroyed frame. The side bar panels are child windows,
// which the toolkit destroys after this body, so m_search can still be used here; it is null if
// OnCreate never ran.
MainFrameWindow::~MainFrameWindow()
{
    m_messages->Shutdown();
    // The search threads end while the views they read are still there.
    if (m_search)
        m_search->StopSearch();
    // Cleared only while it still points at this frame's set, so that a set registered later by
    // another frame is left alone.
    if (App::GetFrameGalleries() == &m_galleries)
        App::SetFrameGalleries(nullptr);
    if (Application* application = GetGuiApplication())
        application->OnMainFrameDestroyed(this);
    // The AUI manager hooks itself into the window it manages and must let go before that window
    // is destroyed.
    m_aui.UnInit();
}

// The order matters: galleries before the command bars, whose drop-downs use them, and the three
// panels before OnLanguageChanged, which sets their fonts without a null test.
bool MainFrameWindow::OnCreate(bool hideMode)
{
    // Kept in the member first, because CreateCommandBars reads it from there.
    m_hideMode = hideMode;
    m_aui.SetManagedWindow(this);
    // The tabs take the centre pane; whatever is docked later shares the space around it.
    m_aui.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));
    wxToolTip::SetDelay(kTooltipDelay);

    App::TraceStartStep("frame");
    CreateGalleries();
    App::TraceStartStep("galleries");
    CreateCommandBars();
    App::TraceStartStep("ribbon made");
    if (!hideMode)
        m_statusBar.Create(*this, true);
    App::TraceStartStep("status bar");
    // The table turns a key press into a menu event carrying the command's id, which the bindings
    // below receive.
    SetAcceleratorTable(MakeFrameAccelerators());
    // Several keys may stand for one command. Each id is bound once: with a second binding
    // OnShortcut would run again for the same key press whenever the first call skipped the event.
    std::set<uint32_t> bound;
    for (const FrameShortcut& shortcut : GetFrameShortcuts()) {
        if (bound.insert(shortcut.commandId).second)
            Bind(wxEVT_MENU, &MainFrameWindow::OnShortcut, this, static_cast<int>(shortcut.commandId));
    }
    // "Modify Custom Tab", from the Custom tab and the quick access menu.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { CustomTabDlg(this).ShowModal(); },
        static_cast<int>(CustomTabDlg::kModifyCustomTabCommand));
    if (hideMode) {
        SetMenuBar(nullptr);
        // With a height of 0 the tab strip takes no room, so the documents fill the client area.
        GetClientWindow()->SetTabCtrlHeight(0);
    }

    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new FrameDropTarget(*this));
    SetMinSize(wxSize(kMinimumWidth, kMinimumHeight));
    // The offer to become the PDF viewer; the embedded viewers' instance has no one to ask.
    if (!hideMode && App::ShouldOfferAssociation())
        App::AssociationDialog::Run();

    // The frame is the parent of the three panels and destroys them with itself; the members are
    // plain pointers that must not be deleted.
    m_attachments = new AttachmentFilesDialog(this);
    AddBar(m_attachments, kAttachmentsBar, wxAuiPaneInfo().Bottom().BestSize(400, 140));
    m_search = new SearchDialog(this);
    AddBar(m_search, kFindPanel, wxAuiPaneInfo().Right().BestSize(260, 400).MinSize(200, 200));
    m_bookmarks = new BookmarkDialog(this);
    AddBar(m_bookmarks, kBookmarksBar, wxAuiPaneInfo().Left().BestSize(220, 400));
    if (!hideMode)
        m_panes.Create(*this);
    // Added panes are only recorded until Update lays them out; AddBar leaves that call to its
    // caller.
    m_aui.Update();
    App::TraceStartStep("side bars and panes");

    UpdateAttachmentsPane();
    UpdateBookmarksPane();
    m_panes.ShowFormPropertiesPane(true);
    RibbonBarCreator::Instance().ResetQuickAccessControls();
    // Called directly to give the new bars their first fonts and captions, so the count of
    // language changes already includes this call.
    OnLanguageChanged();
    OnRibbonLanguageChanged();
    App::TraceStartStep("texts and fonts");
    if (RibbonWindow* ribbon = RibbonBarCreator::Instance().GetRibbonWindow())
        ribbon->BuildNow();
    App::TraceStartStep("ribbon built");
    m_aui.Update();
    // Comes after the bars and the ribbon exist, so that the refreshed states have controls to
    // show them.
    App::ActionStore::Instance().RefreshAll();
    App::TraceStartStep("commands' states");
    // What shows nothing yet is made once the first page is on the screen.
    App::AfterFirstPaint([] {
        if (wxTheApp)
            wxTheApp->CallAfter([] { App::FontsManager::Instance(); });
    });
    return true;
}

// Hands over a function that fetches the fonts manager, not the manager itself, so that making it
// is left to the moment the function is called. The registered pointer refers to a member of this
// frame and is withdrawn in the destructor.
void MainFrameWindow::CreateGalleries()
{
    m_galleries.CreateGalleries([]() -> App::FontsManager& { return App::FontsManager::Instance(); });
    App::SetFrameGalleries(&m_galleries);
}

void MainFrameWindow::SetAnnotationColor(uint32_t colour)
{
    m_galleries.SetAnnotationColor(colour);
    // An open drop-down of the widths shows the new colour at once.
    if (GalleryPopup* open = GalleryPopup::GetOpen())
        open->GetList().Refresh();
}

void MainFrameWindow::UpdateDocumentFonts()
{
    m_galleries.UpdateDocumentFonts();
}

// Other gallery ids fall through without effect; a combo's gallery is executed through its combo
// in OpenRibbonGallery.
void MainFrameWindow::OnGalleryExecute(App::BarControl& control)
{
    if (control.GetId() == App::kStampGallery)
        OnStampGalleryExecute(control);
}

bool MainFrameWindow::OnStampGalleryExecute(App::BarControl& control)
{
    return m_galleries.OnStampGalleryExecute(control);
}

// Hide mode gets the toolbars and no hooks. Otherwise the ribbon reaches the frame only through
// the hooks set here; several capture this, so they must not be called once the frame is gone.
void MainFrameWindow::CreateCommandBars()
{
    RibbonBarCreator& creator = RibbonBarCreator::Instance();
    if (m_hideMode) {
        creator.CreateToolbars(*this);
        return;
    }
    RibbonWindow::Hooks hooks;
    hooks.recentFiles = [] {
        // A fresh UTF-8 copy is made at each call, so the ribbon sees the list as it is at that
        // moment; without an application it is empty.
        std::vector<std::string> files;
        if (Application* application = GetGuiApplication()) {
            for (const std::u16string& entry : application->GetRecentFileList().Entries())
                files.push_back(CUString(entry).ToUtf8());
        }
        return files;
    };
    hooks.openRecent = [](const std::string& path) {
        if (Application* application = GetGuiApplication())
            application->GetOpenManager().Open(path);
    };
    // An unforced close: OnClose may still veto it when the user keeps a modified document.
    hooks.exit = [this] { Close(); };
    // Sends the command as a menu event, the same kind a shortcut key makes, so it ends in the
    // handlers bound in OnCreate. ProcessWindowEvent runs them before it returns.
    hooks.frameCommand = [this](int32_t id) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(this);
        ProcessWindowEvent(command);
    };
    hooks.galleryDropDown = [this](App::BarControl& control, const wxRect& under) {
        return OpenRibbonGallery(control, under);
    };
    creator.CreateRibbon(*this, std::move(hooks));
}

// Walks the control's popup and opens a list for the first entry it can serve: a stamp gallery, or
// a gallery with a known item set when the control is a combo. The callbacks keep bare pointers to
// the controls and item sets, which must therefore live as long as the list is open.
bool MainFrameWindow::OpenRibbonGallery(App::BarControl& control, const wxRect& under)
{
    App::CommandBar* popup = control.GetPopupBar();
    if (!popup)
        return false;
    for (size_t index = 0; index < popup->GetCount(); ++index) {
        App::BarControl& entry = popup->GetAt(index);
        if (auto* stamps = dynamic_cast<App::GalleryStamps*>(&entry)) {
            // The stamp gallery gets the frame's item set at its first opening; a set it already
            // has is kept.
            if (!stamps->GetItems())
                stamps->SetItems(&m_galleries.GetStampGalleryItems());
            GalleryPopup::Options options;
            // The list is never narrower than the control it hangs from: a gallery width of 120
            // under a control 180 wide gives 180.
            options.width = std::max(stamps->GetGalleryWidth(), under.width);
            // A height of 0 or less leaves the limit that Options starts with.
            if (stamps->GetGalleryHeight() > 0)
                options.maxHeight = stamps->GetGalleryHeight();
            options.checkedIndex = stamps->GetItems()->IndexOfId(stamps->GetCheckedId());
            return GalleryPopup::Open(
                       this, under, *stamps->GetItems(), [stamps](size_t item) { stamps->OnLButtonUp(item); },
                       options) != nullptr;
        }
        auto* gallery = dynamic_cast<App::RibbonGallery*>(&entry);
        auto* combo = dynamic_cast<App::XTPActionCombo*>(&control);
        App::GalleryItems* items = gallery ? m_galleries.FindGalleryItems(gallery->GetId()) : nullptr;
        // An entry that is no gallery, has no item set or belongs to a control other than a combo
        // is passed over; later entries may still match.
        if (!items || !combo)
            continue;
        // The list takes the keyboard (arrows, Enter, Escape); a chosen item's value is the combo's
        // text, executed.
        GalleryPopup::Options options;
        options.width = std::max(gallery->GetGalleryWidth(), under.width);
        options.maxHeight = gallery->GetGalleryHeight();
        // The checked item is looked up from the text the combo shows now, so typed text counts as
        // well as a choice from the list.
        options.checkedIndex = App::ComboGalleryItemOf(*items, combo->GetText());
        return GalleryPopup::Open(
                   this, under, *items,
                   [combo, items](size_t item) { App::ChooseComboGalleryItem(*combo, *items, item); },
                   options) != nullptr;
    }
    return false;
}

// The bar starts hidden and appears only through ShowPane. The size and side come from the
// caller's info; name, caption and close button are the same for all bars.
void MainFrameWindow::AddBar(wxWindow* panel, uint32_t id, wxAuiPaneInfo info)
{
    m_aui.AddPane(panel, info.Name(BarName(id)).Caption(Text(id)).CloseButton(true).Hide());
}

// Maps a bar's id to its panel. Null means an unknown id or a panel not made yet, and the pane
// methods take that as "do nothing".
wxWindow* MainFrameWindow::BarWindow(uint32_t id) const
{
    switch (id) {
    case kAttachmentsBar:
        return m_attachments;
    case kFindPanel:
        return m_search;
    case kBookmarksBar:
        return m_bookmarks;
    default:
        return nullptr;
    }
}

void MainFrameWindow::ShowAboutBox()
{
    App::CAboutDlg about(this);
    about.ShowModal();
}

App::SearchDialog& MainFrameWindow::GetSearchDialog()
{
    return *m_search;
}

App::AttachmentFilesDialog& MainFrameWindow::GetAttachmentsPane()
{
    return *m_attachments;
}

// Null when no tab is active or the active child is not a ChildFrame, so callers have to test it.
// The cast is needed because the toolkit's GetActiveChild is not const.
App::DocumentView* MainFrameWindow::GetActiveDocumentView() const
{
    auto* child = dynamic_cast<ChildFrame*>(const_cast<MainFrameWindow*>(this)->GetActiveChild());
    return child ? child->GetDocumentView() : nullptr;
}

bool MainFrameWindow::IsPaneShown(uint32_t id) const
{
    wxWindow* window = BarWindow(id);
    if (!window)
        return false;
    return const_cast<wxAuiManager&>(m_aui).GetPane(window).IsShown();
}

// A call that changes nothing returns early and spares a new layout; it also means that asking for
// a find panel already shown does not move the focus.
void MainFrameWindow::ShowPane(uint32_t id, bool visible)
{
    wxWindow* window = BarWindow(id);
    if (!window || IsPaneShown(id) == visible)
        return;
    // The search is stopped while its panel is still visible.
    if (id == kFindPanel && !visible)
        m_search->StopSearch();
    m_aui.GetPane(window).Show(visible);
    m_aui.Update();
    // Comes after Update, which puts the panel on the screen: a hidden window cannot take the
    // focus.
    if (id == kFindPanel && visible)
        m_search->SetFocus();
}

void MainFrameWindow::TogglePane(uint32_t id)
{
    if (BarWindow(id))
        ShowPane(id, !IsPaneShown(id));
}

// A negative index is dropped before the cast, which would turn -1 into a huge unsigned value.
void MainFrameWindow::SelectRibbonTab(int32_t index)
{
    if (RibbonWindow* ribbon = RibbonBarCreator::Instance().GetRibbonWindow(); ribbon && index >= 0)
        ribbon->SelectTabAt(static_cast<size_t>(index));
}

// The panel gets its view before it is shown, so that it does not appear with the previous
// document's bookmarks.
void MainFrameWindow::UpdateBookmarksPane()
{
    App::DocumentView* view = GetActiveDocumentView();
    if (!view || !view->GetDocument() || !view->GetDocument()->IsLoaded())
        return;
    m_bookmarks->SetView(view);
    ShowPane(kBookmarksBar, view->GetBookmarkManager().HasBookmarks());
}

void MainFrameWindow::UpdateAttachmentsPane()
{
    App::DocumentView* view = GetActiveDocumentView();
    if (!view || !view->GetDocument() || !view->GetDocument()->IsLoaded())
        return;
    // The same document again (its window activated after a dialog): a bar whose last attachment
    // the user has just deleted stays, so that Add is still at hand.
    const bool sameDocument = m_attachments->GetDocument() == view->GetDocument();
    m_attachments->SetDocument(view->GetDocument());
    const bool hasFiles = m_attachments->Refresh();
    if (!sameDocument || hasFiles)
        ShowPane(kAttachmentsBar, hasFiles);
    m_attachments->SetPermissionGate(&view->GetPermissionGate());
}

// Takes the view away from the panel before hiding it, so that no pointer to a view that has gone
// stays behind.
void MainFrameWindow::ClearBookmarksPane()
{
    m_bookmarks->SetView(nullptr);
    ShowPane(kBookmarksBar, false);
}

void MainFrameWindow::ClearAttachmentsPane()
{
    m_attachments->ClearFiles();
    ShowPane(kAttachmentsBar, false);
}

// Activation moves the side bars and form panes to the new document; deactivation only refreshes
// the title. SetActiveChild must come first, because the updates below find their document through
// GetActiveDocumentView.
void MainFrameWindow::OnChildActivated(ChildFrame* child, bool active)
{
    if (active && child) {
        // The tabs announce the new child before they make it the active one.
        SetActiveChild(child);
        UpdateAttachmentsPane();
        UpdateBookmarksPane();
        App::DocumentView* view = GetActiveDocumentView();
        if (view && view->GetDocument() && view->GetDocument()->IsLoaded()) {
            m_panes.UpdateHierarchyPane(view->GetDocument()->GetEngineDocument()->GetAcroForm());
            // The widget shown so far may belong to the document just left.
            m_panes.ShowSelectedWidget(nullptr);
        }
    }
    UpdateTitle();
}

// Runs while the child's view still exists, so the form panes and the search can drop what they
// hold of it.
void MainFrameWindow::OnChildDestroying(ChildFrame* child)
{
    m_panes.ShowSelectedWidget(nullptr);
    m_search->ForgetView(child->GetDocumentView());
}

// While another view is active the bars belong to it, and nothing is cleared.
void MainFrameWindow::OnChildDestroyed()
{
    if (GetActiveDocumentView())
        return;
    // Going through ShowPane also stops a search still running in a visible panel.
    ShowPane(kFindPanel, false);
    ClearBookmarksPane();
    ClearAttachmentsPane();
    m_panes.UpdateHierarchyPane(nullptr);
    UpdateTitle();
    // The focus left with the document's window, and the bars' fields are disabled now: the frame
    // takes it, so that its shortcuts (Ctrl+O) still reach it.
    SetFocus();
}

// OnSize and OnMove call this as well, both with layOut set, so a change of the frame itself is
// handled like that of a child.
void MainFrameWindow::OnChildMoved(bool layOut)
{
    UpdateTitle();
    if (App::DocumentView* view = GetActiveDocumentView()) {
        view->InvalidateAnnotations(false);
        if (layOut)
            view->OnLayoutChanged();
    }
}

void MainFrameWindow::UpdateTitle()
{
    auto* child = dynamic_cast<ChildFrame*>(GetActiveChild());
    if (child && child->GetDocument())
        SetTitle("Zelk PDF - " + child->GetDocument()->GetUserReadableName());
    else
        SetTitle("Zelk PDF");
}

// Fonts and captions are set first and a single Update then lays out both. UpdateFonts uses the
// three panels untested, so they must exist by now.
void MainFrameWindow::OnLanguageChanged()
{
    ++m_languageChanges;
    UpdateFonts();
    for (uint32_t id : {kAttachmentsBar, kFindPanel, kBookmarksBar})
        SetBarCaption(id);
    m_aui.Update();
    App::ActionStore::Instance().RefreshGroup(kNavigationGroup);
    UpdateTitle();
    if (App::DocumentView* view = GetActiveDocumentView())
        view->Invalidate();
    m_panes.UpdateCaptions();
    m_statusBar.RefreshTexts();
}

// Only changes the recorded caption; it shows after the caller's Update.
void MainFrameWindow::SetBarCaption(uint32_t id)
{
    if (wxWindow* window = BarWindow(id))
        m_aui.GetPane(window).Caption(Text(id));
}

void MainFrameWindow::UpdateFonts()
{
    m_bookmarks->UpdateFonts();
    m_attachments->UpdateFonts();
    m_search->UpdateFonts();
    // The bars' captions are drawn in the same face.
    if (const wxFont* font = m_bookmarks->GetNormalFont())
        m_aui.GetArtProvider()->SetFont(wxAUI_DOCKART_CAPTION_FONT, *font);
}

bool MainFrameWindow::EnsureOwnerAccess()
{
    // One box for the whole question: shown again after a wrong password, OK without typing
    // tries the text typed before.
    std::unique_ptr<AskPasswordDialog> dialog;
    // The function is called for each password wanted, and an empty optional tells the caller that
    // the user cancelled. It refers to the local dialog, so it is valid only during this call.
    return App::EnsureOwnerAccess(GetActiveDocumentView(), [this, &dialog](std::u16string_view prompt) {
        if (!dialog)
            dialog = std::make_unique<AskPasswordDialog>(this, prompt);
        return dialog->ShowModal() == wxID_OK ? std::optional<std::u16string>(dialog->GetPassword())
                                              : std::nullopt;
    });
}

void MainFrameWindow::ApplySecuritySettings()
{
    App::ApplySecuritySettings(GetActiveDocumentView());
}

Zelk::SecuritySettings* MainFrameWindow::GetActiveSaveEncryption() const
{
    return App::GetActiveSaveEncryption(GetActiveDocumentView());
}

Zelk::CAString MainFrameWindow::GetActiveDocumentFileId() const
{
    return App::GetActiveDocumentFileId(GetActiveDocumentView());
}

// Minimised is tested before maximised, so a window that reports both is stored as minimised. The
// rectangle includes the window's borders and title bar, to match what ShowAt takes.
void MainFrameWindow::SaveWindowPlacement()
{
    const int32_t show = IsIconized()    ? App::kShowMinimized
                         : IsMaximized() ? App::kShowMaximized
                                         : App::kShowNormal;
    const wxRect outer = GetOuterScreenRect(*this);
    App::WriteWindowPlacement(show, outer.x, outer.y, outer.width, outer.height);
}

void MainFrameWindow::OnDropFiles(const std::vector<std::string>& paths)
{
    Application* application = GetGuiApplication();
    if (!application)
        return;
    // The result of one open is not looked at, so a file that cannot be opened does not hold up
    // those after it.
    for (const std::string& path : paths)
        application->GetOpenManager().Open(path);
}

// A stored path that turns out empty also gives -1, from the test in OnOpenHandedFile.
int32_t MainFrameWindow::OnOpenStoredFile()
{
    std::u16string path;
    if (!App::ReadStoredFile(path))
        return -1;
    return OnOpenHandedFile(path);
}

int32_t MainFrameWindow::OnOpenHandedFile(std::u16string_view path)
{
    if (path.empty())
        return -1;
    // The other start is answered at once and ends; the open, with its password prompt or its
    // message, runs afterwards from the event loop, and not before start-up's own questions are
    // answered.
    if (!m_startupDone) {
        m_handedFiles.push_back(CUString(path).ToUtf8());
        return 0;
    }
    // The path is copied into the task, because the text behind the view may be gone when the
    // event loop runs it.
    CallAfter([this, file = CUString(path).ToUtf8()] { OpenHandedFile(file); });
    return 0;
}

// The flag is set first, so that a path arriving from now on is no longer queued. The exchange
// empties the queue as it is read, so a second call opens nothing twice.
void MainFrameWindow::OnStartupDone()
{
    m_startupDone = true;
    for (std::string& file : std::exchange(m_handedFiles, {}))
        CallAfter([this, file = std::move(file)] { OpenHandedFile(file); });
}

void MainFrameWindow::OpenHandedFile(const std::string& path)
{
    Application* application = GetGuiApplication();
    if (!application || !application->GetOpenManager().Open(path))
        return;
    Show(true);
    Raise();
}

// Only an absolute path is taken: "/tmp/a.pdf" is opened, while "a.pdf" or an empty path fails at
// once. The answer is 0 when a document results.
App::MessageResult MainFrameWindow::OnOpenFile(std::u16string_view path)
{
    Application* application = GetGuiApplication();
    // The viewer pipe's request: a program waits for the answer, and no message box stands in
    // its way. A relative path would depend on this hidden process's folder.
    if (!application || !application->GetEmptyTemplate() || path.empty() || path.front() != u'/')
        return App::kMessageFailed;
    const PDFDocument* document =
        application->GetEmptyTemplate()->OpenDocumentFile(CUString(path).ToUtf8(), true, true);
    return document ? 0 : App::kMessageFailed;
}

App::MessageResult MainFrameWindow::OnCloseAllDocuments()
{
    Application* application = GetGuiApplication();
    if (!application)
        return 0;
    // The documents are gathered before the first one closes; otherwise GetNextDocument would be
    // asked to go on from a document already closed.
    std::vector<App::PDFDocument*> documents;
    for (App::PDFDocument* document = application->GetFirstDocument(); document;
         document = application->GetNextDocument(document))
        documents.push_back(document);
    for (App::PDFDocument* document : documents)
        document->OnCloseDocument();
    return 0;
}

App::MessageResult MainFrameWindow::OnGetViewWindow()
{
    DocumentView* view = FirstViewWindow();
    if (!view)
        return 0;
    // An id set through OnAttachViewWindow takes precedence; 0 means none is attached, and the
    // view's own window answers.
    return view->GetAttachedWindowId() ? view->GetAttachedWindowId() : GetNativeWindowId(view);
}

// The caller names the number of documents created that it expects. With a count of 3, asking for
// 3 gives the window of the view's parent, and asking for 2 gives 0.
App::MessageResult MainFrameWindow::OnFindDocumentFrame(uint32_t createdCount)
{
    // Every document answers the same count, so the first one decides.
    DocumentView* view = FirstViewWindow();
    if (!view || createdCount != static_cast<uint32_t>(PDFDocument::GetCreatedCount()))
        return 0;
    return GetNativeWindowId(view->GetParent());
}

App::MessageResult MainFrameWindow::OnExitRequest()
{
    OnCloseAllDocuments();
    // A forced close cannot be vetoed, so OnClose passes the force on to the document manager.
    Close(true);
    return 0;
}

App::MessageResult MainFrameWindow::OnAttachViewWindow(uint32_t windowId)
{
    if (DocumentView* view = FirstViewWindow())
        view->SetAttachedWindowId(windowId);
    return 0;
}

App::MessageResult MainFrameWindow::OnShowMaximized()
{
    Maximize(true);
    Show(true);
    Raise();
    return 0;
}

// The value is a variant, and get_if gives null when it holds another type. A missing number or an
// unknown message answers 0, and an open-file message without a path fails. The stored-file
// message uses the path it carries and reads the stored one only when it carries none.
App::MessageResult MainFrameWindow::HandleMessage(uint32_t message, const App::MessageValue& value)
{
    const uint32_t* number = std::get_if<uint32_t>(&value);
    switch (message) {
    case App::kOpenStoredFileMessage: {
        const std::u16string* path = std::get_if<std::u16string>(&value);
        return path ? OnOpenHandedFile(*path) : OnOpenStoredFile();
    }
    case App::kOpenFileMessage: {
        const std::u16string* path = std::get_if<std::u16string>(&value);
        return path ? OnOpenFile(*path) : App::kMessageFailed;
    }
    case App::kCloseAllDocumentsMessage:
        return OnCloseAllDocuments();
    case App::kGetViewWindowMessage:
        return OnGetViewWindow();
    case App::kFindDocumentFrameMessage:
        return number ? OnFindDocumentFrame(*number) : 0;
    case App::kExitRequestMessage:
        return OnExitRequest();
    case App::kAttachViewWindowMessage:
        return number ? OnAttachViewWindow(*number) : 0;
    case App::kShowMaximizedMessage:
        return OnShowMaximized();
    default:
        return 0;
    }
}

void MainFrameWindow::OnClose(wxCloseEvent& event)
{
    m_attachments->ClearFiles();
    m_search->StopSearch();
    // Stored while the window still exists and has its final place on the screen.
    SaveWindowPlacement();
    if (Application* application = GetGuiApplication())
        application->SaveRecentFileList();
    // The views stop drawing before their windows go; a modified document may still cancel.
    if (GetDocumentManager() && !GetDocumentManager()->Clear(!event.CanVeto())) {
        event.Veto();
        return;
    }
    // Reached only when the close is certain: after a veto the frame lives on and must keep
    // answering messages. The destructor calls Shutdown again.
    m_messages->Shutdown();
    // Lets the toolkit's own close handling go on and destroy the frame.
    event.Skip();
}

// Tries the takers in order: the frame itself for exit and tab switching, then a focused text
// field, then the action store. The first that handles the command ends it.
void MainFrameWindow::OnShortcut(wxCommandEvent& event)
{
    const auto commandId = static_cast<uint32_t>(event.GetId());
    if (commandId == kExitCommand) {
        Close();
        return;
    }
    if (commandId == kNextTabCommand || commandId == kPreviousTabCommand || commandId == kNextTabPageKey ||
        commandId == kPreviousTabPageKey) {
        const bool pageKey = commandId == kNextTabPageKey || commandId == kPreviousTabPageKey;
        const App::DocumentView* view = GetActiveDocumentView();
        // While a text block is edited, the page keys belong to the caret; the two other tab
        // commands still switch tabs.
        if (pageKey && view && view->GetTransformerType() == kTextBlockKind) {
            event.Skip(); // the key goes on to the view's caret
            return;
        }
        SwitchTab(commandId == kNextTabCommand || commandId == kNextTabPageKey);
        return;
    }
    // The document view holds no text field: a focused one is the frame's own.
    if (auto* field = dynamic_cast<wxTextEntry*>(FindFocus()); field && RunFieldShortcut(*field, commandId))
        return;
    App::ActionStore::Instance().Execute(commandId);
}

void MainFrameWindow::SwitchTab(bool forward)
{
    wxAuiMDIClientWindow* tabs = GetClientWindow();
    const int count = tabs ? static_cast<int>(tabs->GetPageCount()) : 0;
    if (count < 2)
        return;
    // Without a selection the toolkit gives -1, which is counted as the first tab.
    const int current = std::max(tabs->GetSelection(), 0);
    // Stepping back adds count - 1, so the sum never goes below zero. With 4 tabs, forward from 3
    // gives 4 % 4 = 0, and back from 0 gives 3 % 4 = 3.
    tabs->SetSelection(static_cast<size_t>((current + (forward ? 1 : count - 1)) % count));
}

void MainFrameWindow::ShowAt(const wxRect& outer)
{
    SetSize(outer);
    // Set before Show, because OnShow may run inside that call and needs the position.
    m_shownAt = outer.GetPosition();
    Show(true);
}

void MainFrameWindow::OnShow(wxShowEvent& event)
{
    event.Skip();
    // The toolkit maps a new window where the window manager's placement puts it (the top left)
    // and keeps the position asked before for itself: asked again once the window is on the
    // screen, the manager moves it there.
    if (!event.IsShown() || m_shownAt == wxDefaultPosition)
        return;
    // The stored position is cleared before the move, so it is used once: hiding and showing the
    // frame later leaves it where the user put it.
    const wxPoint position = m_shownAt;
    m_shownAt = wxDefaultPosition;
    MoveTopLevelWindow(*this, position.x, position.y);
}

void MainFrameWindow::OnSize(wxSizeEvent& event)
{
    // Skipped so that the toolkit's and the AUI manager's own size handling still runs; without it
    // the docked panes would not follow the frame.
    event.Skip();
    m_statusBar.OnFrameSize(GetClientSize().x);
    OnChildMoved(true);
}

void MainFrameWindow::OnMove(wxMoveEvent& event)
{
    event.Skip();
    m_statusBar.OnFrameMove();
    OnChildMoved(true);
}

} // namespace Zelk::Gui
