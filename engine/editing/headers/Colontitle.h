#pragma once

// Colontitle: one header/footer block, content repeated on every page, on the pages of odd index
// or on those of even index. It owns its images and a page list of one ColontitlePage whose
// element sequence holds a text object with the block's text runs, so that the caret and the text
// block editors work on the block as on any page. The manager (ZelkColontitleMng) owns the blocks;
// the block draws, hit-tests and frames itself on the pages it applies to.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/operators/PDFOperator.h"
#include "engine/document/pages/PageList.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Canvas;
class ColontitlePage;
class CPDF_File;
class GraphicsStateStack;
class HeaderArtifact;
class PageElementSequence;
class PageRepository;
class Repository;
class XObjectForm;
class CPhrase;
class Document;
class Matrix;
class PageElement;
class TextObject;
struct DrawContext;

class Colontitle
{
public:
    // Which pages a block applies to: every page, the pages of odd index (the even-numbered
    // pages) or those of even index (the odd-numbered pages).
    static constexpr int32_t kAllPages = 1;
    static constexpr int32_t kEvenNumberedPages = 2;
    static constexpr int32_t kOddNumberedPages = 3;
    // The parity code of a page index: kEvenNumberedPages for an odd index, kOddNumberedPages for
    // an even one.
    static int32_t ParityCodeOf(int32_t pageIndex);

    // An empty block of the mode: no images, and a new content page of the document holding one
    // empty text object. The document lends its resources and its header/footer manager.
    Colontitle(int32_t mode, Document& document);
    // Takes its elements back from a form still built, then deletes them.
    ~Colontitle();
    Colontitle(const Colontitle&) = delete;
    Colontitle& operator=(const Colontitle&) = delete;

    int32_t GetMode() const { return m_mode; }
    // Whether the block applies to the parity code (its mode is kAllPages or that code).
    bool AppliesTo(int32_t parityCode) const { return m_mode == kAllPages || m_mode == parityCode; }
    bool IsShownOnPage(int32_t pageIndex) const { return AppliesTo(ParityCodeOf(pageIndex)); }

    PageList& GetPageList() { return m_pages; }
    ColontitlePage& GetPage() const;
    // The text object of the block's runs: the content page's first element; null when the caret
    // has left another element there.
    TextObject* GetTextObject() const;
    // The runs of every text object of the content page.
    int32_t GetRunCount() const;
    // Whether the block has no image and no content but empty text objects: nothing to show.
    bool IsEmpty() const;

    int32_t GetImageCount() const { return m_images.Count(); }
    // Raises ZelkListException for an index outside the list.
    PageElement* GetImage(int32_t index) const { return m_images.At(index).get(); }
    // The image's position in the image list, the list size when it is not there.
    int32_t IndexOfElement(const PageElement* image) const;
    // Whether the element is one of the images, an element of the content page or a run of one of
    // its text objects.
    bool ContainsElement(const PageElement* element) const;
    // Puts the image before the image at the position: -1, or a position at or past the end,
    // appends. The block owns the image from then on.
    void InsertImage(std::unique_ptr<PageElement> image, int32_t position);
    // Takes the image out of the list and hands it back; null when the block does not hold it.
    std::unique_ptr<PageElement> RemoveImage(const PageElement* image);

    // Deletes every run of the block's text object. The text blocks built over them go with them
    // (the built flag stays set), so that nothing is left pointing at a deleted run.
    void ClearText();
    // Appends the runs to the block's text object, in order, which becomes their text object.
    void AddRuns(std::vector<std::unique_ptr<CPhrase>> runs);
    // Builds the content page's text blocks from its runs whatever its built flag says, appending
    // them to its blocks: for a content page whose blocks were never built or were cleared.
    void RebuildTextBlocks();
    // Removes every text block of the content page (built first when they were not); the built
    // flag stays set.
    void ClearTextBlocks();

    // The union of the images' frames (the unit square through each image's matrix, made
    // axis-aligned) and the content page's text block rectangles, x1 <= x2 and y1 <= y2; the text
    // blocks are built first when they are not.
    Rectangle GetBounds();

    // The element under the page point for a page of the parity code: the images from the last
    // drawn to the first, then the content page's elements in order. False when the block does
    // not apply or has nothing to hit.
    bool HitTest(const Point& point, int32_t parityCode, PageElement*& hit, int32_t& stamp);
    // Whether the point lies in the bounds, mapped through the matrix and grown by kFrameMargin on
    // every side, on a page of the parity code; never for an empty block, which shows no frame.
    bool HitTestFrame(const Point& point, const Matrix& matrix, int32_t parityCode);
    // The images, then the content page's elements, on a page of the parity code.
    void Draw(const DrawContext& context, int32_t parityCode);
    // The elements' selection marks in the same order.
    void DrawSelection(const DrawContext& context, int32_t parityCode);
    // The block's frame on a page of the parity code: a rounded, anti-aliased rectangle around
    // the bounds mapped through the matrix and grown by kFrameMargin, drawn with the canvas's own
    // transform. Nothing for an empty block.
    void DrawFrame(Canvas& canvas, const Matrix& matrix, int32_t parityCode);

    // ---- Stored in page content, around a save ----

    // The block as a form XObject for the pages to draw: new resources over the repository, the
    // content page's elements then the images (lent: the block still owns them), the box from
    // the origin to the upper corner of the bounds. Nothing for a block with nothing to show.
    void BuildForm(Repository& repository);
    // Takes the lent elements back out of the form (deleting none) and lets it go.
    void ReleaseForm();
    const std::shared_ptr<XObjectForm>& GetForm() const { return m_form; }
    // On a page of the parity code the block applies to, writes after the page's content
    // "/Artifact <</Type /Pagination /Subtype /Header>> BDC", the form drawn by the name the
    // page's resources give it, "EMC". Nothing without a form.
    void WriteToPage(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                     CPDF_File& file, int32_t parityCode);
    // Whether the page's artifact shows this block (HeaderArtifact::Shows), or is equal to the
    // artifact the block was built from: its runs are split into words when its text blocks are
    // built, while the pages not loaded yet still hold them whole.
    bool MatchesArtifact(const HeaderArtifact& artifact);
    // The artifact the block was loaded from, as the pages store it.
    void SetStoredArtifact(std::unique_ptr<HeaderArtifact> artifact);

    static constexpr float kFrameMargin = 5.0f;
    static constexpr float kFrameRadius = 5.0f;
    static constexpr float kFrameWidth = 1.0f;
    // Alpha 125, red 0, green 255, blue 100.
    static constexpr uint32_t kFrameColor = 0x7D00FF64u;

private:
    // The bounds through the matrix, grown by the frame margin.
    Rectangle FrameRect(const Matrix& matrix);

    int32_t m_mode;
    ZelkList<std::unique_ptr<PageElement>> m_images;
    PageList m_pages;
    // Between BuildForm and ReleaseForm: the form and its content, whose elements are the
    // block's, held here too so that they come back even when the form let its content go.
    std::shared_ptr<XObjectForm> m_form;
    std::shared_ptr<PageElementSequence> m_formContent;
    std::unique_ptr<HeaderArtifact> m_stored;
};

} // namespace Zelk
