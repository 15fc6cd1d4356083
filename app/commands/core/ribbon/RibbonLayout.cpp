/*
 * Fills a borrowed RibbonBar with the application menu, the quick access buttons and the tabs.
 * CreateTabs adds the tabs one after another and hands each to group methods, which create a group
 * on the tab and then its bound controls through a few small helpers. Ownership of a control
 * passes to its group or bar, and the helpers return a reference for further settings. Groups
 * shared by several tabs, such as zoom and search, are built anew on each under the same group id.
 * The Custom tab comes last, since its commands are cloned from controls that already exist.
 */
#include "app/commands/core/ribbon/RibbonLayout.h"

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/controls/FrameGalleries.h"
#include "app/commands/core/controls/Galleries.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/commands/core/services/CustomTabCommands.h"
#include "app/shell/core/texts/Languages.h"

namespace Zelk::App {

namespace {

// The group ids.
constexpr int32_t kModesGroup = 2212;
constexpr int32_t kZoomGroup = 2216;
constexpr int32_t kSearchGroup = 2215;
constexpr int32_t kNavigationGroup = 2226;
constexpr int32_t kDocumentViewGroup = 2227;
constexpr int32_t kPageViewGroup = 2229;
constexpr int32_t kRotateGroup = 2228;
constexpr int32_t kToolsGroup = 2247;
constexpr int32_t kImportGroup = 2221;
constexpr int32_t kExportGroup = 2222;
constexpr int32_t kFontGroup = 2238;
constexpr int32_t kImagesGroup = 2239;
constexpr int32_t kClipboardGroup = 2217;
constexpr int32_t kPagesGroup = 2236;
constexpr int32_t kCommentGroup = 2241;
constexpr int32_t kFormatGroup = 2248;
constexpr int32_t kAttachGroup = 2243;
constexpr int32_t kFieldsGroup = 2559;
constexpr int32_t kSecureGroup = 2225;
constexpr int32_t kLanguageGroup = 2240;
constexpr int32_t kDefaultGroup = 2235;
constexpr int32_t kDocumentGroup = 2245;
constexpr int32_t kOptimizeGroup = 2249;
constexpr int32_t kHelpGroup = 2230;
constexpr int32_t kProductGroup = 2232;

// The page-number edit is placed under the id of its texts; the Go to Page button hands its click
// to it.
constexpr uint32_t kGoToPageCommand = 2314;
constexpr int32_t kPageNumberField = 2315;
constexpr uint32_t kHighlightFieldsCommand = 2569;
constexpr uint32_t kLanguageCommand = 2430;
// The six language entries take consecutive ids from here, 2431 to 2436.
constexpr uint32_t kFirstLanguageEntry = 2431;
constexpr int32_t kPopupIconSize = 32;

} // namespace

// The ribbon is held by reference, so it must outlive this object.
RibbonLayout::RibbonLayout(RibbonBar& ribbon) : m_ribbon(ribbon) {}

// The menu is built on its own and attached at the end by two moves: the menu into its button,
// then the button into the ribbon. Neither local may be used after its move.
void RibbonLayout::CreateSystemMenu()
{
    auto button = std::make_unique<BarControl>(ControlKind::Popup);
    button->SetId(kSystemButton);
    button->SetIconId(kSystemButtonIcon);
    auto menu = std::make_unique<CommandBar>(m_ribbon.GetCommandBars());
    menu->SetIconSize(kPopupIconSize);
    const struct
    {
        // Signed, as control ids are; the action button's constructor and the icon take the same
        // number unsigned, hence the casts below.
        int32_t id;
        bool beginGroup;
    } entries[] = {{57600, false}, {2451, false},  {57601, false}, {57602, false},
                   {57603, true},  {57604, false}, {57612, true},  {57607, true}};
    for (const auto& entry : entries) {
        auto& added = menu->AddNew<XTPActionButton>(static_cast<uint32_t>(entry.id));
        added.SetId(entry.id);
        added.SetIconId(static_cast<uint32_t>(entry.id));
        added.SetBeginGroup(entry.beginGroup);
    }
    // The recent files stand in one entry that the window unfolds; Exit is the framework's own.
    for (const int32_t id : {kRecentFileList, kAppExitCommand}) {
        // These two are plain controls that carry only an id and an icon, and each begins a group
        // of its own.
        auto& plain = menu->AddNew<BarControl>(ControlKind::Button);
        plain.SetId(id);
        plain.SetIconId(static_cast<uint32_t>(id));
        plain.SetBeginGroup(true);
    }
    button->SetPopupBar(std::move(menu));
    m_ribbon.SetSystemButton(std::move(button));
}

// Starts from an emptied bar, so a second call restores the six defaults instead of appending them
// again; whatever else stood on the bar is dropped.
void RibbonLayout::ResetQuickAccessControls()
{
    CommandBar& bar = m_ribbon.GetQuickAccess();
    bar.RemoveAll();
    for (const uint32_t id : {57600u, 57601u, 57603u, 57607u, 57643u, 57644u})
        AddBarButton(bar, id, kButtonStyleAutomatic);
}

// The order of the calls sets the order in which tabs and groups are added. The first four tabs
// have methods of their own, which get the new tab; the others are put together here.
void RibbonLayout::CreateTabs()
{
    CreateViewTab(m_ribbon.AddTab(kViewTab));
    CreateConvertTab(m_ribbon.AddTab(kConvertTab));
    CreateEditTab(m_ribbon.AddTab(kEditTab));
    CreateReviewTab(m_ribbon.AddTab(kReviewTab));

    RibbonTab& forms = m_ribbon.AddTab(kFormsTab);
    AddModesGroup(forms);
    AddZoomGroup(forms);
    AddSearchGroup(forms);
    AddFieldsGroup(forms);
    AddTemplatesGroup(forms);

    RibbonTab& secure = m_ribbon.AddTab(kSecureTab);
    AddModesGroup(secure);
    AddZoomGroup(secure);
    AddSearchGroup(secure);
    AddSecureGroup(secure);

    RibbonTab& options = m_ribbon.AddTab(kOptionsTab);
    AddLanguageGroup(options);
    AddDefaultGroup(options);
    AddDocumentGroup(options);
    AddOptimizeGroup(options);

    RibbonTab& help = m_ribbon.AddTab(kHelpTab);
    AddHelpGroup(help);
    AddProductGroup(help);

    // This has to follow the other tabs: FillCustomGroup clones the first control it finds for a
    // command, and a command whose control was not made yet would get a newly made button instead.
    CreateCustomTab();
}

void RibbonLayout::CreateViewTab(RibbonTab& tab)
{
    AddModesGroup(tab);
    AddZoomGroup(tab);
    AddSearchGroup(tab);
    AddNavigationGroup(tab);
    AddDocumentViewGroup(tab);
    AddPageViewGroup(tab);
    AddRotateGroup(tab);
    AddToolsGroup(tab);
}

void RibbonLayout::CreateConvertTab(RibbonTab& tab)
{
    AddModesGroup(tab);
    AddZoomGroup(tab);
    AddSearchGroup(tab);
    AddImportGroup(tab);
    AddExportGroup(tab);
}

void RibbonLayout::CreateEditTab(RibbonTab& tab)
{
    AddModesGroup(tab);
    AddZoomGroup(tab);
    AddSearchGroup(tab);
    AddFontGroup(tab);
    AddImagesGroup(tab);
    AddClipboardGroup(tab);
    AddPagesGroup(tab);
}

void RibbonLayout::CreateReviewTab(RibbonTab& tab)
{
    AddModesGroup(tab);
    AddZoomGroup(tab);
    AddSearchGroup(tab);
    AddCommentGroup(tab);
    AddFormatGroup(tab);
    AddAttachGroup(tab);
}

// The number serves twice: the constructor binds the button to the command, and Add takes it as
// the control's id. The group owns the button, so the reference holds only while the button stays
// there.
XTPActionButton& RibbonLayout::AddButton(RibbonGroup& group, uint32_t id, bool beginGroup)
{
    auto& button = group.Add(std::make_unique<XTPActionButton>(id), static_cast<int32_t>(id));
    button.SetBeginGroup(beginGroup);
    return button;
}

// Returns the group so that callers can go on with it: AddModesGroup sets its options and
// AddSearchGroup may add one more button.
RibbonGroup& RibbonLayout::AddButtons(RibbonTab& tab, int32_t groupId, std::initializer_list<uint32_t> ids)
{
    RibbonGroup& group = tab.AddGroup(groupId);
    for (const uint32_t id : ids)
        AddButton(group, id);
    return group;
}

void RibbonLayout::AddModesGroup(RibbonTab& tab)
{
    AddButtons(tab, kModesGroup, {2306, 2307}).SetOptions(kGroupControlsCentered);
}

void RibbonLayout::AddZoomGroup(RibbonTab& tab)
{
    AddButtons(tab, kZoomGroup, {2324, 2325});
}

void RibbonLayout::AddSearchGroup(RibbonTab& tab)
{
    RibbonGroup& group = AddButtons(tab, kSearchGroup, {57636});
    // The group is built for several tabs, but only the View tab's has this second button, so the
    // method depends on the id the tab was added with.
    if (tab.GetId() == kViewTab)
        AddButton(group, kHighlightFieldsCommand, true);
}

void RibbonLayout::AddNavigationGroup(RibbonTab& tab)
{
    RibbonGroup& group = tab.AddGroup(kNavigationGroup);
    group.SetOptions(kGroupControlsCentered);
    AddButton(group, 2407);
    AddButton(group, 2313, true);
    AddButton(group, 2312);
    // The field and the button after it are both bound to command 2314. Their control ids differ,
    // 2315 and 2314, so each can still be told from the other.
    auto& field = group.Add(std::make_unique<XTPActionEdit>(kGoToPageCommand), kPageNumberField);
    field.SetCentred(true);
    group.Add(std::make_unique<XTPActionButton>(kGoToPageCommand, kPageNumberField),
              static_cast<int32_t>(kGoToPageCommand));
}

void RibbonLayout::AddDocumentViewGroup(RibbonTab& tab)
{
    AddButtons(tab, kDocumentViewGroup, {2316, 2317, 2318, 2319});
}

void RibbonLayout::AddPageViewGroup(RibbonTab& tab)
{
    AddButtons(tab, kPageViewGroup, {2328, 2326, 2327});
}

void RibbonLayout::AddRotateGroup(RibbonTab& tab)
{
    AddButtons(tab, kRotateGroup, {2359, 2360});
}

void RibbonLayout::AddToolsGroup(RibbonTab& tab)
{
    AddButtons(tab, kToolsGroup, {2411});
}

void RibbonLayout::AddImportGroup(RibbonTab& tab)
{
    AddButtons(tab, kImportGroup, {2367, 2374, 2556});
}

void RibbonLayout::AddExportGroup(RibbonTab& tab)
{
    // The group comes from AddActionGroup, so its buttons are added one by one; AddButtons would
    // make a group of its own with AddGroup.
    RibbonGroup& group = AddActionGroup(tab, kExportGroup);
    AddButton(group, 2370);
    AddButton(group, 2372);
}

// The gallery is created inside a popup bar that then moves into the combo. The move hands over
// the pointer and leaves the bar where it is, so the returned reference stays good while the combo
// keeps that bar. One number serves as the gallery's control id and its gallery id.
RibbonGallery& RibbonLayout::AddComboGallery(XTPActionCombo& combo, uint32_t galleryId, int32_t width,
                                             int32_t height)
{
    auto popup = std::make_unique<CommandBar>(m_ribbon.GetCommandBars());
    auto& gallery = popup->AddNew<RibbonGallery>();
    gallery.SetId(static_cast<int32_t>(galleryId));
    gallery.SetGalleryId(galleryId);
    gallery.SetGallerySize(width, height);
    combo.SetPopupBar(std::move(popup));
    return gallery;
}

void RibbonLayout::AddFontGroup(RibbonTab& tab)
{
    RibbonGroup& group = tab.AddGroup(kFontGroup);
    group.SetOptions(kGroupControlsGrouping);

    XTPActionCombo& face = AddComboBox(group, 2331);
    face.SetBeginGroup(true);
    face.SetCaption({});
    face.SetWidth(174);
    // The drop-down gallery has a size of its own and is wider than the field: 290 against 174.
    RibbonGallery& faces = AddComboGallery(face, 2398, 290, 508);
    faces.SetShowLabels(true);
    faces.SetIconSets({2510, 2530});

    AddButton(group, 2339, true);
    AddButton(group, 2340);

    // One row for each colour button: the button's command, then the two commands inside its
    // popup. The first row puts 2334 and 2335 into the popup of button 2333, and only that row
    // begins a group.
    const struct
    {
        uint32_t popup;
        uint32_t other;
        uint32_t grid;
        bool beginGroup;
    } colours[] = {{2333, 2334, 2335, true}, {2336, 2337, 2338, false}};
    for (const auto& colour : colours) {
        auto& button = group.Add(std::make_unique<ColorPopupButton>(colour.popup, m_ribbon.GetCommandBars()),
                                 static_cast<int32_t>(colour.popup));
        button.SetStyle(kButtonStyleIcon);
        button.SetBeginGroup(colour.beginGroup);
        // The button was given the command bars and already has its popup bar, which is filled in
        // place; the combos get theirs from AddComboGallery.
        CommandBar& popup = *button.GetPopupBar();
        auto& other = popup.AddNew<XTPColorButton>(colour.other);
        other.SetId(static_cast<int32_t>(colour.other));
        other.SetWidth(150);
        popup.AddNew<XTPActionColorSelector>(colour.grid).SetId(static_cast<int32_t>(colour.grid));
    }

    XTPActionCombo& size = AddComboBox(group, 2332);
    size.SetBeginGroup(true);
    size.SetCaption({});
    size.SetWidth(66);
    // The returned gallery is not needed here, as no labels or icon sets are set on it, unlike the
    // one for the face field.
    AddComboGallery(size, 2397, 62, 272);
}

void RibbonLayout::AddImagesGroup(RibbonTab& tab)
{
    RibbonGroup& group = AddActionGroup(tab, kImagesGroup);
    AddButton(group, 2380);
    // AddRadioButton takes no group argument, so the start of the group is set on the returned
    // control. The three radio buttons are added next to each other, 2545 to 2547.
    AddRadioButton(group, 2545).SetBeginGroup(true);
    AddRadioButton(group, 2546);
    AddRadioButton(group, 2547);
    AddButton(group, 2548);
    AddButton(group, 2572, true);
    AddButton(group, 2586);
}

void RibbonLayout::AddClipboardGroup(RibbonTab& tab)
{
    AddButtons(tab, kClipboardGroup, {57635, 57634, 57637});
}

void RibbonLayout::AddPagesGroup(RibbonTab& tab)
{
    AddButtons(tab, kPagesGroup, {2375, 2376, 2377, 2401, 2576});
}

void RibbonLayout::AddCommentGroup(RibbonTab& tab)
{
    RibbonGroup& group = tab.AddGroup(kCommentGroup);
    AddButton(group, 2577);
    AddButton(group, 2300, true);
    AddButton(group, 2378);
    AddButton(group, kPencilCommand);
    XTPActionSplitPopup& stamp = AddSplitPopup(group, 2417);
    CommandBar* popup = stamp.GetPopupBar();
    // Without a popup bar the split button itself stays in the group and only the gallery is left
    // out.
    if (!popup)
        return;
    // The gallery is bound to the split button's own command, 2417, but gets a separate control id
    // on the next line so that the two can be told apart.
    auto& gallery = popup->AddNew<GalleryStamps>(2417);
    gallery.SetId(kStampGallery);
    gallery.SetGallerySize(412, 224);
    // The items are the frame galleries' own and are passed by address; without frame galleries
    // this code gives the gallery none.
    if (FrameGalleries* galleries = GetFrameGalleries())
        gallery.SetItems(&galleries->GetStampGalleryItems());
    // Approved.
    gallery.SetCheckedId(0);
}

void RibbonLayout::AddFormatGroup(RibbonTab& tab)
{
    RibbonGroup& group = AddActionGroup(tab, kFormatGroup);
    group.SetOptions(kGroupControlsGrouping);
    // This combo has a type of its own, so it is added directly rather than through AddComboBox,
    // which makes a plain XTPActionCombo. AddComboGallery still takes it, as it is a kind of
    // XTPActionCombo.
    auto& width = group.Add(std::make_unique<LineWidthComboBox>(2419), 2419);
    width.SetBeginGroup(true);
    width.SetCaption({});
    width.SetWidth(100);
    AddComboGallery(width, 2420, 100, 200);

    // Built like the colour buttons of AddFontGroup, with 2422 and 2423 in the popup, but with a
    // colour set at the start.
    auto& colour = group.Add(std::make_unique<ColorPopupButton>(2421, m_ribbon.GetCommandBars()), 2421);
    colour.SetColor(255);
    colour.SetStyle(kButtonStyleIcon);
    colour.SetBeginGroup(true);
    CommandBar& popup = *colour.GetPopupBar();
    auto& other = popup.AddNew<XTPColorButton>(2422);
    other.SetId(2422);
    other.SetWidth(150);
    popup.AddNew<XTPActionColorSelector>(2423).SetId(2423);
}

void RibbonLayout::AddAttachGroup(RibbonTab& tab)
{
    AddButtons(tab, kAttachGroup, {2400});
}

void RibbonLayout::AddFieldsGroup(RibbonTab& tab)
{
    RibbonGroup& group = AddActionGroup(tab, kFieldsGroup);
    for (const uint32_t id : {2566u, 2560u, 2561u, 2562u, 2563u, 2564u})
        AddButton(group, id);
}

void RibbonLayout::AddTemplatesGroup(RibbonTab& tab)
{
    // "From Template" runs the assistant; its drop-down opens each template directly.
    RibbonGroup& group = tab.AddGroup(kTemplatesGroup);
    XTPActionSplitPopup& fromTemplate = AddSplitPopup(group, 2451);
    CommandBar* popup = fromTemplate.GetPopupBar();
    if (!popup)
        return;
    popup->SetIconSize(kPopupIconSize);
    // Both ends are included, so 8055 to 8061 gives seven buttons. The -1 makes AddBarButton leave
    // their style alone.
    for (uint32_t id = 8055; id <= 8061; ++id)
        AddBarButton(*popup, id, -1);
}

void RibbonLayout::AddSecureGroup(RibbonTab& tab)
{
    AddButtons(tab, kSecureGroup, {2365, 2410, kDigitalSignatureCommand});
}

void RibbonLayout::AddLanguageGroup(RibbonTab& tab)
{
    RibbonGroup& group = tab.AddGroup(kLanguageGroup);
    XTPActionSplitPopup& languages = AddSplitPopup(group, kLanguageCommand);
    CommandBar* popup = languages.GetPopupBar();
    if (!popup)
        return;
    popup->SetIconSize(kPopupIconSize);
    const std::vector<std::u16string> names = GetLanguageNames();
    // All entries are bound to the one language command and differ by their value, which equals
    // their control id: index 2 gives id, icon and value 2433 and the caption names[2].
    for (uint32_t index = 0; index < 6; ++index) {
        const uint32_t id = kFirstLanguageEntry + index;
        auto& entry = popup->AddNew<XTPActionValueButton<unsigned int>>(kLanguageCommand);
        entry.SetId(static_cast<int32_t>(id));
        entry.SetIconId(id);
        entry.SetValue(id);
        // The menu has six entries even when fewer names are available; an entry past the end of
        // the list gets no caption here.
        if (index < names.size())
            entry.SetCaption(names[index]);
    }
}

void RibbonLayout::AddDefaultGroup(RibbonTab& tab)
{
    AddButtons(tab, kDefaultGroup, {2329});
}

void RibbonLayout::AddDocumentGroup(RibbonTab& tab)
{
    AddButtons(tab, kDocumentGroup, {2403});
}

void RibbonLayout::AddOptimizeGroup(RibbonTab& tab)
{
    AddButtons(tab, kOptimizeGroup, {2575});
}

void RibbonLayout::AddHelpGroup(RibbonTab& tab)
{
    AddButtons(tab, kHelpGroup, {2409});
}

void RibbonLayout::AddProductGroup(RibbonTab& tab)
{
    AddButtons(tab, kProductGroup, {2390});
}

XTPActionRadio& RibbonLayout::AddRadioButton(RibbonGroup& group, uint32_t id)
{
    return group.Add(std::make_unique<XTPActionRadio>(id), static_cast<int32_t>(id));
}

XTPActionCombo& RibbonLayout::AddComboBox(RibbonGroup& group, uint32_t id)
{
    return group.Add(std::make_unique<XTPActionCombo>(id), static_cast<int32_t>(id));
}

XTPActionSplitPopup& RibbonLayout::AddSplitPopup(RibbonGroup& group, uint32_t id)
{
    return group.Add(std::make_unique<XTPActionSplitPopup>(id, m_ribbon.GetCommandBars()),
                     static_cast<int32_t>(id));
}

// The popup bar is made on the first call for a control, and later calls append to the same bar.
// Being static, the method has no ribbon to take command bars from, so it makes the bar without
// them.
XTPActionButton& RibbonLayout::AddPopupButton(BarControl& control, uint32_t id, int32_t style)
{
    if (!control.GetPopupBar())
        control.SetPopupBar(std::make_unique<CommandBar>());
    return AddBarButton(*control.GetPopupBar(), id, style);
}

XTPActionButton& RibbonLayout::AddBarButton(CommandBar& bar, uint32_t id, int32_t style)
{
    // The constructor gets the command alone; control id and icon are set separately from the same
    // number, as the bar's AddNew is given no id the way a group's Add is.
    auto& button = bar.AddNew<XTPActionButton>(id);
    button.SetId(static_cast<int32_t>(id));
    button.SetIconId(id);
    // -1 marks "no style given" and is not itself passed on as a style.
    if (style != -1)
        button.SetStyle(style);
    return button;
}

RibbonGroup& RibbonLayout::AddActionGroup(RibbonTab& tab, int32_t groupId)
{
    return tab.AddActionGroup(groupId);
}

void RibbonLayout::CreateCustomTab()
{
    RibbonTab& tab = m_ribbon.AddTab(kCustomTab);
    // Set here at once instead of being left to the language pass; the text has the same number as
    // the tab, 2590.
    tab.SetCaption(LoadLocalizedString(static_cast<uint32_t>(kCustomTab)));
    RibbonGroup& group = tab.AddGroup(kCustomTabButtonGroup);
    // A plain control without an action button's command binding. Its id, 9607, is also that of
    // the context menu's customize entry, so both give the same number to whoever carries it out.
    group.Add(std::make_unique<BarControl>(ControlKind::Button),
              static_cast<int32_t>(kModifyCustomTabCommand));
    // The list that is read lives until the call returns, which is long enough for the span.
    // FillCustomGroup must therefore not keep the span.
    FillCustomGroup(ReadCustomTabCommands());
}

// Without the Custom tab nothing happens. With it, an empty list removes an existing group or
// leaves it absent, and a list with ids creates the group or empties the existing one before
// filling it.
void RibbonLayout::FillCustomGroup(std::span<const uint32_t> ids)
{
    RibbonTab* tab = m_ribbon.FindTab(kCustomTab);
    if (!tab)
        return;
    RibbonGroup* group = tab->FindGroup(kCustomTabCommandGroup);
    if (!group) {
        if (ids.empty())
            return;
        group = &tab->AddGroup(kCustomTabCommandGroup);
    } else if (ids.empty()) {
        tab->RemoveGroup(*group);
        return;
    } else {
        // Only the controls go; the group object itself is reused, so the new controls do not add
        // to the old ones.
        group->GetControls().RemoveAll();
    }
    const ActionStore& store = ActionStore::Instance();
    for (const uint32_t id : ids) {
        // A skipped id leaves no placeholder, so the group can end up with fewer controls than
        // there are ids.
        if (!store.IsRegistered(id))
            continue;
        const std::shared_ptr<Action> action = store.Get(id);
        // Null in three cases: the store gives no action, the action has no toolkit control, or
        // that control is not a BarControl. The cast passes a null through as null, and all three
        // cases lead to the new button below.
        const auto* shown =
            action ? dynamic_cast<const BarControl*>(action->GetFirstToolkitControl()) : nullptr;
        if (shown) {
            // The user may have taken the control cloned off the quick access bar: that is no
            // reason to hide the Custom tab's.
            BarControl& clone = group->Add(shown->Clone(), static_cast<int32_t>(id));
            // Only this one bit is cleared: a clone with kHideCustomize and kHideGeneric set would
            // keep kHideGeneric and stay hidden for that reason.
            clone.SetHideFlags(clone.GetHideFlags() & ~kHideCustomize);
            continue;
        }
        auto& button = group->Add(std::make_unique<XTPActionButton>(id), static_cast<int32_t>(id));
        // There is no existing control to take texts from on this path, so both are loaded by the
        // command id; the cloned path above sets none.
        button.SetCaption(LoadLocalizedCaption(id));
        button.SetDescription(LoadLocalizedDescription(id));
    }
    // One layout pass after the loop covers all the controls added, instead of one for each.
    m_ribbon.Relayout();
}

// Reads the ids back from the controls. This works because FillCustomGroup adds clones and new
// buttons alike under their command id, so the result can be passed to it again. Ids it skipped
// are gone: after 2306, an unregistered id and 2307, this returns 2306 and 2307.
std::vector<uint32_t> RibbonLayout::GetCustomTabCommandIds() const
{
    std::vector<uint32_t> ids;
    const RibbonTab* tab = m_ribbon.FindTab(kCustomTab);
    const RibbonGroup* group = tab ? tab->FindGroup(kCustomTabCommandGroup) : nullptr;
    if (!group)
        return ids;
    const CommandBar& controls = group->GetControls();
    for (size_t index = 0; index < controls.GetCount(); ++index)
        ids.push_back(static_cast<uint32_t>(controls.GetAt(index).GetId()));
    return ids;
}

} // namespace Zelk::App
