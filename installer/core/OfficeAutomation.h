#pragma once

// What the Office closers ask of a running Office application: find the instance registered as
// active for a ProgID, read its version text and quit it. Nothing here ever starts an
// application. The system's automation reaches the running instance as the rest of the suite does
// (office/automation's GetActiveObject); tests put a fake of their own in its place.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::Installer {

// A running application's automation interface. Either call may throw on an automation failure.
class OfficeApplication
{
public:
    virtual ~OfficeApplication() = default;
    // The application's Version text; nothing when it cannot be read.
    virtual std::optional<std::u16string> Version() = 0;
    // Quit, with its optional arguments each passed as the missing-argument value (Word takes
    // three, the others none).
    virtual void Quit(int missingArguments) = 0;
};

class OfficeAutomation
{
public:
    virtual ~OfficeAutomation() = default;
    // The instance active for the ProgID; null when the ProgID is not registered, no instance is
    // active or it refuses the application interface. May throw on an automation failure.
    virtual std::unique_ptr<OfficeApplication> FindRunning(std::u16string_view progId) = 0;
};

// The automation of this system: the instance GetActiveObject attaches to for the ProgID, asked
// for its application interface (Word, Excel, PowerPoint, Publisher or Outlook by the ProgID).
// Nothing answers an Office ProgID unless something registered a stand-in for it, so on its own
// it finds none.
class SystemOfficeAutomation final : public OfficeAutomation
{
public:
    std::unique_ptr<OfficeApplication> FindRunning(std::u16string_view progId) override;
};

// The major version of a version text: its first token split at "." (leading points skipped; the
// empty text when there is none). "12.0" gives "12", ".12.0" gives "12", "" gives "".
std::u16string_view MajorVersionToken(std::u16string_view version);

} // namespace Zelk::Installer
