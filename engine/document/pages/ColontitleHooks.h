#pragma once
// ColontitleHooks: what the pages and the save ask of the document's header and footer manager,
// which the editing layer implements (ZelkColontitleMng): it finds its blocks among a loaded
// page's elements, draws them and their selection over the page, writes them into the page's
// content and hit-tests them. The document owns the manager and lends it to every page; a
// document without header or footer blocks lends none.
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

class ColontitleHooks
{
public:
    virtual ~ColontitleHooks() = default;
    // Finds the blocks among the page's freshly loaded elements. Called after the page's lock is
    // released, holding no page lock nor the document's, by every thread that loads or prepares
    // the page until the manager has taken it (Page::IsColontitlesPending); never throws.
    virtual void LoadBlocksFromPage(BasePage& page) = 0;
    // Appends the page's blocks to its operators as Pagination artifacts, naming resources in the
    // page resources.
    virtual void WriteBlocksToPage(BasePage& page, OperatorList& operators, PageRepository& resources,
                                   GraphicsStateStack& stack, CPDF_File& file) = 0;
    // Draws the page's blocks after its content, stopping between elements once the context's
    // stop flag is set.
    virtual void DrawPage(const DrawContext& context, BasePage& page) = 0;
    virtual void DrawPageSelection(const DrawContext& context, BasePage& page) = 0;
    // The block element under the page point, if any; asked before the page's own content.
    virtual bool HitTestPage(BasePage& page, const Point& point, PageElement*& hit, int32_t& stamp) = 0;
    // Redraws and marks modified every page on which the block lies (every page when forced or
    // without a block).
    virtual void InvalidatePages(Colontitle* block, bool force) = 0;
    // Around the page steps of a save: the blocks get ready to be written into every page, and
    // are done with it afterwards.
    virtual void BuildForms() {}
    virtual void ReleaseAll() {}
};

} // namespace Zelk
