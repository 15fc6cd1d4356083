/*
 * Stands in for a real drawing surface so that a test can run drawing code and then compare what
 * it asked for. Calls end either in the texts and strokes lists or in an empty body. The two lists
 * take their place from different sources: DrawText reads the canvas's current transform, which
 * SaveState and RestoreState stack, while the stroke calls keep the matrix passed to them. Each
 * list is in call order, but the order between a text and a stroke is not kept. Nothing here
 * empties the lists, so a canvas used for a second drawing still holds the first.
 */
#pragma once

// A canvas that draws nothing and records the texts handed to it with the place of their
// top-left corner (the transform's translation when drawn), and the rectangles and lines stroked
// with their pens and matrices; a text measures 6 pixels a character by 12. Saved states keep the
// transform.
#include <string>
#include <vector>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/canvas/Region.h"
#include "engine/objects/base/UString.h"

namespace ZelkTest {

class RecordingCanvas : public Zelk::Canvas
{
public:
    struct Text
    {
        std::string text;
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
    };

    RecordingCanvas() : Canvas(1000.0f, 1000.0f) {}

    // The line flag tells which geometry counts: from and to when true, rect when false; the
    // others stay default. The stroke methods fill this struct by position, so moving a member
    // means changing both of them.
    struct Stroke
    {
        bool line = false;
        Zelk::Point from;
        Zelk::Point to;
        Zelk::Rectangle rect;
        uint32_t argb = 0;
        float width = 0.0f;
        std::vector<float> dashes;
        // Stored beside the geometry, not applied to it: from, to and rect stay in the caller's
        // coordinates.
        Zelk::Matrix matrix;
    };

    std::vector<Text> texts;
    std::vector<Stroke> strokes;

    void MatrixChanged() override {}
    std::unique_ptr<Canvas> CreateCompatible(float, float) override { return nullptr; }
    Zelk::Extent GetDeviceResolution() const override { return {1000.0f, 1000.0f}; }
    // Agrees with the other two metrics: 1000 pixels at 96 per inch are about 10.42 inches, or
    // roughly 264 mm.
    Zelk::Extent GetDeviceSizeMM() const override { return {264.0f, 264.0f}; }
    Zelk::Extent GetDeviceDPI() const override { return {96.0f, 96.0f}; }
    void SaveState() override { m_saved.push_back(GetMatrix()); }
    void RestoreState() override
    {
        // A restore without a matching save leaves the transform as it is; calling back() on an
        // empty vector would be undefined.
        if (m_saved.empty())
            return;
        MatrixRef() = m_saved.back();
        m_saved.pop_back();
    }
    // Only the Stroke calls for rectangles and lines are recorded; a rectangle outlined through
    // this call leaves no entry, although it has a pen.
    void DrawRectangle(const Zelk::Rectangle&, const Zelk::Pen&, const Zelk::Brush&,
                       const Zelk::Matrix&) override
    {
    }
    void FillRectangle(const Zelk::Rectangle&, const Zelk::Brush&, const Zelk::Matrix&) override {}
    void StrokeRectangle(const Zelk::Rectangle& rect, const Zelk::Pen& pen,
                         const Zelk::Matrix& matrix) override
    {
        strokes.push_back({false, {}, {}, rect, pen.GetColor(), pen.GetWidth(), pen.GetDashArray(), matrix});
    }
    void DrawRectangleCurrent(const Zelk::Rectangle&) override {}
    void DrawEllipse(const Zelk::Rectangle&, const Zelk::Pen&, const Zelk::Brush&,
                     const Zelk::Matrix&) override
    {
    }
    void FillEllipse(const Zelk::Rectangle&, const Zelk::Brush&, const Zelk::Matrix&) override {}
    void StrokeEllipse(const Zelk::Rectangle&, const Zelk::Pen&, const Zelk::Matrix&) override {}
    void DrawEllipseCurrent(const Zelk::Rectangle&) override {}
    void StrokeRoundedRectangle(const Zelk::Rectangle&, float, const Zelk::Pen&, const Zelk::Matrix&) override
    {
    }
    void StrokeQuadrangle(const Zelk::Quadrangle&, const Zelk::Pen&, const Zelk::Matrix&) override {}
    void StrokeLine(const Zelk::Point& from, const Zelk::Point& to, const Zelk::Pen& pen,
                    const Zelk::Matrix& matrix) override
    {
        strokes.push_back({true, from, to, {}, pen.GetColor(), pen.GetWidth(), pen.GetDashArray(), matrix});
    }
    void DrawLineCurrent(const Zelk::Point&, const Zelk::Point&) override {}
    void FillPolygon(std::span<const Zelk::Point>, const Zelk::Brush&, const Zelk::Matrix&) override {}
    void StrokePolygon(std::span<const Zelk::Point>, const Zelk::Pen&, const Zelk::Matrix&) override {}
    void DrawPolygonCurrent(std::span<const Zelk::Point>) override {}
    void FillRegion(const Zelk::Region&, const Zelk::Brush&, const Zelk::Matrix&) override {}
    void InvertQuadrangle(const Zelk::Quadrangle&, const Zelk::Matrix&) override {}
    void InvertRectangle(const Zelk::Rectangle&, const Zelk::Matrix&) override {}
    void InvertRegion(const Zelk::Region&, const Zelk::Matrix&) override {}
    void DrawText(const Zelk::CUString& text) override
    {
        float a, b, c, d, e, f;
        // The call brings no position, so the translation e, f is the only source of it. Scale and
        // rotation in a to d are dropped: "Total" drawn at translation (72, 700) is recorded as x
        // 72, y 700, width 30, even under a scale of 2.
        GetMatrix().GetValues(a, b, c, d, e, f);
        texts.push_back({text.ToUtf8(), e, f, MeasureText(text).width});
    }
    void StrokePath(const Zelk::Path&, const Zelk::Pen&) override {}
    void FillPath(const Zelk::Path&, const Zelk::Brush&) override {}
    void DrawImageWithAttributes(const Zelk::Image&, const Zelk::ImageAttributes&) override {}
    void DrawImage(const Zelk::Image&) override {}
    void FillMask(const Zelk::Image&, const Zelk::ImageAttributes&, const Zelk::Matrix&,
                  const Zelk::Brush&) override
    {
    }
    void SetClipRegion(const Zelk::Region&, int32_t) override {}
    void SetClipPath(const Zelk::Path&, int32_t) override {}
    std::shared_ptr<Zelk::Region> GetClip() override { return nullptr; }
    ClipStart GetClipStart() const override
    {
        ClipStart start;
        return start;
    }
    bool RecallClip(const void*, const ClipStart&) override { return false; }
    void RememberClip(std::shared_ptr<const void>, const ClipStart&) override {}
    void FillClip(const std::shared_ptr<Zelk::Color>&) override {}
    // Does not empty texts or strokes.
    void Clear(uint32_t) override {}
    Zelk::Extent MeasureText(const Zelk::CUString& text) override
    {
        // Counts the elements of Str(), not glyphs, so no font affects a layout: "abc" gives 18 by
        // 12, an empty text 0 by 12.
        return {6.0f * static_cast<float>(text.Str().size()), 12.0f};
    }
    bool StretchTo(Canvas&, const Zelk::Extent&, const Zelk::Extent&, const Zelk::Matrix&,
                   const Zelk::Matrix&) override
    {
        return false;
    }
    bool CopyTo(Canvas&, const Zelk::Extent&, const Zelk::Matrix&, const Zelk::Matrix&) override
    {
        return false;
    }
    void SetHighQualityInterpolation(bool) override {}
    // Stays false whatever the setter was given, as does IsAntialias.
    bool IsHighQualityInterpolation() const override { return false; }
    void SetAntialias(bool) override {}
    bool IsAntialias() const override { return false; }
    void ConvertToBlackAndWhite() override {}

private:
    // Copies of the transform, last saved first restored; clip and drawing settings are not part
    // of a saved state.
    std::vector<Zelk::Matrix> m_saved;
};

} // namespace ZelkTest
