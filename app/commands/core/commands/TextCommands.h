#pragma once

// The text formatting and text-block commands. Each class is registered in the command table; its
// constructor names the commands that depend on it, which its Execute refreshes afterwards. The
// formatting commands build a text attribute record from the ribbon's font state (the face last
// chosen, bold, italic, the size and the last colour) and hand it to the active view; the face,
// size and colour they keep are what the ribbon reads back for new text.
#include <cstdint>
#include <string>

#include "app/commands/core/Action.h"
#include "engine/content/text/TextAttributes.h"

namespace Zelk {
class CCaret;
}

namespace Zelk::App {

class FontsManager;

// The catalogue the formatting commands look faces up in; borrowed. Without one set (the
// default), the catalogue of the installed fonts.
void SetFontCatalogue(const FontsManager* catalogue);
// The catalogue in use: the one set, else that of the installed fonts.
const FontsManager& GetFontCatalogue();

class FontAttributesAction : public Action
{
public:
    // Inverts the checked flag and tells every observer, changed or not.
    void ToggleChecked();
    // The record of the font face command's face in the style that bold and italic give, with
    // the toggled one winning where the face lacks bold italic. On the way bold and italic are
    // enabled by the styles the face has, and both unchecked for a face with a regular file only.
    // A face without files puts its name into the record.
    static Zelk::TextAttributes BuildTextAttributes(bool boldToggled, bool italicToggled);

protected:
    // Bold and italic: toggles the flag and restyles the selection when the gate allows a font
    // change; a refusal leaves the flag and refreshes the command.
    void ExecuteToggle(bool bold, const ActionParams& params);
    // Bold and italic: their states from the face, or disabled.
    void RefreshToggle(const ActionParams& params);
};

class FontFaceAction : public FontAttributesAction
{
public:
    FontFaceAction();
    // With a text: keeps it as the face and restyles the selection in it.
    void Execute(const ActionParams& params) override;
    // Enabled while the gate offers font changes; the main frame's list of the document's fonts is
    // brought up to date first.
    void Refresh(const ActionParams& params) override;
    // Into a text: the face.
    void GetValue(ActionParams& params) override;
    // The face name last chosen; empty at first.
    const std::u16string& GetFace() const { return m_face; }

protected:
    std::u16string m_face;
};

class BoldAction : public FontAttributesAction
{
public:
    BoldAction();
    void Execute(const ActionParams& params) override { ExecuteToggle(true, params); }
    void Refresh(const ActionParams& params) override { RefreshToggle(params); }
};

class ItalicizeAction : public FontAttributesAction
{
public:
    ItalicizeAction();
    void Execute(const ActionParams& params) override { ExecuteToggle(false, params); }
    void Refresh(const ActionParams& params) override { RefreshToggle(params); }
};

// The colour button, its "Other" entry and its colour grid: one behaviour, one remembered colour.
class TextColorAction : public Action
{
public:
    TextColorAction();
    // With a colour in the controls' order (red in bits 0-7): applies it and remembers it.
    void Execute(const ActionParams& params) override;
    void Refresh(const ActionParams& params) override;
    // Into an unsigned long: the last applied colour, red in bits 16-23.
    void GetValue(ActionParams& params) override;

    // The controls' order and the text attributes' order exchange bits 0-7 and 16-23.
    static uint32_t ToAttributeColor(unsigned long controlColor);
    // The last applied colour; 0 at first.
    static uint32_t GetLastColor() { return s_lastColor; }

private:
    static inline uint32_t s_lastColor = 0;
};

class TextSizeAction : public Action
{
public:
    TextSizeAction();
    // With a text that reads as a positive size: applies and keeps it. Anything else puts the
    // last size back into the controls.
    void Execute(const ActionParams& params) override;
    // With a text that reads as a positive size (the size at the caret), keeps it.
    void Refresh(const ActionParams& params) override;
    // Into a float: the size.
    void GetValue(ActionParams& params) override;
    // The current text size.
    float GetSize() const { return m_size; }

    // The size a text gives, read as a number from its start (after white space); 0 when it does
    // not start with a finite number.
    static double ReadSize(const std::u16string& text);

protected:
    // The refresh without taking a size from the parameters.
    void Show(const ActionParams& params);

    float m_size = 14.0f;
};

class CopyTextAsTableAction : public Action
{
public:
    CopyTextAsTableAction();
    void Execute(const ActionParams& params) override;
    // Copy's rule.
    void Refresh(const ActionParams& params) override;
};

// Merges the text blocks the caret's selection touches, or splits its block at the selection, as
// one undoable edit; the block then under the caret becomes the selection.
class TextBlockEditAction : public Action
{
public:
    explicit TextBlockEditAction(bool merge);
    void Execute(const ActionParams& params) override;
    // Enabled while the loaded document's caret allows the edit and the gate offers changes.
    void Refresh(const ActionParams& params) override;

private:
    // Whether the caret allows the edit: a selection across blocks (merge) or inside one (split).
    bool CanEdit(const Zelk::CCaret& caret) const;

    bool m_merge;
};

class MergeTextBlocksAction : public TextBlockEditAction
{
public:
    MergeTextBlocksAction() : TextBlockEditAction(true) {}
};

class SplitTextBlockAction : public TextBlockEditAction
{
public:
    SplitTextBlockAction() : TextBlockEditAction(false) {}
};

} // namespace Zelk::App
