#pragma once

// The application's file opener: a PDF file opens through the first document template; Office,
// text and picture files open once converted to a PDF file beside them (OpenManagerCore); no path
// asks for one with the open dialog (its first showing starts in the user's documents folder).
// Paths are UTF-8.
#include <string>

#include "app/commands/core/services/OpenManager.h"
#include "app/operations/ViewActions.h"
#include "app/operations/core/OpenManagerCore.h"

namespace Zelk::Gui {

class PDFEmptyTemplate;

class OpenManager final : public App::OpenManager
{
public:
    // The template is borrowed; null in a start without windows.
    explicit OpenManager(PDFEmptyTemplate* emptyTemplate);
    // An empty path counts as a PDF file; otherwise its kind, links followed, is PDF.
    bool IsPdfFile(std::string_view path) const override;
    bool Open(std::string_view path, std::u16string_view filter = {}) override;

private:
    PDFEmptyTemplate* m_template;
    MessageBoxPrompter m_prompter;
    // Classifying keeps the last kind, folder and name, also for the const question.
    mutable App::OpenManagerCore m_core;
    bool m_dialogShown = false;
};

// Whether the path's extension is "pdf" in any case.
bool HasPdfExtension(std::string_view path);

} // namespace Zelk::Gui
