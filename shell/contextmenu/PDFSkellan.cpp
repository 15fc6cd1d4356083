/*
 * Implements the context-menu extension that sends a selected file to PDF conversion. Initialize
 * must succeed first, as it stores the input and output paths that InvokeCommand later passes to
 * PDFUtilities. QueryContextMenu gives the two items their ids, and InvokeCommand recognises them
 * by the same offsets from the first id.
 */
#include "shell/contextmenu/PDFSkellan.h"

#include <climits>
#include <cstring>
#include <memory>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "printcom/utilities/IPDFUtilities.h"

namespace Zelk::Shell {

namespace {

using Com::ComPtr;
using Com::IID;
using Com::IUnknown;

class PDFSkellan final : public IPDFSkellan, public IShellExtInit, public IContextMenu
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        // The class inherits IUnknown through three bases, so a plain cast would be ambiguous.
        // IUnknown is answered through the IShellExtInit base each time, because COM compares that
        // pointer to tell whether two interfaces belong to one object.
        if (iid == Com::IID_IUnknown || iid == IID_IShellExtInit) {
            *object = static_cast<IShellExtInit*>(this);
        } else if (iid == IID_IContextMenu) {
            *object = static_cast<IContextMenu*>(this);
        } else if (iid == IID_IPDFSkellan || iid == Com::IID_IDispatch) {
            *object = static_cast<IPDFSkellan*>(this);
        } else {
            *object = nullptr;
            return Com::E_NOINTERFACE;
        }
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_count); }

    HRESULT Initialize(std::string_view, IDropListData* data, const void*) override
    {
        std::vector<std::string> paths;
        if (!data || Com::FAILED(data->GetDropList(&paths)) || paths.empty())
            return Com::E_INVALIDARG;
        // Only the first selected file is converted.
        const std::string& first = paths.front();
        // PATH_MAX counts the terminating null, so a path of exactly that length is already too
        // long. The members are set only after these checks, and a refused call leaves earlier
        // paths as they were.
        if (first.empty() || first.size() >= PATH_MAX || first.find('\0') != std::string::npos)
            return Com::E_INVALIDARG;
        m_input = first;
        m_output = ConvertedPdfPath(first);
        return Com::S_OK;
    }

    HRESULT QueryContextMenu(ShellMenu* menu, uint32_t position, uint32_t first, uint32_t,
                             uint32_t flags) override
    {
        // Success with a count of 0 tells the file manager that no ids were used.
        if (flags & CMF_DEFAULTONLY)
            return Com::S_OK;
        if (!menu)
            return Com::E_INVALIDARG;
        // The separators take ids as well. With position 5 and first 100, the entries go in at 5
        // to 8 with ids 100 to 103, the two commands being 101 and 102. The result 4 is a success
        // code carrying the number of ids used.
        menu->InsertSeparator(position, first);
        menu->InsertItem(position + 1, first + kConvertOffset, kConvertText, kConvertIcon);
        menu->InsertItem(position + 2, first + kConvertAndMailOffset, kConvertAndMailText,
                         kConvertAndMailIcon);
        menu->InsertSeparator(position + 3, first + 3);
        return 4;
    }

    HRESULT InvokeCommand(const CommandInvocation& command) override
    {
        if (command.verbIsText)
            return Com::E_INVALIDARG;
        // Offsets 0 and 3 belong to the separators; they and unknown offsets are accepted without
        // doing anything.
        if (command.verbOffset != kConvertOffset && command.verbOffset != kConvertAndMailOffset)
            return Com::S_OK;
        // The conversion runs on the utilities' own thread; the object goes at once, and a class
        // that cannot be made or a failed call changes nothing.
        ComPtr<Quaddix::IPDFUtilities> utilities;
        if (Com::FAILED(Com::CoCreateInstance(Quaddix::CLSID_PDFUtilities, nullptr, Com::CLSCTX_INPROC_SERVER,
                                              Quaddix::IID_IPDFUtilities, utilities.PutVoid())) ||
            !utilities)
            return Com::S_OK;
        const std::u16string input = Platform::AnsiToWide(m_input);
        const std::u16string output = Platform::AnsiToWide(m_output);
        if (command.verbOffset == kConvertOffset)
            utilities->AsyncPrint(input, output);
        else
            utilities->AsyncPrintAndSendMail(input, output);
        return Com::S_OK;
    }

    HRESULT GetCommandString(uintptr_t offset, uint32_t, uint32_t*, char*, uint32_t) override
    {
        return offset == 0 ? Com::S_OK : Com::E_INVALIDARG;
    }

private:
    Com::ModuleReference m_module;
    std::atomic<uint32_t> m_count{0};
    // Both paths are empty until Initialize succeeds, and are set together.
    std::string m_input;
    std::string m_output;
};

} // namespace

std::string ConvertedPdfPath(std::string_view input)
{
    // The last dot counts only when it lies beyond the first character of the file name. In
    // "/a.b/report.txt" the name starts at 5 and the dot is at 11, giving "/a.b/report.pdf". In
    // "/a.b/readme" the dot at 2 belongs to the folder, giving "/a.b/readme.pdf".
    const size_t slash = input.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = input.rfind('.');
    // A leading dot names a hidden file, not an extension.
    const bool hasExtension = dot != std::string_view::npos && dot > nameStart;
    return std::string(hasExtension ? input.substr(0, dot) : input) + ".pdf";
}

HRESULT CreatePDFSkellan(IUnknown* outer, const IID& iid, void** object)
{
    return Com::CreateUnaggregated<PDFSkellan, IShellExtInit>(outer, iid, object);
}

} // namespace Zelk::Shell
