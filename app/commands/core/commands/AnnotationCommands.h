#pragma once

// The highlight, comment, sticker note, link, stamp, annotation style, snapshot, attachment and header
// retaining commands. Each class is registered in the command table; its constructor names the
// commands that depend on it, which its Execute refreshes afterwards. The tools among them switch
// the active view's interaction mode; the popup and delete entries act on the annotation the user
// last opened a context menu on.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class HighlightAction : public Action
{
public:
    HighlightAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class HighlightPopupAction : public Action
{
public:
    HighlightPopupAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class HighlightDeleteAction : public Action
{
public:
    HighlightDeleteAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class HideCommentsAction : public Action
{
public:
    HideCommentsAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class StickerAction : public Action
{
public:
    StickerAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class StickerDeleteAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class StickerPopupAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class LinkAction : public Action
{
public:
    LinkAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// Edits the context link; the link-making entries of the context menus derive from it.
class LinkEditAction : public Action
{
public:
    LinkEditAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class LinkFromGraphicAction : public LinkEditAction
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class LinkFromTextAction : public LinkEditAction
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class LinkFromMultiSelAction : public LinkEditAction
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class LinkDeleteAction : public Action
{
public:
    LinkDeleteAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class StampAction : public Action
{
public:
    StampAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// The pencil tool: enters the freehand mode, or leaves it after handing over the strokes drawn.
class PencilAction : public Action
{
public:
    PencilAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class StampShowPopupAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class StampDeleteAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// The ink drawing's context menu: its popup opened or closed, the drawing deleted. Enabled while
// the view holds the drawing the menu was opened on.
class InkPopupAction : public Action
{
public:
    InkPopupAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class InkDeleteAction : public Action
{
public:
    InkDeleteAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// The line width of new ink strokes and of the selected annotation (Params<float>).
class AnnotationWidthAction : public Action
{
public:
    AnnotationWidthAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// The colour of new ink strokes and of the selected annotation (Params<unsigned long>).
class AnnotationColorAction : public Action
{
public:
    AnnotationColorAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class SnapshotAction : public Action
{
public:
    SnapshotAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

class AttachmentAction : public Action
{
public:
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

// Turns the selected text, graphic object or multi-selection into a header/footer block wherever
// the same elements recur on the document's pages.
class HeaderRetainAction : public Action
{
public:
    HeaderRetainAction();
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App
