#pragma once

// InteractionModes: the document view's interaction mode and what switching it ends and starts,
// the common "drop every selection", and the routing of pointer events to the handler of the
// current mode. The view gives it an InteractionHost: the transformer slot, the rulers, the
// clipping work, the on-page managers, the caret, the commands to refresh and the cursor. Nothing
// here knows the toolkit; the window turns its events into PointerInput and forwards them.
#include <cstdint>

#include "app/commands/core/services/DocumentView.h"
#include "app/view/core/PagesWindow.h"

namespace Zelk::Gui {

class Transformer;

// Command groups and commands the mode switches refresh.
inline constexpr uint32_t kEditingGroup = 2234;
inline constexpr uint32_t kImagesGroup = 2239;
inline constexpr uint32_t kHighlightCommand = 2336;
inline constexpr uint32_t kRadioButtonCommand = 2561;
inline constexpr uint32_t kDigitalSignatureCommand = 2366;
inline constexpr uint32_t kSaveCommand = 57603;

// The pointer events a mode reacts to.
enum class PointerEventKind
{
    LeftPress,
    Move,
    LeftRelease,
    RightPress,
    // A second press of the left button in quick succession; on GTK it follows a plain press.
    DoubleClick,
    // The pointer left the window.
    Leave,
};

// One pointer event as the window saw it: where it happened, which buttons were down and which
// modifier keys were held at that moment.
struct PointerInput
{
    PointerEventKind kind = PointerEventKind::Move;
    ClientPoint point;
    bool leftHeld = false;
    bool rightHeld = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// Who handles an event in a mode. The pointer handlers fill these in; what the table decides is
// which one runs.
enum class PointerHandler
{
    None,
    SelectPress,
    SelectMove,
    SelectRelease,
    HighlightRelease,
    PageMenu,
    Hand,
    SignatureMenu,
    Snapshot,
    Note,
    NoteMenu,
    ArrowCursor,
    Link,
    BandOrSelectMove,
    LinkMenu,
    Stamp,
    StampMenu,
    PickDestination,
    DestinationCursor,
    Pencil,
    InkMenu,
    FieldBand,
    FieldCreate,
    Clipping,
    Guide,
    TextSelect,
    CopyMenu,
    Crop,
    // The double click, the same handler in every mode.
    DoubleClick,
    // The pointer left the window while a guide was being dragged: the drag is cancelled.
    GuideCancel,
};

// The handler of an event in a mode; None for modes the view does not know. The signature menu of
// the hand mode is only offered while comments are shown. Every known mode has the double click;
// leaving the window matters only while a guide is dragged.
PointerHandler HandlerFor(int32_t mode, PointerEventKind kind, bool commentsHidden);

class InteractionHost
{
public:
    virtual ~InteractionHost() = default;

    virtual bool IsDocumentLoaded() const = 0;
    virtual void RefreshCommand(uint32_t id) = 0;
    virtual void RefreshGroup(uint32_t group) = 0;
    virtual void SetCursor(int32_t code) = 0;
    virtual void Invalidate() = 0;
    virtual void UpdateLayout() = 0;

    // The current selection's editor; DeleteTransformer clears the slot before the editor goes.
    virtual Transformer* GetTransformer() const = 0;
    virtual void DeleteTransformer() = 0;

    // The widget manager: the focused widget loses the focus and its text caret; a new radio group.
    virtual void DropWidgetFocus() = 0;
    virtual void StartNewRadioGroup() = 0;
    // The note, text-markup, link, stamp and ink managers deselect all; the link manager forgets
    // the link pressed in the hand mode.
    virtual void DeselectAnnotations() = 0;
    virtual void ForgetPressedLink() = 0;
    // Clears the header/footer selection; false when the document has no header/footer manager.
    virtual bool ClearHeaderFooterSelection() = 0;
    // The clipping work: the image is selected again (editable) and the manager forgets it; or the
    // manager is armed with the current transformer's object and page.
    virtual void FinishClipping() = 0;
    virtual void ArmClipping(Transformer& transformer) = 0;
    // The caret view hides the caret; the engine caret unmarks its selection and detaches.
    virtual void ResetCaret() = 0;

    // Whether the view hides its comments (the view owns the flag; the modes only read it).
    virtual bool AreCommentsHidden() const = 0;
    // The rulers claim the point (orientation of the guide under it, -1 for none).
    virtual bool RulersHitTest(const ClientPoint& point, int32_t& orientation) const = 0;
    // The form hierarchy pane learns that the document's form changed.
    virtual void UpdateHierarchyPane() {}
    // Runs a mode's handler; its cursor code, -1 for none.
    virtual int32_t RunHandler(PointerHandler handler, const PointerInput& input) = 0;
};

class InteractionModes
{
public:
    // The view of a program started with the hide switch begins in the hand mode.
    explicit InteractionModes(InteractionHost& host, bool hideMode = false);

    int32_t GetMode() const { return m_mode; }
    int32_t GetPreviousMode() const { return m_previousMode; }
    // The field tools end by returning to the select mode without a mode switch.
    void SetModeDirect(int32_t mode) { m_mode = mode; }
    // Switches the mode; the cursor code set, 0 for the guide drag (which sets none), -1 for the
    // modes that set none.
    int32_t SetMode(int32_t mode);
    // A tool command switched on or off; the previous mode stays.
    void SetTool(bool on, int32_t mode);
    void ClearSelection();

    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    // Hidden comments take no presses, hovers, drags or link follows.
    bool AreCommentsHidden() const { return m_host.AreCommentsHidden(); }
    uint32_t GetHighlightColor() const { return m_highlightColor; }
    void SetHighlightColor(uint32_t colour) { m_highlightColor = colour; }
    ClientPoint GetPressPoint() const { return m_pressPoint; }
    void SetPressPoint(const ClientPoint& point) { m_pressPoint = point; }
    ClientPoint GetContextPoint() const { return m_contextPoint; }

    // Routes a pointer event to the current mode's handler and applies its cursor; the code
    // applied, -1 when none was.
    int32_t Dispatch(const PointerInput& input);

private:
    // Ends what the old mode leaves behind: the clipping work, or the header/footer selection.
    void LeaveMode(int32_t mode);

    InteractionHost& m_host;
    uint32_t m_highlightColor = 0xFFFF00;
    bool m_inputEnabled = true;
    int32_t m_mode = App::kModeSelect;
    int32_t m_previousMode = App::kModeSelect;
    ClientPoint m_pressPoint{-1, -1};
    ClientPoint m_contextPoint{0, 0};
};

} // namespace Zelk::Gui
