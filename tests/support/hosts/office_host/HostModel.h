#pragma once

// The Office application the test host plays: a Word, Excel, PowerPoint, Publisher or Outlook
// object that answers the members add-ins call, from a small model of documents and command bars,
// and writes every call to the transcript (member, arguments in order with omitted ones as "-",
// result). Printing is real: a document goes to a CUPS queue through LibreOffice.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "office/automation/Applications.h"

namespace OfficeHost {

using namespace Zelk::Office;
using Zelk::Com::HRESULT;

enum class AppKind
{
    Word,
    Excel,
    PowerPoint,
    Publisher,
    Outlook,
};

struct HostOptions
{
    AppKind kind = AppKind::Word;
    std::u16string version;
    // The application's printer (Word's ActivePrinter, the presentations' print options); empty:
    // the user's default queue.
    std::u16string printer;
    // Slides of a presentation, pages of a publication.
    int32_t pages = 1;
    // Printing is recorded and answered without reaching a printer.
    bool printing = true;
    // Members ("Application.PrintOut") that fail with kForcedFailure.
    std::set<std::string> failing;
};

// What a member made to fail answers.
inline constexpr HRESULT kForcedFailure = Zelk::Com::MakeHResult(0x800A1066);

// One line of the transcript on standard output.
void Say(const std::string& line);
std::string Result(HRESULT result);
std::string Quote(std::u16string_view text);

class HostControl;
class HostBars;

// The application object with its documents and command bars.
class HostApplication;

// Makes the application; the pointer holds one reference to it.
std::shared_ptr<HostApplication> MakeApplication(HostOptions options);
IDispatch* AsDispatch(HostApplication& application);
// Opens a real file (Path = its folder, Name = its file name) or a new document (empty Path); the
// last one opened is active.
void OpenDocument(HostApplication& application, const std::string& file);
void NewDocument(HostApplication& application, const std::u16string& name);
void CloseAll(HostApplication& application);
// The application's command bars; Outlook's are those of its active window.
HostBars& CommandBarsOf(HostApplication& application);
// Outlook's windows: a mail (or a contact) opened, fired as NewInspector and Activate; its number.
int OpenWindow(HostApplication& application, bool mail, const std::u16string& subject, bool wordMail);
// The window becomes the active one (Deactivate, Activate); false for no such window.
bool ActivateWindow(HostApplication& application, int number);
// Deactivate (when active) and Close; false for no such window.
bool CloseWindow(HostApplication& application, int number);
std::vector<int> OpenWindows(const HostApplication& application);
// Drops what the application holds (documents, bars), breaking the model's own cycles.
void ShutDown(HostApplication& application);

// The state file: bars with their controls, kept between runs.
void ReadState(HostBars& bars, const std::string& file);
void WriteState(HostBars& bars, const std::string& file);

// A control by its tag, or "button:1", "button:2" (the toolbar's buttons), "item:1", "item:2" (the
// Options menu's items); null when there is none.
HostControl* FindControl(HostBars& bars, const std::string& name);
// Delivers Click to the control's advised sinks as Office does; the last sink's result.
HRESULT ClickControl(HostControl& control);
int32_t ControlState(const HostControl& control);

} // namespace OfficeHost
