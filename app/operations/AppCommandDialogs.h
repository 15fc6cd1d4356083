#pragma once

// The dialogs the commands run, on the main window: the page dialogs and the image resolution
// dialog. The other dialogs of the interface come with their own windows; until then they answer
// as cancelled.
#include "app/commands/core/services/CommandDialogs.h"

namespace Zelk::Gui {

class AppCommandDialogs final : public App::CommandDialogs
{
public:
    std::optional<std::u16string> AskPassword(std::u16string_view) override { return std::nullopt; }
    bool RunPasswordSecurity(Zelk::PendingSecuritySettings&, App::PDFDocument&) override { return false; }
    bool RunPermissionsPassword(Zelk::PendingSecuritySettings&, App::PDFDocument&) override { return false; }
    void RunDocumentProperties(bool, App::PDFDocument&) override {}
    void RunOptimizedSave(App::DocumentView&) override {}
    bool RunImageResolution(Zelk::GraphicsObject& image, App::DocumentView& view) override;
    void RunRecognize(const Zelk::Image&) override {}
    void RunCombineFiles() override {}
    void RunBatch() override {}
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
