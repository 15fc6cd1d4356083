#pragma once

// The system clipboard as the views use it: what kind of data it holds, Unicode text (with an
// RTF copy under "text/rtf", the name other Linux programs exchange rich text by) and pictures
// (offered as PNG). A clipboard that cannot be opened leaves the setters doing nothing and the
// getters answering empty.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Zelk {
class Image;
}

namespace Zelk::Gui {

// kClipboardUnicodeText (2) for text, else kClipboardBitmap (1) for a picture, else 0, as the
// clipboard's owner answers (waited for: for what the user asked, such as a paste).
int32_t GetClipboardKind();
// The kind as last learnt, for enable states: it never waits. It asks the owner again in the
// background, and Paste is refreshed when the answer changes the kind.
int32_t GetKnownClipboardKind();
// The clipboard's text up to its first NUL; empty when it holds none.
std::u16string GetClipboardText();
// The clipboard's picture as an engine image; null when it holds none.
std::shared_ptr<Image> GetClipboardBitmap();
// Puts the text on the clipboard, with the RTF (ASCII, as the RTF writers give it) beside it
// when not empty. Refreshes Paste.
void SetClipboardText(std::u16string_view text, std::u16string_view rtf);
// Puts the picture on the clipboard. Refreshes Paste.
void CopyBitmapToClipboard(Image& image);
// Hands what the program put on the clipboard to the desktop's clipboard keeper (at exit).
void FlushClipboard();

} // namespace Zelk::Gui
