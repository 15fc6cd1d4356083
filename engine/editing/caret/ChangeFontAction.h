#pragma once

// ChangeFontAction: the undoable change of the font, the fill colour and the size of one text run,
// as the caret's style commands record one per run of the selection. Each of the three is
// optional. The action holds what it will give the run next: after every Do or Undo it holds
// what the run had before, so the next call brings that back. It owns its font record and shares
// its colour; the target's page list is borrowed.
#include <memory>
#include <optional>

#include "engine/content/text/TextAttributes.h"
#include "engine/content/text/Text_Params.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class Color;

class ChangeFontAction : public RollableAction
{
public:
    // The run of the target's part, or of the word's trailing space on the trailing slot. From
    // the attributes, through the target page's resources (its text blocks are built): a colour
    // other than 0 gives a DeviceGray colour of the mean of its red, green and blue bytes when
    // those are equal, else a DeviceRGB colour (the alpha byte is not used); a font name or a
    // second name gives the font the resources find or make (an empty result changes no font);
    // a size above 0 gives the size in page space (0 would leave the run flat).
    ChangeFontAction(const TextIterator& target, const TextAttributes& attributes);
    ~ChangeFontAction() override;

    // Both directions exchange the action's values with the run's, in the order font, colour,
    // size (the size measured after the font changed). With a document, the page's rendering is
    // held off meanwhile.
    void Do(Document* document) override;
    void Undo(Document* document) override;

    // What the next call gives the run; nothing (or -1 for the size) for what it leaves alone.
    const std::optional<CZelk_Font>& GetFont() const { return m_font; }
    const std::optional<std::shared_ptr<Color>>& GetColor() const { return m_color; }
    float GetSize() const { return m_size; }

private:
    void Exchange(Document* document);

    TextIterator m_target;
    std::optional<CZelk_Font> m_font;
    // Set when the colour changes; the colour itself may be none (a run without a fill colour).
    std::optional<std::shared_ptr<Color>> m_color;
    float m_size = -1.0f;
};

} // namespace Zelk
