#pragma once

// Files for the catalog and page-tree tests: a document made of numbered objects (the catalog is
// object 1), opened through the engine's reader and read as a CPDF_Document; its save through the
// document and the whole-file writer; and what pdfinfo reads of the pages.
#include <map>
#include <memory>
#include <string>

#include "engine/document/structure/PDF_Document.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/document/structure/StructureFiles.h"

namespace ZelkTest {

class PageTreeFile
{
public:
    explicit PageTreeFile(std::map<int, std::string> objects, const char* name = "pagetree")
        : m_folder(name), m_objects(std::move(objects))
    {
    }

    // Writes the file and opens it at object level (raises what the reader raises).
    Zelk::CPDF_File& Open()
    {
        PdfBuilder builder;
        for (const auto& [number, body] : m_objects)
            builder.SetObject(number, body);
        WriteFile(Path(), builder.Build("/Root 1 0 R"));
        m_open = ZelkTest::Open(Path().string());
        return m_open->file;
    }
    // Opens the file and reads the document (raises what either raises).
    Zelk::CPDF_Document& OpenDocument()
    {
        Zelk::CPDF_File& file = Open();
        m_document = std::make_unique<Zelk::CPDF_Document>(file, Zelk::DocumentInfoDefaults{});
        return *m_document;
    }

    // Saves the document as the program does (the new catalog becomes the trailer's Root) and
    // writes the whole file to a new file, out-1.pdf, out-2.pdf, ... (never over the file the
    // document reads, which a save reads from); its path.
    std::filesystem::path SaveDocument()
    {
        std::shared_ptr<Zelk::PDFObjectReference> catalog = m_document->Save(Zelk::DocumentInfoDefaults{});
        m_open->file.GetXrefTable()->SetRoot(catalog.get());
        m_document->GetRoot()->SetOwnReference(*catalog);
        const std::filesystem::path out = m_folder / ("out-" + std::to_string(++m_saves) + ".pdf");
        if (!SaveFile(m_open->file, out))
            return {};
        return out;
    }

    std::filesystem::path Path() const { return m_folder / "in.pdf"; }
    Zelk::CPDF_Document& Document() { return *m_document; }

private:
    ScratchFolder m_folder;
    std::map<int, std::string> m_objects;
    std::unique_ptr<ZelkTest::OpenFile> m_open;
    std::unique_ptr<Zelk::CPDF_Document> m_document;
    int m_saves = 0;
};

// The written form of an object held by the file under the number.
inline std::string ObjectText(Zelk::CPDF_File& file, uint32_t number)
{
    return Written(*file.LoadObjByRef(number, 0)->Clone());
}

// The lines of pdfinfo -box for the pages ("Page    1 rot:  90", "Page    1 MediaBox: ...").
inline std::string PdfInfoPages(const std::filesystem::path& path, int pages)
{
    const ProcessResult result =
        RunProcess({"pdfinfo", "-box", "-f", "1", "-l", std::to_string(pages), path.string()}, 60);
    if (result.exitCode != 0)
        return "pdfinfo failed: " + result.errorOutput;
    std::string lines;
    size_t at = 0;
    while (at < result.output.size()) {
        const size_t end = result.output.find('\n', at);
        const std::string line = result.output.substr(at, end - at);
        if (line.rfind("Page ", 0) == 0 && line.find("size:") == std::string::npos)
            lines += line + "\n";
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

} // namespace ZelkTest
