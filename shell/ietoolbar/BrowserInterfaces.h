#pragma once

// The browser's side of a toolbar band and a helper object, in this system's forms: the object
// that is given a site, the site's window (an X11 window id) and services, the browser with its
// document, printing and bars, its event connections, and a band's docking and size information.
// The toolbar of a band is a model the host presses (IBandToolbar).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/OleInterfaces.h"
#include "platform/com/Unknown.h"

namespace Zelk::Shell {

using Com::HRESULT;
using Com::IID_IObjectWithSite;
using Com::IID_IOleWindow;
using Com::IObjectWithSite;
using Com::IOleWindow;

inline constexpr Com::IID IID_IServiceProvider = Com::MakeGuid("{6D5140C1-7436-11CE-8034-00AA006009FA}");
inline constexpr Com::IID IID_IDockingWindow = Com::MakeGuid("{012DD920-7B26-11D0-8CA9-00A0C92DBFE8}");
inline constexpr Com::IID IID_IDeskBand = Com::MakeGuid("{EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}");
inline constexpr Com::IID IID_IWebBrowser2 = Com::MakeGuid("{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}");
inline constexpr Com::IID IID_IHTMLDocument2 = Com::MakeGuid("{332C4425-26CB-11D0-B483-00C04FD90119}");
inline constexpr Com::IID IID_IConnectionPointContainer =
    Com::MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
inline constexpr Com::IID IID_IConnectionPoint = Com::MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
inline constexpr Com::IID DIID_DWebBrowserEvents2 = Com::MakeGuid("{34A715A0-6587-11D0-924A-0020AFC7AC4D}");
inline constexpr Com::Guid SID_SWebBrowserApp = Com::MakeGuid("{0002DF05-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_IBandToolbar = Com::MakeGuid("{9E0C6A57-52D4-4B0B-8F0E-2D7B1C3A6F41}");

inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = Com::MakeHResult(0x80020003);

// The printing command of ExecWB and its "do not ask" option.
inline constexpr uint32_t OLECMDID_PRINT = 6;
inline constexpr uint32_t OLECMDEXECOPT_DONTPROMPTUSER = 2;

// A variant of the kinds the browser's members and property bags take here.
struct Variant
{
    enum class Kind
    {
        Empty,
        Text,
        Boolean,
        Integer
    };
    Kind kind = Kind::Empty;
    std::u16string text;
    bool boolean = false;
    int64_t integer = 0;

    static Variant Text(std::u16string_view value) { return {Kind::Text, std::u16string(value), false, 0}; }
    static Variant Boolean(bool value) { return {Kind::Boolean, {}, value, 0}; }
    static Variant Integer(int64_t value) { return {Kind::Integer, {}, false, value}; }
};

class IServiceProvider : public Com::IUnknown
{
public:
    virtual HRESULT QueryService(const Com::Guid& service, const Com::IID& iid, void** object) = 0;
};

class IDockingWindow : public IOleWindow
{
public:
    virtual HRESULT ShowDW(bool show) = 0;
    virtual HRESULT CloseDW(uint32_t reserved) = 0;
    virtual HRESULT ResizeBorderDW(const void* border, Com::IUnknown* site, bool reserved) = 0;
};

// What a band tells its site about itself; `mask` says which parts are asked for.
struct DeskBandInfo
{
    static constexpr uint32_t kMinSize = 0x1;
    static constexpr uint32_t kMaxSize = 0x2;
    static constexpr uint32_t kIntegral = 0x4;
    static constexpr uint32_t kActual = 0x8;
    static constexpr uint32_t kTitle = 0x10;
    static constexpr uint32_t kMode = 0x20;
    static constexpr uint32_t kBackgroundColour = 0x40;

    uint32_t mask = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0, integralX = 0, integralY = 0, actualX = 0, actualY = 0;
    std::u16string title; // at most 256 units
    uint32_t mode = 0;
    uint32_t backgroundColour = 0;
};

class IDeskBand : public IDockingWindow
{
public:
    virtual HRESULT GetBandInfo(uint32_t bandId, uint32_t viewMode, DeskBandInfo* info) = 0;
};

class IHTMLDocument2 : public Com::IDispatch
{
public:
    // The document's name as the browser shows it (its title).
    virtual HRESULT get_nameProp(std::u16string* name) = 0;
};

class IWebBrowser2 : public Com::IDispatch
{
public:
    virtual HRESULT get_Document(Com::IUnknown** document) = 0;
    virtual HRESULT ExecWB(uint32_t command, uint32_t option) = 0;
    virtual HRESULT ShowBrowserBar(const Variant& clsid, const Variant& show, const Variant& size) = 0;
};

class IConnectionPoint : public Com::IUnknown
{
public:
    virtual HRESULT Advise(Com::IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

class IConnectionPointContainer : public Com::IUnknown
{
public:
    virtual HRESULT FindConnectionPoint(const Com::IID& iid, IConnectionPoint** point) = 0;
};

// A band's toolbar as its host presses it.
struct ToolbarButton
{
    int image;
    uint32_t command;
    bool wholeDropDown;
};

struct MenuEntry
{
    uint32_t command;
    std::u16string text;
    bool checked;
};

// The host's popup menu: shown at (x, y) of the screen, answers the chosen command or 0.
class PopupMenuHost
{
public:
    virtual ~PopupMenuHost() = default;
    virtual uint32_t TrackPopup(const std::vector<MenuEntry>& entries, int x, int y) = 0;
};

class IBandToolbar : public Com::IUnknown
{
public:
    virtual std::vector<ToolbarButton> Buttons() = 0;
    // A button's command (WM_COMMAND reflected to the toolbar).
    virtual void OnCommand(uint32_t command) = 0;
    // A drop-down button pressed (TBN_DROPDOWN); the menu is offered to the host.
    virtual void OnDropDown(uint32_t command, PopupMenuHost& host) = 0;
    // The toolbar's window (0 when none) and whether it is mapped.
    virtual uint32_t ToolbarWindow() = 0;
};

} // namespace Zelk::Shell
