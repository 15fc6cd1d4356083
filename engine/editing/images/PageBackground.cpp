/*
 * Builds one compound action that first takes out the backgrounds the page has now and then adds a
 * marked block holding a single filled rectangle. Everything is read from the page during this
 * call, so the action fits the page only as it stands at that moment and should be performed
 * before its backgrounds or crop box change.
 */
#include "engine/editing/images/PageBackground.h"

#include <algorithm>
#include <cmath>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/PageElementAction.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

std::unique_ptr<MultipleAction> CreateBackgroundAction(Page& page, float r, float g, float b)
{
    auto action = std::make_unique<MultipleAction>();
    // Each removal counts its index in the sequence as the removals before it leave it.
    int32_t removed = 0;
    // With backgrounds found at 0, 1 and 2, all three removals get index 0, because each one
    // performed moves the rest down by one. The loop ends at the first index with no background.
    for (int32_t index = 0; page.FindBackground(index); ++index, ++removed)
        action->Add(std::make_unique<PageElementAction>(page.GetElements(), index - removed));

    Repository& repository = *page.GetResourceDictionary().GetRepository();
    auto properties = std::make_unique<PDFObjectDictionary>();
    properties->Set(CAString("Type"), std::make_unique<PDFObjectName>("Pagination"));
    properties->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Background"));
    auto block = std::make_unique<BDCElement>(CAString("Artifact"), std::move(properties));

    // The colour goes into the state before the path is constructed from it.
    GraphicsState state(repository);
    state.fillColorSpace = repository.GetColorSpaces().GetDeviceRGB();
    state.fillColor = std::make_shared<ColorDeviceRGB>(state.fillColorSpace, r, g, b);
    auto fill = std::make_unique<VectorImage>(state);
    // The crop box where it lies: a box that does not start at the origin is covered all the same.
    const Rectangle crop = page.GetPageBox();
    // The corners may come in either order: x1 = 612 and x2 = 0 give a left edge of 0 and a width
    // of 612, never a negative one.
    fill->AddSubpathElement(std::make_unique<CPE_Rect>(std::min(crop.x1, crop.x2), std::min(crop.y1, crop.y2),
                                                       std::fabs(crop.x2 - crop.x1),
                                                       std::fabs(crop.y2 - crop.y1)));
    fill->SetPaintCode(EPOP_f);
    block->Add(std::move(fill));

    action->Add(std::make_unique<PageElementAction>(page.GetElements(), std::move(block)));
    return action;
}

} // namespace Zelk
