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

class DocumentView;

class PDFDocument final : public wxDocument
{
public:
    PDFDocument();
    ~PDFDocument() override;

    // The number of documents made in the process so far.
    static int32_t GetCreatedCount();
    bool IsLoaded() const { return m_engine != nullptr; }
    Zelk::Document* GetEngineDocument() const { return m_engine.get(); }
    // Opens the file (UTF-8) in a new engine document. An engine failure shows UI text 500 in a
    // box titled with the product name; a declined password ends quietly. Whether it was loaded.
    bool OpenFile(std::string_view path, const DocumentInfoDefaults& defaults);
    // The engine's open-password callback: asks for the password until it opens the file as the
    // user or as the owner, or the user cancels (false).
    bool RequestPassword(Zelk::Document& engine);
    // The view window of the document's first view; null without one.
    DocumentView* GetFirstDocumentView() const;
    App::PDFDocument& Commands() { return m_commands; }

    bool OnOpenDocument(const wxString& filename) override;
    bool OnSaveDocument(const wxString&) override { return false; }

private:
    class CommandFace final : public App::PDFDocument
    {
    public:
        explicit CommandFace(Gui::PDFDocument& document) : m_document(document) {}
        bool IsLoaded() const override { return m_document.IsLoaded(); }
        Zelk::Document* GetEngineDocument() const override { return m_document.GetEngineDocument(); }
        bool IsModified() const override { return m_document.IsModified(); }
        void SetModifiedFlag(bool modified) override { m_document.Modify(modified); }
        App::DocumentView* GetFirstView() const override;
        bool DoFileSave() override { return false; }
        void OnCloseDocument() override;
        void Close() override;
        void OnFileSaveAs() override {}
        void SendMail(std::u16string_view, std::u16string_view, std::u16string_view, std::u16string_view,
                      std::u16string_view) override
        {
        }
        void Print(App::DocumentView&) override {}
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

} // namespace Zelk::Gui
