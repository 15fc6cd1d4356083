#pragma once

// Files for the button tests: a one-page document whose catalog's AcroForm is object 20 and whose
// page lists the given widgets, opened through the document so that the page's store attaches
// the widgets to their fields; and the field and widget look-ups the tests share.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ButtonFormField.h"
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// Two small appearance forms the fixtures' AP dictionaries name: 30 a filled square (on), 31 an
// empty form (off).
inline std::map<int, std::string> ButtonForms()
{
    return {{30, "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >> /Length 23 >>\n"
                 "stream\n0 0 1 rg 2 2 16 16 re f\nendstream"},
            {31, "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >> /Length 0 >>\n"
                 "stream\n\nendstream"}};
}

struct ButtonFile
{
    ButtonFile(const std::map<int, std::string>& objects, const std::string& fields,
               const std::string& annots, const std::string& formEntries = "/DA (/Helv 0 Tf 0 g)")
        : folder("buttons")
    {
        PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << >> /Annots " +
                             annots + " >>");
        pdf.SetObject(20, "<< /Fields " + fields + " " + formEntries + " >>");
        for (const auto& [number, body] : ButtonForms())
            pdf.SetObject(number, body);
        for (const auto& [number, body] : objects)
            pdf.SetObject(number, body);
        path = folder / "buttons.pdf";
        WriteFile(path, pdf.Build("/Root 1 0 R"));
        opened = document.Open(path);
        if (opened)
            page = document.GetPage(0);
    }

    std::shared_ptr<Zelk::ButtonFormField> Field(const char* name) const
    {
        return std::dynamic_pointer_cast<Zelk::ButtonFormField>(
            document.GetAcroForm()->FindField(Zelk::CAString(name)));
    }
    Zelk::ButtonWidgetAnnotation* Widget(const std::shared_ptr<Zelk::ButtonFormField>& field,
                                         size_t index) const
    {
        if (!field || index >= field->GetWidgets().size())
            return nullptr;
        return dynamic_cast<Zelk::ButtonWidgetAnnotation*>(field->GetWidgets()[index].get());
    }
    Zelk::CPDF_Root& Root() { return *document.GetPDFDocument()->GetRoot(); }
    // Saved through the document; the path written.
    std::filesystem::path Save(const std::string& name)
    {
        const std::filesystem::path out = folder / name;
        saved = document.Save(WidePath(out), Zelk::DocumentInfoDefaults{}) == Zelk::Document::kSaved;
        return out;
    }

    ScratchFolder folder;
    std::filesystem::path path;
    mutable CountingDocument document;
    Zelk::Page* page = nullptr;
    bool opened = false;
    bool saved = false;
};

} // namespace ZelkTest
