/*
 * Carries out the commands that insert, copy, resample, clip, crop and recognise images on the
 * active view. An Execute gets its view from ViewToActOn, asks AllowedOn where a permission
 * applies, acts, and ends in Action::Execute whether or not anything was done. A Refresh works out
 * the enabled and checked state from the active view, its mode and its transformer, then hands the
 * parameters to Action::Refresh. The selection is never kept between calls: both read it afresh
 * from the view.
 */
#include "app/commands/core/commands/ImageCommands.h"

#include <cmath>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/ActiveViewAccess.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/commands/core/services/ShellServices.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::App {

namespace {

// The place of the ribbon's Edit tab (the third), shown while clipping.
constexpr int32_t kEditTabIndex = 2;

// An editable graphic-object selection: what the resolution and clip commands work on.
bool HasEditableGraphicObject(const DocumentView& view)
{
    // Both tests are needed: a crop transformer can be editable too, and a graphic-object
    // selection need not be.
    return view.IsTransformerEditable() && view.GetTransformerType() == kGraphicObjectsTransformer;
}

} // namespace

// Rounding lets the presets compare by equality: a picture at 299.9 counts as 300, so it matches
// the print preset and is not above it. A picture with unequal resolutions is judged by the
// horizontal one alone.
long ImageResolutionOf(const Zelk::Image& picture)
{
    return std::lround(picture.GetHorizontalResolution());
}

InsertImageAction::InsertImageAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

// The permission is settled before the file dialog opens, so nobody picks a file for an insertion
// that is then refused.
void InsertImageAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        if (AllowedOn(*view, PermissionOperation::InsertImage)) {
            FileCommandServices* services = GetFileCommandServices();
            // Without file services the path stays empty, which ends the same way as a cancelled
            // dialog.
            const std::string path = services ? services->AskOpenPath(kInsertImageFilter) : std::string();
            // A cancelled dialog is no error: nothing happens and nothing is said.
            if (!path.empty())
                view->InsertImageFromFile(path);
        } else {
            Refresh(params);
        }
    }
    Action::Execute(params);
}

void InsertImageAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // The view is tested first, as the gate and the mode are read through it. Any mode other than
    // selecting disables the command.
    SetEnabled(view && OfferedOn(*view, PermissionOperation::InsertImage) && view->GetMode() == kModeSelect);
    SetVisible(true);
    Action::Refresh(params);
}

CopyOriginalImageAction::CopyOriginalImageAction()
{
    AddChildCommands(*this, {57637, 2450});
}

void CopyOriginalImageAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this); view && AllowedOn(*view, PermissionOperation::Copy))
        view->CopySelectedImage(true);
    Action::Execute(params);
}

void CopyOriginalImageAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    SetEnabled(view && OfferedOn(*view, PermissionOperation::Copy));
    Action::Refresh(params);
}

CustomResolutionAction::CustomResolutionAction()
{
    // The last three are the presets: their check marks and enabled states depend on the
    // resolution this command can change.
    AddChildCommands(*this, {57603, 57643, 57644, 2545, 2546, 2547});
}

void CustomResolutionAction::Execute(const ActionParams& params)
{
    DocumentView* view = ViewToActOn(*this);
    // A document that did not load has no page to change.
    PDFDocument* document = view ? LoadedDocumentOf(*view) : nullptr;
    // A refusal refreshes the command's own state; a selection of another kind passes through
    // without any change.
    if (document) {
        if (!AllowedOn(*view, PermissionOperation::ImageResolution)) {
            Refresh(params);
        } else if (view->GetTransformerType() == kGraphicObjectsTransformer) {
            Zelk::Document* engine = document->GetEngineDocument();
            const int32_t pageIndex = view->GetTransformerPage();
            // The document's page lookup raises on a negative index: a selection without a page.
            Zelk::Page* page = engine && pageIndex >= 0 ? engine->GetPage(pageIndex) : nullptr;
            Zelk::GraphicsObject* image = view->GetSelectedImageObject();
            CommandDialogs* dialogs = GetCommandDialogs();
            // The dialog is the last operand, so it opens only when the page, the image and the
            // dialog service are all there. A false result leaves the page and document unmarked.
            if (page && image && dialogs && dialogs->RunImageResolution(*image, *view)) {
                page->Invalidate();
                page->SetModified(true);
                document->SetModifiedFlag(true);
                view->Update();
            }
        }
    }
    Action::Execute(params);
}

void CustomResolutionAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    if (view && HasEditableGraphicObject(*view))
        SetEnabled(OfferedOn(*view, PermissionOperation::ImageResolution));
    else
        Disable();
    SetVisible(true);
    Action::Refresh(params);
}

PrintResolutionAction::PrintResolutionAction() : ResolutionPresetAction(300)
{
    // Each preset lists the other two and leaves out its own number, because
    // ResolutionPresetAction::Execute already refreshes the command itself.
    AddChildCommands(*this, {57603, 57643, 57644, 2546, 2547});
}

OfficeResolutionAction::OfficeResolutionAction() : ResolutionPresetAction(150)
{
    AddChildCommands(*this, {57603, 57643, 57644, 2545, 2547});
}

WebResolutionAction::WebResolutionAction() : ResolutionPresetAction(96)
{
    AddChildCommands(*this, {57603, 57643, 57644, 2545, 2546});
}

// Shared by the three presets. A refusal, another kind of selection and a resolution already low
// enough all end in the same Refresh, which also moves the check mark after a change. With the
// preset 150, a picture at 300 is changed and one at 96 is left alone.
void ResolutionPresetAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        if (AllowedOn(*view, PermissionOperation::ImageResolution) &&
            view->GetTransformerType() == kGraphicObjectsTransformer) {
            const Zelk::Image* picture = view->GetSelectedImage();
            // A preset never raises a resolution: at or below it the image stays as it is.
            if (picture && view->GetSelectedImageObject() && ImageResolutionOf(*picture) > m_dotsPerInch)
                view->ChangeImageResolution(m_dotsPerInch);
        }
        Refresh(params);
    }
    Action::Execute(params);
}

// For the preset 150, a picture at 300 gives enabled and unchecked, one at 150 disabled and
// checked, one at 96 disabled and unchecked. The permission plays no part here; Execute asks for
// it.
void ResolutionPresetAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // No view, no editable graphic object and no image in the selection all give null, and so a
    // disabled command.
    const Zelk::Image* picture = view && HasEditableGraphicObject(*view) ? view->GetSelectedImage() : nullptr;
    if (picture) {
        const long resolution = ImageResolutionOf(*picture);
        SetChecked(resolution == m_dotsPerInch);
        SetEnabled(resolution > m_dotsPerInch);
    } else {
        Disable();
    }
    SetVisible(true);
    Action::Refresh(params);
}

ClippAction::ClippAction()
{
    // Clipping switches the view's mode, which other commands read in their own Refresh, so the
    // list reaches well beyond the image commands.
    AddChildCommands(*this,
                     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563,  2564,
                      2366, 2572, 2586, 2548, 2547, 2546, 2545, 2380, 2375, 2376, 2377, 2401, 57603, 57604});
}

void ClippAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        // The command is a toggle. The ribbon moves to the Edit tab only on the way in; leaving
        // keeps the tab the user is on.
        if (view->GetMode() == kModeClipping) {
            view->SetMode(kModeSelect);
        } else {
            view->SetMode(kModeClipping);
            if (MainFrame* frame = GetMainFrame())
                frame->SelectRibbonTab(kEditTabIndex);
        }
        Refresh(params);
    }
    Action::Execute(params);
}

void ClippAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    if (view) {
        // Without a transformer the command is disabled even while clipping. With one, clipping
        // mode by itself keeps it enabled, so that the user can leave the mode whatever is
        // selected.
        if (view->GetTransformerType() == kNoTransformer)
            Disable();
        else
            SetEnabled(HasEditableGraphicObject(*view) || view->GetMode() == kModeClipping);
        SetChecked(view->GetMode() == kModeClipping);
    } else {
        Disable();
    }
    SetVisible(true);
    Action::Refresh(params);
}

CropAction::CropAction()
{
    AddChildCommands(*this,
                     {2586, 2306, 2411, 2300, 2336, 2378, 2417, 2388,  2566, 2560, 2561, 2562, 2563,  2564,
                      2366, 2572, 2548, 2547, 2546, 2545, 2380, 57635, 2375, 2376, 2377, 2401, 57603, 57604});
}

void CropAction::Execute(const ActionParams& params)
{
    DocumentView* view = ViewToActOn(*this);
    // Cropping records an edit of a page: a document that did not load has none.
    if (view && LoadedDocumentOf(*view)) {
        // Read before any mode change, so the choice below rests on the selection as the user left
        // it.
        const uint32_t kind = view->GetTransformerType();
        // Finishing needs both the mode and the crop transformer. The frame is compared and
        // committed before EndCrop closes the crop, and only then does the view return to
        // selecting.
        if (view->GetMode() == kModeCropping && kind == kCropTransformer) {
            // An unchanged frame records nothing.
            if (view->IsCropFrameChanged())
                view->CommitCrop();
            view->EndCrop();
            view->SetMode(kModeSelect);
            view->Update();
        } else {
            // Also reached in cropping mode when no crop transformer is present: an editable
            // graphic object then starts a crop, and any other selection just leaves the view in
            // cropping mode.
            const bool editable = view->IsTransformerEditable();
            view->SetMode(kModeCropping);
            if (kind == kGraphicObjectsTransformer && editable)
                view->BeginCrop();
        }
        Refresh(params);
    }
    Action::Execute(params);
}

void CropAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // A missing view counts as no transformer, so the branch that uses the view is never entered
    // with null.
    const uint32_t kind = view ? view->GetTransformerType() : kNoTransformer;
    if (kind != kNoTransformer) {
        // A graphic object can start a crop and a crop transformer can finish one; both keep the
        // command enabled.
        SetEnabled(view->IsTransformerEditable() &&
                   (kind == kGraphicObjectsTransformer || kind == kCropTransformer));
        SetChecked(view->GetMode() == kModeCropping);
    } else {
        Disable();
    }
    SetVisible(true);
    Action::Refresh(params);
}

void RecognizeAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        CommandDialogs* dialogs = GetCommandDialogs();
        // The dialog service is tested first: without it the gate is not asked about a copy that
        // could not be shown.
        if (dialogs && AllowedOn(*view, PermissionOperation::Copy)) {
            if (const Zelk::Image* picture = view->GetSelectedImage())
                dialogs->RunRecognize(*picture);
        }
    }
    Action::Execute(params);
}

void RecognizeAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    // An image must really be selected: the permission alone does not enable recognition.
    SetEnabled(view && OfferedOn(*view, PermissionOperation::Copy) && view->GetSelectedImage());
    Action::Refresh(params);
}

} // namespace Zelk::App
