/*
 * Builds the registration data of the server's two classes and their shared AppID, and hands it to
 * the Com registration functions. Registering and unregistering go through the same builders, so
 * removal names the same GUIDs and ProgIDs that were written. Nothing is kept between calls. The
 * control socket's name comes from the PDFPrinter class id too, so a changed id also moves the
 * socket.
 */
#include "printserver/core/ServerClasses.h"

#include "platform/pipes/PipeNames.h"

namespace Zelk::PrintServer {
namespace {

// Fills in what both classes have in common. The AppID is not among it: each caller sets appId on
// the script it gets back.
Com::ClassScript LocalServerScript(const Com::CLSID& clsid, std::u16string description, std::u16string progId,
                                   std::u16string independentProgId, std::u16string typeLib,
                                   const std::string& programPath)
{
    Com::ClassScript script;
    script.clsid = clsid;
    script.description = std::move(description);
    script.progId = std::move(progId);
    script.versionIndependentProgId = std::move(independentProgId);
    script.typeLib = std::move(typeLib);
    script.serverPath = programPath;
    script.localServer = true;
    return script;
}

} // namespace

Com::AppIdScript DrennickAppIdScript()
{
    return {kDrennickAppId, u"Drennick", u"drennick"};
}

Com::ClassScript PDFPrinterClassScript(const std::string& programPath)
{
    Com::ClassScript script =
        LocalServerScript(CLSID_PDFPrinter, u"PDFPrinter Class", u"Drennick.PDFPrinter.1",
                          u"Drennick.PDFPrinter", Com::FormatGuidText(kDrennickTypeLib), programPath);
    script.appId = kDrennickAppId;
    return script;
}

Com::ClassScript PDFPrinterEventsHandlerClassScript(const std::string& programPath)
{
    Com::ClassScript script = LocalServerScript(
        CLSID_PDFPrinterEventsHandler, u"PDFPrinterEventsHandler Class", u"Drennick.PDFPrinterEventsHandl.1",
        u"Drennick.PDFPrinterEventsHandler", u"{}", programPath);
    script.appId = kDrennickAppId;
    return script;
}

Com::HRESULT RegisterServer(const std::string& programPath)
{
    Com::HRESULT result = Com::RegisterAppIdScript(DrennickAppIdScript());
    if (Com::SUCCEEDED(result))
        result = Com::RegisterClassScript(PDFPrinterClassScript(programPath));
    // A step runs only while the ones before it succeeded, and nothing is rolled back: if this
    // class fails, the AppID and the first class stay registered.
    if (Com::SUCCEEDED(result))
        result = Com::RegisterClassScript(PDFPrinterEventsHandlerClassScript(programPath));
    return result;
}

Com::HRESULT UnregisterServer()
{
    // Removal has no program path to give, so both scripts are built with an empty one.
    Com::HRESULT result = Com::UnregisterClassScript(PDFPrinterClassScript({}));
    // A later failure replaces an earlier one, but a success never hides a failure: if this class
    // fails and the AppID entry is then removed, this class's code is returned.
    if (const Com::HRESULT removed = Com::UnregisterClassScript(PDFPrinterEventsHandlerClassScript({}));
        Com::FAILED(removed))
        result = removed;
    if (const Com::HRESULT removed = Com::UnregisterAppIdScript(DrennickAppIdScript()); Com::FAILED(removed))
        result = removed;
    return result;
}

std::string ControlSocketPath()
{
    const std::u16string clsid = Com::FormatGuidText(CLSID_PDFPrinter);
    // Narrowing each UTF-16 unit to a char loses nothing, because a GUID's text is plain ASCII.
    return Pipes::RuntimeSocketPath("drennick", std::string(clsid.begin(), clsid.end()));
}

} // namespace Zelk::PrintServer
