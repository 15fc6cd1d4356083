/*
 * Lifts the content of a page's header artifact out of its form XObject, as copies placed in page
 * space, so that it can be compared and turned into an editable block. FindOnPage offers each
 * top-level element to Read, which checks the marks, the form and the way it is placed, and then
 * copies the content element by element. One element that cannot be copied makes Read give up the
 * whole artifact, so a partial one never comes out. Equals and Shows work on the copies, and
 * MoveInto empties the artifact into a block, so comparisons have to come before it.
 */
#include "engine/editing/headers/HeaderArtifact.h"

#include <algorithm>

#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ElementEquality.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

namespace {

// A missing entry, or one whose cast to a name gives null, counts as a mismatch rather than an
// error.
bool IsName(const PDFObjectDictionary& dictionary, const char* key, const char* name)
{
    const auto* value = ObjectCast<PDFObjectName>(dictionary.Get(key));
    return value && value->GetName().EqualsText(name);
}

bool IsImage(const PageElement& element)
{
    return element.GetKind() == kElementInlineImage || element.GetKind() == kElementRasterImage;
}

// A null list and an empty one both mean that nothing is clipped.
bool Clips(const std::shared_ptr<ClipList>& clips)
{
    return clips && !clips->IsEmpty();
}

// Whether the element, moved out of its form, would draw differently for its clipping: only when
// the form does not stand where its content does.
bool ClipsInFormSpace(const PageElement& element)
{
    // Text can be clipped in two places, by the list of the whole object and by the paint state of
    // a single run, so both are searched. Other elements are asked for their paint state only.
    if (element.GetKind() == kElementTextObject) {
        const auto& text = static_cast<const TextObject&>(element);
        if (Clips(text.GetClipList()))
            return true;
        for (const std::unique_ptr<CPhrase>& run : text.GetPhrases())
            if (Clips(run->GetPaintState().clipList))
                return true;
        return false;
    }
    return Clips(static_cast<const GraphicsObject&>(element).GetPaintState().clipList);
}

// An inline image has no copy of its own: it is written out and read back.
std::unique_ptr<PageElement> CopyInlineImage(InlineImage& image, PageRepository& resources, CPDF_File& file)
{
    // The operators go into a local list and serve only to obtain the inline image operator from
    // which the new element is built. The state comes from the source image itself, not from the
    // operators written before it. Without such an operator the result is null, and Read then
    // rejects the artifact.
    OperatorList operators;
    GraphicsStateStack stack;
    image.WriteContent(operators, resources, stack, file);
    for (const std::unique_ptr<PDFOperator>& op : operators)
        if (const auto* inlineImage = dynamic_cast<const CPOP_BI*>(op.get()))
            return std::make_unique<InlineImage>(image.GetState(), *inlineImage, resources, file);
    return nullptr;
}

// A copy of the form's element placed in page space by the matrix; null for an element that is
// neither a text object nor an image, or that cannot be copied.
std::unique_ptr<PageElement> CopyPlaced(PageElement& element, const Matrix& placement,
                                        PageRepository& resources, CPDF_File* file)
{
    if (element.GetKind() == kElementTextObject) {
        const auto& source = static_cast<const TextObject&>(element);
        auto copy = std::make_unique<TextObject>(source.GetClipList());
        // Each run carries its own matrix, so the placement is applied run by run; the text object
        // has none that is changed here.
        for (const std::unique_ptr<CPhrase>& run : source.GetPhrases()) {
            std::unique_ptr<CPhrase> placed = run->CopyConstruct();
            // The run's own matrix acts first and the placement after it. With a placement that
            // moves by 10 and then doubles, a run standing at x = 1 ends at (1 + 10) * 2 = 22.
            placed->GetState().ctm *= placement;
            copy->Add(std::move(placed));
        }
        return copy;
    }
    std::unique_ptr<PageElement> copy;
    if (element.GetKind() == kElementRasterImage) {
        const auto& source = static_cast<const RasterImage&>(element);
        // The copy draws the same XObject as the source; only its state, and with it the matrix,
        // is changed separately.
        copy = std::make_unique<RasterImage>(source.GetName(), source.GetXObject(), source.GetState());
    } else if (element.GetKind() == kElementInlineImage && file) {
        copy = CopyInlineImage(static_cast<InlineImage&>(element), resources, *file);
    }
    if (copy)
        static_cast<GraphicsObject&>(*copy).GetState().ctm *= placement;
    return copy;
}

// Whether the element places its form under nothing but a matrix: a graphics state of its own
// (a soft mask, an opacity, a blend mode) would be lost with the form once the content moves
// into a block. Told by what the element writes from the default state.
bool PlacedPlainly(const RasterImage& placing, Repository& repository, CPDF_File& file)
{
    // WriteContent runs on a copy because the placing element is const here, and with a scratch
    // PageRepository so that the form's own resources are not the ones passed for writing.
    RasterImage copy(placing.GetName(), placing.GetXObject(), placing.GetState());
    PageRepository scratch(&repository, PageRepository::Uses::Uncounted);
    OperatorList operators;
    GraphicsStateStack stack;
    copy.WriteContent(operators, scratch, stack, file);
    // Save, restore, matrix and draw operators are all that a plain placement needs. Whatever else
    // appears, such as an operator that selects a graphics state, rejects the form.
    for (const std::unique_ptr<PDFOperator>& op : operators)
        if (op->GetType() != EPOP_q && op->GetType() != EPOP_Q && op->GetType() != EPOP_cm &&
            op->GetType() != EPOP_Do)
            return false;
    return true;
}

} // namespace

std::vector<std::unique_ptr<HeaderArtifact>> HeaderArtifact::FindOnPage(Page& page)
{
    std::vector<std::unique_ptr<HeaderArtifact>> found;
    CPDF_File* file = page.GetResourceDictionary().GetRepository()->GetFile();
    PageElementSequence& elements = page.GetElements();
    for (int32_t i = 0; i < elements.Count(); ++i)
        if (std::unique_ptr<HeaderArtifact> artifact = Read(*elements.At(i), file))
            found.push_back(std::move(artifact));
    return found;
}

std::unique_ptr<HeaderArtifact> HeaderArtifact::Read(PageElement& element, CPDF_File* file)
{
    // The kind is tested before the cast to BDCElement, which is unchecked.
    if (element.GetKind() != kElementMarkedBlockWithProperties)
        return nullptr;
    auto& block = static_cast<BDCElement&>(element);
    const PDFObjectDictionary* properties = block.GetProperties();
    // The count comes first: exactly one element makes At(0) below valid, and the properties are
    // tested for null before they are dereferenced.
    if (block.Count() != 1 || !block.GetTag().EqualsText("Artifact") || !properties ||
        !IsName(*properties, "Type", "Pagination") || !IsName(*properties, "Subtype", "Header"))
        return nullptr;
    if (block.At(0)->GetKind() != kElementRasterImage)
        return nullptr;
    const auto& placing = static_cast<const RasterImage&>(*block.At(0));
    // The element kind covers forms as well as pictures, so only the dynamic cast tells whether
    // the XObject is a form.
    const auto form = std::dynamic_pointer_cast<XObjectForm>(placing.GetXObject());
    if (!form)
        return nullptr;
    const std::shared_ptr<PageElementSequence> content = form->GetContent();
    const std::shared_ptr<PageRepository> resources = form->GetResources();
    // PlacedPlainly takes the repository and the file by reference, so both must be known to exist
    // before the call.
    if (!resources || !file || !resources->GetRepository() ||
        !PlacedPlainly(placing, *resources->GetRepository(), *file))
        return nullptr;
    // Content first through the form's matrix, then through the placing element's.
    const Matrix placement = form->GetFormMatrix() * placing.GetState().ctm;
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<HeaderArtifact> artifact(new HeaderArtifact(block));
    // A form without content still yields an artifact, one for which IsEmpty is true.
    for (int32_t i = 0; content && i < content->Count(); ++i) {
        PageElement& shown = *content->At(i);
        // Clips hold in the form's space; they would not move with the content.
        if (!placement.IsIdentity() && ClipsInFormSpace(shown))
            return nullptr;
        std::unique_ptr<PageElement> copy = CopyPlaced(shown, placement, *resources, file);
        if (!copy)
            return nullptr;
        artifact->m_content.push_back(std::move(copy));
    }
    return artifact;
}

bool HeaderArtifact::IsEmpty() const
{
    return m_content.empty() || (m_content.size() == 1 && m_content[0]->GetKind() == kElementTextObject &&
                                 static_cast<const TextObject&>(*m_content[0]).IsEmpty());
}

bool HeaderArtifact::Equals(const HeaderArtifact& other) const
{
    if (m_content.size() != other.m_content.size())
        return false;
    ImageComparison images;
    // Marks the elements of the other artifact already paired. With equal sizes and each partner
    // used once, no check in the other direction is needed: {A, A} against {A, B} fails because
    // the second A finds the first partner taken and B different.
    std::vector<bool> used(other.m_content.size(), false);
    for (const std::unique_ptr<PageElement>& element : m_content) {
        bool found = false;
        for (size_t j = 0; j < other.m_content.size() && !found; ++j) {
            const PageElement& candidate = *other.m_content[j];
            if (used[j] || candidate.GetKind() != element->GetKind())
                continue;
            if (element->GetKind() == kElementTextObject)
                found = TextObjectsEqual(static_cast<const TextObject&>(*element),
                                         static_cast<const TextObject&>(candidate));
            else
                found = images.ImageElementsEqual(*element, candidate);
            if (found)
                used[j] = true;
        }
        if (!found)
            return false;
    }
    return true;
}

bool HeaderArtifact::Shows(Colontitle& block) const
{
    if (static_cast<int32_t>(m_content.size()) != block.GetImageCount() + 1)
        return false;
    const TextObject* text = block.GetTextObject();
    // One comparison object for all the loops, so that a picture is serialised once however many
    // candidates it meets.
    ImageComparison images;
    for (const std::unique_ptr<PageElement>& element : m_content) {
        if (element->GetKind() == kElementTextObject) {
            if (!text || !TextObjectsEqual(*text, static_cast<const TextObject&>(*element)))
                return false;
        } else if (IsImage(*element)) {
            bool found = false;
            for (int32_t i = 0; i < block.GetImageCount() && !found; ++i)
                found = images.ImageElementsEqual(*block.GetImage(i), *element);
            if (!found)
                return false;
        }
    }
    return true;
}

void HeaderArtifact::MoveInto(Colontitle& block)
{
    for (std::unique_ptr<PageElement>& element : m_content) {
        if (element->GetKind() == kElementTextObject) {
            auto& text = static_cast<TextObject&>(*element);
            std::vector<std::unique_ptr<CPhrase>> runs;
            // Taking the first run each time keeps the runs in their order and ends when the
            // object is empty.
            while (!text.IsEmpty())
                runs.push_back(text.RemovePhrase(text.At(0)));
            block.AddRuns(std::move(runs));
        } else {
            block.InsertImage(std::move(element), -1);
        }
    }
    // The image entries are null after the move and the text objects have no runs left, so none of
    // them may stay in the list.
    m_content.clear();
}

} // namespace Zelk
