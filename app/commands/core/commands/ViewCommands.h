#pragma once

// The view commands: interaction modes, bookmarks, find, page navigation, zoom, page layout and view
// rotation. Each class is registered in the command table; its constructor names the commands that
// depend on it, which its Execute refreshes afterwards.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/commands/core/Action.h"
#include "app/commands/core/services/PagesView.h"

namespace Zelk::App {

class HandModeAction : public Action
{
public:
    HandModeAction();
    // Enters the hand mode, or leaves it for mode 0 when it is the view's mode.
    void Execute(const ActionParams& params) override;
    // Checked while the view is in the hand mode.
    void Refresh(const ActionParams& params) override;
};

class CopyModeAction : public Action
{
public:
    CopyModeAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class BookmarksAction : public Action
{
public:
    // Shows or hides the bookmarks bar.
    void Execute(const ActionParams& params) override;
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class FindAction : public Action
{
public:
    // Shows or hides the find panel.
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class QuickFindAction : public Action
{
public:
    QuickFindAction();
    // Searches the received text, or the text of the find field bound to the command.
    void Execute(const ActionParams& params) override;
    // Enabled while a document view that can search is active.
    void Refresh(const ActionParams& params) override;
};

// Previous page: moves one step back, then tells the other navigation commands the current page.
// First page shares its enabling and its children.
class GoToPrevPageAction : public Action
{
public:
    GoToPrevPageAction();
    void Execute(const ActionParams& params) override;
    // Enabled while the view is not at the first page.
    void Refresh(const ActionParams& params) override;

protected:
    virtual void Move(PagesView& view);
};

class GoToNextPageAction : public Action
{
public:
    GoToNextPageAction();
    void Execute(const ActionParams& params) override;
    // Enabled while the view is not at the last page.
    void Refresh(const ActionParams& params) override;

protected:
    virtual void Move(PagesView& view);
};

class GoToHomePageAction : public GoToPrevPageAction
{
public:
    GoToHomePageAction();

protected:
    void Move(PagesView& view) override;
};

class GoToEndPageAction : public GoToNextPageAction
{
public:
    GoToEndPageAction();

protected:
    void Move(PagesView& view) override;
};

// Go to page: a page label or number typed into a page field, or a page number; shows "label
// (page of count)" in the page fields.
class GoToPageAction : public Action
{
public:
    GoToPageAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
    // The page fields' text: the label, then the page and the count in brackets.
    static std::u16string MakeDisplayText(std::u16string_view label, int32_t page, int32_t count);
};

// Zoom to a value (float from the slider, int from the zoom menu); tells its controls the zoom
// as a float, a rounded int and a percentage text.
class ZoomAction : public Action
{
public:
    ZoomAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class ZoomInAction : public Action
{
public:
    ZoomInAction();
    // Doubles the zoom (at most 1600).
    void Execute(const ActionParams& params) override;
    // Enabled below 1600.
    void Refresh(const ActionParams& params) override;
};

class ZoomOutAction : public Action
{
public:
    ZoomOutAction();
    // Halves the zoom (at least 1).
    void Execute(const ActionParams& params) override;
    // Enabled above 1.
    void Refresh(const ActionParams& params) override;
};

class ActualSizeAction : public Action
{
public:
    ActualSizeAction();
    void Execute(const ActionParams& params) override;
    // Checked while the view's zoom mode is its own.
    void Refresh(const ActionParams& params) override;
};

class FitPageAction : public Action
{
public:
    FitPageAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class FitWidthAction : public Action
{
public:
    FitWidthAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class SingleAction : public Action
{
public:
    SingleAction();
    void Execute(const ActionParams& params) override;
    // Checked while the view's layout is its own.
    void Refresh(const ActionParams& params) override;
};

class ContinuousAction : public Action
{
public:
    ContinuousAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class FacingAction : public Action
{
public:
    FacingAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class FacingContinuousAction : public Action
{
public:
    FacingContinuousAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// Turns the view (not the pages) a quarter to the left.
class LeftRotateAction : public Action
{
public:
    LeftRotateAction();
    void Execute(const ActionParams& params) override;
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class RightRotateAction : public Action
{
public:
    RightRotateAction();
    void Execute(const ActionParams& params) override;
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

// The leading decimal integer of the text, as the C runtime reads one: leading white space and a
// sign accepted, reading stops at the first non-digit, 0 without a number.
int32_t LeadingInteger(std::u16string_view text);

} // namespace Zelk::App
