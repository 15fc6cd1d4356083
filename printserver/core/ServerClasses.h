#pragma once

// The print server's two classes and their registration. PDFPrinter is the running server as
// other programs reach it: its control socket, "drennick-{clsid}" in the user's runtime folder,
// answers UnloadServer. PDFPrinterEventsHandler is what the server does with each job (the
// PrintEngine behind it). -regserver writes the AppID and both classes into the user's registry,
// -unregserver removes both classes and the module's AppID entry.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Errors.h"
#include "platform/com/Guid.h"
#include "platform/com/Registration.h"

namespace Zelk::PrintServer {

inline constexpr Com::Guid kDrennickAppId = Com::MakeGuid("{F5F12AB8-9963-4A30-BBFD-1C064096166D}");
inline constexpr Com::CLSID CLSID_PDFPrinter = Com::MakeGuid("{7E566677-E575-4C27-BD44-E249B304C0C8}");
inline constexpr Com::IID IID_IPDFPrinter = Com::MakeGuid("{F870BDAA-FAA1-4D38-AF71-402ABE707AE1}");
inline constexpr Com::CLSID CLSID_PDFPrinterEventsHandler =
    Com::MakeGuid("{C73BD426-BA14-4289-AC8F-1B8F069074FB}");
inline constexpr Com::IID IID_IPDFPrinterEventsHandler =
    Com::MakeGuid("{1673466E-51DC-4DEC-8D35-98AC42CB3669}");
inline constexpr Com::Guid kDrennickTypeLib = Com::MakeGuid("{ACAD0F33-E55C-4EB7-ACD0-4B77C9563860}");

// The printer the server converts for, as users see it.
inline constexpr std::string_view kPrinterName = "Zelk PDF";

// What a running server offers other programs.
class IPDFPrinter
{
public:
    static constexpr int32_t kDispIdStartPrinterNotificationsLoop = 1;
    static constexpr int32_t kDispIdUnloadServer = 3;

    virtual ~IPDFPrinter() = default;
    // Watches the printer's jobs until the server ends; S_OK once watching has begun.
    virtual Com::HRESULT StartPrinterNotificationsLoop() = 0;
    // Has the server end: it answers first, then quits.
    virtual Com::HRESULT UnloadServer() = 0;
};

// What the server does with the printer's jobs.
class IPDFPrinterEventsHandler
{
public:
    virtual ~IPDFPrinterEventsHandler() = default;
    // Converts the job's file into the user's PDF.
    virtual Com::HRESULT PsToPdf(const std::string& job) = 0;
    // A job has begun arriving.
    virtual Com::HRESULT OnAddJob() = 0;
};

Com::AppIdScript DrennickAppIdScript();
// programPath: LocalServer32, the program that serves the class.
Com::ClassScript PDFPrinterClassScript(const std::string& programPath);
Com::ClassScript PDFPrinterEventsHandlerClassScript(const std::string& programPath);

// The AppID, then both classes; the first failure is the answer.
Com::HRESULT RegisterServer(const std::string& programPath);
// Both classes, then the module's AppID entry (the AppID key stays); every removal is tried.
Com::HRESULT UnregisterServer();

// The control socket of this user's running server.
std::string ControlSocketPath();

} // namespace Zelk::PrintServer
