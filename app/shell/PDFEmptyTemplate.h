#pragma once

// The two document templates. PDFEmptyTemplate, the first, opens PDF files and makes the new
// untitled documents from "Templates/Empty.template" of the program's data folder, titled "New
// Portable Document 1", 2, 3 by its untitled counter. PDFTemplateTemplate, for form templates, is
// not offered when a file is opened. The document manager owns both.
#include <wx/docview.h>

#include <string>
#include <string_view>

namespace Zelk::Gui {

class PDFDocument;

class PDFEmptyTemplate final : public wxDocTemplate
{
public:
    explicit PDFEmptyTemplate(wxDocManager* manager);
    // With a path (UTF-8): the document of that file (the open one when it is open already);
    // without: a new untitled document from the template file. Null when it cannot be opened;
    // the user is then told why, unless quiet (a program asked, and gets the failure instead; a
    // file that needs a password then fails without asking for it).
    PDFDocument* OpenDocumentFile(std::string_view path, bool visible, bool quiet = false);
    // The template file's path, empty when there is no file there.
    static std::string GetTemplateFilePath();
    int32_t GetUntitledCount() const { return m_untitledCount; }

private:
    PDFDocument* MakeDocument(const wxString& path);
    int32_t m_untitledCount = 0;
};

class PDFTemplateTemplate final : public wxDocTemplate
{
public:
    explicit PDFTemplateTemplate(wxDocManager* manager);
    // A new untitled form from the template of the command (8055 to 8061), titled "New Form N -
    // <template>" by the template's own running count; null, after the open failure's message,
    // when the template does not open (no window remains).
    PDFDocument* OpenDocumentFile(int32_t commandId, bool visible);
    int32_t GetUntitledCount() const { return m_untitledCount; }

private:
    int32_t m_untitledCount = 0;
};

} // namespace Zelk::Gui
