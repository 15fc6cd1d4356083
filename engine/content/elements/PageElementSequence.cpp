#include "engine/content/elements/PageElementSequence.h"

#include <exception>
#include <utility>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"

namespace Zelk {

namespace {

PageElementSequence* AsBlock(PageElement* element)
{
    return element && element->IsMarkedBlock() ? static_cast<PageElementSequence*>(element) : nullptr;
}

// Draws one element. An element that fails (a damaged resource, a colour function with too few
// outputs, a picture that cannot be decoded) is left out and the rest of the page draws, as
// readers of damaged files expect; the canvas state it changed is restored by its own guards on
// the way out. The engine's exceptions (a list's bad index among them) have logged themselves;
// any other failure is logged here.
void DrawOne(PageElement& element, const DrawContext& context)
{
    try {
        element.Draw(context);
    } catch (const CZelk_Exception&) {
    } catch (const std::exception& error) {
        WriteExecutionLog(CAString("Element not drawn: ") + CAString(error.what()));
    } catch (...) {
        WriteExecutionLog(CAString("Element not drawn: an unknown failure"));
    }
}

} // namespace

bool PageElementSequence::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    PageElementHitCounter::Next();
    for (const std::unique_ptr<PageElement>& element : m_elements)
        if (element->HitTest(point, hit, stamp))
            return true;
    return false;
}

void PageElementSequence::Draw(const DrawContext& context)
{
    for (const std::unique_ptr<PageElement>& element : m_elements) {
        if (context.IsStopped())
            return;
        DrawOne(*element, context);
    }
}

void PageElementSequence::WriteContent(OperatorList& operators, PageRepository& resources,
                                       GraphicsStateStack& stack, CPDF_File& file)
{
    WriteElements(operators, resources, stack, file);
}

void PageElementSequence::WriteElements(OperatorList& operators, PageRepository& resources,
                                        GraphicsStateStack& stack, CPDF_File& file)
{
    for (const std::unique_ptr<PageElement>& element : m_elements)
        element->WriteContent(operators, resources, stack, file);
}

void PageElementSequence::DrawHighlight(const DrawContext& context)
{
    // A slot an edit has moved its element out of (a header retain taking a picture) is empty
    // until the edit closes the gap; a highlight painted meanwhile passes it by.
    for (const std::unique_ptr<PageElement>& element : m_elements)
        if (element)
            element->DrawHighlight(context);
}

Rectangle PageElementSequence::GetBoundingRect() const
{
    Rectangle bounds;
    for (const std::unique_ptr<PageElement>& element : m_elements)
        bounds.Union(element->GetBoundingRect());
    return bounds;
}

void PageElementSequence::BindRasterImages(PageRepository& resources)
{
    for (const std::unique_ptr<PageElement>& element : m_elements) {
        if (element->GetKind() == kElementRasterImage)
            static_cast<RasterImage&>(*element).BindXObject(resources);
        else if (PageElementSequence* block = AsBlock(element.get()))
            block->BindRasterImages(resources);
    }
}

void PageElementSequence::UnbindRasterImages(PageRepository& resources)
{
    for (const std::unique_ptr<PageElement>& element : m_elements) {
        if (element->GetKind() == kElementRasterImage)
            static_cast<RasterImage&>(*element).UnbindXObject(resources);
        else if (PageElementSequence* block = AsBlock(element.get()))
            block->UnbindRasterImages(resources);
    }
}

int32_t PageElementSequence::IndexOf(const PageElement* element) const
{
    for (int32_t i = 0; i < m_elements.Count(); ++i)
        if (m_elements[i].get() == element)
            return i;
    return -1;
}

PageElementSequence* PageElementSequence::FindContainer(const PageElement* element)
{
    for (const std::unique_ptr<PageElement>& child : m_elements) {
        if (child.get() == element)
            return this;
        if (PageElementSequence* block = AsBlock(child.get()))
            if (PageElementSequence* found = block->FindContainer(element))
                return found;
    }
    return nullptr;
}

bool PageElementSequence::Contains(const PageElement* element) const
{
    for (const std::unique_ptr<PageElement>& child : m_elements) {
        if (child.get() == element)
            return true;
        if (const PageElementSequence* block = AsBlock(child.get()); block && block->Contains(element))
            return true;
    }
    return false;
}

std::unique_ptr<PageElement> PageElementSequence::Remove(const PageElement* element)
{
    PageElementSequence* container = FindContainer(element);
    if (!container)
        return nullptr;
    return container->m_elements.RemoveAt(container->IndexOf(element));
}

void PageElementSequence::Insert(std::unique_ptr<PageElement> element, int32_t index)
{
    if (index < 0 || index >= m_elements.Count())
        m_elements.Add(std::move(element));
    else
        m_elements.InsertAt(index, std::move(element));
}

void PageElementSequence::InsertAt(int32_t index, std::unique_ptr<PageElement>& element)
{
    if (index < 0 || index > m_elements.Count())
        throw ZelkListException{};
    m_elements.InsertAt(index, std::move(element));
}

bool PageElementSequence::MoveBackward(const PageElement* element)
{
    if (m_elements.IsEmpty())
        throw ZelkListException{};
    if (m_elements[0].get() == element)
        return false;
    int32_t i = 0;
    while (i < m_elements.Count()) {
        PageElement* current = m_elements[i].get();
        if (current == element) {
            // i > 0: the first element was answered above, and a block's leaf that came out
            // at index 0 returned below.
            PageElementSequence* previous = AsBlock(m_elements[i - 1].get());
            if (previous && !previous->IsEmpty()) {
                // Enter the block behind its last leaf, then pass that leaf.
                previous->m_elements.Add(m_elements.RemoveAt(i));
                return previous->MoveBackward(element);
            }
            std::swap(m_elements[i], m_elements[i - 1]);
            return true;
        }
        PageElementSequence* block = AsBlock(current);
        if (block && block->Contains(element)) {
            if (block->MoveBackward(element))
                return true;
            // The element is the block's first leaf now: it leaves the block to stand before it.
            m_elements.InsertAt(i, block->m_elements.RemoveAt(0));
            if (i == 0)
                return false;
            continue;
        }
        ++i;
    }
    return false;
}

bool PageElementSequence::MoveForward(const PageElement* element)
{
    if (m_elements.IsEmpty())
        throw ZelkListException{};
    if (m_elements[m_elements.Count() - 1].get() == element)
        return false;
    int32_t i = 0;
    while (i < m_elements.Count()) {
        PageElement* current = m_elements[i].get();
        if (current == element) {
            // Not the last element: answered above, and a block's leaf that came out last
            // returned below.
            PageElementSequence* next = AsBlock(m_elements[i + 1].get());
            if (next && !next->IsEmpty()) {
                // Enter the block before its first leaf, then pass that leaf.
                next->m_elements.InsertAt(0, m_elements.RemoveAt(i));
                return next->MoveForward(element);
            }
            std::swap(m_elements[i], m_elements[i + 1]);
            return true;
        }
        PageElementSequence* block = AsBlock(current);
        if (block && block->Contains(element)) {
            if (block->MoveForward(element))
                return true;
            // The element is the block's last leaf now: it leaves the block to stand after it.
            m_elements.InsertAt(i + 1, block->m_elements.RemoveAt(block->Count() - 1));
            if (i + 1 == m_elements.Count() - 1)
                return false;
            ++i;
            continue;
        }
        ++i;
    }
    return false;
}

void PageElementSequence::ForEachLeaf(const std::function<void(PageElement&)>& visit) const
{
    for (int32_t i = 0; i < m_elements.Count(); ++i) {
        PageElement& element = *m_elements[i];
        if (element.GetKind() == kElementSequence || element.IsMarkedBlock())
            static_cast<const PageElementSequence&>(element).ForEachLeaf(visit);
        else
            visit(element);
    }
}

} // namespace Zelk
