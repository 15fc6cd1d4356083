// The view's selection as the image, crop and header commands change it: the crop frame put over
// a selected picture and taken off again, the selection dropped, and a multi-selection ended; and
// the comments hidden and shown again.
#include <memory>

#include "app/view/DocumentView.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/document/document/Zelk_Document.h"

namespace Zelk::Gui {

void DocumentView::SetCommentsHidden(bool hidden)
{
    m_core.SetCommentsHidden(hidden);
    if (hidden)
        m_modeHost.DeselectAnnotations();
    // The page images follow at the next paint: without annotations while hidden, else without
    // those the managers paint over them.
    Refresh(false);
}

int32_t DocumentView::GetTransformerPage() const
{
    const Transformer* transformer = m_core.GetTransformer();
    return transformer ? transformer->GetPageIndex() : -1;
}

GraphicsObject* DocumentView::GetSelectedGraphicObject() const
{
    auto* selected = dynamic_cast<GraphicObjectsTransformer*>(m_core.GetTransformer());
    return selected && selected->GetKind() == App::kGraphicObjectsTransformer ? &selected->GetObject()
                                                                              : nullptr;
}

void DocumentView::BeginCrop()
{
    auto* selected = dynamic_cast<GraphicObjectsTransformer*>(m_core.GetTransformer());
    if (!selected || selected->GetKind() != App::kGraphicObjectsTransformer)
        return;
    auto crop =
        std::make_unique<CropTransformer>(GetDocument(), selected->GetPageIndex(), selected->GetObject());
    CropTransformer& frame = *crop;
    m_core.SetTransformer(std::move(crop));
    Refresh(false);
    frame.SetEditable(true);
}

void DocumentView::EndCrop()
{
    auto* crop = dynamic_cast<CropTransformer*>(m_core.GetTransformer());
    if (!crop) {
        m_core.DeleteTransformer();
        return;
    }
    auto selected = std::make_unique<GraphicObjectsTransformer>(
        GetDocument(), crop->GetPageIndex(), crop->GetObject(), GraphicObjectsTransformer::kFrameColour);
    GraphicObjectsTransformer& frame = *selected;
    m_core.SetTransformer(std::move(selected));
    frame.SetEditable(true);
}

void DocumentView::DeleteTransformer()
{
    m_core.DeleteTransformer();
    Refresh(false);
}

App::MultiSelectionContents DocumentView::TakeMultiSelection()
{
    App::MultiSelectionContents contents;
    const auto* selection = dynamic_cast<const MultiSelectionTransformer*>(m_core.GetTransformer());
    if (!selection)
        return contents;
    for (GraphicsObject* object : selection->GetObjects())
        contents.elements.push_back(object);
    contents.ranges = selection->GetTextRanges(true);
    m_core.DeleteTransformer();
    return contents;
}

} // namespace Zelk::Gui
