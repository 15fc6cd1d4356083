#pragma once

// The add-in's toolbar "Zelk PDF" in an application (or a mail window): two picture buttons
// (convert; convert and mail) and an "Options" menu with two check items that switch the print
// server's settings. Built at connection, reused by name when an earlier run left it, and taken
// down at shut-down (its controls deleted, the bar itself left for the next start).
#include <array>
#include <string>
#include <vector>

#include "app/shell/core/Resources.h"
#include "office/addin/AddinBuild.h"
#include "office/automation/CommandBars.h"
#include "printcom/settings/IPDFSettings.h"

namespace Zelk::Addin {

inline constexpr std::u16string_view kToolbarName = u"Zelk PDF";

enum class ClickAction : uint8_t
{
    Convert,
    ConvertAndMail,
    ToggleOpenResultingPDF,
    ToggleChooseFile,
};

class ClickSink;

// The tag of a control: "id:" and a new GUID in braces, upper case; "id:" alone when no GUID can
// be made.
std::u16string NewControlTag();

class Toolbar
{
public:
    Toolbar(const AddinBuild& build, App::ResourceModule resources, Com::ComPtr<Com::IDispatch> application,
            Com::ComPtr<Office::ICommandBars> bars);
    ~Toolbar();
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    // Builds the toolbar; a failing call raises ComError and leaves the rest unbuilt.
    void Create(Velmora::IPDFSettings& settings);
    // Sinks last to first disconnected and released, then controls last to first deleted.
    void TakeDown();

    const std::array<std::u16string, 5>& Tags() const { return m_tags; }

private:
    Com::ComPtr<Office::ICommandBar> FindCommandBar(std::u16string_view name) const;
    void RemoveAllControls(Office::ICommandBar& bar) const;
    void SetButtonImage(Office::ICommandBarButton& button, uint16_t picture, uint16_t mask) const;
    void AddPictureButton(Office::ICommandBarControls& controls, size_t tag, bool beginGroup,
                          uint16_t picture, uint16_t mask, ClickAction action);
    void AddCheckItem(Office::ICommandBarControls& controls, size_t tag, std::u16string_view caption,
                      ClickAction action, uint32_t setting);
    void Connect(Office::ICommandBarButton& button, ClickAction action);

    const AddinBuild& m_build;
    App::ResourceModule m_resources;
    Com::ComPtr<Com::IDispatch> m_application;
    Com::ComPtr<Office::ICommandBars> m_bars;
    Com::ComPtr<Office::ICommandBar> m_bar;
    std::vector<Com::ComPtr<Office::ICommandBarControl>> m_controls;
    std::vector<Com::ComPtr<ClickSink>> m_sinks;
    std::array<std::u16string, 5> m_tags;
};

} // namespace Zelk::Addin
