/*
 * Runs each dialog a command asks for and turns its outcome into a plain value for the caller. The
 * usual path is to build the dialog on the stack, run it modally, and copy the result out before
 * the dialog is destroyed. A cancelled question comes back as an empty optional or false, so
 * callers can tell it from a real answer. The security dialogs work on the caller's settings by
 * reference, and the rest hand over to other entry points.
 */
#include "app/operations/AppCommandDialogs.h"

#include <wx/app.h>

#include "app/commands/core/services/DocumentView.h"
#include "app/operations/AskPasswordDialog.h"
#include "app/shell/dialogs/AssociationDialog.h"
#include "app/operations/DocumentPropertiesDialog.h"
#include "app/operations/FileDialogs.h"
#include "app/operations/OptimizedSaveDialog.h"
#include "app/operations/PageDialogs.h"
#include "app/operations/RecognizeDialog.h"
#include "app/operations/SecurityDialogs.h"
#include "engine/content/images/Image.h"

namespace Zelk::Gui {

namespace {

// Null before the application object exists or while it has no top window; the dialogs are then
// given a null parent.
wxWindow* MainWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

} // namespace

std::optional<std::u16string> AppCommandDialogs::AskPassword(std::u16string_view prompt)
{
    AskPasswordDialog dialog(MainWindow(), prompt);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    // The password is copied into the optional here, because GetPassword returns a reference into
    // a dialog that ends with this function.
    return dialog.GetPassword();
}

bool AppCommandDialogs::RunPasswordSecurity(Zelk::PendingSecuritySettings& settings,
                                            App::PDFDocument& document)
{
    // The dialog holds the caller's settings by reference, so the return value only says whether
    // it ended with OK.
    CPassword_Security dialog(settings, document, MainWindow());
    return dialog.ShowModal() == wxID_OK;
}

bool AppCommandDialogs::RunPermissionsPassword(Zelk::PendingSecuritySettings& settings,
                                               App::PDFDocument& document)
{
    CPermissions_Pswd_Dlg dialog(settings, document, MainWindow());
    return dialog.ShowModal() == wxID_OK;
}

void AppCommandDialogs::RunDocumentProperties(bool editable, App::PDFDocument& document)
{
    // The qualifier is needed: without it the name would find this member function instead of the
    // free function in the namespace.
    Gui::RunDocumentProperties(editable, document, MainWindow());
}

void AppCommandDialogs::RunOptimizedSave(App::DocumentView& view)
{
    // The view's interface is not used as a window directly, so the cast looks for the window side
    // of the same object. It gives null, and so no parent, when the view is not a window.
    OptimizedSaveDialog dialog(dynamic_cast<wxWindow*>(&view));
    dialog.ShowModal();
}

void AppCommandDialogs::RunAssociation()
{
    App::AssociationDialog::Run();
}

void AppCommandDialogs::RunRecognize(const Zelk::Image& picture)
{
    RunRecognizeDialog(picture, MainWindow());
}

void AppCommandDialogs::RunCombineFiles()
{
    FileDialogs().RunCombineFiles();
}

void AppCommandDialogs::RunBatch()
{
    FileDialogs().RunBatchImport();
}

bool AppCommandDialogs::RunImageResolution(Zelk::GraphicsObject&, App::DocumentView& view)
{
    const Zelk::Image* picture = view.GetSelectedImage();
    // With no selected image the dialog starts from the model's default values instead of the
    // picture's two resolutions.
    const App::ImageResolutionModel model =
        picture
            ? App::ImageResolutionModel(picture->GetHorizontalResolution(), picture->GetVerticalResolution())
            : App::ImageResolutionModel();
    // The callback holds the view by reference, which is fine while it only runs inside the modal
    // loop below: the dialog ends before this function returns.
    ImageResolutionDlg dialog(dynamic_cast<wxWindow*>(&view), model,
                              [&view](int32_t dotsPerInch) { view.ChangeImageResolution(dotsPerInch); });
    return dialog.ShowModal() == wxID_OK;
}

std::optional<App::InsertPagesChoice> AppCommandDialogs::RunInsertPages(int32_t pageCount,
                                                                        int32_t currentPage)
{
    InsertPagesDialog dialog(MainWindow(), pageCount, currentPage);
    if (!dialog.Run())
        return std::nullopt;
    const App::InsertPagesModel& model = dialog.Model();
    // The model belongs to the dialog, so the choice is built from it while the dialog is still
    // alive.
    return App::InsertPagesChoice{model.GetPlace().position, model.GetSource(), model.GetPageRanges()};
}

std::optional<std::vector<App::PageRange>> AppCommandDialogs::RunDeletePages(int32_t pageCount,
                                                                             int32_t currentPage)
{
    DeletePagesDialog dialog(MainWindow(), pageCount, currentPage);
    std::vector<App::PageRange> ranges = dialog.RunForRanges();
    // An empty list stands for no choice at all, so a caller that gets a value has at least one
    // range to delete.
    if (ranges.empty())
        return std::nullopt;
    return ranges;
}

std::optional<App::RelocatePagesChoice> AppCommandDialogs::RunRelocatePages(int32_t pageCount,
                                                                            int32_t currentPage)
{
    RelocatePagesDialog dialog(MainWindow(), pageCount, currentPage);
    if (!dialog.Run())
        return std::nullopt;
    // Finish comes after OK and before the ranges and the place are read; keep this order, as in
    // RunRotatePages.
    dialog.Model().Finish();
    return App::RelocatePagesChoice{dialog.Model().GetPageRanges(), dialog.Model().GetPlace().position};
}

std::optional<App::RotatePagesChoice>
AppCommandDialogs::RunRotatePages(int32_t pageCount, int32_t currentPage, int32_t currentRotation)
{
    RotatePagesDialog dialog(MainWindow(), pageCount, currentPage, currentRotation);
    if (!dialog.Run())
        return std::nullopt;
    dialog.Model().Finish();
    return App::RotatePagesChoice{dialog.Model().GetPageRanges(), dialog.Model().GetRotation()};
}

std::optional<App::PageBackgroundPagesChoice>
AppCommandDialogs::RunPageBackground(int32_t pageCount, int32_t currentPage, App::DocumentView& view)
{
    PageBackgroundDialog dialog(MainWindow(), pageCount, currentPage, view);
    if (!dialog.Run())
        return std::nullopt;
    const uint32_t colour = dialog.Model().GetColor();
    // The colour is packed with its first component in the lowest byte. For example 0x102030 is
    // split into 0x30, 0x20 and 0x10, in that order; bits above the lowest 24 are dropped.
    return App::PageBackgroundPagesChoice{dialog.Model().GetPageRanges(),
                                          {static_cast<uint8_t>(colour & 0xFF),
                                           static_cast<uint8_t>((colour >> 8) & 0xFF),
                                           static_cast<uint8_t>((colour >> 16) & 0xFF)}};
}

} // namespace Zelk::Gui
