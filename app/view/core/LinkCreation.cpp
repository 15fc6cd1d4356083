/*
 * Creates a link annotation over a page rectangle, or changes an existing one, with a modal dialog
 * deciding whether the result is kept. Both entry points resolve the page through LinkPage before
 * the dialog opens, and both pass an accepted change through MarkModified, so a cancelled dialog
 * raises no modified flag.
 */
#include "app/view/core/LinkCreation.h"

#include "app/commands/core/services/PDFDocument.h"
#include "app/view/core/InteractionModes.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

namespace {

Page* LinkPage(const AnnotationCreation& context)
{
    Document* document = context.document.IsLoaded() ? context.document.GetEngineDocument() : nullptr;
    return document ? document->GetPage(context.pageIndex) : nullptr;
}

void MarkModified(const AnnotationCreation& context, Page& page)
{
    page.SetModified(true);
    page.GetAnnotationsManager().SetModified(true);
    page.Invalidate();
    context.document.SetModifiedFlag(true);
}

} // namespace

int32_t CreateLink(const AnnotationCreation& context, LinkDialogHost& dialog, const Rectangle& rect)
{
    Page* page = LinkPage(context);
    Document* document = page ? context.document.GetEngineDocument() : nullptr;
    // A missing document or page has already left document null, so the one test of catalog below
    // covers every missing piece.
    CPDF_Root* catalog =
        document && document->GetPDFDocument() ? document->GetPDFDocument()->GetRoot() : nullptr;
    if (!catalog)
        return -1;
    auto link = std::make_shared<LinkAnnotation>(*document, *catalog);
    link->SetRect(rect);
    // Until the dialog is accepted the link belongs to nothing: cancelled, it is simply dropped.
    if (!dialog.RunLinkDialog(*link, true))
        return 0;
    std::unique_ptr<GUIAnnotation> wrapper = MakeToolWrapper(context, link, page);
    // The wrapper is made before the link joins the page's annotations, so this failure leaves no
    // link there without a wrapper.
    if (!wrapper)
        return -1;
    page->GetAnnotationsManager().AddLinkAnnotation(link);
    context.manager.AddAnnotation(std::move(wrapper));
    MarkModified(context, *page);
    return 0;
}

int32_t EditLink(const AnnotationCreation& context, LinkDialogHost& dialog, InteractionHost& host,
                 LinkAnnotation& link)
{
    Page* page = LinkPage(context);
    if (!page)
        return -1;
    // Cancelling still returns 0; -1 is kept for a page that cannot be found.
    if (dialog.RunLinkDialog(link, false)) {
        MarkModified(context, *page);
        host.UpdateLayout();
    }
    return 0;
}

} // namespace Zelk::Gui
