#include "engine/editing/text/TextBlockVector.h"

#include <optional>
#include <vector>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/RenderThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/base/CriticalSection.h"

namespace Zelk {

namespace {

// Forms placed inside forms deeper than this are not read (a form cannot place itself: its load
// refuses that).
constexpr int32_t kDeepestForm = 16;

// Copies of the text objects of the form's content and of the forms it places, in page space.
void CopyFormText(const XObjectForm& form, const Matrix& placement, PageElementSequence& copies,
                  int32_t depth);

// Copies of the text shown through the forms among the elements (their own text stays out), each
// run placed in page space by its form's matrix and the placing element's CTM. What optional
// content hides is left out.
void CopyPlacedText(const PageElementSequence& elements, const Matrix* outer, PageElementSequence& copies,
                    int32_t depth)
{
    for (int32_t i = 0; i < elements.Count(); ++i) {
        const PageElement& element = *elements.At(i);
        if (element.IsMarkedBlock()) {
            if (element.GetKind() == kElementMarkedBlockWithProperties &&
                static_cast<const BDCElement&>(element).IsHidden())
                continue;
            CopyPlacedText(static_cast<const PageElementSequence&>(element), outer, copies, depth);
            continue;
        }
        if (element.GetKind() == kElementTextObject && outer) {
            const auto& source = static_cast<const TextObject&>(element);
            auto copy = std::make_unique<TextObject>(source.GetClipList());
            for (const std::unique_ptr<CPhrase>& run : source.GetPhrases()) {
                std::unique_ptr<CPhrase> placed = run->CopyConstruct();
                placed->GetState().ctm *= *outer;
                copy->Add(std::move(placed));
            }
            if (copy->Count() > 0)
                copies.Add(std::move(copy));
            continue;
        }
        if (element.GetKind() != kElementRasterImage || depth >= kDeepestForm)
            continue;
        const auto& placing = static_cast<const RasterImage&>(element);
        const auto* form = dynamic_cast<const XObjectForm*>(placing.GetXObject().get());
        if (!form || placing.IsHidden())
            continue;
        Matrix placement = placing.GetState().ctm;
        if (outer)
            placement *= *outer;
        CopyFormText(*form, placement, copies, depth + 1);
    }
}

void CopyFormText(const XObjectForm& form, const Matrix& placement, PageElementSequence& copies,
                  int32_t depth)
{
    const std::shared_ptr<PageElementSequence> content = form.GetContent();
    if (!content)
        return;
    // The form's content through its own matrix first, then through the placing.
    const Matrix inner = form.GetFormMatrix() * placement;
    CopyPlacedText(*content, &inner, copies, depth);
}

} // namespace

void BuildTextBlocks(BasePage& page, const TextBuildProgress& progress, bool force)
{
    if (!force && page.AreTextBlocksBuilt())
        return;
    // The render thread must not draw the runs while they are split and moved; it is held off
    // before any lock is taken, since a drawing it waits for may need them. The runs are split
    // and measured under the page's lock (which also keeps a second builder, saving and unloading
    // away), never under the document's: measuring takes the fonts' state locks, which come
    // before the document's lock (a font loads, and a Type 3 glyph draws, under its state lock
    // and reads objects through the file). Only the blocks are published under the document's
    // lock, where the editors change them.
    Document* document = page.GetAnnotationsManager().GetDocument();
    Page* listed = document ? dynamic_cast<Page*>(&page) : nullptr;
    std::optional<RenderPauseGuard> pause;
    std::optional<Locker> pageLock;
    if (listed) {
        pause.emplace(document->GetRenderThread(), listed);
        pageLock.emplace(listed->GetPageLock());
        // Another thread may have built the page meanwhile.
        if (!force && page.AreTextBlocksBuilt())
            return;
    }
    std::vector<TextBlock> built;
    BuildTextBlocksOf(
        page.GetElements(), [&](TextBlock block) { built.push_back(std::move(block)); }, progress);
    // The text the page shows through forms is read too, once, when the page is first built.
    std::unique_ptr<PageElementSequence> formText;
    if (!force && !page.GetTextSlot()) {
        formText = std::make_unique<PageElementSequence>();
        CopyPlacedText(page.GetElements(), nullptr, *formText, 0);
        if (formText->Count() > 0)
            BuildTextBlocksOf(
                *formText, [&](TextBlock block) { built.push_back(std::move(block)); }, progress);
        else
            formText.reset();
    }
    std::optional<Locker> publishing;
    if (listed)
        publishing.emplace(document->GetLock());
    auto* blocks = static_cast<TextBlockVector*>(page.GetTextSlot());
    if (!blocks) {
        auto fresh = std::make_unique<TextBlockVector>();
        blocks = fresh.get();
        page.SetTextSlot(std::move(fresh));
    }
    for (TextBlock& block : built)
        blocks->Add(std::move(block));
    if (formText)
        blocks->KeepFormText(std::move(formText));
    page.SetTextBlocksBuilt(true);
}

TextBlockVector& GetTextBlocks(BasePage& page)
{
    BuildTextBlocks(page);
    // Only this layer fills the slot, always with a block vector.
    return static_cast<TextBlockVector&>(*page.GetTextSlot());
}

TextBlock& GetTextBlock(BasePage& page, int32_t index)
{
    return GetTextBlocks(page).At(index);
}

void InsertTextBlock(BasePage& page, int32_t index, const TextBlock& block)
{
    GetTextBlocks(page).InsertAt(index, block);
}

} // namespace Zelk
