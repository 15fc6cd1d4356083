#pragma once

// The wrappers of markup annotations: notes, text markup (highlight, underline, squiggly,
// strike-out), stamps and ink drawings. Beside the base wrapper they know the annotation's
// popup (its Open flag) and the popup window bound while it is open and placed (an item of the
// view's MarkupDialogStore), a fill colour for the connector that joins an open popup to the
// selected annotation, and where that connector starts (the anchor). A markup annotation whose
// file gives no /Popup counts as one whose popup is closed: toggling it does nothing.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/interactive/annotations/core/GUIAnnotation.h"
#include "app/interactive/annotations/core/MarkupPopupGeometry.h"

namespace Zelk {
class InkAnnotation;
class MarkupAnnotation;
class PopupAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

struct MarkupDialogStoreItem;

class GUIMarkupAnnotation : public GUIAnnotation
{
public:
    // The connector's fill without an annotation colour (ARGB).
    static constexpr uint32_t kDefaultFill = 0xB2FFC768u;

    GUIMarkupAnnotation(std::shared_ptr<MarkupAnnotation> annotation, BasePage* page,
                        const PagePlacement& placement, WrapperHost* view);
    // A bound popup window is hidden and given back.
    ~GUIMarkupAnnotation() override;

    // Stores the page and the placement when the document is loaded and has the page; then a
    // bound window is laid out, an open popup without one gets one (unless the annotation is
    // deleted), and a bound window whose popup was closed meanwhile (an undo) is given back.
    void SetPlacement(const PagePlacement& placement) override;
    // The deleted flag set; a bound window hidden and given back.
    bool Remove() override;
    // Opens a closed popup (a window bound, kept inside the view) and closes an open one (its
    // window given back), each one step of the view's record; the page and the document
    // modified, the view repainted. An open popup without a window closes without a step.
    // Nothing without a popup.
    void TogglePopup() override;
    // A closed popup opens as TogglePopup opens it; an open one's window comes to the front.
    void OpenPopup();
    void SetPopupOpen(bool open);
    // C through the engine; the connector's fill takes the colour at alpha 0x68 and a bound
    // window the colour.
    void SetColor(uint32_t colorRef) override;
    // The popup window bound to this wrapper; null when none is.
    MarkupDialogStoreItem* GetPopupItem() const { return m_popupItem.get(); }
    // The bound window hidden and given back (the page left the layout).
    void ReleasePopup();

    MarkupAnnotation* GetMarkupAnnotation() const;
    // The annotation's popup; null when the file gives none.
    PopupAnnotation* GetPopup() const;
    void SetPopupsShown(bool shown) { m_popupsShown = shown; }
    bool ArePopupsShown() const { return m_popupsShown; }

    // The connector's fill from C at alpha 0.5 (kDefaultFill without C); ARGB.
    void UpdateFillBrush();
    uint32_t GetFillBrush() const { return m_fillBrush; }
    // Where the connector leaves the annotation's view rectangle for the popup's: a note's
    // centre; the other kinds' nearest rectangle point.
    virtual ClientPoint GetPopupAnchor(const WindowRect& annotation, const WindowRect& popup) const;
    // The connector from the annotation to its popup's rectangle, both mapped to client pixels;
    // none without a popup or with the anchor on a popup corner.
    std::optional<Connector> ComputeConnector() const;
    // The connector filled with the fill colour, while a window is bound and shown inside the
    // view, the popup is open, the wrapper selected and popups shown.
    void DrawConnector(Canvas& canvas) const;

private:
    // A free window of the view's pool bound and laid out (pushed inside the view when asked);
    // false without a pool.
    bool BindPopup(bool keepInsideView);
    void RecordPopup(bool wasOpen);

    bool m_popupsShown = false;
    std::shared_ptr<MarkupDialogStoreItem> m_popupItem;
    uint32_t m_fillBrush = kDefaultFill;
};

// A note: its appearance (the down appearance while selected).
class GUITextAnnotation final : public GUIMarkupAnnotation
{
public:
    using GUIMarkupAnnotation::GUIMarkupAnnotation;
    void Paint(Canvas& canvas) override;
};

// A highlight, underline, squiggly or strike-out: its appearance, outlined in C while selected;
// without one, its view rectangle filled with C at alpha 0.75 (nothing without C or with a border
// width of 0) and, while selected, outlined one pixel wider than the border.
class GUITextMarkupAnnotation final : public GUIMarkupAnnotation
{
public:
    using GUIMarkupAnnotation::GUIMarkupAnnotation;
    void Paint(Canvas& canvas) override;
    ClientPoint GetPopupAnchor(const WindowRect& annotation, const WindowRect& popup) const override;
};

// A stamp, or any other markup annotation: its appearance, nothing without one.
class GUIStampAnnotation : public GUIMarkupAnnotation
{
public:
    using GUIMarkupAnnotation::GUIMarkupAnnotation;
    void Paint(Canvas& canvas) override
    {
        Draw(canvas);
        DrawConnector(canvas);
    }
    ClientPoint GetPopupAnchor(const WindowRect& annotation, const WindowRect& popup) const override;
};

// An ink drawing: its appearance, which the line width command rebuilds.
class GUIInkAnnotation final : public GUIStampAnnotation
{
public:
    using GUIStampAnnotation::GUIStampAnnotation;
    InkAnnotation* GetInk() const;
    // A new solid border of the width (the annotation marked modified); the appearance is not
    // rebuilt: RebuildAppearance does that.
    void SetLineWidth(float width);
    // The strokes drawn anew at the current width and colour; false without strokes.
    bool RebuildAppearance();
};

// The wrapper of the markup annotation's kind.
std::unique_ptr<GUIMarkupAnnotation> MakeMarkupWrapper(std::shared_ptr<MarkupAnnotation> annotation,
                                                       BasePage* page, const PagePlacement& placement,
                                                       WrapperHost* view);

} // namespace Zelk::Gui
