// Feeds arbitrary bytes to the document reader: opens them as a PDF file and reads the catalog, the
// page tree and every page; when that succeeds, takes the first page out, writes every page, the
// tree and the catalog anew, saves the file and reads the written document again. Engine errors
// are the expected outcome of bad input and are ignored; a written document that its own reader
// refuses, or that holds another number of pages, traps.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/document/structure/PDF_Document.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/security/FileSecurity.h"

using namespace Zelk;

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct ScratchPaths
{
    ScratchPaths()
        : input("/tmp/zelk-fuzz-document-" + std::to_string(::getpid()) + ".pdf"),
          output("/tmp/zelk-fuzz-document-" + std::to_string(::getpid()) + "-out.pdf")
    {
    }
    ~ScratchPaths()
    {
        ::unlink(input.c_str());
        ::unlink(output.c_str());
    }
    std::string input;
    std::string output;
};

// The pages the document holds after the edit and the save; -1 when the input is refused or the
// file could not be written.
int32_t OpenEditAndSave(const std::string& input, const std::string& output)
{
    CPDF_File file(nullptr);
    file.Load(CUString::FromUtf8(input));
    SettleFileSecurity(file, CAString(""));
    CPDF_Document document(file, DocumentInfoDefaults{});
    CPDF_Pages_Node& root = *document.GetPagesTree()->GetRoot();
    const ZelkList<CPDF_Page*> pages = document.GetPagesTree()->GetPages();
    std::unique_ptr<CPDF_Page_Tree_Element> removed;
    if (pages.Count() > 0 && pages[0]->GetParent())
        removed = pages[0]->GetParent()->RemoveChild(pages[0]);
    for (CPDF_Page* page : document.GetPagesTree()->GetPages())
        page->Save();
    std::shared_ptr<PDFObjectReference> catalog = document.Save(DocumentInfoDefaults{});
    file.GetXrefTable()->SetRoot(catalog.get());
    CDisk_File out;
    if (!out.Create(CUString::FromUtf8(output)) || !file.Save(out))
        return -1;
    return root.CountPages();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchPaths paths;
    static bool limited = false;
    if (!limited) {
        SetMaxDecodedSize(size_t{4} << 20);
        limited = true;
    }
    {
        CDisk_File in;
        if (!in.Create(CUString::FromUtf8(paths.input)) || !in.Write(data, static_cast<int64_t>(size)) ||
            !in.Close())
            return 0;
    }
    int32_t pages = -1;
    try {
        pages = OpenEditAndSave(paths.input, paths.output);
    } catch (const CZelk_Exception&) {
        return 0;
    }
    if (pages < 0)
        return 0;
    // What was written, the document reader reads again, with the same pages.
    try {
        CPDF_File reread(nullptr);
        reread.Load(CUString::FromUtf8(paths.output));
        SettleFileSecurity(reread, CAString(""));
        CPDF_Document document(reread, DocumentInfoDefaults{});
        Require(document.CountPages() == pages);
    } catch (const CZelk_Exception&) {
        Require(false);
    }
    return 0;
}
