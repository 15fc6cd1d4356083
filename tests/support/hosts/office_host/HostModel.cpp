/*
 * Plays the COM object model of an Office application for tests and traces the calls it receives
 * to stdout. The free functions at the end drive it: MakeApplication builds the root object, and
 * others open documents or windows, click controls, or load and save the command bars as text.
 * Clients come in through the interfaces that Find grants for the chosen application kind, and
 * events go back through the sinks they advised. Print calls pass through the application, which
 * picks the queue. Documents, mail items and print options hold plain references into the
 * application, so it has to outlive them.
 */
#include "tests/support/hosts/office_host/HostModel.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "office/automation/Objects.h"
#include "platform/codepage/CodePage.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/printers/PrinterNames.h"
#include "printcom/utilities/VirtualPrinter.h"

namespace OfficeHost {

using Zelk::Com::ComPtr;
using Zelk::Com::E_INVALIDARG;
using Zelk::Com::E_NOINTERFACE;
using Zelk::Com::E_POINTER;
using Zelk::Com::S_OK;
using Zelk::Platform::AnsiToWide;
using Zelk::Platform::WideToAnsi;

// The flush matters when stdout is a pipe or a file: the C library then buffers in blocks, so a
// reader would get the trace late and a crash would lose its last lines.
void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// S_OK is spelled out and other codes become eight hex digits, so E_INVALIDARG shows as
// 0x80070057. A success code other than S_OK is shown as a number too.
std::string Result(HRESULT result)
{
    if (result == S_OK)
        return "S_OK";
    // The ten characters of the code and the terminator fit in 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
    return text;
}

std::string Quote(std::u16string_view text)
{
    return "\"" + WideToAnsi(text) + "\"";
}

namespace {

// An omitted optional argument, which COM passes as an error variant, shows as a dash, so the
// trace tells it apart from an empty variant and from a real error code.
std::string Show(const Variant& value)
{
    switch (value.kind) {
    case Variant::Kind::Empty:
        return "empty";
    case Variant::Kind::Error:
        return value.IsMissing() ? "-" : "error " + Result(value.number);
    case Variant::Kind::Int16:
    case Variant::Kind::Int32:
        return std::to_string(value.number);
    case Variant::Kind::Bool:
        return value.number ? "true" : "false";
    case Variant::Kind::Text:
        return Quote(value.text);
    case Variant::Kind::Interface:
        return "object";
    }
    // Reached when kind holds a value outside the enumerators. Without a default label the
    // compiler can warn about a new enumerator that has no case.
    return "?";
}

// The separator depends on whether anything has been written yet, so a leading entry must not be
// an empty string. Show and Quote keep to that: an empty text arrives as two quote characters, as
// in (1, 2, "", 1, 0).
std::string Arguments(std::initializer_list<std::string> shown)
{
    std::string text;
    for (const std::string& one : shown)
        text += (text.empty() ? "" : ", ") + one;
    return "(" + text + ")";
}

std::string Arguments(std::span<const Variant> values)
{
    std::string text;
    for (const Variant& one : values)
        text += (text.empty() ? "" : ", ") + Show(one);
    return "(" + text + ")";
}

// Lets a run force chosen members to fail. The key is the exact text a caller passes to Of, such
// as Application.PrintOut or MailItem.PrintOut; a name that no caller uses has no effect.
class Failures
{
public:
    explicit Failures(std::set<std::string> failing) : m_failing(std::move(failing)) {}
    HRESULT Of(const std::string& member) const { return m_failing.count(member) ? kForcedFailure : S_OK; }

private:
    std::set<std::string> m_failing;
};

} // namespace

class HostControls;

// A control: a button (with its connection point for Click sinks) or a popup (with its own
// controls).
class HostControl final
    : public Zelk::Office::Object<HostControl, ICommandBarButton, ICommandBarPopup, IConnectionPoint>
{
public:
    HostControl(int number, int32_t type, HostControls* parent);

    // The class implements the button and the popup interfaces together, and m_type decides which
    // of them a client may see. Events are offered for buttons alone.
    void* Find(const IID& iid)
    {
        // Popups are reached by way of the button base as well. get_Item and Add use the same
        // base, so one control keeps one identity pointer, which COM clients may compare.
        if (iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch ||
            iid == IID_ICommandBarControl)
            return static_cast<ICommandBarControl*>(static_cast<ICommandBarButton*>(this));
        if (iid == IID_ICommandBarButton && m_type == msoControlButton)
            return static_cast<ICommandBarButton*>(this);
        if (iid == IID_IConnectionPoint && m_type == msoControlButton)
            return static_cast<IConnectionPoint*>(this);
        if (iid == IID_ICommandBarPopup && m_type == msoControlPopup)
            return static_cast<ICommandBarPopup*>(this);
        return nullptr;
    }

    std::string Who() const { return "Control#" + std::to_string(m_number); }

    HRESULT put_BeginGroup(bool value) override
    {
        m_beginGroup = value;
        Say(Who() + ".BeginGroup <- " + (value ? "true" : "false"));
        return S_OK;
    }
    HRESULT put_Caption(std::u16string_view value) override
    {
        m_caption = value;
        Say(Who() + ".Caption <- " + Quote(value));
        return S_OK;
    }
    // A null out pointer is refused before the trace line, so such a call leaves no mark in the
    // output. The other getters that return plain values do the same.
    HRESULT get_Tag(std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_tag;
        Say(Who() + ".Tag -> " + Quote(m_tag));
        return S_OK;
    }
    HRESULT put_Tag(std::u16string_view value) override
    {
        m_tag = value;
        Say(Who() + ".Tag <- " + Quote(value));
        return S_OK;
    }
    HRESULT Delete(const Variant& temporary) override;
    HRESULT get_State(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_state;
        Say(Who() + ".State -> " + std::to_string(m_state));
        return S_OK;
    }
    HRESULT put_State(int32_t value) override
    {
        m_state = value;
        Say(Who() + ".State <- " + std::to_string(value));
        return S_OK;
    }
    HRESULT put_Style(int32_t value) override
    {
        Say(Who() + ".Style <- " + std::to_string(value));
        return S_OK;
    }
    HRESULT put_Picture(IPictureDisp* value) override { return PutPicture("Picture", value); }
    HRESULT put_Mask(IPictureDisp* value) override { return PutPicture("Mask", value); }
    HRESULT get_Controls(ICommandBarControls** value) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        ComPtr<ICommandBarButtonEvents> events;
        // A sink that reports success but leaves the pointer null is refused too, since Click
        // calls through it without a test.
        if (Zelk::Com::FAILED(sink->QueryInterface(IID_ICommandBarButtonEvents, events.PutVoid())) || !events)
            return E_NOINTERFACE;
        *cookie = ++m_lastCookie;
        // Counting up before use makes the first cookie 1, which leaves 0 free for a client to
        // mean "not connected". The map's reference keeps the sink alive until Unadvise or Forget
        // removes it.
        m_sinks.emplace(*cookie, std::move(events));
        Say(Who() + ".Advise -> " + std::to_string(*cookie));
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override
    {
        // Erase returns the number of entries removed, so a cookie that is unknown or was already
        // given back yields E_INVALIDARG.
        const bool known = m_sinks.erase(cookie) == 1;
        Say(Who() + ".Unadvise(" + std::to_string(cookie) + ") -> " + Result(known ? S_OK : E_INVALIDARG));
        return known ? S_OK : E_INVALIDARG;
    }

    // Calls the sinks in cookie order and returns the result of the last one, so an earlier
    // failure shows in the trace alone. With no sinks the result is S_OK and nothing is written.
    HRESULT Click()
    {
        HRESULT result = S_OK;
        // A copy: a sink may unadvise while it runs.
        const std::map<uint32_t, ComPtr<ICommandBarButtonEvents>> sinks = m_sinks;
        for (const auto& [cookie, sink] : sinks) {
            // Starts as false for each sink, so what one sink sets does not reach the next.
            bool cancel = false;
            result = sink->Click(this, &cancel);
            Say("Click(" + Who() + ") -> " + Result(result));
        }
        return result;
    }

    int32_t Type() const { return m_type; }
    const std::u16string& Tag() const { return m_tag; }
    const std::u16string& Caption() const { return m_caption; }
    int32_t State() const { return m_state; }
    // Used for the state file and therefore writes no trace line, unlike put_Tag, which plays a
    // client's call.
    void SetTag(std::u16string tag) { m_tag = std::move(tag); }
    void SetCaption(std::u16string caption) { m_caption = std::move(caption); }
    HostControls* Children() const { return m_children.Get(); }
    void Forget();

private:
    // Traces the dimensions as width, height and channels, for instance 16x16x4. The picture is
    // not kept, so no reference is taken.
    HRESULT PutPicture(const char* what, IPictureDisp* value)
    {
        if (!value)
            return E_POINTER;
        const Image& image = value->Pixels();
        Say(Who() + "." + what + " <- picture " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + "x" + std::to_string(image.channels));
        return S_OK;
    }

    int m_number;
    int32_t m_type;
    // A plain pointer, because the collection owns the control and a counted pointer back would
    // form a cycle. Delete and Forget set it to null when the control leaves its collection.
    HostControls* m_parent;
    ComPtr<HostControls> m_children;
    bool m_beginGroup = false;
    std::u16string m_caption;
    std::u16string m_tag;
    int32_t m_state = 0;
    uint32_t m_lastCookie = 0;
    std::map<uint32_t, ComPtr<ICommandBarButtonEvents>> m_sinks;
};

namespace {
// Counts through the whole process and not per bar. Controls restored by ReadState use up numbers
// too, so a later Add goes on from there.
int g_controlNumbers = 0;
}

// Owns the controls of one bar or one popup, in the order they were added. m_who is the label used
// in the trace, such as Control#3.Controls for the items of a popup.
class HostControls final : public Zelk::Office::Object<HostControls, ICommandBarControls>
{
public:
    explicit HostControls(std::string who) : m_who(std::move(who)) {}

    void* Find(const IID& iid)
    {
        return iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch ||
                       iid == IID_ICommandBarControls
                   ? static_cast<ICommandBarControls*>(this)
                   : nullptr;
    }

    HRESULT get_Count(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = static_cast<int32_t>(m_items.size());
        Say(m_who + ".Count -> " + std::to_string(*value));
        return S_OK;
    }
    HRESULT get_Item(const Variant& index, ICommandBarControl** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        // Office collections count from 1: with three items, index 2 reads m_items[1], while 0 and
        // 4 are refused, as is an index that is not a number.
        const bool valid =
            index.IsNumber() && index.number >= 1 && index.number <= static_cast<int32_t>(m_items.size());
        if (!valid) {
            Say(m_who + ".Item(" + Show(index) + ") -> " + Result(E_INVALIDARG));
            return E_INVALIDARG;
        }
        HostControl& control = *m_items[static_cast<size_t>(index.number - 1)];
        Say(m_who + ".Item(" + Show(index) + ") -> " + control.Who());
        // The caller gets a reference of its own to release; the collection keeps the one in
        // m_items.
        control.AddRef();
        *value = static_cast<ICommandBarButton*>(&control);
        return S_OK;
    }
    // Of the arguments, the type alone decides anything. The rest are traced, and the new control
    // goes to the end of the list whatever "before" holds.
    HRESULT Add(const Variant& type, const Variant& id, const Variant& parameter, const Variant& before,
                const Variant& temporary, ICommandBarControl** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const std::string call =
            m_who + ".Add" +
            Arguments({Show(type), Show(id), Show(parameter), Show(before), Show(temporary)});
        if (!type.IsNumber() || (type.number != msoControlButton && type.number != msoControlPopup)) {
            Say(call + " -> " + Result(E_INVALIDARG));
            return E_INVALIDARG;
        }
        HostControl& control = AddControl(type.number);
        Say(call + " -> " + control.Who());
        control.AddRef();
        *value = static_cast<ICommandBarButton*>(&control);
        return S_OK;
    }

    // Shared by Add and ReadState, which both check the type first. The returned reference
    // survives later additions, because the vector moves its pointers and not the controls
    // themselves.
    HostControl& AddControl(int32_t type)
    {
        m_items.push_back(MakeObject<HostControl>(++g_controlNumbers, type, this));
        return *m_items.back();
    }
    void Remove(HostControl* control)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->Get() == control) {
                // Holding a reference across the erase keeps the control from being destroyed
                // while the vector is being changed.
                const ComPtr<HostControl> keep = *it; // the caller still holds it
                m_items.erase(it);
                return;
            }
        }
    }
    const std::vector<ComPtr<HostControl>>& Items() const { return m_items; }
    // A client may still hold one of these controls. Forget cuts its link to the parent first, so
    // a later Delete on it does not reach into a collection that may be gone.
    void Clear()
    {
        for (const ComPtr<HostControl>& control : m_items)
            control->Forget();
        m_items.clear();
    }

private:
    std::string m_who;
    std::vector<ComPtr<HostControl>> m_items;
};

HostControl::HostControl(int number, int32_t type, HostControls* parent)
    : m_number(number), m_type(type), m_parent(parent)
{
    // Who() can be used here because m_number is already set by the initializer list. FindControl
    // relies on a popup having its collection from the start.
    if (type == msoControlPopup)
        m_children = MakeObject<HostControls>(Who() + ".Controls");
}

// Empties a popup first, then leaves the parent. Exchanging m_parent for null means a second
// Delete is traced but finds no parent to leave. The control's own sinks stay, so a client still
// holding it can Unadvise afterwards.
HRESULT HostControl::Delete(const Variant& temporary)
{
    Say(Who() + ".Delete(" + Show(temporary) + ") -> S_OK");
    if (m_children)
        m_children->Clear();
    if (HostControls* parent = std::exchange(m_parent, nullptr))
        parent->Remove(this);
    return S_OK;
}

HRESULT HostControl::get_Controls(ICommandBarControls** value)
{
    Say(Who() + ".Controls -> " + (m_children ? Who() + ".Controls" : Result(E_NOINTERFACE)));
    return GiveOut(value, m_children);
}

// The parent link is cut before the sinks are released, because releasing a sink may run client
// code. A Delete on this control from there would otherwise erase from the list that Clear is
// walking.
void HostControl::Forget()
{
    m_parent = nullptr;
    m_sinks.clear();
    if (m_children)
        m_children->Clear();
}

class HostBar final : public Zelk::Office::Object<HostBar, ICommandBar>
{
public:
    explicit HostBar(std::u16string name)
        : m_name(std::move(name)),
          m_controls(MakeObject<HostControls>("CommandBar(" + Quote(m_name) + ").Controls"))
    {
    }

    void* Find(const IID& iid)
    {
        return iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch || iid == IID_ICommandBar
                   ? static_cast<ICommandBar*>(this)
                   : nullptr;
    }
    std::string Who() const { return "CommandBar(" + Quote(m_name) + ")"; }

    HRESULT get_Name(std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_name;
        Say(Who() + ".Name -> " + Quote(m_name));
        return S_OK;
    }
    HRESULT get_Controls(ICommandBarControls** value) override
    {
        Say(Who() + ".Controls -> " + Who() + ".Controls");
        return GiveOut(value, m_controls);
    }
    HRESULT put_Visible(bool value) override
    {
        m_visible = value;
        Say(Who() + ".Visible <- " + (value ? "true" : "false"));
        return S_OK;
    }

    const std::u16string& Name() const { return m_name; }
    HostControls& Controls() { return *m_controls; }

private:
    // Has to stay declared before m_controls: members are built in this order, and the
    // collection's label quotes the name.
    std::u16string m_name;
    ComPtr<HostControls> m_controls;
    bool m_visible = false;
};

// The bars of the application or of one Outlook window, numbered from 1 in the order they were
// added. A second bar with the same name is accepted.
class HostBars final : public Zelk::Office::Object<HostBars, ICommandBars>
{
public:
    void* Find(const IID& iid)
    {
        return iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch || iid == IID_ICommandBars
                   ? static_cast<ICommandBars*>(this)
                   : nullptr;
    }

    HRESULT get_Count(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = static_cast<int32_t>(m_bars.size());
        Say("CommandBars.Count -> " + std::to_string(*value));
        return S_OK;
    }
    HRESULT get_Item(const Variant& index, ICommandBar** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        if (!index.IsNumber() || index.number < 1 || index.number > static_cast<int32_t>(m_bars.size())) {
            Say("CommandBars.Item(" + Show(index) + ") -> " + Result(E_INVALIDARG));
            return E_INVALIDARG;
        }
        const ComPtr<HostBar>& bar = m_bars[static_cast<size_t>(index.number - 1)];
        Say("CommandBars.Item(" + Show(index) + ") -> " + bar->Who());
        return GiveOut(value, bar);
    }
    HRESULT Add(const Variant& name, const Variant& position, const Variant& menuBar,
                const Variant& temporary, ICommandBar** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        const std::string call =
            "CommandBars.Add" + Arguments({Show(name), Show(position), Show(menuBar), Show(temporary)});
        // A bar needs a text name, so an omitted one is refused. The other arguments are traced
        // and have no further effect.
        if (name.kind != Variant::Kind::Text) {
            Say(call + " -> " + Result(E_INVALIDARG));
            return E_INVALIDARG;
        }
        HostBar& bar = AddBar(name.text);
        Say(call + " -> " + bar.Who());
        bar.AddRef();
        *value = &bar;
        return S_OK;
    }

    HostBar& AddBar(const std::u16string& name)
    {
        m_bars.push_back(MakeObject<HostBar>(name));
        return *m_bars.back();
    }
    const std::vector<ComPtr<HostBar>>& Bars() const { return m_bars; }
    // Clearing the controls first releases their sinks now, even if a client goes on holding a bar
    // or a control.
    void Clear()
    {
        for (const ComPtr<HostBar>& bar : m_bars)
            bar->Controls().Clear();
        m_bars.clear();
    }

private:
    std::vector<ComPtr<HostBar>> m_bars;
};

namespace {

// Plays a collection by its count alone, for slides and pages. The number is fixed when the object
// is made.
class HostCount final : public Zelk::Office::Object<HostCount, IItemCount>
{
public:
    HostCount(std::string who, int32_t count) : m_who(std::move(who)), m_count(count) {}
    void* Find(const IID& iid)
    {
        return iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch || iid == IID_IItemCount
                   ? static_cast<IItemCount*>(this)
                   : nullptr;
    }
    HRESULT get_Count(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_count;
        Say(m_who + ".Count -> " + std::to_string(m_count));
        return S_OK;
    }

private:
    std::string m_who;
    int32_t m_count;
};

// A document's own printer setting. It starts as the application's printer at the time the
// document is made; after that the two change independently.
class HostPrintOptions final : public Zelk::Office::Object<HostPrintOptions, IPrintOptions>
{
public:
    HostPrintOptions(std::u16string printer, const Failures& failures)
        : m_printer(std::move(printer)), m_failures(failures)
    {
    }
    void* Find(const IID& iid)
    {
        return iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch || iid == IID_IPrintOptions
                   ? static_cast<IPrintOptions*>(this)
                   : nullptr;
    }
    HRESULT get_ActivePrinter(std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_printer;
        Say("PrintOptions.ActivePrinter -> " + Quote(m_printer));
        return S_OK;
    }
    HRESULT put_ActivePrinter(std::u16string_view value) override
    {
        // A forced failure is traced with its code and leaves the old printer in place. On success
        // the name is kept as the client gave it, and the queue name is worked out when printing.
        const HRESULT failure = m_failures.Of("PrintOptions.ActivePrinter");
        Say("PrintOptions.ActivePrinter <- " + Quote(value) + (failure ? " -> " + Result(failure) : ""));
        if (failure)
            return failure;
        m_printer = value;
        return S_OK;
    }
    const std::u16string& Printer() const { return m_printer; }

private:
    std::u16string m_printer;
    // Refers to the application's own set, so these options must not be used after the application
    // is gone.
    const Failures& m_failures;
};

} // namespace

class HostApplication;

namespace {

// Items shown in Outlook's windows: a mail (answers IMailItem) or a contact (no mail item).
class HostItem final : public Zelk::Office::Object<HostItem, IMailItem>
{
public:
    HostItem(HostApplication& application, bool mail, std::u16string subject)
        : m_application(application), m_mail(mail), m_subject(std::move(subject))
    {
    }
    void* Find(const IID& iid)
    {
        if (iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch)
            return static_cast<IDispatch*>(this);
        return iid == IID_IMailItem && m_mail ? static_cast<IMailItem*>(this) : nullptr;
    }
    std::string Who() const
    {
        return std::string(m_mail ? "MailItem(" : "ContactItem(") + Quote(m_subject) + ")";
    }
    HRESULT PrintOut() override;

private:
    HostApplication& m_application;
    bool m_mail;
    std::u16string m_subject;
};

// The sinks advised on a connection point, by cookie.
template <typename Sink> class Sinks
{
public:
    // Follows the same rules as a control's Advise, with the event interface and the trace label
    // supplied by the owner. On failure the cookie is left untouched.
    HRESULT Advise(const std::string& who, IUnknown* sink, const IID& iid, uint32_t* cookie)
    {
        if (!sink || !cookie)
            return E_POINTER;
        ComPtr<Sink> events;
        if (Zelk::Com::FAILED(sink->QueryInterface(iid, events.PutVoid())) || !events)
            return E_NOINTERFACE;
        *cookie = ++m_last;
        m_sinks.emplace(*cookie, std::move(events));
        Say(who + ".Advise -> " + std::to_string(*cookie));
        return S_OK;
    }
    HRESULT Unadvise(const std::string& who, uint32_t cookie)
    {
        const bool known = m_sinks.erase(cookie) == 1;
        Say(who + ".Unadvise(" + std::to_string(cookie) + ") -> " + Result(known ? S_OK : E_INVALIDARG));
        return known ? S_OK : E_INVALIDARG;
    }
    // A copy: a sink may unadvise while it is told.
    std::map<uint32_t, ComPtr<Sink>> All() const { return m_sinks; }
    void Clear() { m_sinks.clear(); }

private:
    uint32_t m_last = 0;
    std::map<uint32_t, ComPtr<Sink>> m_sinks;
};

} // namespace

// A window of Outlook showing one item, with command bars of its own.
class HostInspector final : public Zelk::Office::Object<HostInspector, IInspector, IConnectionPoint>
{
public:
    HostInspector(int number, ComPtr<HostItem> item, bool wordMail)
        : m_number(number), m_item(std::move(item)), m_wordMail(wordMail), m_bars(MakeObject<HostBars>())
    {
    }
    void* Find(const IID& iid)
    {
        if (iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch || iid == IID_IInspector)
            return static_cast<IInspector*>(this);
        return iid == IID_IConnectionPoint ? static_cast<IConnectionPoint*>(this) : nullptr;
    }
    std::string Who() const { return "Inspector#" + std::to_string(m_number); }

    HRESULT get_CurrentItem(IDispatch** value) override
    {
        Say(Who() + ".CurrentItem -> " + m_item->Who());
        return GiveOut(value, m_item);
    }
    HRESULT get_IsWordMail(bool* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_wordMail;
        Say(Who() + ".IsWordMail -> " + (m_wordMail ? "true" : "false"));
        return S_OK;
    }
    HRESULT get_CommandBars(ICommandBars** value) override
    {
        Say(Who() + ".CommandBars -> CommandBars");
        return GiveOut(value, m_bars);
    }
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override
    {
        return m_sinks.Advise(Who(), sink, IID_IInspectorEvents, cookie);
    }
    HRESULT Unadvise(uint32_t cookie) override { return m_sinks.Unadvise(Who(), cookie); }

    // Tells the window's sinks of an event in cookie order. A sink that fails is traced, and the
    // others are still told.
    void Fire(const char* event)
    {
        for (const auto& [cookie, sink] : m_sinks.All()) {
            // A string, so that the comparison is by content and not by address. A name other than
            // Activate or Deactivate ends up at Close, so a new event needs a branch of its own.
            const std::string name = event;
            const HRESULT result = name == "Activate"     ? sink->Activate()
                                   : name == "Deactivate" ? sink->Deactivate()
                                                          : sink->Close();
            Say(Who() + " " + name + " -> " + Result(result));
        }
    }
    int Number() const { return m_number; }
    HostBars& Bars() { return *m_bars; }
    void Drop()
    {
        m_sinks.Clear();
        m_bars->Clear();
    }

private:
    int m_number;
    ComPtr<HostItem> m_item;
    bool m_wordMail;
    ComPtr<HostBars> m_bars;
    Sinks<IInspectorEvents> m_sinks;
};

// Outlook's windows, whose connection point tells of new ones.
class HostInspectors final : public Zelk::Office::Object<HostInspectors, IInspectors, IConnectionPoint>
{
public:
    void* Find(const IID& iid)
    {
        if (iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch || iid == IID_IInspectors)
            return static_cast<IInspectors*>(this);
        return iid == IID_IConnectionPoint ? static_cast<IConnectionPoint*>(this) : nullptr;
    }
    HRESULT get_Count(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = static_cast<int32_t>(m_windows.size());
        Say("Inspectors.Count -> " + std::to_string(*value));
        return S_OK;
    }
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override
    {
        return m_sinks.Advise("Inspectors", sink, IID_IInspectorsEvents, cookie);
    }
    HRESULT Unadvise(uint32_t cookie) override { return m_sinks.Unadvise("Inspectors", cookie); }

    // The window is listed before the sinks hear of it, so a sink that reads Inspectors.Count
    // while it runs finds it included. It is not active yet; OpenWindow activates it next.
    void Opened(const ComPtr<HostInspector>& window)
    {
        m_windows.push_back(window);
        for (const auto& [cookie, sink] : m_sinks.All())
            Say("NewInspector(" + window->Who() + ") -> " + Result(sink->NewInspector(window.Get())));
    }
    // Returns an owning pointer, which keeps the window alive while CloseWindow takes it off the
    // list. An unknown number gives an empty pointer.
    ComPtr<HostInspector> Window(int number) const
    {
        for (const ComPtr<HostInspector>& window : m_windows)
            if (window->Number() == number)
                return window;
        return {};
    }
    void Closed(int number)
    {
        std::erase_if(m_windows,
                      [number](const ComPtr<HostInspector>& window) { return window->Number() == number; });
    }
    const std::vector<ComPtr<HostInspector>>& Windows() const { return m_windows; }
    // Windows let go of their sinks and bars before they leave the list, since a client may still
    // hold one. No Close event is fired.
    void Clear()
    {
        for (const ComPtr<HostInspector>& window : m_windows)
            window->Drop();
        m_windows.clear();
        m_sinks.Clear();
    }

private:
    std::vector<ComPtr<HostInspector>> m_windows;
    Sinks<IInspectorsEvents> m_sinks;
};

// A document of any of the applications: Path, Name, the file it was opened from.
class HostDocument final : public Zelk::Office::Object<HostDocument, IWordDocument, IExcelWorkbook,
                                                       IPresentation, IPublisherDocument>
{
public:
    HostDocument(HostApplication& application, std::string file, std::u16string path, std::u16string name);

    void* Find(const IID& iid);
    std::string Who() const;

    HRESULT get_Path(std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_path;
        Say(Who() + ".Path -> " + Quote(m_path));
        return S_OK;
    }
    HRESULT get_Path(int32_t lcid, std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_path;
        Say(Who() + ".Path(" + std::to_string(lcid) + ") -> " + Quote(m_path));
        return S_OK;
    }
    HRESULT get_Name(std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_name;
        Say(Who() + ".Name -> " + Quote(m_name));
        return S_OK;
    }
    HRESULT PrintOut(std::span<const Variant> arguments, int32_t lcid) override;
    HRESULT get_Slides(IItemCount** value) override;
    HRESULT get_Pages(IItemCount** value) override;
    // Hands out the same object on each call, so a printer set through it is still there when a
    // presentation's PrintOut reads it.
    HRESULT get_PrintOptions(IPrintOptions** value) override
    {
        Say(Who() + ".PrintOptions -> PrintOptions");
        return GiveOut(value, m_printOptions);
    }
    HRESULT PrintOut(int32_t from, int32_t to, std::u16string_view printToFile, int32_t copies,
                     int32_t collate) override;
    // The add-ins never close a document; closing is not played.
    HRESULT Close(const Variant& save, const Variant& format, const Variant& route) override
    {
        Say(Who() + ".Close" + Arguments({Show(save), Show(format), Show(route)}) + " -> " +
            Result(Zelk::Com::E_NOTIMPL));
        return Zelk::Com::E_NOTIMPL;
    }
    HRESULT Close() override
    {
        Say(Who() + ".Close() -> " + Result(Zelk::Com::E_NOTIMPL));
        return Zelk::Com::E_NOTIMPL;
    }

    const std::string& File() const { return m_file; }
    HostPrintOptions& PrintOptions() { return *m_printOptions; }

private:
    HostApplication& m_application;
    std::string m_file;
    std::u16string m_path;
    std::u16string m_name;
    ComPtr<HostPrintOptions> m_printOptions;
};

// One class implements the five applications, and m_options.kind decides which of them a client
// gets to see. It owns the documents, bars and windows, keeps track of the active document and
// window, and decides where a print job goes.
class HostApplication final
    : public Zelk::Office::Object<HostApplication, IWordApplication, IExcelApplication,
                                  IPowerPointApplication, IPublisherApplication, IOutlookApplication>
{
public:
    // The failures are read from m_options because options has been moved from by then. This works
    // because m_options is declared before m_failures.
    explicit HostApplication(HostOptions options)
        : m_options(std::move(options)), m_failures(m_options.failing), m_bars(MakeObject<HostBars>()),
          m_inspectors(MakeObject<HostInspectors>())
    {
        m_printer = m_options.printer;
    }

    void* Find(const IID& iid)
    {
        // IUnknown and IDispatch are answered through the Word base whatever the kind. AsDispatch
        // uses the same base, so both ways lead to one identity pointer.
        IWordApplication* word = this;
        if (iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch)
            return static_cast<IDispatch*>(word);
        switch (m_options.kind) {
        case AppKind::Word:
            return iid == IID_IWordApplication ? word : nullptr;
        case AppKind::Excel:
            return iid == IID_IExcelApplication ? static_cast<IExcelApplication*>(this) : nullptr;
        case AppKind::PowerPoint:
            return iid == IID_IPowerPointApplication ? static_cast<IPowerPointApplication*>(this) : nullptr;
        case AppKind::Publisher:
            return iid == IID_IPublisherApplication ? static_cast<IPublisherApplication*>(this) : nullptr;
        case AppKind::Outlook:
            return iid == IID_IOutlookApplication ? static_cast<IOutlookApplication*>(this) : nullptr;
        }
        return nullptr;
    }

    HRESULT get_Version(std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_options.version;
        Say("Application.Version -> " + Quote(m_options.version));
        return S_OK;
    }
    HRESULT get_Version(int32_t lcid, std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_options.version;
        Say("Application.Version(" + std::to_string(lcid) + ") -> " + Quote(m_options.version));
        return S_OK;
    }
    // Traced and nothing more: documents and windows stay until ShutDown releases them.
    HRESULT Quit(const Variant& save, const Variant& format, const Variant& route) override
    {
        Say("Application.Quit" + Arguments({Show(save), Show(format), Show(route)}) + " -> S_OK");
        return S_OK;
    }
    HRESULT Quit() override
    {
        Say("Application.Quit() -> S_OK");
        return S_OK;
    }
    HRESULT get_CommandBars(ICommandBars** value) override
    {
        Say("Application.CommandBars -> CommandBars");
        return GiveOut(value, m_bars);
    }
    HRESULT get_Visible(int32_t* value) override
    {
        if (!value)
            return E_POINTER;
        *value = msoTrue;
        Say("Application.Visible -> " + std::to_string(msoTrue));
        return S_OK;
    }
    HRESULT put_Visible(int32_t value) override { return NotPlayed("Visible <- " + std::to_string(value)); }
    // The add-ins work on the active document only; the collections are not played.
    HRESULT get_Documents(IWordDocuments** value) override { return NotPlayed("Documents", value); }
    HRESULT get_Workbooks(IExcelWorkbooks** value) override { return NotPlayed("Workbooks", value); }
    HRESULT get_Presentations(IPresentations** value) override { return NotPlayed("Presentations", value); }
    HRESULT get_ActiveDocument(IWordDocument** value) override { return Active("ActiveDocument", value); }
    HRESULT get_ActiveDocument(IPublisherDocument** value) override
    {
        return Active("ActiveDocument", value);
    }
    HRESULT get_ActiveWorkbook(IExcelWorkbook** value) override { return Active("ActiveWorkbook", value); }
    HRESULT get_ActivePresentation(IPresentation** value) override
    {
        return Active("ActivePresentation", value);
    }
    HRESULT get_ActiveInspector(IInspector** value) override
    {
        Say(std::string("Application.ActiveInspector -> ") +
            (m_activeWindow ? m_activeWindow->Who() : "null"));
        return GiveOut(value, m_activeWindow);
    }
    HRESULT get_Inspectors(IInspectors** value) override
    {
        Say("Application.Inspectors -> Inspectors");
        return GiveOut(value, m_inspectors);
    }
    HRESULT get_ActivePrinter(std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        *value = Printer();
        Say("Application.ActivePrinter -> " + Quote(*value));
        return S_OK;
    }
    HRESULT put_ActivePrinter(std::u16string_view value) override
    {
        // A forced failure returns before m_printer changes. An empty name is accepted and makes
        // Printer() look up the default queue again.
        const HRESULT failure = m_failures.Of("Application.ActivePrinter");
        Say("Application.ActivePrinter <- " + Quote(value) + (failure ? " -> " + Result(failure) : ""));
        if (failure)
            return failure;
        m_printer = value;
        return S_OK;
    }
    HRESULT PrintOut(std::span<const Variant> arguments) override
    {
        const std::string call = "Application.PrintOut" + Arguments(arguments);
        // A wrong number of arguments overrides even a forced failure. With the right number, the
        // forced failure counts next, then the lack of an active document, and Print is reached
        // last, so a refused call sends nothing.
        HRESULT result = m_failures.Of("Application.PrintOut");
        if (arguments.size() != kWordPrintOutArguments)
            result = E_INVALIDARG;
        else if (result == S_OK && !m_active)
            result = kForcedFailure;
        else if (result == S_OK)
            result = Print(*m_active, Zelk::Platform::QueueName(Printer()));
        Say(call + " -> " + Result(result));
        return result;
    }

    // The document's file to the queue (empty: the user's default queue).
    HRESULT Print(const HostDocument& document, std::string queue)
    {
        // With printing off the call succeeds at once, so a missing file or default printer goes
        // unnoticed.
        if (!m_options.printing)
            return S_OK;
        if (document.File().empty())
            return kForcedFailure;
        // The lookup runs if the caller named no queue. A lookup that fails reports an unavailable
        // server, while one that succeeds without a name falls through to the invalid printer code
        // below.
        if (queue.empty() && Zelk::Platform::ReadDefaultPrinterQueue(queue) != 0)
            return Zelk::Com::HResultFromWin32(Zelk::Com::RPC_S_SERVER_UNAVAILABLE);
        if (queue.empty())
            return Zelk::Com::HResultFromWin32(Zelk::Com::ERROR_INVALID_PRINTER_NAME);
        int job = 0;
        return Zelk::Quaddix::PrintToQueue(document.File(), queue, job);
    }

    // Falls back to the default queue at first need and then keeps it, so a later change of the
    // user's default is not picked up. If the lookup gives an empty name, the next call asks
    // again.
    std::u16string Printer()
    {
        if (m_printer.empty())
            m_printer = AnsiToWide(Zelk::Platform::DefaultPrinterQueue());
        return m_printer;
    }

    const HostOptions& Options() const { return m_options; }
    const Failures& FailuresOf() const { return m_failures; }
    // Outlook's bars are those of the active window.
    HostBars& Bars() { return m_activeWindow ? m_activeWindow->Bars() : *m_bars; }

    // A file's text printed on the user's default destination.
    HRESULT PrintText(const std::string& text)
    {
        if (!m_options.printing)
            return S_OK;
        std::string queue;
        if (Zelk::Platform::ReadDefaultPrinterQueue(queue) != 0 || queue.empty())
            return Zelk::Com::HResultFromWin32(Zelk::Com::ERROR_INVALID_PRINTER_NAME);
        // The process id keeps hosts running side by side from writing over each other's file.
        // Within one process the name is the same each time, and the file is removed before the
        // call returns.
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("office-host-" + std::to_string(::getpid()) + "-mail.txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is passed on for printing.
        std::ofstream(file) << text;
        int job = 0;
        const HRESULT printed = Zelk::Quaddix::PrintToQueue(file.string(), queue, job);
        std::filesystem::remove(file);
        return printed;
    }

    // Announces the window before activating it, so a sink that advises on it from within
    // NewInspector is in time for its Activate. With window 1 active, opening window 2 gives
    // NewInspector for 2, Deactivate for 1, then Activate for 2.
    int OpenWindow(bool mail, const std::u16string& subject, bool wordMail)
    {
        const auto window = MakeObject<HostInspector>(++m_windowNumbers,
                                                      MakeObject<HostItem>(*this, mail, subject), wordMail);
        Say("open " + window->Who());
        m_inspectors->Opened(window);
        Activate(window->Number());
        return window->Number();
    }
    // An unknown number changes nothing and gives false. Activating the window that is already
    // active fires Activate again without a Deactivate.
    bool Activate(int number)
    {
        const ComPtr<HostInspector> window = m_inspectors->Window(number);
        if (!window)
            return false;
        // m_activeWindow still names the old window while Deactivate runs, so a sink that asks for
        // ActiveInspector gets the window being left.
        if (m_activeWindow && m_activeWindow.Get() != window.Get())
            m_activeWindow->Fire("Deactivate");
        m_activeWindow = window;
        window->Fire("Activate");
        return true;
    }
    // The active window hears Deactivate and then Close; one in the background hears Close alone.
    // The window stays listed during Close and loses its sinks afterwards, because dropping them
    // first would leave nobody to tell.
    bool CloseWindow(int number)
    {
        const ComPtr<HostInspector> window = m_inspectors->Window(number);
        if (!window)
            return false;
        if (m_activeWindow.Get() == window.Get()) {
            window->Fire("Deactivate");
            m_activeWindow.Reset();
        }
        window->Fire("Close");
        m_inspectors->Closed(number);
        window->Drop();
        // The most recently opened of the remaining windows takes over, without an Activate event.
        // With 1, 2 and 3 open and 1 active, closing 1 makes 3 active.
        if (!m_activeWindow && !m_inspectors->Windows().empty())
            m_activeWindow = m_inspectors->Windows().back();
        return true;
    }
    std::vector<int> OpenWindows() const
    {
        std::vector<int> numbers;
        for (const ComPtr<HostInspector>& window : m_inspectors->Windows())
            numbers.push_back(window->Number());
        return numbers;
    }
    // The newest document becomes the active one, and the earlier ones stay held until CloseAll.
    void Open(ComPtr<HostDocument> document)
    {
        m_documents.push_back(document);
        m_active = std::move(document);
    }
    void CloseAll()
    {
        m_documents.clear();
        m_active.Reset();
    }
    // Releases documents, bars, windows and their sinks without firing events. A client's sink may
    // itself hold one of these objects, a cycle that would keep both sides alive if the sinks were
    // not dropped here.
    void ShutDown()
    {
        CloseAll();
        m_bars->Clear();
        m_activeWindow.Reset();
        m_inspectors->Clear();
    }

private:
    // Nulls the out pointer, as COM expects of a failing call, so a client that ignores the result
    // does not go on with a stray value.
    template <typename T> HRESULT NotPlayed(const std::string& member, T** value)
    {
        if (value)
            *value = nullptr;
        return NotPlayed(member);
    }
    HRESULT NotPlayed(const std::string& member)
    {
        Say("Application." + member + " -> " + Result(Zelk::Com::E_NOTIMPL));
        return Zelk::Com::E_NOTIMPL;
    }
    // T follows from the getter's out parameter, and the cast picks that base of HostDocument.
    // With no active document the call succeeds and gives null; otherwise the caller owns the
    // reference added here.
    template <typename T> HRESULT Active(const char* member, T** value)
    {
        Say(std::string("Application.") + member + " -> " + (m_active ? m_active->Who() : "null"));
        if (!value)
            return E_POINTER;
        *value = m_active ? static_cast<T*>(m_active.Get()) : nullptr;
        if (*value)
            (*value)->AddRef();
        return S_OK;
    }

    HostOptions m_options;
    Failures m_failures;
    ComPtr<HostBars> m_bars;
    std::u16string m_printer;
    std::vector<ComPtr<HostDocument>> m_documents;
    ComPtr<HostDocument> m_active;
    ComPtr<HostInspectors> m_inspectors;
    ComPtr<HostInspector> m_activeWindow;
    int m_windowNumbers = 0;
};

// A mail has no file, so a short text with its subject is printed instead. A forced failure keeps
// PrintText from running at all.
HRESULT HostItem::PrintOut()
{
    HRESULT result = m_application.FailuresOf().Of("MailItem.PrintOut");
    if (result == S_OK)
        result =
            m_application.PrintText("Subject: " + WideToAnsi(m_subject) + "\n\nA mail of the test Office.\n");
    Say(Who() + ".PrintOut() -> " + Result(result));
    return result;
}

// Asking for Printer() here may be what makes the application look up its default printer and keep
// it.
HostDocument::HostDocument(HostApplication& application, std::string file, std::u16string path,
                           std::u16string name)
    : m_application(application), m_file(std::move(file)), m_path(std::move(path)), m_name(std::move(name)),
      m_printOptions(MakeObject<HostPrintOptions>(application.Printer(), application.FailuresOf()))
{
}

// The application's kind selects the one document interface that is granted, as in
// HostApplication::Find. For Outlook nothing beyond IUnknown and IDispatch is answered.
void* HostDocument::Find(const IID& iid)
{
    IWordDocument* word = this;
    if (iid == Zelk::Com::IID_IUnknown || iid == Zelk::Com::IID_IDispatch)
        return static_cast<IDispatch*>(word);
    switch (m_application.Options().kind) {
    case AppKind::Word:
        return iid == IID_IWordDocument ? word : nullptr;
    case AppKind::Excel:
        return iid == IID_IExcelWorkbook ? static_cast<IExcelWorkbook*>(this) : nullptr;
    case AppKind::PowerPoint:
        return iid == IID_IPresentation ? static_cast<IPresentation*>(this) : nullptr;
    case AppKind::Publisher:
        return iid == IID_IPublisherDocument ? static_cast<IPublisherDocument*>(this) : nullptr;
    case AppKind::Outlook:
        return nullptr;
    }
    return nullptr;
}

// The word is also part of the key for forced failures: Excel's print call is looked up as
// Workbook.PrintOut, PowerPoint's as Presentation.PrintOut, and the other kinds use
// Document.PrintOut.
std::string HostDocument::Who() const
{
    switch (m_application.Options().kind) {
    case AppKind::Excel:
        return "Workbook";
    case AppKind::PowerPoint:
        return "Presentation";
    default:
        return "Document";
    }
}

HRESULT HostDocument::PrintOut(std::span<const Variant> arguments, int32_t lcid)
{
    const std::string call = Who() + ".PrintOut" + Arguments(arguments) + " lcid " + std::to_string(lcid);
    HRESULT result = m_application.FailuresOf().Of(Who() + ".PrintOut");
    // Either of two argument counts is accepted. Another count gives E_INVALIDARG, even over a
    // forced failure.
    if (arguments.size() != kExcel2003PrintOutArguments && arguments.size() != kExcel2007PrintOutArguments)
        result = E_INVALIDARG;
    // The empty queue name makes Print take the user's default. The application's ActivePrinter
    // and the argument values do not influence the job.
    if (result == S_OK)
        result = m_application.Print(*this, {});
    Say(call + " -> " + Result(result));
    return result;
}

HRESULT HostDocument::get_Slides(IItemCount** value)
{
    Say(Who() + ".Slides -> Slides");
    return GiveOut(value, MakeObject<HostCount>("Slides", m_application.Options().pages));
}

HRESULT HostDocument::get_Pages(IItemCount** value)
{
    Say(Who() + ".Pages -> Pages");
    return GiveOut(value, MakeObject<HostCount>("Pages", m_application.Options().pages));
}

HRESULT HostDocument::PrintOut(int32_t from, int32_t to, std::u16string_view printToFile, int32_t copies,
                               int32_t collate)
{
    // The page range, copies, collation and file name go into the trace alone; Print is given the
    // document and a queue.
    const std::string call = Who() + ".PrintOut" +
                             Arguments({std::to_string(from), std::to_string(to), Quote(printToFile),
                                        std::to_string(copies), std::to_string(collate)});
    HRESULT result = m_application.FailuresOf().Of(Who() + ".PrintOut");
    if (result == S_OK) {
        // A presentation prints on its print options' printer, a publication on the default one.
        const bool presentation = m_application.Options().kind == AppKind::PowerPoint;
        result = m_application.Print(
            *this, presentation ? Zelk::Platform::QueueName(m_printOptions->Printer()) : std::string());
    }
    Say(call + " -> " + Result(result));
    return result;
}

// Joins two kinds of ownership. Detach passes the reference on without releasing it, and the
// deleter gives it back with Release instead of delete, because COM clients may still hold the
// object when the last shared_ptr goes.
std::shared_ptr<HostApplication> MakeApplication(HostOptions options)
{
    return std::shared_ptr<HostApplication>(MakeObject<HostApplication>(std::move(options)).Detach(),
                                            [](HostApplication* application) { application->Release(); });
}

// Goes through the Word interface to match the pointer that Find returns. No reference is added,
// so the caller merely borrows it.
IDispatch* AsDispatch(HostApplication& application)
{
    return static_cast<IWordApplication*>(&application);
}

// For /tmp/a.doc a client sees the Path /tmp and the Name a.doc, while the full path is kept for
// printing. A relative name is resolved against the current directory, and whether the file exists
// is not checked here.
void OpenDocument(HostApplication& application, const std::string& file)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::absolute(file);
    application.Open(MakeObject<HostDocument>(application, path.string(),
                                              AnsiToWide(path.parent_path().string()),
                                              AnsiToWide(path.filename().string())));
}

// Plays an unsaved document: its Path is empty, and with printing on Print answers kForcedFailure
// because there is no file to send.
void NewDocument(HostApplication& application, const std::u16string& name)
{
    application.Open(MakeObject<HostDocument>(application, std::string(), std::u16string(), name));
}

void CloseAll(HostApplication& application)
{
    application.CloseAll();
}

// The answer depends on which window is active at the time of the call, so ask again after a
// window has been opened, activated or closed.
HostBars& CommandBarsOf(HostApplication& application)
{
    return application.Bars();
}

int OpenWindow(HostApplication& application, bool mail, const std::u16string& subject, bool wordMail)
{
    return application.OpenWindow(mail, subject, wordMail);
}

bool ActivateWindow(HostApplication& application, int number)
{
    return application.Activate(number);
}

bool CloseWindow(HostApplication& application, int number)
{
    return application.CloseWindow(number);
}

std::vector<int> OpenWindows(const HostApplication& application)
{
    return application.OpenWindows();
}

void ShutDown(HostApplication& application)
{
    application.ShutDown();
}

// The state file, one line each:
//   bar <name>
//   control <type> <tag>\t<caption>   (a control of the bar above)
//   item <type> <tag>\t<caption>      (a control of the popup above)
void ReadState(HostBars& bars, const std::string& file)
{
    // A file that cannot be opened makes the first getline fail, so the bars stay as they were and
    // nothing is reported.
    std::ifstream in(file);
    std::string line;
    // Nesting follows from the order of lines, so these two remember the owner of the lines to
    // come. Plain pointers are enough, because the collections own the objects and nothing is
    // removed while reading.
    HostBar* bar = nullptr;
    HostControl* popup = nullptr;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "bar") {
            std::string name;
            std::getline(words >> std::ws, name);
            bar = &bars.AddBar(AnsiToWide(name));
            // Without this, an item line following the new bar would be attached to a popup of the
            // previous one.
            popup = nullptr;
            continue;
        }
        int32_t type = 0;
        words >> type;
        std::string rest;
        std::getline(words >> std::ws, rest);
        // The tag ends at the first tab. Without a tab, find gives npos, which makes the whole
        // rest the tag and leaves the caption empty.
        const size_t tab = rest.find('\t');
        const std::string tag = rest.substr(0, tab);
        const std::string caption = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
        // A line without a fitting owner is skipped, such as a control before the first bar or an
        // item with no popup above it. A type that cannot be read as a number stays 0 and fails
        // the type test.
        HostControls* parent = kind == "control" && bar  ? &bar->Controls()
                               : kind == "item" && popup ? popup->Children()
                                                         : nullptr;
        if (!parent || (type != msoControlButton && type != msoControlPopup))
            continue;
        HostControl& control = parent->AddControl(type);
        control.SetTag(AnsiToWide(tag));
        control.SetCaption(AnsiToWide(caption));
        // A button ends the run of items. An item that is itself a popup does not become the owner
        // of later items, so the file nests controls two levels deep.
        if (kind == "control")
            popup = type == msoControlPopup ? &control : nullptr;
    }
}

// Replaces the file's contents. Items are written directly after their popup because ReadState
// finds an item's owner by position. Type, tag and caption are saved; State and BeginGroup are
// not.
void WriteState(HostBars& bars, const std::string& file)
{
    std::ofstream out(file, std::ios::trunc);
    for (const ComPtr<HostBar>& bar : bars.Bars()) {
        out << "bar " << WideToAnsi(bar->Name()) << "\n";
        for (const ComPtr<HostControl>& control : bar->Controls().Items()) {
            out << "control " << control->Type() << " " << WideToAnsi(control->Tag()) << "\t"
                << WideToAnsi(control->Caption()) << "\n";
            if (control->Children()) {
                for (const ComPtr<HostControl>& item : control->Children()->Items())
                    out << "item " << item->Type() << " " << WideToAnsi(item->Tag()) << "\t"
                        << WideToAnsi(item->Caption()) << "\n";
            }
        }
    }
}

// Finds a control by position or by tag. The names button:1, button:2, item:1 and item:2 are
// positions on one particular toolbar; if that bar is absent they are tried as tags. The pointer
// is borrowed, so it is good while something still holds the control.
HostControl* FindControl(HostBars& bars, const std::string& name)
{
    HostBar* toolbar = nullptr;
    // The loop runs to the end, so of several bars with this name the last one counts.
    for (const ComPtr<HostBar>& bar : bars.Bars()) {
        if (bar->Name() == u"Zelk PDF")
            toolbar = bar.Get();
    }
    // The countdown runs for controls of the wanted type alone. With index 1 over button, popup,
    // button, the first button lowers it to 0, the popup is passed over and the second button
    // matches.
    const auto nth = [](const std::vector<ComPtr<HostControl>>& items, int32_t type,
                        size_t index) -> HostControl* {
        for (const ComPtr<HostControl>& control : items) {
            if (control->Type() == type && index-- == 0)
                return control.Get();
        }
        return nullptr;
    };
    if (toolbar && (name == "button:1" || name == "button:2"))
        return nth(toolbar->Controls().Items(), msoControlButton, name == "button:1" ? 0 : 1);
    if (toolbar && (name == "item:1" || name == "item:2")) {
        HostControl* popup = nth(toolbar->Controls().Items(), msoControlPopup, 0);
        return popup ? nth(popup->Children()->Items(), msoControlButton, name == "item:1" ? 0 : 1) : nullptr;
    }
    const std::u16string tag = AnsiToWide(name);
    // The first match wins: bars in the order they were added, and a popup before its own items.
    for (const ComPtr<HostBar>& bar : bars.Bars()) {
        for (const ComPtr<HostControl>& control : bar->Controls().Items()) {
            if (control->Tag() == tag)
                return control.Get();
            if (control->Children()) {
                for (const ComPtr<HostControl>& item : control->Children()->Items())
                    if (item->Tag() == tag)
                        return item.Get();
            }
        }
    }
    return nullptr;
}

HRESULT ClickControl(HostControl& control)
{
    return control.Click();
}

int32_t ControlState(const HostControl& control)
{
    return control.State();
}

} // namespace OfficeHost
