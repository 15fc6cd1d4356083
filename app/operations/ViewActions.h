#pragma once

// The program's side of the action runner: a view's navigation, the framework's documents, the
// desktop's opener and message boxes captioned "Zelk PDF". A view's ExecuteAction hands its chain
// here.
#include "app/operations/core/UserPrompter.h"

namespace Zelk {
class PDFActionTree;
}

namespace Zelk::Gui {

class DocumentView;
class PDFDocument;

// Yes/No warning boxes (No the default) and warning boxes over the top window.
class MessageBoxPrompter final : public App::UserPrompter
{
public:
    bool AskYesNo(std::u16string_view question) override;
    void ShowWarning(std::u16string_view text) override;
};

// Runs the chain for the view showing the document.
void RunViewActions(DocumentView& view, PDFDocument& document, const Zelk::PDFActionTree& actions,
                    bool userInitiated);

} // namespace Zelk::Gui
