#pragma once

// Files for the form tests: a one-page document whose catalog's AcroForm is object 20 and whose
// fields and widgets are the test's objects (21 on), opened through the engine's reader and read
// into an AcroForm; the form saved into the catalog and the whole file written anew; and the
// objects read back.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/content/resources/Repository.h"
#include "engine/document/structure/PDF_Root.h"
#include "engine/interactive/forms/AcroForm.h"
#include "tests/engine/document/structure/StructureFiles.h"

namespace ZelkTest {

class FormFile
{
public:
    explicit FormFile(const std::map<int, std::string>& objects, const std::string& acroForm = "20 0 R")
        : m_pdf(acroForm.empty() ? "" : "/AcroForm " + acroForm)
    {
        for (const auto& [number, body] : objects)
            m_pdf.SetObject(number, body);
    }

    // Opens the file and loads its form (raises what loading raises).
    Zelk::AcroForm& Load()
    {
        Zelk::CPDF_File& file = m_pdf.Open();
        m_file = &file;
        m_repository = std::make_unique<Zelk::Repository>(&file);
        m_form = std::make_unique<Zelk::AcroForm>();
        const Zelk::PDFObjectDictionary* catalog = CatalogOf(file);
        const Zelk::PDFObject* entry = catalog->Get("AcroForm");
        Zelk::ActionCatalog record{&file, nullptr, nullptr};
        if (entry)
            m_form->Load(record, Zelk::CPDF_Dictionary(entry, 1, "no AcroForm"), *m_repository);
        else
            m_form->SetCatalog(record);
        return *m_form;
    }

    // Saves the form as the document does (its new dictionary into the catalog) and writes the
    // file anew; the path written, or empty when the form wrote nothing or the write failed.
    std::filesystem::path Save()
    {
        std::shared_ptr<Zelk::PDFObjectReference> saved = m_form->Save();
        if (!saved)
            return {};
        CatalogOf(*m_file)->Set(Zelk::CAString("AcroForm"), *saved);
        const std::filesystem::path out = m_pdf.Folder() / ("out-" + std::to_string(++m_saves) + ".pdf");
        return SaveFile(*m_file, out) ? out : std::filesystem::path();
    }

    // The object of the number as the file holds it now, in PDF syntax.
    std::string Text(uint32_t number) const { return Written(*m_file->LoadObjByRef(number, 0)->Clone()); }

    Zelk::CPDF_File& File() const { return *m_file; }
    Zelk::AcroForm& Form() const { return *m_form; }

private:
    StructureFile m_pdf;
    Zelk::CPDF_File* m_file = nullptr;
    std::unique_ptr<Zelk::Repository> m_repository;
    std::unique_ptr<Zelk::AcroForm> m_form;
    int m_saves = 0;
};

} // namespace ZelkTest
