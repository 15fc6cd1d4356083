#pragma once

// What the commands and the frame use of the side panes: the bookmarks tree and the bookmarks of
// a view, the attachments list, the multi-document search and the form panes. The GUI owns them.
#include "app/commands/core/services/EngineTypes.h"

namespace Zelk::Gui {
class GUIWidgetAnnotation;
} // namespace Zelk::Gui

namespace Zelk::App {

class DocumentView;
class MainFrame;
class PDFDocument;
class PermissionGate;

class BookmarkManager
{
public:
    virtual ~BookmarkManager() = default;
    virtual bool HasBookmarks() const = 0;
};

class BookmarkDialog
{
public:
    virtual ~BookmarkDialog() = default;
    // Shows the bookmarks of the view; null empties the tree.
    virtual void SetView(DocumentView* view) = 0;
};

class AttachmentFilesDialog
{
public:
    virtual ~AttachmentFilesDialog() = default;
    virtual void SetDocument(PDFDocument* document) = 0;
    // Fills the list; whether the document has at least one attachment.
    virtual bool Refresh() = 0;
    // Fills the list again when it shows the document (after its history stepped).
    virtual void RefreshDocument(PDFDocument* document) = 0;
    virtual void SetPermissionGate(PermissionGate* gate) = 0;
    virtual void ClearFiles() = 0;
};

class SearchDialog
{
public:
    virtual ~SearchDialog() = default;
    // Stops a running search; nothing when none runs.
    virtual void StopSearch() = 0;
    // Drops the results that belong to the view.
    virtual void ForgetView(DocumentView* view) = 0;
};

class PanesManager
{
public:
    virtual ~PanesManager() = default;
    virtual void Create(MainFrame& frame) = 0;
    virtual void ShowFormPropertiesPane(bool show) = 0;
    // The wrapper of the widget selected in a view; null: no widget (before a wrapper's view goes).
    virtual void ShowSelectedWidget(Gui::GUIWidgetAnnotation* widget) = 0;
    virtual void UpdateHierarchyPane(Zelk::AcroForm* form) = 0;
    virtual void UpdateCaptions() = 0;
};

} // namespace Zelk::App
