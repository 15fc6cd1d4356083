#pragma once

// PDFDocument: the framework document of one open PDF file, over the engine document it owns.
// It opens the file (asking for the open password of an encrypted file), counts the documents
// made in the process, and answers the commands through its command-side face (the framework's
// names and the commands' names of a few operations differ in their results, so the commands see
// a small object of the document's rather than the document itself).
#include <wx/docview.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/commands/core/services/PDFDocument.h"
#include "engine/document/structure/PDF_File_Info.h"

namespace Zelk {
class Document;
}

namespace Zelk::Gui {

class DocumentViewWindow;

class PDFDocument final : public wxDocument
{
public:
    PDFDocument();
    ~PDFDocument() override;

    // The number of documents made in the process so far.
    static int32_t GetCreatedCount();
    bool IsLoaded() const { return m_engine != nullptr; }
    Zelk::Document* GetEngineDocument() const { return m_engine.get(); }
    // Opens the file (UTF-8) in a new engine document. Whether it was loaded; on an engine failure
    // GetOpenFailure names the message to show (a declined password ends quietly, with 0).
    bool OpenFile(std::string_view path, const DocumentInfoDefaults& defaults);
    // The UI text telling why the last open failed: 65542 for a file that is not there, 510 for
    // an encryption the engine cannot read, 500 for any other failure; 0 after a quiet end or a
    // success. The caller shows it (ShowOpenFailure) once the document's window is gone.
    uint32_t GetOpenFailure() const { return m_openFailure; }
    // The engine's open-password callback: asks for the password until it opens the file as the
    // user or as the owner, or the user cancels (false).
    bool RequestPassword(Zelk::Document& engine);
    // The view window of the document's first view; null without one.
    DocumentViewWindow* GetFirstDocumentView() const;
    App::PDFDocument& Commands() { return m_commands; }

    bool OnOpenDocument(const wxString& filename) override;
    bool OnSaveDocument(const wxString&) override { return false; }

    // Writes the document to the path (UTF-8) on a save thread under a progress dialog that
    // follows the save. A target that cannot be written shows UI text 503, another failure 504;
    // a save the user stopped shows nothing. The document then reads the saved file and counts
    // as unmodified. Whether it was saved.
    bool SaveTo(const std::string& path);
    // Saves under the document's own path, or asks for one when it has none or its file is
    // read-only.
    bool SaveInPlace();
    // Asks for a PDF path in the save dialog of the file services and saves there; the document
    // takes the new name. Whether it was saved.
    bool SaveAs();

private:
    uint32_t m_openFailure = 0;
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
        bool DoFileSave() override { return m_document.SaveInPlace(); }
        void OnCloseDocument() override;
        void Close() override;
        void OnFileSaveAs() override { m_document.SaveAs(); }
        void SendMail(std::u16string_view, std::u16string_view, std::u16string_view, std::u16string_view,
                      std::u16string_view) override
        {
        }
        void Print(App::DocumentView&) override {}
        // Neither mailing nor printing is built yet: their commands stay disabled.
        bool CanSendMail() const override { return false; }
        bool CanPrint() const override { return false; }
        bool ExportImages(std::string_view, std::string_view, int32_t) override { return false; }
        void ExportToWord(std::string_view) override {}
        Zelk::ZelkColontitleMng* GetColontitleMng() const override { return nullptr; }
        bool RetainAsHeader(int32_t, std::span<Zelk::PageElement* const>,
                            std::span<const App::PageTextRange>) override
        {
            return false;
        }
        Zelk::PendingSecuritySettings& GetPasswordSettings() override;

    private:
        Gui::PDFDocument& m_document;
    };

    std::unique_ptr<Zelk::Document> m_engine;
    CommandFace m_commands{*this};
    // The password settings while no engine document holds them.
    std::unique_ptr<Zelk::PendingSecuritySettings> m_pendingSecurity;
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(PDFDocument);
};

// The defaults the engine writes into a document's information: the user's name and the product.
DocumentInfoDefaults MakeDocumentInfoDefaults();

// Shows an open failure's UI text in an error box titled with the product name; 0 shows nothing.
void ShowOpenFailure(uint32_t textId);

} // namespace Zelk::Gui
