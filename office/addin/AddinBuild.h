#pragma once

// The nine add-in modules are one source built nine times; a row of this table is what one build
// is: its names, the application it loads into, how it checks that application's version, the
// user interface it gives it, the pictures of its buttons and how it chooses the printer.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/Guid.h"

namespace Zelk::Addin {

enum class Application : uint8_t
{
    PowerPoint,
    Outlook,
    Publisher,
    Word,
    Excel,
};

enum class Generation : uint8_t
{
    Office2003,
    Office2007,
};

enum class Interface : uint8_t
{
    CommandBar,        // a toolbar of its own in the application
    MailWindowToolbar, // a toolbar in each mail window
    Ribbon,
};

// Which "." of the application's version ends its major version.
enum class VersionRule : uint8_t
{
    None, // no check
    FirstDot,
    LastDot,
};

// How a conversion chooses the printer.
enum class PrinterMethod : uint8_t
{
    ApplicationPrinter,  // the application's ActivePrinter, put back afterwards
    PresentationOptions, // the presentation's print options, put back afterwards
    DefaultPrinter,      // the print server makes the virtual printer the default printer
};

struct ButtonPictures
{
    uint16_t convertPicture = 0;
    uint16_t convertMask = 0;
    uint16_t mailPicture = 0;
    uint16_t mailMask = 0;
};

struct AddinBuild
{
    std::u16string_view deliverable; // "NorbecWordPlugIn2003"
    std::u16string_view applicationKey;
    Application application;
    Generation generation;
    Interface userInterface;
    std::string_view requiredVersion; // empty: none
    VersionRule versionRule;
    ButtonPictures pictures;
    PrinterMethod printer;
    std::string_view errorSource; // the source conversion errors are logged as; empty: not logged
    Com::CLSID clsid;
    std::u16string_view typeLibName;
    Com::Guid typeLib;
    std::u16string_view description;
    std::u16string_view friendlyName;

    // "NorbecWordPlugIn2003.Connect" and "NorbecWordPlugIn2003.Connect.1".
    std::u16string ProgId() const { return std::u16string(deliverable) + u".Connect"; }
    std::u16string VersionedProgId() const { return ProgId() + u".1"; }
    // "Software\Microsoft\Office\Word\Addins\NorbecWordPlugIn2003.Connect".
    std::u16string AddinsKey() const;
    // Whether the handlers of the build log what they catch.
    bool LogsHandlerErrors() const { return userInterface != Interface::Ribbon; }
    bool HasCommandBar() const { return userInterface == Interface::CommandBar; }
};

// The nine builds, in the order of their table.
std::span<const AddinBuild> AddinBuilds();
// The build of a deliverable name (exact), or nothing.
const AddinBuild* FindAddinBuild(std::u16string_view deliverable);

// The major version of a version text by the rule: the text before its first or last "." (the
// whole text without one).
std::string_view MajorVersion(std::string_view version, VersionRule rule);

// The PDF beside a document: Path (its folder; empty for a document never saved) joined with "/"
// to Name cut at Name's last ".", then ".pdf".
std::u16string OutputPathFor(std::u16string_view path, std::u16string_view name);

} // namespace Zelk::Addin
