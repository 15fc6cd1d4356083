#pragma once

// The links the view makes and edits: a new link over a page rectangle is set up in the
// create-link dialog and joins the page as one undoable step only when the dialog is accepted;
// cancelled, it is dropped and the page and the document stay as they were. An existing link is
// changed by the dialog itself; accepted, the page and the document count as modified.
#include <cstdint>

#include "app/view/core/AnnotationCreation.h"

namespace Zelk {
class LinkAnnotation;
}

namespace Zelk::Gui {

class InteractionHost;

// The create-link dialog, shown modally for a link: true when the user accepted it (OK), which
// has applied the choices to the link.
class LinkDialogHost
{
public:
    virtual ~LinkDialogHost() = default;
    virtual bool RunLinkDialog(LinkAnnotation& link, bool newLink) = 0;
};

// A link over the rectangle of the context's page, through the dialog in creation mode. 0, or -1
// without a loaded document or page, or when the wrapper cannot be made (the link is dropped).
int32_t CreateLink(const AnnotationCreation& context, LinkDialogHost& dialog, const Rectangle& rect);

// The link of the context's page edited in the dialog; accepted, the page and the document are
// marked modified and the layout updated. 0, or -1 without a loaded document or page.
int32_t EditLink(const AnnotationCreation& context, LinkDialogHost& dialog, InteractionHost& host,
                 LinkAnnotation& link);

} // namespace Zelk::Gui
