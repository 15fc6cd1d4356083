#pragma once

// PageElement: the base of every element of a page element tree, the in-memory form of a content
// stream. An element has a kind (which class it is, tested by code that walks the tree instead of
// the class), can be hit-tested, drawn, highlighted and written back as content operators, and
// reports its bounds in page space. Elements are owned by the sequence that holds them.
#include <atomic>
#include <cstdint>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPDF_File;
class GraphicsStateStack;
class PageRepository;
struct DrawContext;

// The kinds of page elements.
enum PageElementKind : int32_t
{
    kElementSequence = 0,
    kElementPhrase = 1,
    kElementTextObject = 2,
    kElementMarkedPoint = 3,
    kElementMarkedPointWithProperties = 4,
    kElementMarkedBlock = 5,
    kElementMarkedBlockWithProperties = 6,
    kElementVectorImage = 7,
    kElementInlineImage = 8,
    kElementRasterImage = 9,
    kElementShadingImage = 10,
};

// The process-wide counter that stamps hit-test results in traversal order: every sequence's hit
// test and every path, image and shading element's hit test counts once, so a later stamp was
// reached later.
class PageElementHitCounter
{
public:
    // Counts one and returns the new value.
    static int32_t Next() { return s_counter.fetch_add(1, std::memory_order_relaxed) + 1; }
    static int32_t Current() { return s_counter.load(std::memory_order_relaxed); }
    // Back to 0, as every hit test of a page starts.
    static void Reset() { s_counter.store(0, std::memory_order_relaxed); }

private:
    static inline std::atomic<int32_t> s_counter{0};
};

class PageElement
{
public:
    virtual ~PageElement() = default;
    PageElement(const PageElement&) = delete;
    PageElement& operator=(const PageElement&) = delete;

    int32_t GetKind() const { return m_kind; }
    // Whether the element is a sequence that nests others (a marked-content block).
    bool IsMarkedBlock() const
    {
        return m_kind == kElementMarkedBlock || m_kind == kElementMarkedBlockWithProperties;
    }

    // Whether the page point hits the element; on a hit, the element hit and the counter's stamp.
    // The base hits nothing and counts nothing.
    virtual bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp);
    // Paints the element; returns at once while the context's stop flag is set.
    virtual void Draw(const DrawContext& context) = 0;
    // Appends the element's operators (its state first, where it has one) to the operators of the
    // stream being written; the stack records the state already established in that stream, the
    // resources name what the operators use and the file receives new objects.
    virtual void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                              CPDF_File& file) = 0;
    // Shows the element as selected.
    virtual void DrawHighlight(const DrawContext& context) = 0;
    // The element's bounds in page space; the empty rectangle when it has none.
    virtual Rectangle GetBoundingRect() const = 0;

protected:
    explicit PageElement(int32_t kind) : m_kind(kind) {}

private:
    int32_t m_kind;
};

} // namespace Zelk
