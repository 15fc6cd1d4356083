#pragma once

// CairoCanvas: the canvas on cairo surfaces. Four kinds: on a device (the surface an
// IDeviceContext lends; the device is borrowed and outlives the canvas), a memory canvas with
// pixels of its own (made only by CreateCompatible of another canvas, keeping a copy of that
// device's metrics, rebound by Reset), and on an Image, drawing into its pixels (indexed images
// cannot be drawn into), and on a vector surface (a PDF surface's page), where paths, pictures and
// text stay what they are and fonts are handed to cairo to embed. The canvas keeps its clip in device space
// (CanvasClip) and its saved states itself; a cairo call that fails leaves its status here and a fresh cairo
// context takes over the canvas's state, so that one failure never silences the canvas.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/CanvasClip.h"
#include "engine/content/canvas/DeviceContext.h"
#include "engine/content/canvas/ImageReduction.h"
#include "engine/content/canvas/MaskCompositing.h"
#include "engine/content/canvas/VectorFonts.h"

namespace Zelk {

// Row by row from the top of a surface, the columns [x0, x1) of each row that may have changed
// (none where x1 <= x0).
struct RowSpan
{
    int x0 = 0;
    int x1 = 0;
};
using DrawnRows = std::vector<RowSpan>;

class CairoCanvas final : public Canvas
{
public:
    // On the device's surface, of the size.
    CairoCanvas(IDeviceContext& device, float width, float height);
    // On the image's pixels: the size is the image's, the metrics its pixels at its resolution.
    explicit CairoCanvas(std::shared_ptr<Image> image);
    // On a vector surface, borrowed: width × height device units at dpi units per inch (the
    // canvas sets the surface's device scale to that). Text goes to cairo as glyphs of the fonts'
    // own programs through fonts, which the pages of one surface share. Where the canvas paints
    // pictures of its own (soft masks, clips of unions), they are at dpi.
    CairoCanvas(cairo_surface_t* surface, float width, float height, double dpi,
                std::shared_ptr<VectorFonts> fonts);
    ~CairoCanvas() override;

    void MatrixChanged() override;

    std::unique_ptr<Canvas> CreateCompatible(float width, float height) override;
    void Reset(float width, float height, Canvas* reference) override;
    Extent GetDeviceResolution() const override;
    Extent GetDeviceSizeMM() const override;
    Extent GetDeviceDPI() const override;
    void SaveState() override;
    void RestoreState() override;

    void DrawRectangle(const Rectangle& rectangle, const Pen& pen, const Brush& brush,
                       const Matrix& matrix) override;
    void FillRectangle(const Rectangle& rectangle, const Brush& brush, const Matrix& matrix) override;
    void StrokeRectangle(const Rectangle& rectangle, const Pen& pen, const Matrix& matrix) override;
    void DrawRectangleCurrent(const Rectangle& rectangle) override;
    void DrawEllipse(const Rectangle& rectangle, const Pen& pen, const Brush& brush,
                     const Matrix& matrix) override;
    void FillEllipse(const Rectangle& rectangle, const Brush& brush, const Matrix& matrix) override;
    void StrokeEllipse(const Rectangle& rectangle, const Pen& pen, const Matrix& matrix) override;
    void DrawEllipseCurrent(const Rectangle& rectangle) override;
    void StrokeRoundedRectangle(const Rectangle& rectangle, float radius, const Pen& pen,
                                const Matrix& matrix) override;
    void StrokeQuadrangle(const Quadrangle& quad, const Pen& pen, const Matrix& matrix) override;
    void StrokeLine(const Point& from, const Point& to, const Pen& pen, const Matrix& matrix) override;
    void DrawLineCurrent(const Point& from, const Point& to) override;
    void FillPolygon(std::span<const Point> points, const Brush& brush, const Matrix& matrix) override;
    void StrokePolygon(std::span<const Point> points, const Pen& pen, const Matrix& matrix) override;
    void DrawPolygonCurrent(std::span<const Point> points) override;
    void FillRegion(const Region& region, const Brush& brush, const Matrix& matrix) override;
    void InvertQuadrangle(const Quadrangle& quad, const Matrix& matrix) override;
    void InvertRectangle(const Rectangle& rectangle, const Matrix& matrix) override;
    void InvertRegion(const Region& region, const Matrix& matrix) override;
    void DrawText(const CUString& text) override;
    void StrokePath(const Path& path, const Pen& pen) override;
    void FillPath(const Path& path, const Brush& brush) override;
    // A plain colour, antialiased, is painted through the shared glyph masks (GlyphMaskCache);
    // glyphs too large for a mask, and other brushes, are filled as outlines.
    void FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix,
                    const Brush& brush) override;
    // Placed by the matrix times the transform, which neither cairo's state nor the canvas's
    // takes up, unless the glyphs are filled as outlines.
    void FillGlyphs(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix, const Brush& brush,
                    const Matrix& matrix) override;
    bool KeepsTextAsText() const override { return m_kind == Kind::Vector && m_fonts != nullptr; }
    bool FillFontGlyphs(const std::shared_ptr<FontResource>& font, std::span<const FontGlyph> glyphs,
                        const Matrix& glyphMatrix, const Brush& brush, const Matrix& matrix) override;
    void BeginKnockoutGroup(const Path& path, const Pen* pen) override;
    void KnockOut() override;
    void EndKnockoutGroup() override;
    void DrawImageWithAttributes(const Image& image, const ImageAttributes& attributes) override;
    void DrawImage(const Image& image) override;
    bool TakesEncodedPictures() const override { return m_kind == Kind::Vector; }
    // On a vector surface: the data ride with the pixels (CAIRO_MIME_TYPE_JPEG), which cairo's PDF
    // surface writes in their place; the pixels stay for what cairo itself draws as a picture.
    bool DrawJpegImage(const Image& image, std::vector<uint8_t> jpeg, uint64_t id) override;
    void FillMask(const Image& mask, const ImageAttributes& attributes, const Matrix& placement,
                  const Brush& brush) override;
    void SetClipRegion(const Region& region, int32_t combineMode) override;
    void SetClipPath(const Path& path, int32_t combineMode) override;
    std::shared_ptr<Region> GetClip() override;
    ClipStart GetClipStart() const override;
    bool RecallClip(const void* key, const ClipStart& start) override;
    void RememberClip(std::shared_ptr<const void> key, const ClipStart& start) override;
    void FillClip(const std::shared_ptr<Color>& color) override;
    void Clear(uint32_t argb) override;
    Extent MeasureText(const CUString& text) override;
    bool StretchTo(Canvas& destination, const Extent& destinationSize, const Extent& sourceSize,
                   const Matrix& destinationMatrix, const Matrix& sourceMatrix) override;
    bool CopyTo(Canvas& destination, const Extent& size, const Matrix& destinationMatrix,
                const Matrix& sourceMatrix) override;
    void SetHighQualityInterpolation(bool highQuality) override;
    bool IsHighQualityInterpolation() const override { return m_highQuality; }
    void SetAntialias(bool antialias) override;
    bool IsAntialias() const override { return m_antialias; }
    void ConvertToBlackAndWhite() override;

    bool IsMemoryCanvas() const { return m_kind == Kind::Memory; }
    // The surface drawn on, borrowed; null when the canvas has none.
    cairo_surface_t* GetSurface() const { return m_surface.get(); }
    // The status of the last cairo call that failed (or of a transform that cannot be used);
    // success when none has.
    cairo_status_t GetLastStatus() const { return m_lastStatus; }

    // The box of device pixels the canvas may have changed since it last cleared its pixels to
    // argb (writing them itself), outside which every pixel still has that colour; none when it
    // has not cleared them to argb since it was made or bound. A caller that draws page after page
    // on the same pixels clears only this box for the next page (ClearWithin).
    std::optional<PixelBox> GetDrawnSinceClear(uint32_t argb) const;
    // As Clear, for pixels the caller knows to be argb outside the box already (as the box an
    // earlier canvas on the same pixels gave by GetDrawnSinceClear): only the box is written.
    void ClearWithin(uint32_t argb, const PixelBox& box);
    // As GetDrawnSinceClear, row by row (one span for each row of the surface): what was drawn
    // since the canvas cleared its pixels to argb, where lines of text leave the rows between
    // them and beside short lines alone.
    std::optional<DrawnRows> GetDrawnRowsSinceClear(uint32_t argb) const;
    // As ClearWithin, for the rows an earlier canvas on the same pixels gave by
    // GetDrawnRowsSinceClear: only their spans are written (everything, as Clear, when the rows
    // are not the surface's).
    void ClearWithin(uint32_t argb, const DrawnRows& rows);

    // Memory canvases are made by CreateCompatible.
    class Key
    {
        friend class CairoCanvas;
        Key() = default;
    };
    CairoCanvas(Key, const DeviceMetrics& metrics, float width, float height);

private:
    enum class Kind
    {
        Device,
        Memory,
        Image,
        Vector,
    };

    struct SavedState
    {
        Matrix transform;
        std::shared_ptr<const CanvasClip> clip;
        bool antialias = true;
        bool highQuality = true;
        float strokeAlpha = 1.0f;
        float fillAlpha = 1.0f;
        int32_t blendMode = 0;
        uint64_t generation = 0;
    };

    // A memory canvas's pixels of the rounded size, reusing the storage it has when that is big
    // enough and not far bigger.
    void BindMemory(float width, float height);
    // A fresh cairo context on the surface with the canvas's state.
    void MakeContext();
    void ApplyTransform();
    // Notes a failed cairo call and replaces the context it left unusable.
    void CheckStatus();
    // Whether drawing can go on: a context, a usable transform and no stop.
    bool Ready() const { return m_context && m_transformUsable && !IsStopped(); }

    // Runs paint under the matrix (null: none) with the clip in force, the canvas's state put
    // back afterwards. paint builds and paints with the context it is given.
    template <class Paint> void Draw(const Matrix* matrix, Paint&& paint);
    // The image's pixels with the attributes applied: its own surface when there are none, else
    // the picture its cache keeps for them, prepared (and kept) now when there is none. Null when
    // the drawing stopped or the image has no pixels.
    CairoSurface AttributedPixels(const Image& image, const ImageAttributes& attributes);
    // The image averaged down by the reduction, the attributes applied to its samples first: the
    // picture its cache keeps for both, prepared (and kept) now when there is none. Null when the
    // drawing stopped or the image has no pixels.
    CairoSurface ReducedPixels(const Image& image, const ImageAttributes& attributes,
                               ImageReduction reduction);
    // The clip in force on the context as whole-pixel boxes of the surface, its matrix the
    // identity (null when the clip is not such boxes, or the context is not the canvas's own),
    // kept while the clip and the context stay.
    const std::vector<PixelBox>* ClipBoxes(cairo_t* context);
    // For a paint Draw runs: what it paints stays within the context's path grown by the reach
    // (device pixels), the box Draw notes instead of the clip's.
    void PaintsWithinPath(cairo_t* context, double reach);
    // After PaintsWithinPath: takes cairo's clip off the context for this paint when the clip
    // covers the whole box it paints within.
    void DropClipAroundPainted(cairo_t* context);
    // As PaintsWithinPath for a paint within the box (0, 0, width, height) of the current space.
    void PaintsWithinBox(cairo_t* context, int width, int height);
    // Notes that the pixels in the box (device pixels), or anywhere, may have changed; a canvas
    // on an image also tells the image.
    void NoteDrawn(const PixelBox& box);
    void NoteDrawn();
    // As NoteDrawn, for a box within the surface already.
    void NoteDrawnWithin(const PixelBox& box);
    // Sets the pixels of the box to argb (see FillSurfaceBox), then notes the canvas cleared.
    bool ClearBox(uint32_t argb, const PixelBox& box);
    // The same for the spans of the rows (within the box that holds them all).
    bool ClearBox(uint32_t argb, const PixelBox& box, const DrawnRows* rows);
    // Draws the pixels onto (0, 0, w, h) of the current space at the opacity, their edges held.
    void DrawPixels(cairo_surface_t* pixels, float alpha);
    // Draws pixels reduced from a picture of width × height samples onto (0, 0, width, height),
    // each over the block of samples it stands for, always filtered smoothly, at the opacity.
    void DrawReducedPixels(cairo_surface_t* pixels, int width, int height, ImageReduction reduction,
                           float alpha);
    // Draws the pixels, held for an upright picture drawn below three quarters of its size in
    // either direction (and not above it in the other), averaged onto the device pixels they
    // cover; false (nothing drawn) for others, which cairo filters itself.
    bool DrawResampled(cairo_surface_t* pixels, const cairo_matrix_t& toDevice);
    // FillGlyphs under the matrix (null: none).
    void FillGlyphsUnder(std::span<const GlyphPlacement> glyphs, const Matrix& glyphMatrix,
                         const Brush& brush, const Matrix* matrix);
    // Inverts the pixels covered by an A8 mask of the surface's size.
    void InvertCoverage(cairo_surface_t* mask);
    bool Transfer(Canvas& destination, const Extent& destinationSize, const Extent& sourceSize,
                  const Matrix& destinationMatrix, const Matrix& sourceMatrix);
    void SetClipShape(std::shared_ptr<const ClipShape> shape, int32_t combineMode);
    int SurfaceWidth() const;
    int SurfaceHeight() const;

    Kind m_kind;
    IDeviceContext* m_device = nullptr;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<VectorFonts> m_fonts;
    DeviceMetrics m_metrics;
    CairoSurface m_storage;
    CairoSurface m_surface;
    CairoContext m_context;
    uint64_t m_generation = 0;
    cairo_status_t m_lastStatus = CAIRO_STATUS_SUCCESS;
    bool m_transformUsable = true;
    bool m_antialias = true;
    bool m_highQuality = true;
    std::shared_ptr<const CanvasClip> m_clip;
    std::vector<SavedState> m_saved;
    // The knockout group in progress (only the outermost of nested ones is drawn as a group):
    // how deep the calls nest, whether a group was pushed and its paints now replace, the blend
    // mode it meets the canvas in, the clip it began under, whose mask acts once, on the group,
    // not on each paint inside it, and the context it was pushed on.
    int32_t m_groupDepth = 0;
    bool m_inGroup = false;
    bool m_knockout = false;
    int32_t m_groupBlend = 0;
    std::shared_ptr<const CanvasClip> m_groupClip;
    uint64_t m_groupGeneration = 0;
    // Clips remembered for lists of clips, most recent last (at most kBudgetRememberedClips).
    struct RememberedClip
    {
        std::shared_ptr<const void> key;
        ClipStart start;
        std::shared_ptr<const CanvasClip> clip;
    };
    std::vector<RememberedClip> m_remembered;
    // The colour the canvas last cleared its pixels to, and the box drawn since (see
    // GetDrawnSinceClear).
    std::optional<uint32_t> m_clearedTo;
    PixelBox m_drawn;
    // The same row by row, kept only from the canvas's first clear of its pixels by writing them
    // (a page drawn after a page); one span for each row of the surface then.
    DrawnRows m_drawnRows;
    // What ClipBoxes found for the clip record and context it was asked for last (the record
    // held, so that its address is not taken by another meanwhile).
    struct KeptClipBoxes
    {
        bool known = false;
        std::shared_ptr<const CanvasClip> clip;
        uint64_t generation = 0;
        bool representable = false;
        std::vector<PixelBox> boxes;
    };
    KeptClipBoxes m_clipBoxes;
    // Set by a paint Draw runs that wrote only within a box it knows (glyphs composited straight
    // into the pixels), which Draw notes instead of the whole clip.
    std::optional<PixelBox> m_paintedWithin;
    // Where the glyphs of the run FillGlyphs paints land, kept between runs for its room.
    struct GlyphSpot
    {
        bool placed = false;
        double originX = 0, originY = 0;
        int64_t px = 0, py = 0;
        int subX = 0, subY = 0;
        size_t hash = 0;
    };
    std::vector<GlyphSpot> m_glyphSpots;
    // A glyph mask's rows copied into rows of whole 32-bit words, as a cairo surface has them
    // (masks are kept unpadded), for glyphs left to cairo to paint.
    std::vector<uint8_t> m_maskRows;
    // The premultiplied pixel of the colour glyphs were last composited in.
    struct GlyphColour
    {
        uint32_t argb = 0;
        uint32_t pixel = 0; // of transparent black
    };
    GlyphColour m_glyphColour;
    // Whether the context of the generation draws straight onto the surface, as glyph runs found.
    struct StraightContext
    {
        uint64_t generation = 0; // none: contexts start at 1
        bool straight = false;
    };
    StraightContext m_straight;
};

} // namespace Zelk
