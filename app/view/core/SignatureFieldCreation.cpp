#include "app/view/core/SignatureFieldCreation.h"

#include <algorithm>
#include <cctype>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/view/core/InteractionModes.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/signatures/DigitalId.h"
#include "engine/interactive/signatures/DocumentSigning.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"

namespace Zelk::Gui {

namespace {

// The save's UI texts: the target cannot be written; the save failed.
constexpr uint32_t kCannotWriteText = 503;
constexpr uint32_t kSaveFailedText = 504;

// Makes and signs the new field over the rectangle; whether the signed copy was saved.
bool SignNewField(InteractionHost& host, SignatureFieldHost& dialogs, GUIWidgetAnnotationsManager& widgets,
                  App::PDFDocument& document, int32_t pageIndex, const Rectangle& rect)
{
    Document* engine = document.IsLoaded() ? document.GetEngineDocument() : nullptr;
    CPDF_Root* catalog = engine && engine->GetPDFDocument() ? engine->GetPDFDocument()->GetRoot() : nullptr;
    AcroForm* form = catalog ? engine->GetAcroForm() : nullptr;
    Page* page = form && pageIndex >= 0 && pageIndex < engine->GetPageCount() ? engine->GetPage(pageIndex) : nullptr;
    if (!page || !form->GetDefaultResources())
        return false;
    std::optional<SignerChoice> signer = dialogs.AskSigner(*engine);
    if (!signer || !signer->id)
        return false;
    const std::optional<std::string> path = dialogs.AskSignedCopyPath();
    if (!path || path->empty())
        return false;

    const std::vector<std::shared_ptr<FormField>> rootsBefore = form->GetRootFields();
    const std::vector<std::shared_ptr<WidgetAnnotation>> widgetsBefore =
        page->GetAnnotationsManager().GetWidgetAnnotations();
    SigningRequest request;
    request.pageIndex = pageIndex;
    Rectangle placed = rect;
    placed.Normalize();
    request.rect = {placed.x1, placed.y1, placed.x2, placed.y2};
    // The name and the reason go whole into the signature: PDF text strings carry any length.
    request.name = signer->name;
    request.reason = signer->reason;
    const SigningResult result = SignDocument(*engine, *signer->id, request, CUString::FromUtf8(*path));

    if (!result.isSigned) {
        // Nothing of the new field stays: not in the form, not among the page's widgets.
        for (const std::shared_ptr<FormField>& field : std::vector(form->GetRootFields()))
            if (std::find(rootsBefore.begin(), rootsBefore.end(), field) == rootsBefore.end())
                form->RemoveRootField(field);
        for (const std::shared_ptr<WidgetAnnotation>& widget :
             std::vector(page->GetAnnotationsManager().GetWidgetAnnotations()))
            if (std::find(widgetsBefore.begin(), widgetsBefore.end(), widget) == widgetsBefore.end()) {
                form->RemoveWidget(widget);
                page->GetAnnotationsManager().RemoveWidgetAnnotation(widget);
            }
        const int32_t code = result.saveResult & 0x7fffffff;
        const bool unwritable = result.saveResult >= 0 && (code == Document::kSaveTargetNotWritable ||
                                                           code == Document::kSaveFolderNotWritable);
        dialogs.ShowSaveFailure(unwritable ? kCannotWriteText : kSaveFailedText,
                                unwritable ? std::string_view() : std::string_view(result.error));
        return false;
    }

    // The signed field's widget gets its on-page wrapper. The save that signed it emptied the
    // edit record: the new field is no step that could be undone.
    if (std::shared_ptr<FormField> field = form->FindShownField(result.fieldName))
        for (const std::shared_ptr<WidgetAnnotation>& widget : field->GetWidgets())
            widgets.AddWrapper(GUIWidgetAnnotationsManager::MakeWrapper(widget, page, &widgets.GetView()),
                               pageIndex);
    dialogs.TakeSignedCopyPath(*path);
    document.SetModifiedFlag(false);
    page->Invalidate();
    host.UpdateHierarchyPane();
    host.UpdateLayout();
    host.RefreshCommand(kSaveCommand);
    host.RefreshCommand(kDigitalSignatureCommand);
    return true;
}

} // namespace

std::string WithPdfExtension(std::string_view chosen)
{
    std::string path(chosen);
    std::string end = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!path.empty() && end != ".pdf")
        path += ".pdf";
    return path;
}

bool CreateSignatureFieldInRect(InteractionHost& host, SignatureFieldHost& dialogs,
                                GUIWidgetAnnotationsManager& widgets, App::PDFDocument& document,
                                int32_t pageIndex, const Rectangle& rect)
{
    return SignNewField(host, dialogs, widgets, document, pageIndex, rect);
}

bool CreateSignatureFieldAtPoint(InteractionHost& host, SignatureFieldHost& dialogs,
                                 GUIWidgetAnnotationsManager& widgets, App::PDFDocument& document,
                                 int32_t pageIndex, const Point& point)
{
    constexpr float size = SignatureWidgetAnnotation::kPlacedSize;
    return SignNewField(host, dialogs, widgets, document, pageIndex,
                        Rectangle::ConstructFromValues(point.x, point.y - size, point.x + size, point.y));
}

} // namespace Zelk::Gui
