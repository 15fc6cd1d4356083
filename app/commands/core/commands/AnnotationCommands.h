#pragma once

// The highlight, comment, sticker note, link, stamp, annotation style, snapshot, attachment and header
// retaining commands. Each class is registered in the command table; its constructor names the
// commands that depend on it, which its Execute refreshes afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class HighlightAction : public Action
{
public:
    HighlightAction();
};

class HighlightPopupAction : public Action
{
public:
    HighlightPopupAction();
};

class HighlightDeleteAction : public Action
{
public:
    HighlightDeleteAction();
};

class HideCommentsAction : public Action
{
public:
    HideCommentsAction();
};

class StickerAction : public Action
{
public:
    StickerAction();
};

class StickerDeleteAction : public Action
{
};

class StickerPopupAction : public Action
{
};

class LinkAction : public Action
{
public:
    LinkAction();
};

class LinkEditAction : public Action
{
public:
    LinkEditAction();
};

class LinkFromGraphicAction : public LinkEditAction
{
};

class LinkFromTextAction : public LinkEditAction
{
};

class LinkFromMultiSelAction : public LinkEditAction
{
};

class LinkDeleteAction : public Action
{
public:
    LinkDeleteAction();
};

class StampAction : public Action
{
public:
    StampAction();
};

class StampShowPopupAction : public Action
{
};

class StampDeleteAction : public Action
{
};

class AnnotationWidthAction : public Action
{
public:
    AnnotationWidthAction();
};

class AnnotationColorAction : public Action
{
public:
    AnnotationColorAction();
};

class SnapshotAction : public Action
{
public:
    SnapshotAction();
};

class AttachmentAction : public Action
{
};

class HeaderRetainAction : public Action
{
public:
    HeaderRetainAction();
};

} // namespace Zelk::App
