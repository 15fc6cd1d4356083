#pragma once

// Files for the document-structure tests: a small document made from numbered objects and
// opened through the engine's reader, the catalog changed as the document changes it, a save
// through the whole-file writer, and what the peers read back.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/document/structure/PDF_Names.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

// The catalog is object 1, with the pages 2 and pageCount pages from object 3 on; other objects
// from number 20 on are the test's. The trailer refers to Info 19 when the test sets it.
class StructureFile
{
public:
    explicit StructureFile(std::string catalogEntries = "", int pageCount = 1) : m_folder("structure")
    {
        std::string kids;
        for (int page = 0; page < pageCount; ++page) {
            kids += std::to_string(3 + page) + " 0 R ";
            m_builder.SetObject(3 + page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        }
        m_builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
        m_builder.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) +
                                   " >>");
    }

    void SetObject(int number, std::string body) { m_builder.SetObject(number, std::move(body)); }

    // Writes the file and opens it (the trailer's other entries given).
    Zelk::CPDF_File& Open(const std::string& trailerEntries = "")
    {
        WriteFile(Path(), m_builder.Build("/Root 1 0 R " + trailerEntries));
        m_open = ZelkTest::Open(Path().string());
        return m_open->file;
    }

    std::filesystem::path Path() const { return m_folder / "in.pdf"; }
    const ScratchFolder& Folder() const { return m_folder; }

private:
    ScratchFolder m_folder;
    PdfBuilder m_builder;
    std::unique_ptr<OpenFile> m_open;
};

// The catalog of an open file (lent by its cache), marked changed so that a save writes it.
inline Zelk::PDFObjectDictionary* CatalogOf(Zelk::CPDF_File& file)
{
    const auto* root = Zelk::ObjectCast<Zelk::PDFObjectReference>(file.GetXrefTable()->GetRoot());
    if (!root)
        return nullptr;
    auto* catalog = Zelk::ObjectCast<Zelk::PDFObjectDictionary>(file.LoadObjByRef(*root).get());
    file.MarkChanged(root->GetObjectNumber());
    return catalog;
}

// Saves the name trees into the catalog (Names dropped when none has entries) and the whole file
// to the path, as a document save does; false when the save failed.
inline bool SaveWithNames(Zelk::CPDF_File& file, Zelk::CPDF_Names& names, const std::filesystem::path& path)
{
    std::shared_ptr<Zelk::PDFObjectReference> saved = names.Save();
    Zelk::PDFObjectDictionary* catalog = CatalogOf(file);
    if (saved)
        catalog->Set(Zelk::CAString("Names"), *saved);
    else
        catalog->Detach("Names");
    return SaveFile(file, path);
}

// What one of the tests' reading scripts (a path under tests/) prints for a file and its
// password; "failed: " and what it said when it fails.
inline std::string RunReadingScript(const std::string& script, const std::filesystem::path& path,
                                    const std::string& password = "", double timeoutSeconds = 60)
{
    std::vector<std::string> command{"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/" + script,
                                     path.string()};
    if (!password.empty())
        command.push_back(password);
    ProcessResult result = RunProcess(command, timeoutSeconds);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

// The name trees and page labels of a file as qpdf reads them (see qpdf_structure.py).
inline std::string QpdfStructure(const std::filesystem::path& path, const std::string& password = "")
{
    return RunReadingScript("engine/document/structure/qpdf_structure.py", path, password);
}

} // namespace ZelkTest
