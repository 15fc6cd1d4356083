#pragma once
// ZelkColontitleMng: what the pages ask of the document's header and footer manager, which the
// editing layer implements: it finds its blocks among a loaded page's elements, draws them and
// their highlights over the page, writes them into the page's content and hit-tests them. The
// document owns the manager and lends it to every page; a document without header or footer
// blocks lends none.
#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/geometry/Point.h"
#include <cstdint>

namespace Zelk {

class BasePage;
class Colontitle;
class CPDF_File;
class GraphicsStateStack;
class PageElement;
class PageRepository;
struct DrawContext;

class ZelkColontitleMng
{
public:
    virtual ~ZelkColontitleMng() = default;
    // Finds the blocks among the page's freshly loaded elements.
    virtual void FindBlocks(BasePage& page) = 0;
    // Appends the page's blocks to its operators as Pagination artifacts, naming resources in the
    // page resources.
    virtual void WriteBlocks(BasePage& page, OperatorList& operators, PageRepository& resources,
                             GraphicsStateStack& stack, CPDF_File& file) = 0;
    // Draws the page's blocks, stopping between elements once the context's stop flag is set.
    virtual void DrawBlocks(const DrawContext& context, BasePage& page) = 0;
    virtual void DrawBlockHighlights(const DrawContext& context, BasePage& page) = 0;
    // The block element under the page point, if any.
    virtual bool HitTest(BasePage& page, const Point& point, PageElement*& hit, int32_t& stamp) = 0;
    // Invalidates every page on which the block lies.
    virtual void InvalidatePages(Colontitle* block) = 0;
    // Around the page steps of a save: the blocks get ready to be written into every page, and
    // are done with it afterwards.
    virtual void PrepareBlocksForSave() {}
    virtual void FinishBlocksForSave() {}
};

} // namespace Zelk
