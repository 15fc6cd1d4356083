#pragma once

// XObjectForm: a form XObject, a piece of content with its own resources, bounding box and
// matrix, placed by Do and used as annotation appearances and soft-mask groups. It owns the
// parsed content (shared with whoever edits it) and keeps the content rendered as bitmaps, a few
// per form keyed by the device scale, so that drawing a form again at a scale it was drawn at
// (panning, a thumbnail beside the view) is one bitmap copy. Shared by every element drawing it.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/content/canvas/KeptBitmaps.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/objects/base/CacheBudgets.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

class ColorSpace;
class CText_Params;
class GraphicsState;
class Image;
class PageElementSequence;
class PageRepository;
class PDFObject;
class Repository;

class XObjectForm : public XObject
{
public:
    // The transparency group of a form (its Group dictionary).
    struct Group
    {
        std::shared_ptr<ColorSpace> colorSpace;
        // The CS entry as read, written back as it was (a reference stays a reference).
        std::unique_ptr<PDFObject> colorSpaceObject;
        bool isolated = false;
        bool knockout = false;
    };

    // A cache bitmap of the form, the box's device image starting one pixel in from its
    // top-left corner, and further in by the fraction of a pixel that puts the bitmap's corner on
    // a whole device pixel; (originX, originY) is that corner's place relative to the device
    // image of the form space's origin.
    struct Rendered
    {
        std::shared_ptr<Image> image;
        float originX = 0.0f;
        float originY = 0.0f;
    };

    // A cache bitmap may have at most this many pixels (32 MB of ARGB); bigger forms are drawn
    // directly every time.
    static constexpr int64_t kMaxCachePixels = kBudgetFormBitmapPixels;
    // The bitmaps one form keeps, for as many scales.
    static constexpr size_t kCacheEntries = kBudgetFormBitmaps;
    // What the bitmaps of all forms hold counts with every other kept bitmap against
    // kBudgetKeptBitmapBytes (BitmapLedger), the least recently used going first. Forms go with
    // their pages, so the bitmaps worth keeping are those of the pages shown or drawn now, not of
    // every page drawn before.

    // An empty form: FormType 1, the empty box, the identity matrix, no group.
    XObjectForm();
    ~XObjectForm() override;

    // Draws the content under the canvas transform through a cache bitmap for the transform's
    // scale, or directly when the bitmap would be too big. The bitmap is kept once the form is
    // drawn again at that scale: a form drawn once (most of a printed page's) keeps nothing. A
    // form without a group is rendered at the canvas's opacities and drawn at 1; a form with one
    // is rendered opaque and drawn at the canvas's fill alpha. Nothing when stopped.
    void Draw(const DrawContext& context, const GraphicsState& state) override;
    // The same for a form placed by Do under the state and text state in force there (the text
    // state may be null): content drawn under a state other than the default starts from it
    // (its colours, line and text parameters, font), loaded again for that state and kept for a
    // few such states beside the content loaded with the form.
    void DrawPlaced(const DrawContext& context, const GraphicsState& state, const CText_Params* textState);
    // The box's corners mapped through the matrix, bounded.
    Rectangle GetBBox() const override;

    // The cache bitmap for the canvas's transform, rendered now when there is none, and kept
    // (a soft mask's group, whose mask goes with it): empty when the bitmap would be too big,
    // the form has no content, or drawing stopped meanwhile.
    Rendered RenderCache(const DrawContext& context);
    // Draws the bitmap on the canvas one pixel per device pixel at its place for the canvas's
    // transform, with the canvas's fill alpha and blend mode.
    void DrawCached(const DrawContext& context, const Rendered& rendered) const;
    // The content drawn straight onto the canvas, clipped to the box.
    void DrawDirect(const DrawContext& context);
    // Drops every cache bitmap; the content stays. Whoever changes the content calls it: the form
    // then no longer stands for the stream it was read from, and is written as a new stream at
    // its next save (a form read from the file would otherwise hand back its old stream).
    void ReleaseContent();

    // The linear part of the form's matrix followed by the transform, and where the box's device
    // image begins relative to the image of the origin: the geometry of a cache bitmap.
    void CacheGeometry(const Matrix& transform, float& x0, float& y0, float& width, float& height) const;

    std::shared_ptr<PageRepository> GetResources() const;
    void SetResources(std::shared_ptr<PageRepository> resources);
    std::shared_ptr<PageElementSequence> GetContent() const;
    void SetContent(std::shared_ptr<PageElementSequence> content);
    int32_t GetFormType() const { return m_formType; }
    const Rectangle& GetBox() const { return m_bbox; }
    void SetBox(const Rectangle& box);
    const Matrix& GetFormMatrix() const { return m_matrix; }
    void SetFormMatrix(const Matrix& matrix);
    const std::shared_ptr<Group>& GetGroup() const { return m_group; }
    void SetGroup(std::shared_ptr<Group> group) { m_group = std::move(group); }
    const PDFObject* GetMetadata() const { return m_metadata.get(); }
    // The number of times a cache bitmap was rendered, for tests of the cache.
    int64_t GetRenderCount() const { return m_renderCount.load(); }

protected:
    // Reads FormType, BBox, Matrix, Group, Metadata and Resources and loads the content into
    // elements. A malformed BBox or Matrix raises what Rectangle::Set and Matrix::Set raise, a
    // Group that is no dictionary CDocument_Exception 21, and so does a form met again while it
    // loads (one that places itself); content that cannot be read or loaded is kept as far as it
    // loaded (LoadStreamContent).
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A form read from the file hands back its reference, unless an optimized save drops the
    // metadata of forms: then, as a new form always, it is written anew as a new content stream
    // with its box, resources, matrix, group and (unless dropped) metadata.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Gives back the uses the resources hold and drops them, the content, the group and the
    // bitmaps.
    void DoUnload() override;

private:
    struct CacheEntry;

    struct PlacedContent;

    // What a bitmap was rendered for: the key of a CacheEntry, and the content by address (only
    // compared: a content freed and another made at its address costs one bitmap kept).
    struct RenderedKey
    {
        float key[8] = {};
        const PageElementSequence* content = nullptr;
    };

    std::unique_ptr<PDFObject> WriteNew(Repository& repository);
    void DropCache();
    // The content loaded for the placing state; null where the state is the default one, the
    // form has no stream of the file to read again, or nothing could be loaded.
    std::shared_ptr<PageElementSequence> ContentPlacedUnder(const GraphicsState& state,
                                                            const CText_Params* textState);
    // keepFirst: the bitmap is kept when rendered first; otherwise only when the same key was
    // rendered before (KeepsRendered).
    Rendered RenderContent(const DrawContext& context, const std::shared_ptr<PageElementSequence>& content,
                           bool keepFirst);
    // Whether a bitmap just rendered for the key is kept: true when the key was rendered lately
    // and not kept; otherwise it is remembered as rendered, and false.
    bool KeepsRendered(const float (&key)[8], const PageElementSequence* content);
    void DrawContent(const DrawContext& context, const std::shared_ptr<PageElementSequence>& content);

    std::shared_ptr<PageRepository> m_resources;
    std::shared_ptr<PageElementSequence> m_content;
    int32_t m_formType = 1;
    Rectangle m_bbox;
    Matrix m_matrix;
    std::shared_ptr<Group> m_group;
    std::unique_ptr<PDFObject> m_metadata;

    // The bitmaps, most recently used first, under their own lock: elements on several pages
    // and threads share them.
    KeptBitmaps<CacheEntry> m_cache{kCacheEntries};
    // The contents loaded for placing states, most recently used first, under their own lock.
    mutable std::mutex m_cacheMutex;
    std::list<std::shared_ptr<PlacedContent>> m_placed;
    // The keys of the last bitmaps rendered and not kept, the newest last, under m_cacheMutex.
    std::vector<RenderedKey> m_renderedOnce;
    // Whether the content paints anything a placing state can change: -1 not yet known.
    std::atomic<int> m_usesPlacingState{-1};
    // Whether an element of the content blends (a form without a group is then drawn straight
    // onto the page): -1 not yet known.
    std::atomic<int> m_blendsWithBackdrop{-1};
    std::atomic<int64_t> m_renderCount{0};
};

} // namespace Zelk
