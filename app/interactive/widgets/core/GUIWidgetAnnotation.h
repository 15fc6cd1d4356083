#pragma once

// GUIWidgetAnnotation: the on-page wrapper of one form widget in one view. It carries the
// widget's interactive state (hovered, focused, highlighted), turns pointer, focus and key input
// into the form events of the widget's and its field's action chains (FormEvents), commits a new
// value as one undoable step of the view's record followed by the document's calculations, and
// paints the widget's appearance with the hover and focus outline and the field tint. The kinds
// (text, button, choice) answer typing, ticking and choosing on top of it; a widget of no kind we
// edit gets this base, which fires the events and edits nothing.
//
// Ownership: as every wrapper, it shares the widget with the page's store and borrows page and
// view; its manager's list owns it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/interactive/annotations/core/GUIAnnotation.h"
#include "app/operations/core/ScriptHost.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class FormField;
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::App {
class FontsManager;
} // namespace Zelk::App

namespace Zelk::Gui {

class WidgetHost;

// A key as the widgets see it: our key code (KeyboardInput's), and the modifiers held.
struct WidgetKey
{
    int32_t code = 0;
    bool ctrl = false;
    bool shift = false;
};

class GUIWidgetAnnotation : public GUIAnnotation
{
public:
    // A change of width or height this large or larger builds the appearance again; smaller ones
    // only stretch the appearance there is.
    static constexpr float kRebuildStep = 0.05f;
    // The field tint, ARGB: alpha 100 of 255 over the page.
    static constexpr uint32_t kTint = 0x649696C8;
    // The cursor codes the events answer: the pointing hand (a field takes the pointer), the
    // I-beam (a text field).
    static constexpr int32_t kCursorHand = 10;
    static constexpr int32_t kCursorText = 6;

    enum Kind : int32_t
    {
        kOther = 0,
        kText = 1,
        kPushButton = 2,
        kRadioButton = 3,
        kCheckBox = 4,
        kListBox = 5,
        kComboBox = 6,
        kSignature = 7,
    };

    GUIWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget, BasePage* page, WrapperHost* view);
    ~GUIWidgetAnnotation() override;

    // The kind by the widget's field: type and flags.
    static int32_t KindOf(const WidgetAnnotation& widget);
    int32_t GetWidgetKind() const { return KindOf(*m_widget); }

    // Stores the page and the placement when the document is loaded and has the page.
    void SetPlacement(const PagePlacement& placement) override;
    // Places a wrapper made outside a build (a field tool's, a signed field's) on the page of the
    // index: the page's placement when it is laid out, else the page alone.
    void PlaceOnPage(int32_t pageIndex);
    // A widget whose formatted text is due (loaded, or its field's value changed elsewhere) and
    // that is not being edited shows it now. Runs the Format scripts: never inside a paint.
    void FormatIfPending();
    // The appearance (outlined while hovered or focused outside the design mode), then the tint.
    void Paint(Canvas& canvas) override;
    // Marks the widget deleted in its page's store.
    bool Remove() override;
    // Widgets have no popup.
    void TogglePopup() override {}

    WidgetAnnotation& GetWidget() const { return *m_widget; }
    const std::shared_ptr<WidgetAnnotation>& GetSharedWidget() const { return m_widget; }
    std::shared_ptr<FormField> GetField() const;
    // The field's full name as text; empty without a field.
    std::u16string GetFieldName() const;
    // Sets the widget's Rect; builds its appearance again when the width or the height differs by
    // kRebuildStep or more from the size the appearance was last built for (the Rect's size when
    // the wrapper was made), so that a drag in many small steps still ends with a fitting one.
    virtual void SetRect(const Rectangle& rect);

    // ---- State ----
    bool IsHovered() const { return m_hovered; }
    bool IsFocused() const { return m_focused; }
    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted(bool on) { m_highlighted = on; }
    // A widget without field counts as read-only.
    bool IsReadOnly() const;
    // Visible, not deleted, shown and not read-only.
    bool IsFocusable() const;

    // ---- Pointer, focus and keys (cursor codes: -1 none) ----
    virtual int32_t OnMouseEnter();
    virtual int32_t OnMouseExit();
    virtual int32_t OnMouseDown(const Point& point);
    // byPointer: the release came from the person's pointer (the activation action runs as theirs).
    virtual int32_t OnMouseUp(const Point& point, bool byPointer = true);
    virtual int32_t OnMouseMoveInside(const Point& point, bool buttonDown);
    virtual void OnFocus();
    virtual void OnBlur();
    // Keys and characters: whether the widget took them.
    virtual bool OnKeyDown(const WidgetKey&) { return false; }
    virtual bool OnKeyUp(const WidgetKey&) { return false; }
    virtual bool OnChar(char32_t, bool /*ctrl*/) { return false; }
    // The clipboard and the in-place history: whether the widget took the command.
    virtual bool Copy() { return false; }
    virtual bool Cut() { return false; }
    virtual bool Paste() { return false; }
    virtual bool Undo() { return false; }
    virtual bool Redo() { return false; }
    virtual bool HasSelection() const { return false; }
    // The caret's two ends in page space; false when the widget shows none.
    virtual bool GetCaretPoints(Point&, Point&) { return false; }
    // The text the widget shows now (the value, formatted, or what is being typed).
    virtual std::u16string GetShownText() const;

    // ---- The field's events (each false or unchanged without a script that says otherwise) ----
    // Keystroke: the change offered over the value's selected range; rc, and the change as the
    // scripts left it.
    bool OnKeystroke(CUString& change, bool willCommit, const CUString& value, int32_t selStart,
                     int32_t selEnd);
    bool OnValidate(const CUString& value);
    // The value formatted by the field's Format chain; the value unchanged without one.
    CUString OnFormat(const CUString& value);

    // ---- Look and flags (the form properties' accessors) ----
    // Colours cross as 0x00BBGGRR. Each setter changes the widget or its field (the appearance is
    // built again), repaints the view and marks the document modified unless it says otherwise.
    // Shown: neither Hidden nor NoView. SetShown(false) sets Hidden, true clears both.
    void SetShown(bool shown);
    // The field's flags; a widget without field reads read-only and no-export, not required, and
    // its setters change nothing. They neither repaint nor lay out.
    bool IsRequired() const;
    bool IsNoExport() const;
    void SetReadOnly(bool on);
    void SetRequired(bool on);
    void SetNoExport(bool on);
    // In points; a new width lays the widget out again.
    float GetBorderWidth() const;
    void SetBorderWidth(float width);
    int32_t GetBorderStyle() const;
    void SetBorderStyle(int32_t style);
    int32_t GetHighlightMode() const;
    void SetHighlightMode(int32_t mode);
    // MK BC; 0 without one.
    uint32_t GetBorderColor() const;
    // A grey (three equal components) is stored as DeviceGray, any other colour as DeviceRGB.
    void SetBorderColor(uint32_t colorRef);
    // MK BG; kNoBackground without one.
    static constexpr uint32_t kNoBackground = 0x787878;
    uint32_t GetBackgroundColor() const;
    void SetBackgroundColor(uint32_t colorRef);
    bool IsBackgroundTransparent() const;
    // true removes MK BG; false makes it white.
    void SetTransparentBackground(bool transparent);
    // The face of the text attributes; SetFont takes the face in the wrapper's font style, or in
    // the regular style when the face has no such style (the style then becomes regular); an
    // unset size becomes the automatic one.
    std::u16string GetFontName() const;
    virtual void SetFont(const std::u16string& face);
    // The same with the faces of the catalogue given (SetFont asks the installed fonts').
    void SetFontFrom(const App::FontsManager& fonts, const std::u16string& face);
    // The style bits: 1 regular, 2 bold, 4 italic, 8 bold italic; a widget with a face takes the
    // face again in the new style.
    uint32_t GetFontStyle() const { return m_fontStyle; }
    void SetFontStyle(uint32_t style);
    // In points; 0 is the automatic size.
    float GetFontSize() const;
    virtual void SetFontSize(float size);
    uint32_t GetTextColor() const;
    // Opaque; no new layout.
    virtual void SetTextColor(uint32_t colorRef);
    // The field's TU; the setter marks the field modified only.
    std::u16string GetTooltip() const;
    void SetTooltip(const std::u16string& tip);
    // The kinds with a layout of their own (the text's lines, the list's bar) place it again.
    virtual void UpdateLayout() {}

    // The value commit: one step of the view's record, the field (and its other widgets) set from
    // this widget, the document's calculations, the view repainted and the document modified.
    void CommitValue(const CUString& value);
    // The document's calculation pass, when the document is open.
    void Recalculate();

protected:
    WidgetHost* GetWidgetHost() const;
    // The widget's own trigger chain (E X D U Fo Bl) dispatched as the named event; the result.
    App::ScriptEventResult FireWidgetEvent(int32_t trigger, const char16_t* name, bool withValue,
                                           bool userInitiated = true);
    // Draws the appearance and, outside the design mode while hovered or focused, its outline.
    virtual void PaintAppearance(Canvas& canvas);
    // Called when the field's value is shown again from the field (after a commit, a refusal or
    // a placement with the format due); the text kinds show the formatted value.
    virtual void ShowFieldValue() {}
    void MarkModified();
    // The view repainted and the document modified, after a change of look.
    void Changed();

private:
    std::shared_ptr<WidgetAnnotation> m_widget;
    Extent m_builtSize;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_highlighted = false;
    uint32_t m_fontStyle = 1;
};

} // namespace Zelk::Gui
