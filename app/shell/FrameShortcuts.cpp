#include "app/shell/FrameShortcuts.h"

#include <array>
#include <vector>

namespace Zelk::Gui {

namespace {

constexpr int kCtrl = wxACCEL_CTRL;
constexpr int kCtrlShift = wxACCEL_CTRL | wxACCEL_SHIFT;

constexpr uint32_t kOpen = 57601;
constexpr uint32_t kClose = 57602;
constexpr uint32_t kSave = 57603;
constexpr uint32_t kSaveAs = 57604;
constexpr uint32_t kPrint = 57607;
constexpr uint32_t kFind = 57636;
constexpr uint32_t kUndo = 57643;
constexpr uint32_t kRedo = 57644;
constexpr uint32_t kCopy = 57634;
constexpr uint32_t kCut = 57635;
constexpr uint32_t kPaste = 57637;
constexpr uint32_t kBold = 2339;
constexpr uint32_t kItalic = 2340;
constexpr uint32_t kZoomIn = 2324;
constexpr uint32_t kZoomOut = 2325;
constexpr uint32_t kActualSize = 2328;

const std::array<FrameShortcut, 27> kShortcuts = {{
    {kCtrl, 'O', kOpen},
    {kCtrl, 'S', kSave},
    {kCtrlShift, 'S', kSaveAs},
    {kCtrl, 'W', kClose},
    {kCtrl, 'Q', kExitCommand},
    {kCtrl, 'P', kPrint},
    {kCtrl, 'F', kFind},
    {kCtrl, 'Z', kUndo},
    {kCtrl, 'Y', kRedo},
    // The view's editing keys: the toolkit looks at the frame's table before the view's key-down
    // (and before a text field's, which RunFieldShortcut hands its clipboard keys back to).
    {kCtrl, 'C', kCopy},
    {kCtrl, 'X', kCut},
    {kCtrl, 'V', kPaste},
    {kCtrl, 'B', kBold},
    {kCtrl, 'I', kItalic},
    // The toolkit names a key by its unshifted character: Ctrl+plus arrives as Ctrl+Shift+=.
    {kCtrl, '=', kZoomIn},
    {kCtrlShift, '=', kZoomIn},
    {kCtrl, '+', kZoomIn},
    {kCtrlShift, '+', kZoomIn},
    {kCtrl, WXK_NUMPAD_ADD, kZoomIn},
    {kCtrl, '-', kZoomOut},
    {kCtrl, WXK_NUMPAD_SUBTRACT, kZoomOut},
    {kCtrl, '0', kActualSize},
    {kCtrl, WXK_NUMPAD0, kActualSize},
    // The tab keys of GTK programs.
    {kCtrl, WXK_TAB, kNextTabCommand},
    {kCtrlShift, WXK_TAB, kPreviousTabCommand},
    {kCtrl, WXK_PAGEDOWN, kNextTabPageKey},
    {kCtrl, WXK_PAGEUP, kPreviousTabPageKey},
}};

} // namespace

std::span<const FrameShortcut> GetFrameShortcuts()
{
    return kShortcuts;
}

wxAcceleratorTable MakeFrameAccelerators()
{
    std::vector<wxAcceleratorEntry> entries;
    for (const FrameShortcut& shortcut : kShortcuts)
        entries.emplace_back(shortcut.flags, shortcut.key, static_cast<int>(shortcut.commandId));
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

bool RunFieldShortcut(wxTextEntry& field, uint32_t commandId)
{
    if (!field.IsEditable())
        return false;
    switch (commandId) {
    case kCopy:
        field.Copy();
        return true;
    case kCut:
        field.Cut();
        return true;
    case kPaste:
        field.Paste();
        return true;
    default:
        return false;
    }
}

} // namespace Zelk::Gui
