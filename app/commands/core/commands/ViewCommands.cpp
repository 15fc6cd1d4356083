/*
 * Turns view commands into calls on the active document view: interaction mode, panes, text
 * search, page moves, zoom, layout and rotation. Most Execute and Refresh overrides are thin and
 * hand a constant or a small callable to a helper in the unnamed namespace. A helper looks the
 * view up anew on each call, changes it, settles the command's own enabled or checked state and
 * then goes to the base Action, through which the dependent commands follow. The classes hold no
 * data of their own, so Refresh can rebuild a command's state from the view at any time.
 */
#include "app/commands/core/commands/ViewCommands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"

namespace Zelk::App {

namespace {

// The ids that tell the main frame which pane to show or hide.
constexpr uint32_t kFindPanel = 60408;
constexpr uint32_t kBookmarksBar = 4603;
constexpr uint32_t kOfText = 42;
// The zoom steps compare with these two limits to decide whether they stay enabled; the value
// handed to SetZoom is not clamped here.
constexpr float kMaximumZoom = 1600.0f;
constexpr float kMinimumZoom = 1.0f;

// The active view when the command may act on it; null otherwise.
DocumentView* ViewToActOn(const Action& action)
{
    // The enabled flag is the one left by the last refresh or execute, so a command disabled
    // earlier does nothing to the view until something enables it again.
    DocumentView* view = GetActiveView();
    return view && action.IsEnabled() ? view : nullptr;
}

// The interaction-mode toggles: the mode, or back to mode 0 when the view is in it already.
void ToggleMode(Action& action, int32_t mode)
{
    // The view's mode decides the direction, not the checked flag, which can be out of date once
    // another command has changed the mode.
    if (DocumentView* view = ViewToActOn(action)) {
        if (view->GetMode() == mode) {
            view->SetMode(kModeSelect);
            action.Uncheck();
        } else {
            view->SetMode(mode);
            action.Check();
        }
    }
    // The qualified name calls the base version directly. A plain action.Execute would dispatch to
    // the override that called this helper and recurse without end. The same holds for the other
    // qualified calls in these helpers.
    action.Action::Execute(DefaultParams());
}

void RefreshMode(Action& action, int32_t mode, const ActionParams& params)
{
    const DocumentView* view = GetActiveView();
    action.SetEnabled(view != nullptr);
    // Without a view there is no mode to compare, so the checked flag keeps its last value and
    // only the enabling changes.
    if (view)
        action.SetChecked(view->GetMode() == mode);
    action.Action::Refresh(params);
}

void TogglePane(Action& action, uint32_t paneId)
{
    if (ViewToActOn(action)) {
        // When there is no main frame the toggle is skipped, but the command is still refreshed
        // and its dependants are still told.
        if (MainFrame* frame = GetMainFrame())
            frame->TogglePane(paneId);
        // Unqualified on purpose: this reaches the command's own Refresh override, unlike the base
        // call below.
        action.Refresh(DefaultParams());
    }
    action.Action::Execute(DefaultParams());
}

// A change of the view's geometry: the annotation windows are laid out anew around it and the
// caret is placed again after it.
template <class Change> void ChangeView(DocumentView& view, Change change)
{
    view.InvalidateAnnotations(false);
    change();
    view.UpdateCaret();
}

// The zoom-mode and layout commands: set the view's mode, then the checked state follows it.
void SetViewMode(Action& action, const ActionParams& params, void (*set)(DocumentView&))
{
    if (DocumentView* view = ViewToActOn(action)) {
        ChangeView(*view, [&] { set(*view); });
        // The command's own check is settled before the base call, so dependants are refreshed
        // when this command already shows the new mode.
        action.Refresh(params);
    }
    action.Action::Execute(params);
}

void RefreshViewMode(Action& action, const ActionParams& params, int32_t (PagesView::*get)() const,
                     int32_t mode)
{
    const DocumentView* view = GetActiveView();
    action.SetEnabled(view != nullptr);
    if (view)
        action.SetChecked((view->*get)() == mode);
    action.Action::Refresh(params);
}

void RefreshZoomMode(Action& action, const ActionParams& params, int32_t mode)
{
    RefreshViewMode(action, params, &PagesView::GetZoomMode, mode);
}

// As a view mode; a layout the view cannot draw does not look alive.
void RefreshLayout(Action& action, const ActionParams& params, int32_t mode)
{
    const DocumentView* view = GetActiveView();
    // Enabling and checking are separate here: a layout that is the view's current one stays
    // checked even if CanShowLayout refuses it and the button is disabled.
    action.SetEnabled(view != nullptr && view->CanShowLayout(mode));
    if (view)
        action.SetChecked(view->GetLayoutMode() == mode);
    action.Action::Refresh(params);
}

void Rotate(Action& action, const ActionParams& params, int32_t degrees)
{
    // The turn is added to the present rotation and passed on unreduced: at 270 a further 90 asks
    // the view for 360.
    if (DocumentView* view = ViewToActOn(action))
        ChangeView(*view, [&] { view->SetRotation(view->GetRotation() + degrees); });
    action.Action::Execute(params);
}

// Multiplies the zoom, then tells the children the new zoom; enabled while the next step can
// still change it.
void ScaleZoom(Action& action, const ActionParams& params, float factor)
{
    if (DocumentView* view = ViewToActOn(action)) {
        ChangeView(*view, [&] { view->SetZoom(view->GetZoom() * factor); });
        // Read back after the change instead of reusing the product, so that dependants and the
        // limit test below see the zoom the view really has.
        const float zoom = view->GetZoom();
        action.Action::Execute(Params<float>(zoom));
        // The factor's side of 1 picks the limit. Doubling 800 gives 1600, which is not below the
        // maximum, so zooming in switches off; halving 2 gives 1 and switches zooming out off.
        // Only this command's flag is set; the opposite step is updated as a dependant.
        action.SetEnabled(factor > 1.0f ? zoom < kMaximumZoom : zoom > kMinimumZoom);
    }
    action.Action::Execute(params);
}

void RefreshScaleZoom(Action& action, float factor)
{
    // Uses the same strict comparisons as ScaleZoom, so a refresh and a finished step agree: at
    // exactly 1600 zooming in is off, at exactly 1 zooming out is.
    const DocumentView* view = GetActiveView();
    if (!view)
        action.SetEnabled(false);
    else
        action.SetEnabled(factor > 1.0f ? view->GetZoom() < kMaximumZoom : view->GetZoom() > kMinimumZoom);
}

// The navigation commands: move, place the caret, then tell the others the current page.
template <class Move> void Navigate(Action& action, Move move, bool (PageManager::*atEnd)() const)
{
    // Unlike the mode and zoom helpers, this one returns without telling the dependants when it
    // may not act, since there is no page to report.
    DocumentView* view = ViewToActOn(action);
    if (!view)
        return;
    move(*view);
    view->UpdateCaret();
    // Asked only after the move, so the step that reaches the end disables its own command. The
    // command for the other direction regains its state through the dependants.
    action.SetEnabled(!(view->GetPageManager().*atEnd)());
    action.Action::Execute(Params<int>(view->FindCurrentPage()));
}

void RefreshNavigation(Action& action, const ActionParams& params, bool (PageManager::*atEnd)() const)
{
    DocumentView* view = GetActiveView();
    action.SetEnabled(view && !(view->GetPageManager().*atEnd)());
    action.Action::Refresh(params);
}

} // namespace

int32_t LeadingInteger(std::u16string_view text)
{
    size_t at = 0;
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    // One sign at most is consumed, and the increment steps past it. In "+-5" the second sign is
    // not a digit, so the result is 0.
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    // Digits past the range of the result saturate rather than wrap: a long run of digits is a
    // page far beyond any document, never a small or negative one.
    int64_t value = 0;
    // The cap of 2^32 lies outside the 32-bit range on both sides, yet is small enough that ten
    // times it plus a digit fits 64 bits. "99999999999" therefore ends as 2147483647, and the same
    // digits after a minus as -2147483648.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - u'0'), int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

HandModeAction::HandModeAction()
{
    AddChildCommands(*this, {2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 2380, 57637});
}

// The parameters are ignored, as the outcome depends on the view's present mode alone.
void HandModeAction::Execute(const ActionParams&)
{
    ToggleMode(*this, kModeHand);
}

void HandModeAction::Refresh(const ActionParams& params)
{
    RefreshMode(*this, kModeHand, params);
}

CopyModeAction::CopyModeAction()
{
    AddChildCommands(
        *this, {2306, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572});
}

void CopyModeAction::Execute(const ActionParams&)
{
    ToggleMode(*this, kModeTextCopy);
}

void CopyModeAction::Refresh(const ActionParams& params)
{
    RefreshMode(*this, kModeTextCopy, params);
}

void BookmarksAction::Execute(const ActionParams&)
{
    TogglePane(*this, kBookmarksBar);
}

void BookmarksAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

void FindAction::Execute(const ActionParams&)
{
    TogglePane(*this, kFindPanel);
}

void FindAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

QuickFindAction::QuickFindAction()
{
    AddChildCommands(*this, {2312, 2313, 1920, 1921, 2314});
}

void QuickFindAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        std::u16string text;
        // A text passed in wins even when it is empty; the bound field is read only when the
        // parameters hold no text at all.
        if (HoldsValue<std::u16string>(params))
            text = ParamsAs<std::u16string>(params).value;
        else {
            // Without a text the command reads the find field bound to it.
            for (ActionControl* control : GetObservers()) {
                // The first edit field among the observers settles it, even if it is empty; later
                // ones are not consulted.
                if (const auto* field = dynamic_cast<const XTPActionEdit*>(control)) {
                    text = field->GetText();
                    break;
                }
            }
        }
        // An empty text starts no search, but the dependants are refreshed all the same.
        if (!text.empty())
            view->QuickFind(text);
    }
    Action::Execute(DefaultParams());
}

void QuickFindAction::Refresh(const ActionParams& params)
{
    const DocumentView* view = GetActiveView();
    SetEnabled(view != nullptr && view->CanQuickFind());
    Action::Refresh(params);
}

GoToPrevPageAction::GoToPrevPageAction()
{
    AddChildCommands(*this, {2312, 1920, 1921, 2314});
}

void GoToPrevPageAction::Execute(const ActionParams&)
{
    // The step goes through the virtual Move, so a derived command replaces only the movement and
    // inherits the order of moving, placing the caret and reporting, along with the end test.
    Navigate(
        *this, [this](PagesView& view) { Move(view); }, &PageManager::IsAtFirstPage);
}

void GoToPrevPageAction::Refresh(const ActionParams& params)
{
    RefreshNavigation(*this, params, &PageManager::IsAtFirstPage);
}

void GoToPrevPageAction::Move(PagesView& view)
{
    view.GoToPreviousPage();
}

GoToNextPageAction::GoToNextPageAction()
{
    AddChildCommands(*this, {2313, 1920, 1921, 2314});
}

void GoToNextPageAction::Execute(const ActionParams&)
{
    Navigate(
        *this, [this](PagesView& view) { Move(view); }, &PageManager::IsAtLastPage);
}

void GoToNextPageAction::Refresh(const ActionParams& params)
{
    RefreshNavigation(*this, params, &PageManager::IsAtLastPage);
}

void GoToNextPageAction::Move(PagesView& view)
{
    view.GoToNextPage();
}

GoToHomePageAction::GoToHomePageAction()
{
    // The base constructor has already run and added its own ids, so only the extra one is named
    // here.
    AddChildCommands(*this, {2313});
}

void GoToHomePageAction::Move(PagesView& view)
{
    view.GoToPage(1);
}

GoToEndPageAction::GoToEndPageAction()
{
    AddChildCommands(*this, {2312});
}

void GoToEndPageAction::Move(PagesView& view)
{
    // Pages are numbered from 1, so the count is also the number of the last page.
    view.GoToPage(view.GetPageCount());
}

GoToPageAction::GoToPageAction()
{
    AddChildCommands(*this, {2313, 2312, 1920, 1921});
}

std::u16string GoToPageAction::MakeDisplayText(std::u16string_view label, int32_t page, int32_t count)
{
    // The format puts no spaces around this text, so they have to come from the localized string.
    // With " of " loaded, label "iv", page 4 and count 20 give "iv (4 of 20)".
    const std::u16string of = LoadLocalizedString(kOfText);
    return FormatPrintfText(u"%s (%d%s%d)", label, int64_t{page}, std::u16string_view(of), int64_t{count});
}

void GoToPageAction::Execute(const ActionParams& params)
{
    DocumentView* view = ViewToActOn(*this);
    if (!view)
        return;
    if (HoldsValue<std::u16string>(params)) {
        const std::u16string& text = ParamsAs<std::u16string>(params).value;
        // The number serves only as a range test; the view gets the whole text as a label. "iv"
        // reads as 0 and passes, "-3" is refused, and "25" is refused in a document of 20 pages.
        const int32_t number = LeadingInteger(text);
        // A number beyond the document goes nowhere, even when some page bears it as a label.
        if (number >= 0 && number <= view->GetPageCount()) {
            view->GoToPageLabel(text);
            view->UpdateCaret();
        }
    } else if (HoldsValue<int>(params)) {
        // An integer is a page number and not a label, so it skips the label lookup.
        view->GoToPage(ParamsAs<int>(params).value);
        view->UpdateCaret();
    }
    // Both calls also run after a refused entry, which puts the display text of the actual page
    // back in place of what was typed.
    Action::Execute(Params<int>(view->FindCurrentPage()));
    Refresh(DefaultParams());
}

void GoToPageAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    if (!view) {
        SetEnabled(false);
        Action::Refresh(params);
        Action::Refresh(TextParams());
        return;
    }
    const PageManager& pages = view->GetPageManager();
    // Being at the first and the last page at once means there is nowhere else to go, as in a
    // document of one page.
    SetEnabled(!(pages.IsAtFirstPage() && pages.IsAtLastPage()));
    const std::u16string text =
        MakeDisplayText(view->GetCurrentPageLabel(), view->FindCurrentPage(), view->GetPageCount());
    // The caller's parameters go first and the display text last, so the text is what the controls
    // are told in the end.
    Action::Refresh(params);
    Action::Refresh(TextParams(text));
}

ZoomAction::ZoomAction()
{
    AddChildCommands(*this, {2324, 2325, 2328, 2326, 2327, 1923, 2314});
}

void ZoomAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = ViewToActOn(*this)) {
        float value = 0.0f;
        if (HoldsValue<float>(params))
            value = ParamsAs<float>(params).value;
        else if (HoldsValue<int>(params))
            value = static_cast<float>(ParamsAs<int>(params).value);
        // Zero stands for no usable value: parameters of another type, or a zero sent by a
        // control, leave the zoom alone.
        if (value != 0.0f) {
            ChangeView(*view, [&] { view->SetZoom(value); });
            Refresh(DefaultParams());
        }
    }
    Action::Execute(params);
}

void ZoomAction::Refresh(const ActionParams& params)
{
    if (const DocumentView* view = GetActiveView()) {
        const float zoom = view->GetZoom();
        // The exact zoom and the rounded one go out separately, each in the type its controls
        // read. A zoom of 66.67 is sent as that float, as the integer 67 and as the text "67%".
        const auto rounded = static_cast<int>(std::lround(zoom));
        Action::Refresh(Params<float>(zoom));
        Action::Refresh(Params<int>(rounded));
        Action::Refresh(TextParams(FormatPrintfText(u"%d%%", int64_t{rounded})));
        SetEnabled(true);
    } else {
        SetEnabled(false);
    }
    Action::Refresh(params);
}

ZoomInAction::ZoomInAction()
{
    AddChildCommands(*this, {2573, 2325, 2328, 2326, 2327, 1923, 2314});
}

void ZoomInAction::Execute(const ActionParams& params)
{
    ScaleZoom(*this, params, 2.0f);
}

void ZoomInAction::Refresh(const ActionParams&)
{
    RefreshScaleZoom(*this, 2.0f);
}

ZoomOutAction::ZoomOutAction()
{
    AddChildCommands(*this, {2573, 2324, 2328, 2326, 2327, 1923, 2314});
}

void ZoomOutAction::Execute(const ActionParams& params)
{
    // A factor below 1 makes ScaleZoom test the lower limit. At 1.5 the command is still enabled
    // and asks the view for 0.75.
    ScaleZoom(*this, params, 0.5f);
}

void ZoomOutAction::Refresh(const ActionParams&)
{
    RefreshScaleZoom(*this, 0.5f);
}

ActualSizeAction::ActualSizeAction()
{
    AddChildCommands(*this, {2573, 2324, 2325, 2326, 2327, 1923});
}

void ActualSizeAction::Execute(const ActionParams& params)
{
    // The lambda captures nothing, which lets it convert to the plain function pointer SetViewMode
    // takes; a capturing one would not compile.
    SetViewMode(*this, params, [](DocumentView& view) { view.SetZoomMode(kZoomActualSize, true); });
}

void ActualSizeAction::Refresh(const ActionParams& params)
{
    RefreshZoomMode(*this, params, kZoomActualSize);
}

FitPageAction::FitPageAction()
{
    AddChildCommands(*this, {2573, 2324, 2325, 2328, 2327, 1923});
}

void FitPageAction::Execute(const ActionParams& params)
{
    SetViewMode(*this, params, [](DocumentView& view) { view.SetZoomMode(kZoomFitPage, true); });
}

void FitPageAction::Refresh(const ActionParams& params)
{
    RefreshZoomMode(*this, params, kZoomFitPage);
}

FitWidthAction::FitWidthAction()
{
    AddChildCommands(*this, {2573, 2324, 2325, 2328, 2326, 1923});
}

void FitWidthAction::Execute(const ActionParams& params)
{
    SetViewMode(*this, params, [](DocumentView& view) { view.SetZoomMode(kZoomFitWidth, true); });
}

void FitWidthAction::Refresh(const ActionParams& params)
{
    RefreshZoomMode(*this, params, kZoomFitWidth);
}

SingleAction::SingleAction()
{
    // Of the ids 2316 to 2319, each of the four layout commands leaves out a different one, so a
    // change to the group means changing all four lists.
    AddChildCommands(*this, {2317, 2318, 2319, 1924, 2573, 2314});
}

void SingleAction::Execute(const ActionParams& params)
{
    SetViewMode(*this, params, [](DocumentView& view) { view.SetLayoutMode(kLayoutSingle); });
}

// No layout command unchecks another. Each compares the view's one layout mode with its own
// constant, so the check moves as they are refreshed.
void SingleAction::Refresh(const ActionParams& params)
{
    RefreshLayout(*this, params, kLayoutSingle);
}

ContinuousAction::ContinuousAction()
{
    AddChildCommands(*this, {2316, 2318, 2319, 1924, 2573, 2314});
}

void ContinuousAction::Execute(const ActionParams& params)
{
    SetViewMode(*this, params, [](DocumentView& view) { view.SetLayoutMode(kLayoutContinuous); });
}

void ContinuousAction::Refresh(const ActionParams& params)
{
    RefreshLayout(*this, params, kLayoutContinuous);
}

FacingAction::FacingAction()
{
    AddChildCommands(*this, {2316, 2317, 2319, 1924, 2573, 2314});
}

void FacingAction::Execute(const ActionParams& params)
{
    SetViewMode(*this, params, [](DocumentView& view) { view.SetLayoutMode(kLayoutFacing); });
}

void FacingAction::Refresh(const ActionParams& params)
{
    RefreshLayout(*this, params, kLayoutFacing);
}

FacingContinuousAction::FacingContinuousAction()
{
    AddChildCommands(*this, {2316, 2317, 2318, 1924, 2573, 2314});
}

void FacingContinuousAction::Execute(const ActionParams& params)
{
    SetViewMode(*this, params, [](DocumentView& view) { view.SetLayoutMode(kLayoutFacingContinuous); });
}

void FacingContinuousAction::Refresh(const ActionParams& params)
{
    RefreshLayout(*this, params, kLayoutFacingContinuous);
}

LeftRotateAction::LeftRotateAction()
{
    AddChildCommands(*this, {2573, 2314});
}

void LeftRotateAction::Execute(const ActionParams& params)
{
    Rotate(*this, params, 90);
}

void LeftRotateAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

RightRotateAction::RightRotateAction()
{
    AddChildCommands(*this, {2573, 2314});
}

void RightRotateAction::Execute(const ActionParams& params)
{
    // Three quarters in the direction of the left turn's 90 equal one quarter the other way. From
    // 0 this gives 270, and a left turn then asks for 360, the starting position.
    Rotate(*this, params, 270);
}

void RightRotateAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

} // namespace Zelk::App
