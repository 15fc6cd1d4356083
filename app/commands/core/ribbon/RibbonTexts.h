#pragma once

// The ribbon's texts in the current language: every tab and group takes the whole text of its id
// (mnemonic marks kept), every control its description, caption and tooltip from its id's text,
// the controls of a drop-down one level deep, then the application menu and the quick access bar.
#include "app/commands/core/ribbon/RibbonModel.h"

namespace Zelk::App {

// The control's texts from the text of its id: the text is split at line feeds (leading ones
// skipped, a run of them one separator); the first part is the description, the second the
// caption (the description again when the second part is empty and the text does not end in a
// line feed); the tooltip is the caption. A text that is missing empties all three.
void ApplyControlTexts(BarControl& control);
// ApplyControlTexts on each control of the control's drop-down, when it has one.
void ApplyPopupTexts(BarControl& control);
// Every text of the ribbon, then the quick access bar's reset state is recorded again.
void ApplyRibbonTexts(RibbonBar& ribbon);

} // namespace Zelk::App
