#pragma once

// Fonts of small PDF files for the font class tests: a file written by PdfBuilder (or taken from
// the corpus), opened by the reader, with the document's resource repository over it, so that a
// font is built and loaded exactly as a page's resource dictionary would get it.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/resources/Repository.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// A page that shows one line in the font /F1 (given as its object text), the page tree and the
// catalog: objects 1 to 4.
inline void AddFontPage(PdfBuilder& pdf, const std::string& fontReference)
{
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 " +
                         fontReference + " >> >> /Contents 4 0 R >>");
    pdf.SetStream(4, "", "BT /F1 24 Tf 10 40 Td (Hello) Tj ET");
}

class FontDocument
{
public:
    explicit FontDocument(const PdfBuilder& pdf, const char* name = "fonts")
        : m_scratch(name), m_path(m_scratch / "fixture.pdf")
    {
        WriteFile(m_path, pdf.Build("/Root 1 0 R"));
        m_file.Load(WidePath(m_path));
        m_repository = std::make_unique<Zelk::Repository>(&m_file);
    }
    explicit FontDocument(const std::filesystem::path& path) : m_scratch("fonts"), m_path(path)
    {
        m_file.Load(WidePath(m_path));
        m_repository = std::make_unique<Zelk::Repository>(&m_file);
    }

    Zelk::CPDF_File& File() { return m_file; }
    Zelk::Repository& Resources() { return *m_repository; }
    const std::filesystem::path& Path() const { return m_path; }
    const ScratchFolder& Scratch() const { return m_scratch; }

    // The font of object number, built and loaded through the font repository.
    std::shared_ptr<Zelk::FontResource> Font(uint32_t number)
    {
        return m_repository->GetFonts().GetByReference(number);
    }
    // The font of object number as the given class (null when it is another).
    template <class T> std::shared_ptr<T> FontAs(uint32_t number)
    {
        return std::dynamic_pointer_cast<T>(Font(number));
    }

private:
    ScratchFolder m_scratch;
    std::filesystem::path m_path;
    Zelk::CPDF_File m_file{nullptr};
    std::unique_ptr<Zelk::Repository> m_repository;
};

} // namespace ZelkTest
