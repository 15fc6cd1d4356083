#pragma once

// The window's side of the export to a Word document: the export on a worker under the closable
// progress dialog, its messages shown once the dialog has ended, and after a stop the question
// whether to keep what was converted.
#include <string>

class wxWindow;

namespace Zelk {
class Document;
}

namespace Zelk::Gui {

// Exports the document to the path (".doc" appended unless it ends in ".doc" or ".docx"); the
// saved file is handed to the desktop's opener. Whether a file was written.
bool ExportToWord(Zelk::Document& document, const std::string& path, wxWindow* parent);

} // namespace Zelk::Gui
