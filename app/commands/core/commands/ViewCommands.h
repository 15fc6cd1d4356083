#pragma once

// The view commands: interaction modes, bookmarks, find, page navigation, zoom, page layout and view
// rotation. Each class is registered in the command table; its constructor names the commands that
// depend on it, which its Execute refreshes afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class HandModeAction : public Action
{
public:
    HandModeAction();
};

class CopyModeAction : public Action
{
public:
    CopyModeAction();
};

class BookmarksAction : public Action
{
public:
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class FindAction : public Action
{
};

class QuickFindAction : public Action
{
public:
    QuickFindAction();
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class GoToPrevPageAction : public Action
{
public:
    GoToPrevPageAction();
};

class GoToNextPageAction : public Action
{
public:
    GoToNextPageAction();
};

class GoToHomePageAction : public GoToPrevPageAction
{
public:
    GoToHomePageAction();
};

class GoToEndPageAction : public GoToNextPageAction
{
public:
    GoToEndPageAction();
};

class GoToPageAction : public Action
{
public:
    GoToPageAction();
};

class ZoomAction : public Action
{
public:
    ZoomAction();
};

class ZoomInAction : public Action
{
public:
    ZoomInAction();
};

class ZoomOutAction : public Action
{
public:
    ZoomOutAction();
};

class ActualSizeAction : public Action
{
public:
    ActualSizeAction();
};

class FitPageAction : public Action
{
public:
    FitPageAction();
};

class FitWidthAction : public Action
{
public:
    FitWidthAction();
};

class SingleAction : public Action
{
public:
    SingleAction();
};

class ContinuousAction : public Action
{
public:
    ContinuousAction();
};

class FacingAction : public Action
{
public:
    FacingAction();
};

class FacingContinuousAction : public Action
{
public:
    FacingContinuousAction();
};

class LeftRotateAction : public Action
{
public:
    LeftRotateAction();
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class RightRotateAction : public Action
{
public:
    RightRotateAction();
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App
