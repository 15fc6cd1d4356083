// office_host: plays an Office application loading one add-in, as Office does it, and writes
// every call between them to standard output.
//
//   office_host --app Word|Excel|PowerPoint|Publisher|Outlook --version TEXT [--register MODULE]
//               --load PROGID [--state FILE] [--open FILE | --new NAME]... [--printer NAME]
//               [--pages N] [--no-print] [--fail MEMBER]... ACTION...
//
// Actions: click TAG|button:1|button:2|item:1|item:2, close-all, expect-state TAG -1|0; for a
// ribbon: press CONTROL-ID, check CONTROL-ID 0|1, refresh CONTROL-ID; for Outlook: open-mail
// SUBJECT [--word-mail], open-contact NAME, activate N, close N (windows numbered from 1; click acts
// on the active window's toolbar).
// The add-in is loaded when its key Software\Microsoft\Office\<app>\Addins\<PROGID> says
// LoadBehavior 3: its class is found through the ProgID, Connect is created and told
// OnConnection (start-up); an add-in with a ribbon is asked for it; then OnAddInsUpdate and
// OnStartupComplete. After the actions: OnBeginShutdown, Outlook's windows still open closed,
// OnDisconnection (host shut-down), then released. Exits 0, or 1 for a usage error or an
// expectation not met, 2 when the add-in cannot be loaded.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/automation/Extensibility.h"
#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/registry/RegistryFunctions.h"
#include "tests/support/hosts/office_host/HostModel.h"
#include "tests/support/hosts/office_host/RibbonHost.h"

using namespace OfficeHost;
using Zelk::Com::ComPtr;

namespace {

struct Step
{
    std::string action;
    std::vector<std::string> arguments;
};

int Usage(const char* why)
{
    std::fprintf(stderr, "office_host: %s\n", why);
    return 1;
}

HRESULT Register(const std::string& module)
{
    const std::string path = std::filesystem::absolute(module).string();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "office_host: %s\n", ::dlerror());
        return Zelk::Com::HResultFromWin32(Zelk::Com::ERROR_MOD_NOT_FOUND);
    }
    const auto entry =
        reinterpret_cast<Zelk::Com::DllRegisterServerFunction>(::dlsym(handle, "DllRegisterServer"));
    return entry ? entry() : Zelk::Com::HResultFromWin32(Zelk::Com::ERROR_PROC_NOT_FOUND);
}

std::optional<AppKind> ParseApp(const std::string& name)
{
    if (name == "Word")
        return AppKind::Word;
    if (name == "Excel")
        return AppKind::Excel;
    if (name == "PowerPoint")
        return AppKind::PowerPoint;
    if (name == "Publisher")
        return AppKind::Publisher;
    if (name == "Outlook")
        return AppKind::Outlook;
    return std::nullopt;
}

// The ribbons Office asks an add-in for: the application's document window (Outlook: its two kinds
// of mail windows).
std::vector<const char16_t*> RibbonIds(AppKind kind)
{
    switch (kind) {
    case AppKind::Word:
        return {u"Microsoft.Word.Document"};
    case AppKind::Excel:
        return {u"Microsoft.Excel.Workbook"};
    case AppKind::PowerPoint:
        return {u"Microsoft.PowerPoint.Presentation"};
    case AppKind::Outlook:
        return {u"Microsoft.Outlook.Mail.Read", u"Microsoft.Outlook.Mail.Compose"};
    case AppKind::Publisher:
        break;
    }
    return {};
}

// One action; false when it names nothing there or an expectation is not met.
bool RunStep(HostApplication& application, RibbonHost& ribbon, const Step& step)
{
    const std::string& first = step.arguments.empty() ? std::string() : step.arguments[0];
    const auto missing = [&] {
        Say(step.action + " " + first + ": no such control");
        return false;
    };
    if (step.action == "close-all") {
        CloseAll(application);
        return true;
    }
    if (step.action == "press")
        return ribbon.Press(first) || missing();
    if (step.action == "check")
        return ribbon.Check(first, step.arguments[1] != "0") || missing();
    if (step.action == "refresh")
        return ribbon.Refresh(first) || missing();
    if (step.action == "open-mail" || step.action == "open-contact") {
        OpenWindow(application, step.action == "open-mail", Zelk::Platform::AnsiToWide(first),
                   step.arguments.size() > 1);
        return true;
    }
    if (step.action == "activate" || step.action == "close") {
        const int number = std::stoi(first);
        const bool done = step.action == "activate" ? ActivateWindow(application, number)
                                                    : CloseWindow(application, number);
        if (!done)
            Say(step.action + " " + first + ": no such window");
        return done;
    }
    HostControl* control = FindControl(CommandBarsOf(application), first);
    if (!control)
        return missing();
    if (step.action == "click") {
        ClickControl(*control);
        return true;
    }
    if (ControlState(*control) != std::stoi(step.arguments[1])) {
        Say("expect-state " + first + ": the state is " + std::to_string(ControlState(*control)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::string appName;
    std::string module;
    std::string progId;
    std::string state;
    std::vector<std::pair<bool, std::string>> documents; // (a file, its path or name)
    std::vector<Step> steps;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument.rfind("--", 0) == 0 && argument != "--no-print" && !hasValue)
            return Usage("an option without its value");
        if (argument == "--app") {
            appName = argv[++index];
        } else if (argument == "--version") {
            options.version = Zelk::Platform::AnsiToWide(argv[++index]);
        } else if (argument == "--register") {
            module = argv[++index];
        } else if (argument == "--load") {
            progId = argv[++index];
        } else if (argument == "--state") {
            state = argv[++index];
        } else if (argument == "--open") {
            documents.emplace_back(true, argv[++index]);
        } else if (argument == "--new") {
            documents.emplace_back(false, argv[++index]);
        } else if (argument == "--printer") {
            options.printer = Zelk::Platform::AnsiToWide(argv[++index]);
        } else if (argument == "--pages") {
            options.pages = std::stoi(argv[++index]);
        } else if (argument == "--no-print") {
            options.printing = false;
        } else if (argument == "--fail") {
            options.failing.insert(argv[++index]);
        } else if (argument == "click" && hasValue) {
            steps.push_back({argument, {argv[++index]}});
        } else if (argument == "expect-state" && index + 2 < argc) {
            steps.push_back({argument, {argv[index + 1], argv[index + 2]}});
            index += 2;
        } else if (argument == "close-all") {
            steps.push_back({argument, {}});
        } else if ((argument == "press" || argument == "refresh" || argument == "open-contact" ||
                    argument == "activate" || argument == "close") &&
                   hasValue) {
            steps.push_back({argument, {argv[++index]}});
        } else if (argument == "check" && index + 2 < argc) {
            steps.push_back({argument, {argv[index + 1], argv[index + 2]}});
            index += 2;
        } else if (argument == "open-mail" && hasValue) {
            steps.push_back({argument, {argv[++index]}});
            if (index + 1 < argc && std::string(argv[index + 1]) == "--word-mail")
                steps.back().arguments.push_back(argv[++index]);
        } else {
            return Usage(("unknown argument " + argument).c_str());
        }
    }
    const std::optional<AppKind> kind = ParseApp(appName);
    if (!kind || progId.empty())
        return Usage("--app and --load are needed");
    options.kind = *kind;

    if (!module.empty())
        Say("DllRegisterServer -> " + Result(Register(module)));

    // Office's own list of add-ins for the application.
    const std::u16string key = u"Software\\Microsoft\\Office\\" + Zelk::Platform::AnsiToWide(appName) +
                               u"\\Addins\\" + Zelk::Platform::AnsiToWide(progId);
    uint32_t behavior = 0;
    if (!Zelk::Platform::ReadRegistryDword(Zelk::Platform::HKEY_CURRENT_USER, key, u"LoadBehavior",
                                           behavior) ||
        behavior != 3) {
        Say("LoadBehavior " + std::to_string(behavior) + ": not loaded");
        return 2;
    }
    Zelk::Com::CLSID clsid;
    if (const HRESULT found = Zelk::Com::CLSIDFromProgID(Zelk::Platform::AnsiToWide(progId), &clsid);
        Zelk::Com::FAILED(found)) {
        Say("CLSIDFromProgID -> " + Result(found));
        return 2;
    }

    const std::shared_ptr<HostApplication> application = MakeApplication(options);
    if (!state.empty())
        ReadState(CommandBarsOf(*application), state);
    for (const auto& [isFile, document] : documents) {
        if (isFile)
            OpenDocument(*application, document);
        else
            NewDocument(*application, Zelk::Platform::AnsiToWide(document));
    }

    int exitCode = 0;
    {
        ComPtr<IDTExtensibility2> addin;
        const HRESULT created = Zelk::Com::CoCreateInstance(clsid, nullptr, Zelk::Com::CLSCTX_INPROC_SERVER,
                                                            IID_IDTExtensibility2, addin.PutVoid());
        if (Zelk::Com::FAILED(created) || !addin) {
            Say("CoCreateInstance -> " + Result(created));
            ShutDown(*application);
            return 2;
        }
        std::vector<Variant> custom;
        const HRESULT connected =
            addin->OnConnection(AsDispatch(*application), ext_cm_Startup, nullptr, &custom);
        Say("OnConnection -> " + Result(connected));
        RibbonHost ribbon;
        if (Zelk::Com::SUCCEEDED(connected)) {
            // Office 2007 asks an add-in that has a ribbon for it once it is connected.
            for (const char16_t* ribbonId : RibbonIds(options.kind))
                ribbon.Load(addin.Get(), ribbonId);
            Say("OnAddInsUpdate -> " + Result(addin->OnAddInsUpdate(&custom)));
            Say("OnStartupComplete -> " + Result(addin->OnStartupComplete(&custom)));
            for (const Step& step : steps) {
                if (!RunStep(*application, ribbon, step))
                    exitCode = 1;
            }
            Say("OnBeginShutdown -> " + Result(addin->OnBeginShutdown(&custom)));
            for (const int window : OpenWindows(*application))
                CloseWindow(*application, window);
            Say("OnDisconnection -> " + Result(addin->OnDisconnection(ext_dm_HostShutdown, &custom)));
        }
        ribbon.Release();
    }
    if (!state.empty())
        WriteState(CommandBarsOf(*application), state);
    ShutDown(*application);
    return exitCode;
}
