#pragma once

// brisset: the surrogate that hosts the preview handler outside the program that wants a preview.
// It serves two classes of its own (PreviewerFactory, the class object it enters for the handler's
// class; PreviewSurrogate, the process's surrogate), loads the handler's class into its process on
// LoadDllServer, and ends on FreeSurrogate or once nobody has used it for 5 s.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/com/ClassLayer.h"

namespace Zelk::Shell {

using Com::HRESULT;

inline constexpr Com::Guid kSurrogateAppId = Com::MakeGuid("{7B4BE3EB-6404-4164-8FB3-7503D609855B}");
inline constexpr Com::CLSID CLSID_PreviewerFactory = Com::MakeGuid("{7A713982-741D-41B8-B8D2-71D2F307C2FD}");
inline constexpr Com::CLSID CLSID_PreviewSurrogate = Com::MakeGuid("{784A5976-30CE-4E2B-B54D-706D13F25799}");
inline constexpr Com::IID IID_IPreviewerFactory = Com::MakeGuid("{ED701E27-A49D-4E07-9CCB-4F65D29BE07E}");
inline constexpr Com::IID IID_IPreviewSurrogate = Com::MakeGuid("{0A45F467-9803-4BCE-9DA2-CC26A1CA5F2E}");
inline constexpr Com::Guid kSurrogateTypeLib = Com::MakeGuid("{2B0869EA-84EF-4AD6-990F-86510A05E72B}");

class IPreviewerFactory : public Com::IDispatch
{
public:
    virtual HRESULT SetCurrentCLSID(const Com::CLSID& clsid) = 0;
};

// What the command line asks: register, unregister, or serve the class between its first "{"
// and first "}" (all zero when there is none).
struct SurrogateCommand
{
    enum class Action
    {
        Serve,
        Register,
        Unregister
    };
    Action action = Action::Serve;
    Com::CLSID clsid;
};

// The words after "-" or "/" are compared ignoring case with "RegServer" and "UnregServer".
SurrogateCommand ParseSurrogateCommandLine(std::string_view line);

// The surrogate's AppID (DllSurrogate = program), its two classes (local servers at program);
// each the first failure.
HRESULT RegisterSurrogate(const std::string& program);
HRESULT UnregisterSurrogate();

// Runs the surrogate in this process for the class until FreeSurrogate or the idle bound ends it;
// the exit code. idle: how long the process stays with nobody using it.
int RunSurrogate(const Com::CLSID& clsid, std::chrono::milliseconds idle = std::chrono::milliseconds(5000),
                 std::chrono::milliseconds exitPause = std::chrono::milliseconds(1000));

} // namespace Zelk::Shell
