#pragma once

// PageElementSequence: a list of page elements in painting order (later elements paint over
// earlier ones), the root of a page's, form's, pattern cell's or glyph procedure's element tree,
// and the base of the marked-content blocks nested in it. The sequence owns its elements. The
// tree operations search nested blocks too and compare elements by identity; the moves step an
// element through painting order, entering and leaving marked-content blocks on the way.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/content/elements/PageElement.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

struct ContentLoadContext;
class CText_Params;
class GraphicsState;
class Matrix;

class PageElementSequence : public PageElement
{
public:
    using ElementList = ZelkList<std::unique_ptr<PageElement>>;
    using ZelkListException = ElementList::ZelkListException;

    // An empty sequence of kind 0.
    PageElementSequence() : PageElement(kElementSequence) {}
    static std::unique_ptr<PageElementSequence> ConstructEmpty()
    {
        return std::make_unique<PageElementSequence>();
    }

    // Counts one hit test, then asks the elements in order until one is hit.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // Draws the elements in order, stopping before the next one once the stop flag is set.
    void Draw(const DrawContext& context) override;
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    void DrawHighlight(const DrawContext& context) override;
    // The union of the elements' bounds; the empty rectangle when none has any.
    Rectangle GetBoundingRect() const override;

    int32_t Count() const { return m_elements.Count(); }
    bool IsEmpty() const { return m_elements.IsEmpty(); }
    // Raises ZelkListException for an index outside the list.
    PageElement* At(int32_t index) const { return m_elements.At(index).get(); }
    // The element's index in this sequence's own list; -1 when it is not there.
    int32_t IndexOf(const PageElement* element) const;
    const ElementList& GetElements() const { return m_elements; }

    // Calls visit for every element of the tree in painting order, entering nested sequences and
    // marked-content blocks instead of visiting them (the leaves, as MoveBackward sees them).
    void ForEachLeaf(const std::function<void(PageElement&)>& visit) const;

    // The sequence (this one or a nested block) that holds the element directly; null when none.
    PageElementSequence* FindContainer(const PageElement* element);
    bool Contains(const PageElement* element) const;
    // Takes the element out of the sequence that holds it and hands it to the caller; null when
    // it is not in the tree.
    std::unique_ptr<PageElement> Remove(const PageElement* element);
    // Inserts into this sequence's own list; an index at or past the count (or below 0) appends.
    void Insert(std::unique_ptr<PageElement> element, int32_t index);
    // Inserts into this sequence's own list before the index, which may equal the count; raises
    // ZelkListException (the element left with the caller) for any other index.
    void InsertAt(int32_t index, std::unique_ptr<PageElement>& element);
    // Appends to this sequence's own list.
    void Add(std::unique_ptr<PageElement> element) { m_elements.Add(std::move(element)); }
    // Takes the element at the index of this sequence's own list out; raises ZelkListException
    // for an index outside it.
    std::unique_ptr<PageElement> RemoveAt(int32_t index) { return m_elements.RemoveAt(index); }

    // One step back (forward) in painting order through the leaves of the tree, marked-content
    // blocks being transparent: false when the element was already the first (last) leaf, after
    // leaving every block it opened (closed). Raises ZelkListException on an empty sequence.
    bool MoveBackward(const PageElement* element);
    bool MoveForward(const PageElement* element);

    // Every image element of the tree (nested blocks included) takes its XObject from the
    // resources again by its name, or gives its use back to the document's resources and drops
    // it: a page binds its images before it is drawn and unbinds them when it gives up its
    // drawing resources.
    void BindRasterImages(PageRepository& resources);
    void UnbindRasterImages(PageRepository& resources);

    // Loads one content stream's operators, from the index on, into elements appended to this
    // sequence: the glyph widths go back to 0, a fresh interpreter state (the default graphics
    // state of the resources' document) runs Load, and the state is dropped afterwards. Callers
    // pass index 0, once per content stream; the operators stay theirs. On an error loading
    // stops and the error passes on; the elements appended so far stay. Errors: BMC or BDC
    // nested too deeply, BT inside BT ... ET and ET outside it (CContent_Stream_Exception 50),
    // the errors of the elements and of resources built on the way, and ZelkListException for an
    // index below 0. Text shown outside BT ... ET is loaded as if a BT stood before it.
    // Content placed under a state of its placer's (a form's at its Do) starts instead from that
    // graphics state and text state (ContentLoadContext::Inherit). A page read to be drawn on a
    // known device passes its transform to that device, so that pictures placed on it are read at
    // the size they are drawn at (null: not known).
    void LoadContent(const OperatorList& operators, PageRepository& resources, CPDF_File& file,
                     int32_t& index, const GraphicsState* initialState = nullptr,
                     const CText_Params* initialText = nullptr, const Matrix* device = nullptr);
    // The same, taking the operators: each one is dropped as soon as it is loaded (the list is
    // left with null entries from the index on), so that the operators of a large content and the
    // elements built from them are not held whole at the same time. For callers that read a
    // content only to build its elements.
    void LoadContent(OperatorList&& operators, PageRepository& resources, CPDF_File& file, int32_t& index,
                     const GraphicsState* initialState = nullptr, const CText_Params* initialText = nullptr,
                     const Matrix* device = nullptr);
    // Interprets the operators from the index on, appending elements to this sequence, until the
    // list ends or the EMC that closes this block; the index is shared with the nested blocks, so
    // after a block's load the caller goes on behind its EMC. An EMC that closes no block is
    // passed over.
    void Load(const OperatorList& operators, PageRepository& resources, CPDF_File& file, int32_t& index,
              ContentLoadContext& context);

    // The glyph widths of a Type 3 glyph procedure, set by d0 or d1.
    float glyphWidthX = 0.0f;
    float glyphWidthY = 0.0f;

protected:
    explicit PageElementSequence(int32_t kind) : PageElement(kind) {}
    // The elements' operators in order: what a marked-content block writes between its brackets.
    void WriteElements(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                       CPDF_File& file);

private:
    // LoadContent's work; spent is the list to drop loaded operators from, or null.
    void LoadContentFrom(const OperatorList& operators, OperatorList* spent, PageRepository& resources,
                         CPDF_File& file, int32_t& index, const GraphicsState* initialState,
                         const CText_Params* initialText, const Matrix* device);
    // BT opens a text object and ET appends it (dropped without runs; a clipping one adds its
    // text clip to a copy of the clip list in force). BT inside BT ... ET, and ET outside, raise
    // CContent_Stream_Exception 50.
    void LoadTextObjectOperator(const PDFOperator& op, ContentLoadContext& context);
    // After Tr: a clipping mode ends an open text object that does not clip and opens a clipping
    // one from identity text matrices; a text object without runs takes the mode's clipping.
    void LoadRenderingModeSplit(ContentLoadContext& context);
    // Tj, TJ, ' and " (after their line move and spacings) show runs into the open text object,
    // moving the text matrix; without a font the default one; outside BT ... ET into a text object
    // opened as by a BT, which ends at the next BT or ET or at the end of the content.
    void LoadTextShowingOperator(const PDFOperator& op, PageRepository& resources,
                                 ContentLoadContext& context);
    // BI appends an inline image, Do an image element of the XObject of its name (image or form).
    void LoadImageOperator(const PDFOperator& op, PageRepository& resources, CPDF_File& file,
                           ContentLoadContext& context);

    ElementList m_elements;
};

} // namespace Zelk
