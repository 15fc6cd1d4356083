#pragma once

// PDFReader: the browser's viewer control for PDF pages. Loaded from a property bag, it downloads
// the page's document (SRC) into the user's cache; activated in a window of the page, it shows the
// file through a viewer client whose instance the print server starts.
#include <functional>
#include <memory>
#include <string_view>

#include "platform/com/OleInterfaces.h"
#include "printcom/settings/IPDFSettings.h"
#include "shell/axviewer/UrlDownload.h"
#include "shell/ietoolbar/BrowserInterfaces.h"
#include "shell/viewerclient/ViewerStarter.h"

namespace Zelk::Shell {

inline constexpr Com::CLSID CLSID_PDFReader = Com::MakeGuid("{106490AF-F638-4267-8360-9F77B46596D5}");
inline constexpr Com::IID IID_IPDFReader = Com::MakeGuid("{2463E97E-524C-4893-833A-3799CFFEB899}");
inline constexpr Com::Guid kLumethAppId = Com::MakeGuid("{BF9A3A34-985D-42DA-8D2C-A0E185C5C4E2}");
inline constexpr Com::Guid kLumethTypeLib = Com::MakeGuid("{C83C94A3-0B56-480D-8226-084566364631}");
inline constexpr std::u16string_view kPDFReaderProgId = u"Lumeth.PDFReader.1";
inline constexpr std::u16string_view kPDFReaderIndependentProgId = u"Lumeth.PDFReader";
inline constexpr Com::IID IID_IPersist = Com::MakeGuid("{0000010C-0000-0000-C000-000000000046}");
inline constexpr Com::IID IID_IPersistPropertyBag = Com::MakeGuid("{37D84F60-42CB-11CE-8135-00AA004BB851}");
inline constexpr Com::IID IID_IPropertyBag = Com::MakeGuid("{55272A00-42CB-11CE-8135-00AA004BB851}");
inline constexpr Com::IID IID_IControlActivation = Com::MakeGuid("{5D3E8B71-0C2A-4E55-9B7D-6A1F4C2E8D90}");

class IPDFReader : public Com::IDispatch
{
};

class IPropertyBag : public Com::IUnknown
{
public:
    // The property's value; errorLog: the host's (may be null).
    virtual HRESULT Read(std::u16string_view name, Variant* value, Com::IUnknown* errorLog) = 0;
    virtual HRESULT Write(std::u16string_view name, const Variant& value) = 0;
};

class IPersistPropertyBag : public Com::IUnknown
{
public:
    virtual HRESULT GetClassID(Com::CLSID* clsid) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, Com::IUnknown* errorLog) = 0;
    virtual HRESULT Save(IPropertyBag* bag, bool clearDirty, bool saveAll) = 0;
};

// In-place activation as the host gives it here: the control makes its window a child of the
// host's window; the host turns its window's size changes into OnSize (WM_SIZE) and the end of
// the page into OnDestroy (WM_DESTROY).
class IControlActivation : public Com::IUnknown
{
public:
    virtual HRESULT Activate(uint32_t parent, int x, int y, int width, int height) = 0;
    virtual void OnSize(int width, int height) = 0;
    virtual void OnDestroy() = 0;
};

// The module's settings link (made on first use; a failed creation is kept and given again).
using ReaderSettingsSource = std::function<HRESULT(Com::ComPtr<Velmora::IPDFSettings>&)>;

// Makes an object as the class factory does (not aggregated). settings: the source of the settings
// link (the module's own unless given); limits: the download's bounds.
HRESULT CreatePDFReader(Com::IUnknown* outer, const Com::IID& iid, void** object,
                        ReaderSettingsSource settings = {}, DownloadLimits limits = {});

// The module's process-wide settings link: made on first use, its failure kept and given again on
// every later use.
HRESULT ModuleReaderSettings(Com::ComPtr<Velmora::IPDFSettings>& settings);

} // namespace Zelk::Shell
