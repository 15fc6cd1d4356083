#pragma once

// How the suite reaches an Office application outside the add-ins: by ProgID, attaching to the
// running instance (GetActiveObject) or making a new one (CreateObject). Whatever stands in for
// the application registers a provider for its ProgID at run time: LibreOffice for Word, Excel and
// PowerPoint (office/automation/libreoffice), an in-memory Office in tests. The object reached is
// the application's dispatch interface; Query asks it for the application's own interface.
#include <memory>
#include <string_view>

#include "office/automation/Automation.h"

namespace Zelk::Office {

// No running instance of the application.
inline constexpr HRESULT MK_E_UNAVAILABLE = Com::MakeHResult(0x800401E3);

inline constexpr std::string_view kWordProgId = "Word.Application";
inline constexpr std::string_view kExcelProgId = "Excel.Application";
inline constexpr std::string_view kPowerPointProgId = "PowerPoint.Application";

// What answers one ProgID.
class IApplicationProvider
{
public:
    virtual ~IApplicationProvider() = default;
    // The running instance; empty when none runs.
    virtual ComPtr<IDispatch> GetActiveObject() = 0;
    // A new instance; empty when none can be made.
    virtual ComPtr<IDispatch> CreateObject() = 0;
};

// Makes the provider answer the ProgID (replacing any before it); null removes it.
void RegisterApplicationProvider(std::string_view progId, std::shared_ptr<IApplicationProvider> provider);

// The running instance; throws ComError(MK_E_UNAVAILABLE) when none runs, REGDB_E_CLASSNOTREG
// when nothing answers the ProgID.
ComPtr<IDispatch> GetActiveObject(std::string_view progId);
// A new instance; throws ComError(REGDB_E_CLASSNOTREG) when nothing answers the ProgID, E_FAIL
// when the provider cannot make one.
ComPtr<IDispatch> CreateObject(std::string_view progId);

} // namespace Zelk::Office
