#pragma once

// What a file manager hands a context-menu extension, in this system's forms: the selection as a
// data object offering one format, a drop list of UTF-8 paths; the menu as a small interface that
// takes items and separators by position; the chosen command by its offset from the first id the
// menu gave, or by a verb text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Unknown.h"

namespace Zelk::Shell {

using Com::HRESULT;

inline constexpr Com::IID IID_IShellExtInit = Com::MakeGuid("{000214E8-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_IContextMenu = Com::MakeGuid("{000214E4-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_IDropListData = Com::MakeGuid("{3A1E52C4-7D0B-4F6E-9C21-58B0E4A7D913}");

// The data object has no such format.
inline constexpr HRESULT DV_E_FORMATETC = Com::MakeHResult(0x80040064);

// QueryContextMenu's flags: the file manager asks only for the default item.
inline constexpr uint32_t CMF_DEFAULTONLY = 0x1;

// The selection of the file manager.
class IDropListData : public Com::IUnknown
{
public:
    // The selected files in their order; DV_E_FORMATETC when the object offers no drop list.
    virtual HRESULT GetDropList(std::vector<std::string>* paths) = 0;
};

// The menu the extension adds its items to (not reference-counted: the file manager's for the
// call). Items go in at a position; each call returns whether the item went in.
class ShellMenu
{
public:
    virtual ~ShellMenu() = default;
    virtual bool InsertItem(uint32_t position, uint32_t id, std::u16string_view text,
                            std::string_view icon) = 0;
    virtual bool InsertSeparator(uint32_t position, uint32_t id) = 0;
};

// The chosen command: a verb text, or the offset of its id from the first id of QueryContextMenu.
struct CommandInvocation
{
    bool verbIsText = false;
    std::string verbText;
    uint32_t verbOffset = 0;
};

class IShellExtInit : public Com::IUnknown
{
public:
    // folder: the folder shown; data: the selection; key: the program key of the file type (unused
    // here, may be null).
    virtual HRESULT Initialize(std::string_view folder, IDropListData* data, const void* key) = 0;
};

class IContextMenu : public Com::IUnknown
{
public:
    // Adds the extension's items from position on with ids first, first + 1, ...; a success
    // carrying the number of ids used.
    virtual HRESULT QueryContextMenu(ShellMenu* menu, uint32_t position, uint32_t first, uint32_t last,
                                     uint32_t flags) = 0;
    virtual HRESULT InvokeCommand(const CommandInvocation& command) = 0;
    // The help text or verb of a command, into buffer (at most size bytes).
    virtual HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* buffer,
                                     uint32_t size) = 0;
};

} // namespace Zelk::Shell
