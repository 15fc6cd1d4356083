#pragma once

// GUIWidgetAnnotationsManager: the form-field wrappers of one view, and the form filling on them.
// It wraps the widgets of laid-out pages by their kind, keeps the one focused widget (which takes
// keys, characters and the clipboard), walks the focus with Tab and Shift+Tab, hands the pointer
// to the widget under it (entering and leaving widgets as it moves, a press only to a widget the
// pointer has entered), paints the widgets with the focused one on top and its caret, and tints
// every fillable widget while the field highlight is on. The radio buttons the view's tool makes
// join one group until the tool is chosen again.
//
// Wrappers are never dropped under their own events: a script that lays the pages out anew (a new
// page, a page edit) while an event of this manager runs has the drop done when the outermost
// event ends.
#include <cstdint>
#include <memory>
#include <string>

#include "app/commands/core/services/InteractiveServices.h"
#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"

namespace Zelk {
class AcroForm;
class FormField;
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

// Whether the form holds a field a person can fill in: a terminal field that is not read-only and
// not a signature field. A view of such a form opens ready to fill (the hand tool).
bool HasFillableFields(const AcroForm& form);

class GUIWidgetAnnotationsManager final : public GUIAnnotationsManager,
                                          public App::GUIWidgetAnnotationsManager
{
public:
    // The pen of the focused text field's caret, ARGB.
    static constexpr uint32_t kCaretColour = 0xFF000000;

    explicit GUIWidgetAnnotationsManager(WrapperHost& view);
    ~GUIWidgetAnnotationsManager() override;

    // The wrapper of the widget's kind: text, button, choice and signature fields get theirs, any other
    // widget the base wrapper.
    static std::unique_ptr<GUIWidgetAnnotation> MakeWrapper(const std::shared_ptr<WidgetAnnotation>& widget,
                                                            BasePage* page, WrapperHost* view);

    bool BuildWrappers() override;
    int32_t OnLButtonDown(const Point& point, int32_t pageIndex) override;
    int32_t OnLButtonUp(const Point& point, int32_t pageIndex) override;
    int32_t OnMouseMove(const Point& point, int32_t pageIndex, bool buttonDown) override;
    // clear: the focused widget blurred (which commits) and forgotten first.
    void ResetWrappers(bool clear) override;
    // Every wrapper dropped without an event (the document is going): nothing is committed.
    void DropAll();
    // Every visible wrapper but the focused one in list order, then the focused one on top and its
    // caret.
    void ForEachVisible(Canvas& canvas) override;
    GUIAnnotation* AddAnnotation(std::unique_ptr<GUIAnnotation> wrapper) override;
    // Whether a visible widget waits for its formatted text; FormatPending gives it (the Format
    // scripts run: the view calls it after a paint, never inside one).
    bool HasPendingFormat() const;
    void FormatPending();

    // ---- Focus ----
    GUIWidgetAnnotation* GetFocusedWidget() const { return m_focused; }
    // The old focused widget blurred first, then the new one (null: none) focused and scrolled
    // into view.
    void SetFocusedWidget(GUIWidgetAnnotation* widget);
    void SetFocusWidget(GUIWidgetAnnotation* widget) { SetFocusedWidget(widget); }
    // The next (previous) focusable widget in list order, wrapping; false without a focused one.
    bool FocusNext();
    bool FocusPrevious();

    // ---- Keys, characters, clipboard, history: whether the focused widget took them ----
    bool OnKeyDown(const WidgetKey& key);
    bool OnKeyUp(const WidgetKey& key);
    bool OnChar(char32_t code, bool ctrl);
    bool Copy();
    bool Cut();
    bool Paste();
    // Text, list and combo fields only.
    bool Undo();
    bool Redo();
    bool HasFocusedSelection() const;

    // ---- The field highlight ----
    bool IsFieldHighlightOn() const override { return m_highlightOn; }
    // On every wrapper, visible or not; the view repainted.
    void ToggleFieldHighlight() override;

    // ---- The radio tool's group ----
    // The field the next radio button joins; null when a new group starts.
    std::shared_ptr<FormField> GetRadioGroup() const;
    void SetRadioGroup(const std::shared_ptr<FormField>& field) { m_radioGroup = field; }
    // The on-state of the group's next radio button: 1, 2, 3, ...
    int32_t NextRadioState() { return ++m_radioCount; }
    void EndRadioGroup();
    void StartNewRadioGroup() { EndRadioGroup(); }

    // Takes the wrapper of a widget of the page of the index whose addition is recorded elsewhere
    // (a field tool's, a signed field's): placed on its page, appended, highlighted as the others;
    // the wrapper, borrowed.
    GUIWidgetAnnotation* AddWrapper(std::unique_ptr<GUIWidgetAnnotation> wrapper, int32_t pageIndex);
    // The wrapper of the widget; null when it has none here.
    GUIWidgetAnnotation* FindWrapper(const WidgetAnnotation* widget) const;

protected:
    void Forget(GUIAnnotation* wrapper) override;

private:
    // Counts the events of this manager under way; the outermost one ends with the drop a
    // script asked for meanwhile.
    class Dispatch;
    friend class Dispatch;

    GUIWidgetAnnotation* WidgetAt(size_t index) const;
    // The last visible, shown wrapper of the page that the point hits; null when none.
    GUIWidgetAnnotation* Candidate(const Point& point, int32_t pageIndex) const;
    bool MoveFocus(bool forward);
    void ShowTip(GUIWidgetAnnotation& widget, const Point& point);

    GUIWidgetAnnotation* m_focused = nullptr;
    bool m_highlightOn = false;
    bool m_buttonPressed = false;
    std::weak_ptr<FormField> m_radioGroup;
    int32_t m_radioCount = 0;
    int32_t m_depth = 0;
    bool m_dropPending = false;
};

} // namespace Zelk::Gui
