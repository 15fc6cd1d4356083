/*
 * Carries one comparison from start to end: a file name is reserved, the result document is filled
 * with page pairs, and the pairs are worked through in turn, text first and images second. Both
 * passes work by elimination: what finds a partner on the newer page leaves the candidate list,
 * and what is left over counts as inserted. Findings go through AddDifference, which writes to the
 * current newer page, so SetPagePair has to come before either pass. Progress and the pair count
 * are atomics because another thread may read them meanwhile.
 */
#include "engine/editing/compare/CompareDocuments.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/ElementEquality.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk {

namespace {

// The part of a path after its last separator.
CUString FileNameOf(const CUString& path)
{
    const std::u16string_view units = path.View();
    // Without a separator the whole path is the name: "/docs/a.pdf" gives "a.pdf", and "a.pdf"
    // stays as it is.
    const size_t slash = units.find_last_of(u'/');
    return CUString(slash == std::u16string_view::npos ? units : units.substr(slash + 1));
}

CUString PathOf(Document* document)
{
    return document ? document->GetFile().GetDiskFile().GetPath() : CUString();
}

// The images of a page in painting order: raster images of image XObjects, and inline images.
std::vector<PageElement*> CollectImages(const PageElementSequence& elements)
{
    std::vector<PageElement*> images;
    elements.ForEachLeaf([&](PageElement& element) {
        // The kind is tested before the static_cast, which is valid for raster images alone. A
        // raster image whose XObject is not an XObjectImage is left out.
        if ((element.GetKind() == kElementRasterImage &&
             dynamic_cast<XObjectImage*>(static_cast<RasterImage&>(element).GetXObject().get())) ||
            element.GetKind() == kElementInlineImage)
            images.push_back(&element);
    });
    return images;
}

// The unit square an image fills, on the page.
Quadrangle ImageQuad(const PageElement& image)
{
    Quadrangle quad = Quadrangle::FromWidthHeight(1.0f, 1.0f);
    // The cast holds only for graphics objects, such as the elements CollectImages returns. The
    // matrix carries the corners of the 1 by 1 square to the page, rotation and skew included.
    static_cast<const GraphicsObject&>(image).GetState().ctm.TransformQuad(quad);
    return quad;
}

int32_t Truncated(float value)
{
    return static_cast<int32_t>(std::clamp(value, static_cast<float>(INT_MIN), static_cast<float>(INT_MAX)));
}

} // namespace

CUString CompareDocuments::TitleOf(Difference kind)
{
    switch (kind) {
    case Difference::Insert:
        return CUString(u"Compare : insert");
    case Difference::Delete:
        return CUString(u"Compare : delete");
    case Difference::Replace:
        return CUString(u"Compare : replace");
    case Difference::Change:
        return CUString(u"Compare : change");
    }
    // Reached only by a value outside the enumeration.
    return CUString();
}

uint32_t CompareDocuments::ColorOf(Difference kind)
{
    const auto pack = [](uint32_t red, uint32_t green, uint32_t blue) {
        // The insert colour 72, 118, 255 becomes 0xFF7648.
        return red | green << 8 | blue << 16;
    };
    switch (kind) {
    case Difference::Insert:
        return pack(72, 118, 255);
    case Difference::Delete:
        return pack(255, 114, 86);
    case Difference::Replace:
        return pack(255, 165, 0);
    case Difference::Change:
        return pack(192, 255, 62);
    }
    return 0;
}

CompareDocuments::~CompareDocuments()
{
    Stop();
}

void CompareDocuments::SetDocuments(Document* older, Document* newer, Document* result)
{
    m_older = older;
    m_newer = newer;
    m_result = result;
}

void CompareDocuments::SetRanges(int32_t olderFirst, int32_t olderLast, int32_t newerFirst, int32_t newerLast)
{
    // Stored as given; PrepareResult puts reversed bounds in order and turns the numbers into
    // indexes from 0.
    m_olderFirst = olderFirst;
    m_olderLast = olderLast;
    m_newerFirst = newerFirst;
    m_newerLast = newerLast;
}

void CompareDocuments::SetPagePair(Page* older, Page* newer)
{
    m_olderPage = older;
    m_newerPage = newer;
}

uint32_t CompareDocuments::Run()
{
    // A wait ended by a stop returns before a name is claimed, so no file has been created yet.
    // Without an event the comparison begins at once.
    if (m_startEvent && !m_startEvent->Wait(GetStopFlag()))
        return static_cast<uint32_t>(-1);
    return Compare() ? 1u : static_cast<uint32_t>(-1);
}

bool CompareDocuments::Compare()
{
    m_pairsCompared.store(0);
    m_resultPath = CUString();
    // Cleared before the guard below exists, so that an early failure cannot unlink a file left
    // from a previous run.
    m_claimed = false;
    // The name is claimed by creating an empty file; unless the save replaces it, it goes again,
    // so that a stopped or failed comparison (an error included) leaves nothing behind.
    struct Claim
    {
        CompareDocuments& compare;
        bool saved = false;
        ~Claim()
        {
            if (!saved && compare.m_claimed)
                ::unlink(compare.m_resultPath.ToUtf8().c_str());
        }
    } claim{*this};
    PrepareResult();

    const int32_t count = m_result->GetPageCount();
    // The pairs share the progress range from 10 to 90. The count is of pages, so a pair takes two
    // steps: with 4 pages the step is 20, and the values stored are 30, 70 and then 90.
    const float step = count > 0 ? 80.0f / static_cast<float>(count) : 0.0f;
    float running = 10.0f;
    // Even indexes are read as older pages and odd ones as newer; a last page without a partner is
    // not visited.
    for (int32_t i = 0; i + 1 < count; i += 2) {
        m_progress.store(running + step);
        Page* older = m_result->GetPage(i);
        Page* newer = m_result->GetPage(i + 1);
        if (!older || !newer)
            return false;
        SetPagePair(older, newer);
        ComparePageTexts();
        CompareImages();
        m_pairsCompared.fetch_add(1);
        // A stop asked during a pair takes effect here, after both of its passes; the guard then
        // removes the claimed file.
        if (IsStopRequested())
            return false;
        older->Unload();
        newer->Unload();
        // The pointers are cleared so that no later call works on the pages of a finished pair.
        SetPagePair(nullptr, nullptr);
        running = m_progress.load() + step;
    }

    m_progress.store(90.0f);
    SaveProgress& progress = SaveProgress::Instance();
    // The progress object is a shared instance, so Lend takes the flag back on every way out, an
    // exception included. Otherwise it would keep pointing at the flag of a finished comparison.
    progress.SetStopFlag(GetStopFlag());
    struct Lend
    {
        SaveProgress& progress;
        ~Lend() { progress.SetStopFlag(nullptr); }
    } lend{progress};
    // A title set by the caller is overwritten with the result's file name.
    m_defaults.title = m_resultName;
    const int32_t saved = m_result->Save(m_resultPath, m_defaults);
    // 100 means that the save has ended, not that it succeeded; the return value tells that.
    m_progress.store(100.0f);
    claim.saved = saved == Document::kSaved;
    return claim.saved;
}

void CompareDocuments::PrepareResult()
{
    // The name comes first, so the file may already exist when a wrong page range raises below;
    // the guard in Compare removes it.
    MakeResultName();
    if (m_olderFirst > m_olderLast)
        std::swap(m_olderFirst, m_olderLast);
    if (m_newerFirst > m_newerLast)
        std::swap(m_newerFirst, m_newerLast);
    // The shorter range decides: pages 3 to 7 against 2 to 4 give min(4, 2) + 1 = 3 pairs, and the
    // rest of the longer range is left out.
    const int32_t n = std::min(m_olderLast - m_olderFirst, m_newerLast - m_newerFirst) + 1;
    if (!m_result->InsertPagesFrom(*m_older, 0, m_olderFirst - 1, n) ||
        !m_result->InsertPagesFrom(*m_newer, n, m_newerFirst - 1, n))
        ThrowDecorated<CDocument_Exception>(kErrorWrongPageRange, "Wrong page range to compare");
    m_result->RemovePage(0);
    // k has to count upwards: each move takes a page from the back part to the front part, so the
    // next newer page still stands at k + n when its turn comes.
    for (int32_t k = 0; k < n; ++k)
        m_result->MovePage(k + n, 2 * k);
}

void CompareDocuments::MakeResultName()
{
    const CUString folder = PDFZelk::GetDocumentsDirectory();
    const std::u16string base = u"Compare-[" + std::u16string(FileNameOf(PathOf(m_older)).View()) +
                                u"] and [" + std::u16string(FileNameOf(PathOf(m_newer)).View()) + u"]~";
    m_claimed = false;
    for (int32_t number = 1; number < INT_MAX; ++number) {
        std::u16string candidate = base;
        for (char c : std::to_string(number))
            candidate.push_back(static_cast<char16_t>(c));
        candidate += u".pdf";
        const CUString path(std::u16string(folder.View()) + u"/" + candidate);
        // Claimed by creating it: a name tested first and created afterwards could be taken by
        // another run in between.
        const int descriptor = ::open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only an existing file moves the search on to the next number: if the name ending in ~1
        // is taken, ~2 is tried.
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor >= 0) {
            ::close(descriptor);
            // Set only when this run made the file, so that one it did not create is not unlinked.
            m_claimed = true;
        }
        // Any other failure still takes the name: the save will report what is wrong with it.
        m_resultName = CUString(candidate);
        m_resultPath = path;
        return;
    }
    ThrowDecorated<CFile_Exception>(kErrorNoEngineFolder, "No free name for the comparison result");
}

// Pairs blocks by origin, not by text: each older block takes the first unused newer block whose
// origin has the same coordinates once their fractions are cut off. Origins at x 72.1 and 72.9 can
// pair up, 71.9 and 72.1 cannot. A moved block can therefore show up as one deletion and one
// insertion.
void CompareDocuments::ComparePageTexts()
{
    const TextBlockVector& olderBlocks = GetTextBlocks(*m_olderPage);
    const TextBlockVector& newerBlocks = GetTextBlocks(*m_newerPage);
    std::vector<const TextBlock*> candidates;
    for (const TextBlock& block : newerBlocks)
        candidates.push_back(&block);
    for (const TextBlock& block : olderBlocks) {
        const Point origin = block.GetOrigin();
        const auto partner =
            std::find_if(candidates.begin(), candidates.end(), [&](const TextBlock* candidate) {
                const Point candidateOrigin = candidate->GetOrigin();
                return Truncated(candidateOrigin.x) == Truncated(origin.x) &&
                       Truncated(candidateOrigin.y) == Truncated(origin.y);
            });
        if (partner == candidates.end()) {
            AnnotateBlock(Difference::Delete, block);
            continue;
        }
        // The pointer is copied out first, since the erase invalidates the iterator. Once erased,
        // the block cannot be claimed by another older block at the same origin.
        const TextBlock* newer = *partner;
        candidates.erase(partner);
        CompareBlockWords(block, *newer);
    }
    for (const TextBlock* block : candidates)
        AnnotateBlock(Difference::Insert, *block);
}

// The newer page receives the mark even for a deleted block, which is drawn at the place it had on
// the older page.
void CompareDocuments::AnnotateBlock(Difference kind, const TextBlock& block)
{
    std::vector<Quadrangle> quads = block.GetSymbolQuads();
    // The last quad is left out of the marks, while the box below still spans the whole block. The
    // test keeps pop_back off an empty list.
    if (!quads.empty())
        quads.pop_back();
    const Quadrangle box = block.LocalToPage(block.GetRect());
    AddDifference(box.GetBoundingRect(), block.GetText(), kind, std::move(quads));
}

void CompareDocuments::AddDifference(const Rectangle& rectangle, const CUString& contents, Difference kind,
                                     std::vector<Quadrangle> quads)
{
    // The annotation belongs to the document of the page it marks.
    Document* document = m_newerPage->GetAnnotationsManager().GetDocument();
    // Without a document the difference is dropped and no error is raised.
    if (!document)
        return;
    auto annotation = std::make_shared<TextMarkupAnnotation>(rectangle, contents, CUString(), TitleOf(kind),
                                                             ColorOf(kind), std::move(quads), *document);
    // The marks are printed with the page.
    annotation->SetFlags(AnnotationsManager::kFlagPrint);
    m_newerPage->GetAnnotationsManager().AddMarkupAnnotation(std::move(annotation));
    m_newerPage->SetModified(true);
}

void CompareDocuments::CompareImages()
{
    std::vector<PageElement*> olderImages = CollectImages(m_olderPage->GetElements());
    std::vector<PageElement*> newerImages = CollectImages(m_newerPage->GetElements());
    // One pass: every picture of the pair is serialised at most once.
    ImageComparison images;
    for (PageElement* older : olderImages) {
        bool unchanged = false;
        std::optional<size_t> moved;
        // An equal element ends the search at once. A newer image that only shares the picture is
        // remembered while the search goes on, in case an equal one follows; of several such
        // images the last is taken.
        for (size_t j = 0; j < newerImages.size(); ++j) {
            if (!images.SamePicture(*older, *newerImages[j]))
                continue;
            if (images.ImageElementsEqual(*older, *newerImages[j])) {
                newerImages.erase(newerImages.begin() + static_cast<std::ptrdiff_t>(j));
                unchanged = true;
                break;
            }
            moved = j;
        }
        if (unchanged)
            continue;
        // A picture that is still there but not as an equal element is marked at its new place as
        // Replace; one that is gone is marked at its old place.
        if (moved) {
            const Quadrangle quad = ImageQuad(*newerImages[*moved]);
            AddDifference(quad.GetBoundingRect(), CUString(), Difference::Replace, {quad});
            // Taken off the list so that the closing loop does not report it as inserted as well.
            newerImages.erase(newerImages.begin() + static_cast<std::ptrdiff_t>(*moved));
        } else {
            const Quadrangle quad = ImageQuad(*older);
            AddDifference(quad.GetBoundingRect(), CUString(), Difference::Delete, {quad});
        }
    }
    for (const PageElement* image : newerImages) {
        const Quadrangle quad = ImageQuad(*image);
        AddDifference(quad.GetBoundingRect(), CUString(), Difference::Insert, {quad});
    }
}

} // namespace Zelk
