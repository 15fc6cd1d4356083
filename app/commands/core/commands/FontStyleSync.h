#pragma once

// The exchange of text attributes between the document view and the ribbon's font commands (face
// 2331, bold 2339, italic 2340, size 2332, colour 2333): the view shows the style at the caret in
// them, and builds the attributes of new text from what they hold.
#include "engine/content/text/TextAttributes.h"

namespace Zelk::App {

// Shows the attributes in the font commands: the face without its style suffix, bold and italic
// enabled by the styles the face has and checked by the attributes' style, the size ("%.f", empty
// for none) and the colour in the controls' order (opaque black as automatic, 0xFF000000).
void UpdateFontActionsFromStyle(const Zelk::TextAttributes& attributes);
// The attributes the font commands hold: the catalogue's file of the face in the style bold and
// italic give (its path as the second name, its number as the style), or the face's name when the
// catalogue has no file for it; the size and the last text colour.
Zelk::TextAttributes GetStyleFromFontActions();

} // namespace Zelk::App
