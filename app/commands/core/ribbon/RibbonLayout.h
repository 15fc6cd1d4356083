#pragma once

// RibbonLayout: which tabs the ribbon holds, in which order, which groups each tab holds and which
// command-bound controls each group holds, with their kind and settings; the Custom tab, whose
// command group the user fills; the application menu and the quick access bar. It fills a
// RibbonBar it borrows. Captions are left empty: the language pass (RibbonTexts.h) sets them.
#include <cstdint>
#include <span>
#include <vector>

#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/ActionPopups.h"
#include "app/commands/core/ribbon/RibbonModel.h"

namespace Zelk::App {

// The tabs by id.
inline constexpr int32_t kViewTab = 2211;
inline constexpr int32_t kConvertTab = 2202;
inline constexpr int32_t kEditTab = 2203;
inline constexpr int32_t kReviewTab = 2209;
inline constexpr int32_t kFormsTab = 2558;
inline constexpr int32_t kSecureTab = 2210;
inline constexpr int32_t kOptionsTab = 2208;
inline constexpr int32_t kHelpTab = 2205;
inline constexpr int32_t kCustomTab = 2590;
// The Custom tab's groups: the one with "Modify Custom Tab", and the user's commands.
inline constexpr int32_t kCustomTabButtonGroup = 2591;
// The Forms tab's group of new forms from templates (a text of the program's own).
inline constexpr int32_t kTemplatesGroup = 60476;
inline constexpr int32_t kCustomTabCommandGroup = 2594;
inline constexpr uint32_t kModifyCustomTabCommand = 9607;
// The application button and its picture.
inline constexpr int32_t kSystemButton = 2301;
inline constexpr uint32_t kSystemButtonIcon = 2200;
// The application menu's recent files and the framework's exit.
inline constexpr int32_t kRecentFileList = 57616;
inline constexpr int32_t kAppExitCommand = 57665;

class RibbonLayout
{
public:
    explicit RibbonLayout(RibbonBar& ribbon);

    RibbonBar& GetRibbon() const { return m_ribbon; }

    // The application button and its menu.
    void CreateSystemMenu();
    // Every tab in order, then the Custom tab from the stored commands.
    void CreateTabs();
    // The quick access bar's default buttons.
    void ResetQuickAccessControls();

    void CreateViewTab(RibbonTab& tab);
    void CreateConvertTab(RibbonTab& tab);
    void CreateEditTab(RibbonTab& tab);
    void CreateReviewTab(RibbonTab& tab);

    void AddModesGroup(RibbonTab& tab);
    void AddZoomGroup(RibbonTab& tab);
    void AddSearchGroup(RibbonTab& tab);
    void AddNavigationGroup(RibbonTab& tab);
    void AddDocumentViewGroup(RibbonTab& tab);
    void AddPageViewGroup(RibbonTab& tab);
    void AddRotateGroup(RibbonTab& tab);
    void AddToolsGroup(RibbonTab& tab);
    void AddImportGroup(RibbonTab& tab);
    void AddExportGroup(RibbonTab& tab);
    void AddFontGroup(RibbonTab& tab);
    void AddImagesGroup(RibbonTab& tab);
    void AddClipboardGroup(RibbonTab& tab);
    void AddPagesGroup(RibbonTab& tab);
    void AddCommentGroup(RibbonTab& tab);
    void AddFormatGroup(RibbonTab& tab);
    void AddAttachGroup(RibbonTab& tab);
    void AddFieldsGroup(RibbonTab& tab);
    void AddTemplatesGroup(RibbonTab& tab);
    void AddSecureGroup(RibbonTab& tab);
    void AddLanguageGroup(RibbonTab& tab);
    void AddDefaultGroup(RibbonTab& tab);
    void AddDocumentGroup(RibbonTab& tab);
    void AddOptimizeGroup(RibbonTab& tab);
    void AddHelpGroup(RibbonTab& tab);
    void AddProductGroup(RibbonTab& tab);

    XTPActionRadio& AddRadioButton(RibbonGroup& group, uint32_t id);
    XTPActionCombo& AddComboBox(RibbonGroup& group, uint32_t id);
    XTPActionSplitPopup& AddSplitPopup(RibbonGroup& group, uint32_t id);
    // A button for the id appended to the control's popup bar (style -1 keeps the default).
    static XTPActionButton& AddPopupButton(BarControl& control, uint32_t id, int32_t style);
    static XTPActionButton& AddBarButton(CommandBar& bar, uint32_t id, int32_t style);
    RibbonGroup& AddActionGroup(RibbonTab& tab, int32_t groupId);

    // The Custom tab, last: the "Modify Custom Tab" group and the stored commands.
    void CreateCustomTab();
    // Rebuilds the Custom tab's command group from the ids: an id without registered command is
    // skipped, a command that has a control on the bars is cloned as that control, any other
    // becomes a button with its caption and description. No ids: no command group.
    void FillCustomGroup(std::span<const uint32_t> ids);
    // The ids of the Custom tab's command group in order; empty without tab or group.
    std::vector<uint32_t> GetCustomTabCommandIds() const;

private:
    // A group of plain buttons, the first one or more beginning a group where asked.
    RibbonGroup& AddButtons(RibbonTab& tab, int32_t groupId, std::initializer_list<uint32_t> ids);
    XTPActionButton& AddButton(RibbonGroup& group, uint32_t id, bool beginGroup = false);
    // The drop-down of a combo: a popup bar with the gallery.
    RibbonGallery& AddComboGallery(XTPActionCombo& combo, uint32_t galleryId, int32_t width, int32_t height);

    RibbonBar& m_ribbon;
};

} // namespace Zelk::App
