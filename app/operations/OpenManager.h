#pragma once

// The application's file opener: a PDF file opens through the first document template; no path
// asks for one with the open dialog (its first showing starts in the user's documents folder).
// Other kinds of files wait for their conversions and are not opened. Paths are UTF-8.
#include <string>

#include "app/commands/core/services/OpenManager.h"

namespace Zelk::Gui {

class PDFEmptyTemplate;

class OpenManager final : public App::OpenManager
{
public:
    // The template is borrowed; null in a start without windows.
    explicit OpenManager(PDFEmptyTemplate* emptyTemplate) : m_template(emptyTemplate) {}
    bool IsPdfFile(std::string_view path) const override;
    bool Open(std::string_view path, std::u16string_view filter = {}) override;

private:
    PDFEmptyTemplate* m_template;
    bool m_dialogShown = false;
};

// Whether the path's extension is "pdf" in any case.
bool HasPdfExtension(std::string_view path);

} // namespace Zelk::Gui
