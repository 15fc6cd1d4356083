#pragma once
// PageRendering: the drawing half of a page. It maps page space to device pixels for a zoom and a
// view rotation, keeps one rendered image of the page in a memory canvas, prepares the next one
// when the zoom, rotation or visible part changes (SetDrawingParams, UI thread), renders it
// (RenderImage, render thread), copies it to the screen (PixelCopy) and draws the page straight
// onto any canvas for printing and pictures (DrawPage). The page owns its image canvases;
// imageLock guards them and their parameters, and is held only for short steps, never while the
// elements draw.
//
// The UI thread never touches the pending canvas while a rendering of it runs: it stops the
// render thread before it prepares the next rendering or drops the image.
#include "engine/content/canvas/Canvas.h"
#include "engine/document/pages/BasePage.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/geometry/Rectangle.h"
#include <atomic>
#include <cstdint>
#include <memory>

namespace Zelk {

class Repository;

class PageRendering : public BasePage
{
public:
    PageRendering(CPDF_Page* page, PredefinedAppStreamsMan* appStreams, ColontitleHooks* colontitles,
                  Repository* repository);
    ~PageRendering() override;

    // Sets the redraw flag: the next SetDrawingParams prepares a rendering even if the image fits.
    virtual void Invalidate();
    // The selection highlights of the elements (and of the header/footer blocks) on the canvas at
    // the device matrix moved by the offset.
    virtual void DrawHighlights(Canvas& canvas, int32_t offsetX, int32_t offsetY);

    bool NeedsRedraw() const { return m_redraw; }
    // The annotations the renderings for the screen show (View, all of them, until set); a change
    // flags the page for redrawing.
    void SetScreenAnnotations(const AnnotationsManager::ScreenAnnotations& shown);
    AnnotationsManager::ScreenAnnotations GetScreenAnnotations() const { return m_screenAnnotations.load(); }
    bool IsRendered() const { return m_rendered; }
    // The page's /Rotate (0 without a page dictionary); SetRotation stores a new one.
    int32_t GetRotation() const;
    void SetRotation(int32_t rotation);
    Rectangle GetPageBox() const;
    Extent GetPageBoxSize() const;
    // The crop box's width and height as the page is shown, after its /Rotate.
    Extent GetTurnedPageBoxSize() const;
    Extent GetPageSizeMM() const;
    float GetUnitScaleInch() const;
    float GetUnitScaleMM() const;
    // Device pixels per page unit at zoom 100 on the canvas's device.
    Extent GetDeviceScale(const Canvas& canvas) const;
    // The transform from page space to the canvas's device with which DrawPage draws the page.
    Matrix DeviceMatrixOn(const Canvas& canvas, float zoom, float rotation) const;
    // Takes the canvas's device as the screen: its pixel count and its scale.
    void MeasureDevice(const Canvas& canvas);
    // The crop box at the measured scale, turned with the page.
    Extent GetScaledPageSize() const;
    Extent GetDevicePageSize(const Canvas& canvas, bool swap) const;
    // Page space to device pixels at the zoom (percent) and view rotation (degrees), with or
    // without the page's own /Rotate, at the measured scale.
    Matrix GetDeviceMatrix(float zoom, float rotation, bool withPageRotation) const;
    // The device matrix of the last prepared rendering or direct drawing.
    Matrix GetPageDeviceMatrix() const;
    bool IsImageFor(const WindowRect& visible, float zoom, float rotation) const;
    bool IsPendingFor(const WindowRect& visible, float zoom, float rotation) const;

    // Prepares the next rendering on the device canvas: false when the image already serves.
    // Small pages are rendered whole, larger ones only in their visible part. Raises
    // CRendering_Exception 77 when no memory canvas can be made.
    bool SetDrawingParams(Canvas& device, float zoom, float rotation, const WindowRect& visible);
    // Renders the prepared rendering and makes it the image; false (the old image kept, the
    // prepared one dropped) when the stop flag ends it or nothing is prepared.
    bool RenderImage(const std::atomic<bool>* stop);
    // Copies the image to the destination, whose pixel offset is the page's device origin: whole
    // at the image's zoom and rotation, else the overlapping part stretched. False without a
    // valid image. Raises CRendering_Exception 79 when the transfer fails.
    bool PixelCopy(Canvas& destination, float zoom, float rotation, const WindowRect& visible,
                   const Point& offset);
    // Draws the page straight onto the canvas (printing, pictures), with the annotations the rule
    // shows.
    bool DrawPage(Canvas& canvas, float zoom, float rotation, const std::atomic<bool>* stop,
                  AnnotationsManager::DrawRule annotations = AnnotationsManager::DrawRule::View);
    void DropImage();
    int64_t GetImagePixelCount() const;

    // The image's part of the page and the prepared rendering's, in device pixels (y1 bottom).
    Rectangle GetImageRect() const;
    Rectangle GetPendingRect() const;
    bool HasPending() const;
    bool IsImageValid() const { return m_imageValid; }

private:
    // Draws the elements, the header/footer blocks and then the annotations the rule shows (less
    // those paintedOver leaves to a view), unless stopped in between.
    void DrawContent(const DrawContext& context, AnnotationsManager::DrawRule annotations,
                     uint32_t paintedOver = 0);
    bool IsTurnedOddly() const;
    // The device matrix at the given device scale (device pixels per page unit at zoom 100).
    Matrix DeviceMatrixAt(const Extent& scale, float zoom, float rotation, bool withPageRotation) const;

    std::unique_ptr<Canvas> m_image;
    Rectangle m_imageRect;
    float m_imageZoom = 100.0f;
    float m_imageRotation = 0.0f;
    std::unique_ptr<Canvas> m_pending;
    Rectangle m_pendingRect;
    float m_pendingZoom = 100.0f;
    float m_pendingRotation = 0.0f;
    // The canvas of an image that gave way to a newer one, kept so that its pixels are reused.
    std::unique_ptr<Canvas> m_spare;
    std::atomic<bool> m_rendered{false};
    // Read by the render thread, set on the UI thread.
    std::atomic<AnnotationsManager::ScreenAnnotations> m_screenAnnotations{AnnotationsManager::ScreenAnnotations{}};
    std::atomic<bool> m_imageValid{false};
    int32_t m_screenPixels = 0;
    mutable CriticalSection m_imageLock;
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
};

} // namespace Zelk
