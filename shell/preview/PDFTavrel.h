#pragma once

// PDFTavrel: the preview handler for PDF files. It draws nothing itself: the first window it is
// given gets a viewer client that embeds a hidden instance of the program showing the file.
#include <functional>
#include <memory>
#include <string_view>

#include "platform/com/OleInterfaces.h"
#include "shell/viewerclient/ViewerStarter.h"

namespace Zelk::Shell {

using Com::HRESULT;

inline constexpr Com::CLSID CLSID_PDFTavrel = Com::MakeGuid("{F2ED0063-F942-4435-AF07-886A87AF98C1}");
inline constexpr Com::IID IID_IPDFTavrel = Com::MakeGuid("{6C6B1D42-B172-4416-A4EE-702D751D5A3F}");
inline constexpr Com::IID IID_IPreviewHandler = Com::MakeGuid("{8895B1C6-B41F-4C1C-A562-0D564250836F}");
inline constexpr Com::IID IID_IInitializeWithFile = Com::MakeGuid("{B7D14566-0509-4CCE-A71F-0A554233BD9B}");
inline constexpr Com::IID IID_IInitializeWithStream = Com::MakeGuid("{B824B49D-22AC-4161-AC8A-9916E8FA3F7F}");
inline constexpr Com::Guid kQuilletAppId = Com::MakeGuid("{50BA66AD-D997-4252-9BCF-6A74292B35EF}");
inline constexpr Com::Guid kQuilletTypeLib = Com::MakeGuid("{166CF366-A7A4-4C47-A402-5FE99D83B325}");
// The surrogate that hosts the class out of the caller's process.
inline constexpr Com::Guid kBrissetAppId = Com::MakeGuid("{7B4BE3EB-6404-4164-8FB3-7503D609855B}");
inline constexpr std::u16string_view kPDFTavrelProgId = u"Quillet.PDFTavrel.1";
inline constexpr std::u16string_view kPDFTavrelIndependentProgId = u"Quillet.PDFTavrel";
inline constexpr std::u16string_view kPreviewHandlersKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers";
inline constexpr std::u16string_view kPreviewerName = u"Zelk PDF Previewer";

// A rectangle of the host window, in pixels.
struct PreviewRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class IPDFTavrel : public Com::IDispatch
{
};

class IInitializeWithFile : public Com::IUnknown
{
public:
    virtual HRESULT Initialize(std::u16string_view path, uint32_t mode) = 0;
};

class IInitializeWithStream : public Com::IUnknown
{
public:
    virtual HRESULT Initialize(Com::IUnknown* stream, uint32_t mode) = 0;
};

class IPreviewHandler : public Com::IUnknown
{
public:
    // window: the X11 window to show the preview in.
    virtual HRESULT SetWindow(uint32_t window, const PreviewRect& rect) = 0;
    virtual HRESULT SetRect(const PreviewRect& rect) = 0;
    virtual HRESULT DoPreview() = 0;
    virtual HRESULT Unload() = 0;
    virtual HRESULT SetFocus() = 0;
    virtual HRESULT QueryFocus(uint32_t* window) = 0;
    virtual HRESULT TranslateAccelerator(const void* message) = 0;
};

// How the object gets the starter of each viewer client (the direct starter unless replaced).
using ViewerStarterFactory = std::function<std::unique_ptr<ViewerStarter>()>;

// Makes an object as the class factory does (aggregation is refused).
HRESULT CreatePDFTavrel(Com::IUnknown* outer, const Com::IID& iid, void** object,
                        ViewerStarterFactory starters = {});

} // namespace Zelk::Shell
