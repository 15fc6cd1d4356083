#pragma once

// PDFDocument: the framework document of one open PDF file. It is the thin adapter between the
// toolkit's document/view framework and the window-free DocumentCore it holds (the engine
// document, the open with its password prompt, the scripting start): it keeps the framework's
// modified flag, routes the File commands to the command registry, runs the saves under their
// progress dialog and answers the commands through its command-side face (the framework's
// names and the commands' names of a few operations differ in their results, so the commands see
// a small object of the document's rather than the document itself).
#include <wx/docview.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/commands/core/services/PDFDocument.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/MailMessage.h"
#include "app/operations/core/SaveController.h"
#include "engine/document/structure/PDF_File_Info.h"

namespace Zelk {
class Document;
}

namespace Zelk::Gui {

class DocumentView;

class PDFDocument final : public wxDocument
{
public:
    PDFDocument();
    ~PDFDocument() override;

    // The number of documents made in the process so far.
    static int32_t GetCreatedCount() { return App::DocumentCore::GetCreatedCount(); }
    bool IsLoaded() const { return m_core.IsLoaded(); }
    Zelk::Document* GetEngineDocument() const { return m_core.GetEngineDocument(); }
    App::DocumentCore& Core() { return m_core; }
    // Opens the file (UTF-8) through the core, the open password asked in the main window's
    // password box. Whether it was loaded; GetOpenFailure then tells why not. The caller shows
    // the failure (ShowOpenFailure) once the document's window is gone.
    bool OpenFile(std::string_view path, const DocumentInfoDefaults& defaults);
    App::OpenFailure GetOpenFailure() const { return m_core.GetOpenFailure(); }
    const std::string& GetOpenFailureReason() const { return m_core.GetOpenFailureReason(); }
    // The view window of the document's first view; null without one.
    DocumentView* GetFirstDocumentView() const;
    App::PDFDocument& Commands() { return m_commands; }

    bool OnOpenDocument(const wxString& filename) override;
    bool OnSaveDocument(const wxString&) override { return false; }
    // Before the framework asks whether to save a modified document it is closing, a pencil
    // drawing not yet ended becomes part of the document.
    bool OnSaveModified() override;

    // Writes the document to the path (UTF-8) on a save thread under a progress dialog that
    // follows the save. A target that cannot be written shows UI text 503, another failure 504;
    // a save the user stopped shows nothing. The document then reads the saved file and counts
    // as unmodified. Whether it was saved.
    bool SaveTo(const std::string& path);
    // The save command: clears the selection of the first view, then saves in place.
    bool Save();
    // Saves under the document's own path, or asks for one when it has none or its file is
    // read-only.
    bool SaveInPlace();
    // Asks for a PDF path in the save dialog of the file services and saves there (SaveAs with
    // the path). Whether it was saved.
    bool SaveAs();
    // Saves to the path (UTF-8); once saved, the document takes the path as its own (its tab, the
    // window's title and the recent files show it) and counts as unmodified. Whether it was saved.
    bool SaveAs(const std::string& path);
    // Writes every page as an image file of the Save As type (3 to 6) into a new folder named
    // after the path, under a progress dialog, then opens the folder. Whether the folder was made.
    bool ExportImages(const std::string& path, const std::string& fileName, int32_t typeIndex);
    // The text and images as a Word document at the path, under the progress dialog.
    bool ExportToWord(const std::string& path);
    // Hands the document's file to the desktop's mail composer (xdg-email) with the content; a
    // document without a file or with unsaved changes is saved first when the user agrees (text
    // 245). Whether the mail client was started.
    bool SendMail(const App::MailContent& content);
    // The print command: the print dialog of the CUPS scheduler's printers, then the job under a
    // progress dialog. A job that cannot begin shows UI text 5168 on the main window.
    void Print(App::DocumentView& view);

    // Takes the path (UTF-8) as the document's own: its tab, the window's title and the recent
    // files show it, and it counts as saved and unmodified (after Save As, or a signed copy).
    void TakeFilePath(const std::string& path);

private:
    class SaveWindow;

    // The first view's field being typed into is committed and its pencil drawing handed over.
    void FinishPendingInput();

    // The core whose first view is the framework's.
    class WindowCore final : public App::DocumentCore
    {
    public:
        explicit WindowCore(Gui::PDFDocument& document);
        App::DocumentView* GetFirstView() const override;

    private:
        Gui::PDFDocument& m_document;
    };

    // A File command of the framework, run by its command in the registry.
    void OnFileCommand(wxCommandEvent& event);
    class CommandFace final : public App::PDFDocument
    {
    public:
        explicit CommandFace(Gui::PDFDocument& document) : m_document(document) {}
        bool IsLoaded() const override { return m_document.IsLoaded(); }
        Zelk::Document* GetEngineDocument() const override { return m_document.GetEngineDocument(); }
        bool IsModified() const override { return m_document.IsModified(); }
        std::string GetPathName() const override { return m_document.GetFilename().utf8_string(); }
        void SetModifiedFlag(bool modified) override { m_document.Modify(modified); }
        App::DocumentView* GetFirstView() const override;
        bool DoFileSave() override { return m_document.Save(); }
        void OnCloseDocument() override;
        void Close() override;
        void OnFileSaveAs() override { m_document.SaveAs(); }
        // The mail command's call and the scripts' mail call alike.
        void SendMail(std::u16string_view to, std::u16string_view cc, std::u16string_view bcc,
                      std::u16string_view subject, std::u16string_view text) override
        {
            m_document.SendMail({to, cc, bcc, subject, text});
        }
        void Print(App::DocumentView& view) override { m_document.Print(view); }
        bool ExportImages(std::string_view path, std::string_view fileName, int32_t typeIndex) override
        {
            return m_document.ExportImages(std::string(path), std::string(fileName), typeIndex);
        }
        void ExportToWord(std::string_view path) override { m_document.ExportToWord(std::string(path)); }
        // The engine document's header/footer manager; null without one.
        Zelk::ZelkColontitleMng* GetColontitleMng() const override;
        // The retain under its progress dialog and its message, with the first view's caret;
        // nothing without a header/footer manager.
        bool RetainAsHeader(int32_t pageIndex, std::span<Zelk::PageElement* const> elements,
                            std::span<const App::PageTextRange> ranges) override;
        Zelk::PendingSecuritySettings& GetPasswordSettings() override;

    private:
        Gui::PDFDocument& m_document;
    };

    WindowCore m_core{*this};
    // Runs one save at a time.
    App::SaveController m_saves;
    CommandFace m_commands{*this};
    // The password settings while no engine document holds them.
    std::unique_ptr<Zelk::PendingSecuritySettings> m_pendingSecurity;
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(PDFDocument);
};

// Tells an open failure in an error box titled with the product name, on the main window: 65542
// for a missing file, the framework's own message for a file it cannot read, 510 for an
// encryption the engine cannot read, 60471 for a damaged file followed by the engine's reason
// (UTF-8) when there is one, 500 for any other failure; nothing for None.
void ShowOpenFailure(App::OpenFailure failure, std::string_view reason = {});

} // namespace Zelk::Gui
