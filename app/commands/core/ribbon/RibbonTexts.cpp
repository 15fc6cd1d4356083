/*
 * Fills the ribbon's captions, descriptions and tooltips from localized strings looked up by id.
 * ApplyRibbonTexts walks the tabs and their groups, then the system button's menu, then the quick
 * access bar, and hands each control to ApplyControlTexts, which splits one string into the
 * separate texts. It overwrites what was there, so it can run again after the tree or the language
 * changes.
 */
#include "app/commands/core/ribbon/RibbonTexts.h"

#include <string>
#include <vector>

#include "app/shell/core/texts/Languages.h"

namespace Zelk::App {

namespace {

// The parts of the text between line feeds; line feeds at the start and runs of them separate
// nothing.
std::vector<std::u16string> SplitAtLineFeeds(const std::u16string& text)
{
    std::vector<std::u16string> tokens;
    size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && text[position] == u'\n')
            ++position;
        if (position >= text.size())
            break;
        const size_t end = text.find(u'\n', position);
        tokens.push_back(
            text.substr(position, end == std::u16string::npos ? std::u16string::npos : end - position));
        // The position stays on the line feed, which the skipping loop passes on the next round.
        // So "\nA\n\nB" gives "A" and "B", and no part is ever empty.
        position = end == std::u16string::npos ? text.size() : end;
    }
    return tokens;
}

} // namespace

void ApplyControlTexts(BarControl& control)
{
    // An id of zero or less is not looked up, because a negative one would turn into a large
    // unsigned id.
    const std::u16string text =
        control.GetId() > 0 ? LoadLocalizedString(static_cast<uint32_t>(control.GetId())) : std::u16string();
    if (text.empty()) {
        control.SetDescription({});
        control.SetCaptionWithShortcut({});
        control.SetTooltip({});
        return;
    }
    const std::vector<std::u16string> tokens = SplitAtLineFeeds(text);
    std::u16string description = tokens.empty() ? std::u16string() : tokens[0];
    std::u16string caption = tokens.size() > 1 ? tokens[1] : std::u16string();
    // "Open" has one part, which serves as description and caption alike. "Open\n" also has one
    // part, but its closing line feed asks for an empty caption.
    if (caption.empty() && text.back() != u'\n')
        caption = description;
    control.SetDescription(std::move(description));
    control.SetCaptionWithShortcut(caption);
    // Must follow SetCaptionWithShortcut, because the tooltip is read back from the caption that
    // call stored.
    control.SetTooltip(control.GetCaption());
}

void ApplyPopupTexts(BarControl& control)
{
    CommandBar* popup = control.GetPopupBar();
    if (!popup)
        return;
    for (size_t index = 0; index < popup->GetCount(); ++index) {
        BarControl& entry = popup->GetAt(index);
        // Galleries show their items' own texts.
        if (entry.GetKind() != ControlKind::Gallery)
            ApplyControlTexts(entry);
    }
}

void ApplyRibbonTexts(RibbonBar& ribbon)
{
    for (size_t tabIndex = 0; tabIndex < ribbon.GetTabCount(); ++tabIndex) {
        RibbonTab& tab = ribbon.GetTab(tabIndex);
        tab.SetCaption(LoadLocalizedString(static_cast<uint32_t>(tab.GetId())));
        for (size_t groupIndex = 0; groupIndex < tab.GetGroupCount(); ++groupIndex) {
            RibbonGroup& group = tab.GetGroup(groupIndex);
            group.SetCaption(LoadLocalizedString(static_cast<uint32_t>(group.GetId())));
            CommandBar& controls = group.GetControls();
            for (size_t index = 0; index < controls.GetCount(); ++index) {
                ApplyControlTexts(controls.GetAt(index));
                // Only the direct entries of the drop-down are reached; a drop-down inside one of
                // those entries is not visited.
                ApplyPopupTexts(controls.GetAt(index));
            }
        }
    }
    if (BarControl* system = ribbon.GetSystemButton()) {
        ApplyControlTexts(*system);
        if (CommandBar* menu = system->GetPopupBar()) {
            for (size_t index = 0; index < menu->GetCount(); ++index) {
                ApplyControlTexts(menu->GetAt(index));
                // Entries of the application menu get their own drop-downs filled as well, which
                // goes one level further below the system button than below a group's control.
                ApplyPopupTexts(menu->GetAt(index));
            }
        }
    }
    // Quick access controls get just their own texts; their drop-downs are not walked here.
    CommandBar& quickAccess = ribbon.GetQuickAccess();
    for (size_t index = 0; index < quickAccess.GetCount(); ++index)
        ApplyControlTexts(quickAccess.GetAt(index));
    ribbon.RecordQuickAccessResetState();
    // The window shows the new captions of tabs and groups.
    ribbon.Relayout();
}

} // namespace Zelk::App
