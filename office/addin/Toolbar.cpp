/*
 * Builds the add-in's command bar, runs an action when one of its buttons is clicked, and takes
 * the controls down again. Toolbar::Create finds or adds the bar, empties it and fills it; Connect
 * gives a button a ClickSink, which Office calls on a click and which converts the document or
 * flips a setting. Toolbar keeps the sinks and controls in creation order, and TakeDown walks both
 * lists backwards. Toolbar and its sinks hold the AddinBuild by reference, so it must outlive
 * them.
 */
#include "office/addin/Toolbar.h"

#include <atomic>
#include <memory>

#include "office/addin/Conversion.h"
#include "office/addin/HandlerLog.h"
#include "office/addin/Pictures.h"
#include "office/addin/Settings.h"
#include "platform/uuid/Guid.h"

namespace Zelk::Addin {

using namespace Office;

// Listens to one button's Click and runs its action. Holds the button and the application; the
// button's connection point holds the sink until it is disconnected.
class ClickSink final : public ICommandBarButtonEvents
{
public:
    ClickSink(const AddinBuild& build, ClickAction action, ComPtr<ICommandBarButton> button,
              ComPtr<IDispatch> application)
        : m_build(build), m_action(action), m_button(std::move(button)), m_application(std::move(application))
    {
    }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Com::E_POINTER;
        *object = nullptr;
        // One pointer serves all three interfaces, because the class has a single line of
        // inheritance from the event interface.
        if (iid != Com::IID_IUnknown && iid != Com::IID_IDispatch && iid != IID_ICommandBarButtonEvents)
            return Com::E_NOINTERFACE;
        *object = static_cast<ICommandBarButtonEvents*>(this);
        AddRef();
        return Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return Com::ReleaseReference(this, m_references); }

    void Connect()
    {
        m_point = Query<IConnectionPoint>(m_button.Get(), IID_IConnectionPoint);
        // From here the button's connection point refers to the sink while the sink holds the
        // button. Disconnect has to break this circle, or neither would be released.
        Check(m_point->Advise(static_cast<ICommandBarButtonEvents*>(this), &m_cookie), IID_IConnectionPoint);
        m_connected = true;
    }
    void Disconnect()
    {
        if (!m_connected)
            return;
        // Cleared before Unadvise, so a failing call is not repeated with the same cookie on a
        // later Disconnect.
        m_connected = false;
        Check(m_point->Unadvise(m_cookie), IID_IConnectionPoint);
    }

    HRESULT Click(ICommandBarButton* control, bool* /*cancelDefault*/) override
    {
        // Fetching the settings belongs inside the try, as a failed creation raises ComError too.
        // The error must become a result here, since an exception may not cross a COM call. A
        // click with no document open still answers S_OK, because Run ignores what Convert
        // returns.
        try {
            Velmora::IPDFSettings& settings = GetPDFSettings();
            Run(control, settings);
            return Com::S_OK;
        } catch (const ComError& error) {
            if (!m_build.errorSource.empty())
                LogHandlerError("OnClick", error.Result());
            return error.Result();
        }
    }

private:
    void Run(ICommandBarButton* control, Velmora::IPDFSettings& settings)
    {
        switch (m_action) {
        case ClickAction::Convert:
            Convert(m_build, m_application.Get(), settings);
            return;
        case ClickAction::ConvertAndMail:
            ConvertAndMail(m_build, m_application.Get(), settings);
            return;
        case ClickAction::ToggleOpenResultingPDF:
            CheckSettings(settings.put_OpenResultingPDF(Toggle(control)));
            return;
        case ClickAction::ToggleChooseFile:
            CheckSettings(settings.put_ChooseFile(Toggle(control)));
            return;
        }
    }

    // Flips the item's state and answers the setting its new state stands for.
    static uint32_t Toggle(ICommandBarButton* control)
    {
        const auto button = Query<ICommandBarButton>(control, IID_ICommandBarButton);
        int32_t state = 0;
        Check(button->get_State(&state), IID_ICommandBarButton);
        Check(button->put_State(state == msoButtonDown ? msoButtonUp : msoButtonDown), IID_ICommandBarButton);
        // The state is read back so that the setting follows what the button really shows. A
        // button that was down is put up, reads back as up and gives 0; one that was up gives 1 if
        // it took the change.
        Check(button->get_State(&state), IID_ICommandBarButton);
        return state == msoButtonDown ? 1 : 0;
    }

    // Starts at 1 for the creator; the ComPtr in Toolbar::Connect takes over that reference
    // without adding one.
    std::atomic<uint32_t> m_references{1};
    const AddinBuild& m_build;
    ClickAction m_action;
    ComPtr<ICommandBarButton> m_button;
    ComPtr<IDispatch> m_application;
    ComPtr<IConnectionPoint> m_point;
    uint32_t m_cookie = 0;
    bool m_connected = false;
};

std::u16string NewControlTag()
{
    const std::string guid = Platform::NewGuidText();
    if (guid.empty())
        return u"id:";
    std::u16string tag = u"id:{";
    // Only a to z are changed, by their distance from 'a', so digits and hyphens stay: "3f-a0"
    // becomes "3F-A0".
    for (const char c : guid)
        tag += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return tag + u"}";
}

Toolbar::Toolbar(const AddinBuild& build, App::ResourceModule resources, ComPtr<IDispatch> application,
                 ComPtr<ICommandBars> bars)
    : m_build(build), m_resources(resources), m_application(std::move(application)), m_bars(std::move(bars))
{
    // Tags are made once per Toolbar and used by position: 0 convert, 1 convert and mail, 2 the
    // Options menu, 3 and 4 its check items.
    for (std::u16string& tag : m_tags)
        tag = NewControlTag();
}

// Defined here because the header only declares ClickSink, and releasing the sinks needs the full
// type. It disconnects nothing; that is the work of TakeDown, which has to be called first.
Toolbar::~Toolbar() = default;

ComPtr<ICommandBar> Toolbar::FindCommandBar(std::u16string_view name) const
{
    int32_t count = 0;
    Check(m_bars->get_Count(&count), IID_ICommandBars);
    // Office collections count from 1. The name must match exactly, including case.
    for (int32_t index = 1; index <= count; ++index) {
        ComPtr<ICommandBar> bar;
        Check(m_bars->get_Item(Variant::Int(index), bar.Put()), IID_ICommandBars);
        std::u16string barName;
        if (bar && Com::SUCCEEDED(Check(bar->get_Name(&barName), IID_ICommandBar)) && barName == name)
            return bar;
    }
    return {};
}

void Toolbar::RemoveAllControls(ICommandBar& bar) const
{
    ComPtr<ICommandBarControls> controls;
    Check(bar.get_Controls(controls.Put()), IID_ICommandBar);
    if (!controls)
        return;
    int32_t count = 0;
    Check(controls->get_Count(&count), IID_ICommandBarControls);
    // Runs from the end because deleting a control moves the later ones down. Going upwards
    // through three controls, deleting item 1 would make the old third one item 2, so the second
    // would be skipped.
    for (int32_t index = count; index >= 1; --index) {
        ComPtr<ICommandBarControl> control;
        Check(controls->get_Item(Variant::Int(index), control.Put()), IID_ICommandBarControls);
        if (control)
            Check(control->Delete(Variant::Missing()), IID_ICommandBarControl);
    }
}

void Toolbar::SetButtonImage(ICommandBarButton& button, uint16_t picture, uint16_t mask) const
{
    const ComPtr<IPictureDisp> image = LoadButtonPicture(m_resources, picture, false);
    // Without a picture the button stays usable, only without an image; a mask is set only on top
    // of a picture.
    if (!image)
        return;
    Check(button.put_Picture(image.Get()), IID_ICommandBarButton);
    if (const ComPtr<IPictureDisp> maskImage = LoadButtonPicture(m_resources, mask, true))
        Check(button.put_Mask(maskImage.Get()), IID_ICommandBarButton);
}

void Toolbar::Connect(ICommandBarButton& button, ClickAction action)
{
    // The button comes in as a borrowed reference, while the ComPtr made from it releases one when
    // it ends; this call supplies that reference.
    button.AddRef();
    auto sink = ComPtr<ClickSink>(
        std::make_unique<ClickSink>(m_build, action, ComPtr<ICommandBarButton>(&button), m_application)
            .release());
    // Connected before it is stored, so m_sinks holds only sinks whose Advise succeeded.
    sink->Connect();
    m_sinks.push_back(std::move(sink));
}

void Toolbar::AddPictureButton(ICommandBarControls& controls, size_t tag, bool beginGroup, uint16_t picture,
                               uint16_t mask, ClickAction action)
{
    ComPtr<ICommandBarControl> control;
    const Variant omitted = Variant::Missing();
    Check(controls.Add(Variant::Int(msoControlButton), omitted, omitted, omitted, omitted, control.Put()),
          IID_ICommandBarControls);
    const ComPtr<ICommandBarButton> button = control.As<ICommandBarButton>(IID_ICommandBarButton);
    if (!button)
        return;
    Check(button->put_Tag(m_tags[tag]), IID_ICommandBarButton);
    if (beginGroup)
        Check(button->put_BeginGroup(true), IID_ICommandBarButton);
    if (m_build.userInterface == Interface::MailWindowToolbar)
        Check(button->put_Style(msoButtonIcon), IID_ICommandBarButton);
    SetButtonImage(*button, picture, mask);
    // Recorded before Connect, so that TakeDown can delete the button even when connecting it
    // fails.
    m_controls.push_back(control);
    Connect(*button, action);
}

void Toolbar::AddCheckItem(ICommandBarControls& controls, size_t tag, std::u16string_view caption,
                           ClickAction action, uint32_t setting)
{
    ComPtr<ICommandBarControl> control;
    const Variant omitted = Variant::Missing();
    Check(controls.Add(Variant::Int(msoControlButton), omitted, omitted, omitted, omitted, control.Put()),
          IID_ICommandBarControls);
    const ComPtr<ICommandBarButton> item = control.As<ICommandBarButton>(IID_ICommandBarButton);
    if (!item)
        return;
    m_controls.push_back(control);
    Check(item->put_Tag(m_tags[tag]), IID_ICommandBarButton);
    Check(item->put_Caption(caption), IID_ICommandBarButton);
    Connect(*item, action);
    // Shows the stored setting at the start: any value other than 0 presses the item. Later clicks
    // go the other way, from the item's state to the setting.
    Check(item->put_State(setting != 0 ? msoButtonDown : msoButtonUp), IID_ICommandBarButton);
}

void Toolbar::Create(Velmora::IPDFSettings& settings)
{
    m_bar = FindCommandBar(kToolbarName);
    if (!m_bar) {
        const Variant omitted = Variant::Missing();
        Check(m_bars->Add(Variant::Text(std::u16string(kToolbarName)), Variant::Int(msoBarTop), omitted,
                          omitted, m_bar.Put()),
              IID_ICommandBars);
    }
    if (!m_bar)
        return;
    // Controls left by an earlier run have no sink in this Toolbar, so they are removed and built
    // anew, which also avoids duplicates.
    RemoveAllControls(*m_bar);
    const auto controls = Property(*m_bar, &ICommandBar::get_Controls, IID_ICommandBar);

    const ButtonPictures& pictures = m_build.pictures;
    AddPictureButton(*controls, 0, true, pictures.convertPicture, pictures.convertMask, ClickAction::Convert);
    AddPictureButton(*controls, 1, false, pictures.mailPicture, pictures.mailMask,
                     ClickAction::ConvertAndMail);

    ComPtr<ICommandBarControl> control;
    const Variant omitted = Variant::Missing();
    Check(controls->Add(Variant::Int(msoControlPopup), omitted, omitted, omitted, omitted, control.Put()),
          IID_ICommandBarControls);
    if (const ComPtr<ICommandBarPopup> popup = control.As<ICommandBarPopup>(IID_ICommandBarPopup)) {
        Check(popup->put_BeginGroup(true), IID_ICommandBarPopup);
        Check(popup->put_Caption(u"Options"), IID_ICommandBarPopup);
        Check(popup->put_Tag(m_tags[2]), IID_ICommandBarPopup);
        // The menu is recorded ahead of its items. TakeDown goes backwards, so the items are
        // deleted while the menu containing them still exists.
        m_controls.push_back(control);
        ComPtr<ICommandBarControls> items;
        Check(popup->get_Controls(items.Put()), IID_ICommandBarPopup);
        if (items) {
            Velmora::ULONG open = 0;
            CheckSettings(settings.get_OpenResultingPDF(&open));
            AddCheckItem(*items, 3, u"Open after converting", ClickAction::ToggleOpenResultingPDF, open);
            Velmora::ULONG choose = 0;
            CheckSettings(settings.get_ChooseFile(&choose));
            AddCheckItem(*items, 4, u"Chose the file name", ClickAction::ToggleChooseFile, choose);
        }
    }
    Check(m_bar->put_Visible(true), IID_ICommandBar);
}

void Toolbar::TakeDown()
{
    // Sinks go first, while their buttons still exist to be disconnected from. Each entry leaves
    // its list before the call that may raise, so a further TakeDown after a failure goes on with
    // the next entry and does not meet the same one again.
    while (!m_sinks.empty()) {
        const ComPtr<ClickSink> sink = std::move(m_sinks.back());
        m_sinks.pop_back();
        sink->Disconnect();
    }
    while (!m_controls.empty()) {
        const ComPtr<ICommandBarControl> control = std::move(m_controls.back());
        m_controls.pop_back();
        Check(control->Delete(Variant::Missing()), IID_ICommandBarControl);
    }
}

} // namespace Zelk::Addin
