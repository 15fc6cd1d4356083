#pragma once

// The dialogs the commands run, on the main window (the image resolution and optimized-save
// dialogs on the view): the password box, the two security dialogs, the document properties, the
// optimized save, the association offer, the image resolution, text recognition, combining, batch
// conversion and the page dialogs.
#include "app/commands/core/services/CommandDialogs.h"

namespace Zelk::Gui {

class AppCommandDialogs final : public App::CommandDialogs
{
public:
    // A new box for each question: the text typed lives no longer than the answer needs.
    std::optional<std::u16string> AskPassword(std::u16string_view prompt) override;
    bool RunPasswordSecurity(Zelk::PendingSecuritySettings& settings, App::PDFDocument& document) override;
    bool RunPermissionsPassword(Zelk::PendingSecuritySettings& settings, App::PDFDocument& document) override;
    void RunDocumentProperties(bool editable, App::PDFDocument& document) override;
    void RunOptimizedSave(App::DocumentView& view) override;
    // The association offer with no parent, as the start-up offer shows it.
    void RunAssociation() override;
    bool RunImageResolution(Zelk::GraphicsObject& image, App::DocumentView& view) override;
    void RunRecognize(const Zelk::Image& picture) override;
    void RunCombineFiles() override;
    void RunBatch() override;
    std::optional<App::InsertPagesChoice> RunInsertPages(int32_t pageCount, int32_t currentPage) override;
    std::optional<std::vector<App::PageRange>> RunDeletePages(int32_t pageCount,
                                                              int32_t currentPage) override;
    std::optional<App::RelocatePagesChoice> RunRelocatePages(int32_t pageCount, int32_t currentPage) override;
    std::optional<App::RotatePagesChoice> RunRotatePages(int32_t pageCount, int32_t currentPage,
                                                         int32_t currentRotation) override;
    std::optional<App::PageBackgroundPagesChoice> RunPageBackground(int32_t pageCount, int32_t currentPage,
                                                                    App::DocumentView& view) override;
};

} // namespace Zelk::Gui
