#pragma once

// MainFrameWindow: the program's main window, a tabbed frame with one tab per open document (AUI),
// the document manager's parent frame. Around the tabs it docks three side bars of its own
// (bookmarks on the left, attachments at the bottom, find on the right; hidden until wanted) and
// the form panes, keeps the bars in step with the active document, answers the window messages
// of the rest of the program (through its dispatcher from other threads), opens dropped files,
// follows language switches, carries the status bar (but in hide mode), runs the commands of its
// keyboard shortcuts and stores its placement when it closes. The application owns it as its top window; the
// bars' panels, the form panes and the AUI manager belong to the frame. The toolkit's settings come first:
// the tabbed frame's header is empty without them.
#include <wx/defs.h>

#include <wx/aui/framemanager.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/bars/StatusBarCreator.h"
#include "app/commands/core/controls/FrameGalleries.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/panes/PanesManager.h"
#include "app/shell/core/FrameMessages.h"
#include "engine/objects/base/AString.h"

namespace Zelk {
class SecuritySettings;
}

namespace Zelk::Gui {

class AttachmentFilesDialog;
class BookmarkDialog;
class ChildFrame;
class SearchDialog;

using MainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class MainFrameWindow final : public MainFrameBase, public App::MainFrame
{
public:
    // The side bars, by the ids of their captions.
    static constexpr uint32_t kAttachmentsBar = 60407;
    static constexpr uint32_t kFindPanel = 60408;
    static constexpr uint32_t kBookmarksBar = 4603;
    // The frame is never made smaller than this.
    static constexpr int kMinimumWidth = 650;
    static constexpr int kMinimumHeight = 300;
    static constexpr long kTooltipDelay = 900;

    explicit MainFrameWindow(wxDocManager* manager);
    ~MainFrameWindow() override;

    // The toolkit's tabbed frame skips an event it believes it is handling already, and an error
    // that escaped a handler left it believing so: the next event made at the same address (a
    // command from the same place) would be dropped unseen.
    void ForgetEventInProgress() { m_pLastEvt = nullptr; }

    // Docks the bars and panes and sets the frame up; hide mode has no document tabs, no menu and
    // no form panes. Whether the frame can be used (start-up ends otherwise).
    bool OnCreate(bool hideMode);

    // App::MainFrame
    App::DocumentView* GetActiveDocumentView() const override;
    App::PanesManager& GetPanesManager() override { return m_panes; }
    App::SearchDialog& GetSearchDialog() override;
    App::AttachmentFilesDialog& GetAttachmentsPane() override;
    // Word documents are written by the program itself (and .doc files through LibreOffice).
    bool IsWordInstalled() const override { return true; }
    bool IsExcelInstalled() const override { return false; }
    bool IsPowerPointInstalled() const override { return false; }
    void TogglePane(uint32_t id) override;
    // Shows the ribbon's tab of the 0-based index (clipping shows the Edit tab); nothing in hide
    // mode or for an index past the tabs.
    void SelectRibbonTab(int32_t index) override;
    void ShowAboutBox() override;
    // Asks for the owner password in a masked prompt (see DocumentPasswords.h).
    bool EnsureOwnerAccess() override;

    // The active document's security hand-off (see DocumentPasswords.h): the pending settings to
    // the engine for the next save (the engine's refusal is raised as its CFile_Exception), the
    // encryption that save writes, and the file's identifier.
    void ApplySecuritySettings();
    Zelk::SecuritySettings* GetActiveSaveEncryption() const;
    Zelk::CAString GetActiveDocumentFileId() const;

    // Sets the visibility of bar 4603, 60407 or 60408 (hiding the find panel stops its search,
    // showing it gives it the focus); other ids do nothing.
    void ShowPane(uint32_t id, bool visible);
    bool IsPaneShown(uint32_t id) const;
    // With an active view whose document is loaded: the bar shows exactly when the document has
    // bookmarks (attachments). Otherwise nothing changes.
    void UpdateBookmarksPane();
    void UpdateAttachmentsPane();
    void ClearBookmarksPane();
    void ClearAttachmentsPane();
    // A child frame moved: the active view's annotations and, when asked, its layout follow.
    void OnChildMoved(bool layOut);
    // A child frame was activated (the bars and form panes follow it) or deactivated.
    void OnChildActivated(ChildFrame* child, bool active);
    // A child frame is going (before), or went (after: the bars empty when it was the last).
    void OnChildDestroying(ChildFrame* child);
    void OnChildDestroyed();
    // The language-change handler: fonts, captions, title, the navigation commands, the view.
    void OnLanguageChanged();
    // The window's title: the product, and the active document's name when there is one.
    void UpdateTitle();
    // Shows the frame with that outer rectangle (screen coordinates), the position included.
    void ShowAt(const wxRect& outer);
    // Stores the show state and the outer rectangle for the next start.
    void SaveWindowPlacement();
    // Opens each file (UTF-8 paths, whole) in order through the open manager.
    void OnDropFiles(const std::vector<std::string>& paths);

    // The window messages (results as the messages give them). The open-stored-file message is
    // answered once the file is queued (0; -1 when no file is stored or carried): the open follows
    // from the event loop once start-up is over, and shows and raises the window only when it
    // succeeds.
    int32_t OnOpenStoredFile();
    int32_t OnOpenHandedFile(std::u16string_view path);
    // Start-up is over (its questions answered, its own file opened): the files handed over
    // meanwhile open now, in the order they came.
    void OnStartupDone();
    App::MessageResult OnOpenFile(std::u16string_view path);
    App::MessageResult OnCloseAllDocuments();
    App::MessageResult OnGetViewWindow();
    App::MessageResult OnFindDocumentFrame(uint32_t createdCount);
    App::MessageResult OnExitRequest();
    App::MessageResult OnAttachViewWindow(uint32_t windowId);
    // Shows the window maximised and raises it; 0.
    App::MessageResult OnShowMaximized();
    // The dispatcher other threads reach the messages through; it outlives the frame when kept.
    const std::shared_ptr<App::FrameMessageDispatcher>& GetMessages() const { return m_messages; }

    wxAuiManager& GetAuiManager() { return m_aui; }
    PanesManager& GetFormPanes() { return m_panes; }
    BookmarkDialog& GetBookmarkDialog() const { return *m_bookmarks; }
    AttachmentFilesDialog& GetAttachmentFilesDialog() const { return *m_attachments; }
    SearchDialog& GetSearchPanel() const { return *m_search; }
    // The status bar's builder; it holds no bar in hide mode.
    StatusBarCreator& GetStatusBarCreator() { return m_statusBar; }
    // How many times the language-change handler ran.
    int GetLanguageChangeCount() const { return m_languageChanges; }

    // Galleries: the five item sets, made before the command bars, the stamp last chosen, the
    // annotation colour of the pen widths and the fonts of the active document.
    void CreateGalleries();
    App::GalleryItems& GetFontFaceGalleryItems() { return m_galleries.GetFontFaceGalleryItems(); }
    App::GalleryItems& GetFontSizeGalleryItems() { return m_galleries.GetFontSizeGalleryItems(); }
    App::GalleryItems& GetStampGalleryItems() { return m_galleries.GetStampGalleryItems(); }
    App::FrameGalleries& GetGalleries() { return m_galleries; }
    void SetAnnotationColor(uint32_t colour) override;
    void UpdateDocumentFonts() override;
    // The gallery placed with the stamp set's id (2416) chooses the stamp; others are not answered.
    void OnGalleryExecute(App::BarControl& control) override;
    // Whether the last click on the stamp gallery was handled.
    bool OnStampGalleryExecute(App::BarControl& control);
    uint32_t GetSelectedStamp() const override { return m_galleries.GetSelectedStamp(); }
    // The drop-down of a ribbon control whose popup holds a gallery: the stamps, or the item set of
    // a combo's gallery (whose chosen item becomes the combo's text and is executed). Whether one
    // opened.
    bool OpenRibbonGallery(App::BarControl& control, const wxRect& under);

private:
    wxWindow* BarWindow(uint32_t id) const;
    void AddBar(wxWindow* panel, uint32_t id, wxAuiPaneInfo info);
    void SetBarCaption(uint32_t id);
    void UpdateFonts();
    // The command bars: the classic toolbars in hide mode, the ribbon otherwise.
    void CreateCommandBars();
    void OpenHandedFile(const std::string& path);
    App::MessageResult HandleMessage(uint32_t message, const App::MessageValue& value);
    void OnClose(wxCloseEvent& event);
    // A key of the frame's shortcuts: its command runs, or the frame closes for Exit.
    void OnShortcut(wxCommandEvent& event);
    // Activates the next or the previous document tab, round from the last to the first.
    void SwitchTab(bool forward);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnShow(wxShowEvent& event);

    wxAuiManager m_aui;
    PanesManager m_panes{m_aui, *this};
    AttachmentFilesDialog* m_attachments = nullptr;
    SearchDialog* m_search = nullptr;
    BookmarkDialog* m_bookmarks = nullptr;
    std::shared_ptr<App::FrameMessageDispatcher> m_messages;
    bool m_hideMode = false;
    // Files handed over by other starts before start-up was over.
    bool m_startupDone = false;
    std::vector<std::string> m_handedFiles;
    // The position ShowAt asked for, until the window is on the screen.
    wxPoint m_shownAt = wxDefaultPosition;
    int m_languageChanges = 0;
    StatusBarCreator m_statusBar;
    App::FrameGalleries m_galleries;
};

} // namespace Zelk::Gui
