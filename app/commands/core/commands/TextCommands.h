#pragma once

// The text formatting and text-block commands. Each class is registered in the command table; its
// constructor names the commands that depend on it, which its Execute refreshes afterwards.
#include <string>

#include "app/commands/core/Action.h"

namespace Zelk::App {

class FontAttributesAction : public Action
{
public:
    // Inverts the checked flag and tells every observer, changed or not.
    void ToggleChecked();
};

class FontFaceAction : public FontAttributesAction
{
public:
    FontFaceAction();
    // The face name last chosen; empty at first.
    const std::u16string& GetFace() const { return m_face; }

protected:
    std::u16string m_face;
};

class BoldAction : public FontAttributesAction
{
public:
    BoldAction();
};

class ItalicizeAction : public FontAttributesAction
{
public:
    ItalicizeAction();
};

class TextColorAction : public Action
{
public:
    TextColorAction();
};

class TextSizeAction : public Action
{
public:
    TextSizeAction();
    // The current text size.
    float GetSize() const { return m_size; }

protected:
    float m_size = 14.0f;
};

class CopyTextAsTableAction : public Action
{
public:
    CopyTextAsTableAction();
};

class MergeTextBlocksAction : public Action
{
public:
    MergeTextBlocksAction();
};

class SplitTextBlockAction : public Action
{
public:
    SplitTextBlockAction();
};

} // namespace Zelk::App
