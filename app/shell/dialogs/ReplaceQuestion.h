#pragma once

// The program's own question before a save dialog's choice replaces a file. The toolkit's save
// dialog asks only about the name as typed, and the program then adds an extension ("victim"
// becomes "victim.pdf"); the save dialogs therefore ask nothing themselves and come here with
// the path that will really be written.
#include <functional>
#include <string>

#include <wx/string.h>

class wxWindow;

namespace Zelk::App {

// "<path> already exists. Do you want to replace it?" with Yes and No; whether Yes was chosen.
bool AskReplaceFile(const std::string& path, wxWindow* parent);

// The toolkit's save dialog over the parent, with the title (the toolkit's own when empty),
// proposing the path (UTF-8: its folder and its file name) and offering the filter
// ("description|pattern|..."); the path chosen as typed, or empty when cancelled. It asks nothing
// about an existing file: SettleSavePath does, once the name is complete.
std::string ShowSaveDialog(wxWindow* parent, const wxString& title, const std::string& proposed,
                           const wxString& filter);

// Runs a save dialog until its choice is settled. show runs the dialog proposing a path and
// answers the path typed (empty when cancelled); complete turns that into the path that will be
// written (an extension added). When that path names an existing file, AskReplaceFile asks; No
// shows the dialog again, proposing the completed path. The path to write, or empty when the
// dialog was cancelled.
std::string SettleSavePath(const std::function<std::string(const std::string& proposed)>& show,
                           const std::function<std::string(const std::string& typed)>& complete,
                           std::string proposed, wxWindow* parent);

// The save dialog of a PDF the program makes (a combined file, a batch's output): proposing the
// path, offering PDF files, ".pdf" added to a name typed without extension, asked about as
// SettleSavePath asks. The path to write, or empty when cancelled.
std::string AskPdfSavePath(wxWindow* parent, const std::string& proposed);

} // namespace Zelk::App
