#pragma once

// What the commands use of the main frame and of the application object. The GUI's frame and
// application implement these; the commands reach them through the accessors of CommandHost.h.
#include <cstdint>

namespace Zelk::App {

class BarControl;
class DocumentView;
class OpenManager;
class PanesManager;
class PDFDocument;
class SearchDialog;
class AttachmentFilesDialog;

class MainFrame
{
public:
    virtual ~MainFrame() = default;
    // The active view of the active child frame; null when there is none.
    virtual DocumentView* GetActiveDocumentView() const = 0;
    virtual PanesManager& GetPanesManager() = 0;
    virtual SearchDialog& GetSearchDialog() = 0;
    virtual AttachmentFilesDialog& GetAttachmentsPane() = 0;
    // Whether a converter for these Office documents is installed.
    virtual bool IsWordInstalled() const = 0;
    virtual bool IsExcelInstalled() const = 0;
    virtual bool IsPowerPointInstalled() const = 0;
    // The colour the line-width samples are drawn in.
    virtual void SetAnnotationColor(uint32_t colour) = 0;
    // Shows or hides the bar of the id (4603, 60407 or 60408); other ids do nothing.
    virtual void TogglePane(uint32_t id) = 0;
    // Refreshes the document-font section of the font gallery from the active document.
    virtual void UpdateDocumentFonts() = 0;
    // Whether the active document's security may be changed now (asking for the owner password when
    // needed).
    virtual bool EnsureOwnerAccess() = 0;
    // The about box, modal over the frame.
    virtual void ShowAboutBox() = 0;
    // Selects the ribbon's tab of the 0-based index; nothing without a ribbon.
    virtual void SelectRibbonTab(int32_t /*index*/) {}

    // The galleries' part of the frame.
    // A gallery of the command bars was clicked (the frame reads which one by its id).
    virtual void OnGalleryExecute(BarControl&) {}
    // The stamp last chosen in the stamp gallery (an engine stamp index; 0 at first).
    virtual uint32_t GetSelectedStamp() const { return 0; }
};

class Application
{
public:
    virtual ~Application() = default;
    virtual OpenManager& GetOpenManager() = 0;
    // Opens a new untitled document through the first document template.
    virtual void OnFileNew() = 0;
    // Opens the form template of the command (8055 to 8061) as a new untitled form.
    virtual void OpenFormTemplate(int32_t commandId) = 0;
    // Runs the New Form Assistant and opens what the person asked for: a blank document, or a
    // template with the company's block, buttons, logo and today's date.
    virtual void OnNewFormFromTemplate() = 0;
    // The open documents (blank ones, opened files and forms made from templates), in order: the
    // first, then each next one; null after the last.
    virtual PDFDocument* GetFirstDocument() const = 0;
    virtual PDFDocument* GetNextDocument(const PDFDocument* document) const = 0;
};

} // namespace Zelk::App
