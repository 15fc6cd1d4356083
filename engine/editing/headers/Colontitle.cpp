/*
 * Holds the content of one repeated page block and draws, hit-tests, measures and saves it. The
 * text sits on a content page so that ordinary text editing works on it, while images stand in a
 * list of their own. For a save the order is BuildForm, WriteToPage for the pages, then
 * ReleaseForm. In between, the form's content sequence holds owning pointers to elements that the
 * block owns as well, so nothing may delete that content before the release.
 */
#include "engine/editing/headers/Colontitle.h"

#include <algorithm>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/HeaderArtifact.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

int32_t Colontitle::ParityCodeOf(int32_t pageIndex)
{
    // Page indexes start at 0, so index 4 is the fifth page and gives kOddNumberedPages.
    return pageIndex % 2 != 0 ? kEvenNumberedPages : kOddNumberedPages;
}

Colontitle::Colontitle(int32_t mode, Document& document) : m_mode(mode)
{
    auto page = std::make_unique<ColontitlePage>(
        &document.GetPredefinedAppStreams(), document.GetColontitleManager(), this, document.GetRepository());
    // GetTextObject looks for the text object at position 0, so it has to be the first element
    // added.
    page->GetElements().Add(std::make_unique<TextObject>(nullptr));
    m_pages.Add(std::move(page));
}

Colontitle::~Colontitle()
{
    // The members would otherwise be destroyed with the lent elements still in m_formContent, and
    // each of those would be deleted twice.
    ReleaseForm();
}

ColontitlePage& Colontitle::GetPage() const
{
    // The cast relies on the first page of the list still being the ColontitlePage that the
    // constructor added.
    return static_cast<ColontitlePage&>(*m_pages.PageAt(0));
}

TextObject* Colontitle::GetTextObject() const
{
    PageElementSequence& elements = GetPage().GetElements();
    if (elements.IsEmpty() || elements.At(0)->GetKind() != kElementTextObject)
        return nullptr;
    return static_cast<TextObject*>(elements.At(0));
}

int32_t Colontitle::GetRunCount() const
{
    int32_t count = 0;
    for (const std::unique_ptr<PageElement>& element : GetPage().GetElements().GetElements())
        if (element->GetKind() == kElementTextObject)
            count += static_cast<const TextObject&>(*element).Count();
    return count;
}

bool Colontitle::IsEmpty() const
{
    if (!m_images.IsEmpty())
        return false;
    for (const std::unique_ptr<PageElement>& element : GetPage().GetElements().GetElements())
        if (element->GetKind() != kElementTextObject || !static_cast<const TextObject&>(*element).IsEmpty())
            return false;
    return true;
}

int32_t Colontitle::IndexOfElement(const PageElement* image) const
{
    // "Not found" is the list size, not -1: with three images an unknown or null pointer gives 3.
    // Callers therefore compare the result with the count.
    for (int32_t i = 0; i < m_images.Count(); ++i)
        if (m_images[i].get() == image)
            return i;
    return m_images.Count();
}

bool Colontitle::ContainsElement(const PageElement* element) const
{
    if (!element)
        return false;
    if (IndexOfElement(element) < m_images.Count())
        return true;
    for (const std::unique_ptr<PageElement>& content : GetPage().GetElements().GetElements()) {
        if (content.get() == element)
            return true;
        // Runs are not elements of the sequence themselves, so they are looked up inside each text
        // object. Both kinds are checked before the casts.
        if (content->GetKind() == kElementTextObject && element->GetKind() == kElementPhrase &&
            static_cast<const TextObject&>(*content).IndexOfPhrase(static_cast<const CPhrase*>(element)) >= 0)
            return true;
    }
    return false;
}

void Colontitle::InsertImage(std::unique_ptr<PageElement> image, int32_t position)
{
    // With three images, position 1 puts the new one between the first and the second, while 3 or
    // -1 appends it.
    if (position < 0 || position >= m_images.Count())
        m_images.Add(std::move(image));
    else
        m_images.InsertAt(position, std::move(image));
}

std::unique_ptr<PageElement> Colontitle::RemoveImage(const PageElement* image)
{
    const int32_t index = IndexOfElement(image);
    return index < m_images.Count() ? m_images.RemoveAt(index) : nullptr;
}

void Colontitle::ClearText()
{
    TextObject* text = GetTextObject();
    if (!text)
        return;
    // GetTextBlocks builds the blocks when they are missing, so it is asked only when they exist.
    // They are cleared before the runs because they point at them.
    if (GetPage().AreTextBlocksBuilt())
        GetTextBlocks(GetPage()).Clear();
    while (!text->IsEmpty())
        text->DeletePhraseAt(text->Count() - 1);
}

void Colontitle::AddRuns(std::vector<std::unique_ptr<CPhrase>> runs)
{
    TextObject* text = GetTextObject();
    if (!text) {
        // The caret may have left another element first; the runs keep a text object of their own.
        auto fresh = std::make_unique<TextObject>(nullptr);
        text = fresh.get();
        // Position 0 makes this the object that GetTextObject finds, so that a later ClearText
        // reaches these runs too.
        GetPage().GetElements().Insert(std::move(fresh), 0);
    }
    // The text blocks are not updated here. RebuildTextBlocks has to follow for the new runs to
    // get theirs.
    for (std::unique_ptr<CPhrase>& run : runs)
        text->Add(std::move(run));
}

void Colontitle::RebuildTextBlocks()
{
    // The build is forced because clearing the blocks leaves the built flag set.
    BuildTextBlocks(GetPage(), {}, true);
}

void Colontitle::ClearTextBlocks()
{
    GetTextBlocks(GetPage()).Clear();
}

Rectangle Colontitle::GetBounds()
{
    std::vector<Rectangle> parts;
    for (const std::unique_ptr<PageElement>& image : m_images) {
        // An image fills the unit square of its own space. A matrix that scales by 200 and 100 and
        // moves to (50, 700) gives a frame from (50, 700) to (250, 800). The cast below requires
        // every entry of m_images to be a GraphicsObject.
        Quadrangle frame = Quadrangle::FromWidthHeight(1.0f, 1.0f);
        static_cast<const GraphicsObject&>(*image).GetState().ctm.TransformQuad(frame);
        parts.push_back(frame.GetBoundingRect());
    }
    for (const TextBlock& block : GetTextBlocks(GetPage())) {
        Rectangle rectangle = block.GetRect();
        rectangle.Normalize();
        parts.push_back(rectangle);
    }
    // With nothing to measure the result is a zero rectangle at the origin. The frame methods test
    // IsEmpty first, so that no frame appears there for an empty block.
    if (parts.empty())
        return Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    Rectangle bounds = Rectangle::BoundsOfRectangles(parts);
    bounds.Normalize();
    return bounds;
}

bool Colontitle::HitTest(const Point& point, int32_t parityCode, PageElement*& hit, int32_t& stamp)
{
    PageElementSequence& content = GetPage().GetElements();
    if (!AppliesTo(parityCode) || (content.IsEmpty() && m_images.IsEmpty()))
        return false;
    // The image drawn last lies on top.
    for (int32_t i = m_images.Count() - 1; i >= 0; --i)
        if (m_images[i]->HitTest(point, hit, stamp))
            return true;
    return content.HitTest(point, hit, stamp);
}

// The four corners are mapped before the bounding rectangle is taken, so the frame stays
// axis-aligned under a rotation. The margin is added after the matrix and does not scale with it:
// at scale 2, bounds from 10 to 60 become 20 to 120, then 15 to 125.
Rectangle Colontitle::FrameRect(const Matrix& matrix)
{
    Quadrangle mapped(GetBounds());
    matrix.TransformQuad(mapped);
    Rectangle frame = mapped.GetBoundingRect();
    frame.x1 -= kFrameMargin;
    frame.y1 -= kFrameMargin;
    frame.x2 += kFrameMargin;
    frame.y2 += kFrameMargin;
    return frame;
}

bool Colontitle::HitTestFrame(const Point& point, const Matrix& matrix, int32_t parityCode)
{
    // An empty block shows no frame to be picked by.
    return !IsEmpty() && AppliesTo(parityCode) && FrameRect(matrix).ContainsPoint(point);
}

void Colontitle::Draw(const DrawContext& context, int32_t parityCode)
{
    if (!AppliesTo(parityCode))
        return;
    for (const std::unique_ptr<PageElement>& image : m_images) {
        // A stop noticed before an image also leaves out the content page's elements.
        if (context.IsStopped())
            return;
        image->Draw(context);
    }
    GetPage().GetElements().Draw(context);
}

void Colontitle::DrawSelection(const DrawContext& context, int32_t parityCode)
{
    if (!AppliesTo(parityCode))
        return;
    for (const std::unique_ptr<PageElement>& image : m_images)
        image->DrawHighlight(context);
    GetPage().GetElements().DrawHighlight(context);
}

void Colontitle::DrawFrame(Canvas& canvas, const Matrix& matrix, int32_t parityCode)
{
    if (IsEmpty() || !AppliesTo(parityCode))
        return;
    const Pen pen(kFrameColor, kFrameWidth);
    // FrameRect has already applied the matrix, so the canvas gets a default one. Passing the
    // matrix again would map the frame twice.
    canvas.StrokeRoundedRectangle(FrameRect(matrix), kFrameRadius, pen, Matrix());
}

void Colontitle::BuildForm(Repository& repository)
{
    // An earlier form gives its elements back first, so that none is lent to two forms at once. A
    // block that has become empty is thus left without a form, and WriteToPage writes nothing for
    // it.
    ReleaseForm();
    if (IsEmpty())
        return;
    auto content = std::make_shared<PageElementSequence>();
    // Lent: ReleaseForm takes every one of them back before the form or the block goes.
    for (const std::unique_ptr<PageElement>& element : GetPage().GetElements().GetElements())
        content->Add(std::unique_ptr<PageElement>(element.get()));
    for (const std::unique_ptr<PageElement>& image : m_images)
        content->Add(std::unique_ptr<PageElement>(image.get()));
    // The content is kept here as well as in the form, because ReleaseForm empties it through this
    // pointer.
    m_formContent = content;
    m_form = std::make_shared<XObjectForm>();
    m_form->SetResources(std::make_shared<PageRepository>(&repository));
    m_form->SetContent(content);
    // The box is passed as left, top, right, bottom. Bounds from (50, 700) to (550, 760) give 0,
    // 760, 550, 0; with a left edge of -20 the box starts at -20 instead of 0.
    const Rectangle bounds = GetBounds();
    // From the origin, as the pages expect; a block below or left of it (a page whose box does
    // not start at the origin) keeps what lies there.
    m_form->SetBox(Rectangle::ConstructFromValues(std::min(0.0f, bounds.x1), bounds.y2, bounds.x2,
                                                  std::min(0.0f, bounds.y1)));
}

// Each element leaves the sequence through release(), which drops the extra ownership without
// deleting. A call with no form built does nothing, so the destructor and BuildForm can call this
// unconditionally.
void Colontitle::ReleaseForm()
{
    if (m_formContent)
        while (!m_formContent->IsEmpty())
            static_cast<void>(m_formContent->RemoveAt(m_formContent->Count() - 1).release());
    m_formContent.reset();
    // Others may still share the form through GetForm, so it is detached from its content before
    // this reference is dropped.
    if (m_form)
        m_form->SetContent(nullptr);
    m_form.reset();
}

void Colontitle::WriteToPage(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                             CPDF_File& file, int32_t parityCode)
{
    // The form exists only between BuildForm and ReleaseForm; outside that span nothing is
    // written.
    if (!m_form || !AppliesTo(parityCode))
        return;
    auto properties = std::make_unique<PDFObjectDictionary>();
    properties->Set(CAString("Type"), std::make_unique<PDFObjectName>("Pagination"));
    properties->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Header"));
    // The marked content element is a temporary that serves for this one write. It shares the form
    // and does not touch the block's own elements.
    BDCElement artifact(CAString("Artifact"), std::move(properties));
    // Named in the page's resources when written.
    artifact.Add(std::make_unique<RasterImage>(CAString("Colontitle"), m_form,
                                               GraphicsState(*resources.GetRepository())));
    artifact.WriteContent(operators, resources, stack, file);
}

bool Colontitle::MatchesArtifact(const HeaderArtifact& artifact)
{
    return artifact.Shows(*this) || (m_stored && m_stored->Equals(artifact));
}

void Colontitle::SetStoredArtifact(std::unique_ptr<HeaderArtifact> artifact)
{
    // Replaces any earlier artifact. After a null, MatchesArtifact depends on Shows alone.
    m_stored = std::move(artifact);
}

} // namespace Zelk
