/*
 * Walks an add-in's ribbon the way Office does and reports each step through Say, so a test can
 * compare the transcript. Load parses the ribbon text with expat, gathers the controls and their
 * callback names in a ParseState, and turns the names into dispatch ids. Press, Check and Refresh
 * then find a control by its id and go through Call, where the one Invoke is made. Load has to
 * succeed first, since it fills the dispatch pointer, the id map and the control list that the
 * others work from.
 */
#include "tests/support/hosts/office_host/RibbonHost.h"

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/codepage/CodePage.h"
#include "tests/support/hosts/office_host/HostModel.h"

namespace OfficeHost {
namespace {

using Zelk::Com::ComPtr;
using Zelk::Com::HRESULT;

// The control a callback is called for.
class HostRibbonControl final : public IRibbonControl
{
public:
    explicit HostRibbonControl(std::string id) : m_id(std::move(id)) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return Zelk::Com::E_POINTER;
        *object = nullptr;
        if (iid != Zelk::Com::IID_IUnknown && iid != Zelk::Com::IID_IDispatch && iid != IID_IRibbonControl)
            return Zelk::Com::E_NOINTERFACE;
        *object = static_cast<IRibbonControl*>(this);
        AddRef();
        return Zelk::Com::S_OK;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override { return Zelk::Com::ReleaseReference(this, m_references); }
    HRESULT get_Id(std::u16string* id) override
    {
        if (!id)
            return Zelk::Com::E_POINTER;
        *id = Zelk::Platform::AnsiToWide(m_id);
        // Appears in the transcript before the callback's own line, because Call reports only
        // after Invoke has returned.
        Say("RibbonControl.Id -> \"" + m_id + "\"");
        return Zelk::Com::S_OK;
    }

private:
    // Starts at 1 for the creator, so a new object already counts as held before any AddRef.
    std::atomic<uint32_t> m_references{1};
    std::string m_id;
};

// Lives on Load's stack for the length of one parse; expat passes its address to both element
// handlers.
struct ParseState
{
    std::vector<RibbonHost::Control> controls;
    int groups = 0;
    // A depth rather than a flag, because menus can nest: after the inner of two menus closes the
    // depth is 1, and a button that follows still counts as a menu entry.
    int depthInMenu = 0;
    std::vector<std::string> names; // the callbacks in the order first named
};

// An attribute outside this list is neither stored nor resolved, so a new kind of callback has to
// be added here before Call can find it.
const char* const kCallbackAttributes[] = {"getImage", "getPressed", "getEnabled", "getContent", "onAction"};

void StartElement(void* data, const char* name, const char** attributes)
{
    auto& state = *static_cast<ParseState*>(data);
    const std::string element = name;
    if (element == "group")
        ++state.groups;
    if (element == "menu")
        ++state.depthInMenu;
    // Groups and menus are only counted, so callbacks named on a menu element itself are not
    // gathered.
    if (element != "button" && element != "checkBox")
        return;
    RibbonHost::Control control;
    control.kind = element;
    control.inMenu = state.depthInMenu > 0;
    // Expat gives the attributes as alternating names and values ended by a null pointer, hence
    // the step of two.
    for (size_t index = 0; attributes[index]; index += 2) {
        const std::string attribute = attributes[index];
        if (attribute == "id")
            control.id = attributes[index + 1];
        for (const char* callback : kCallbackAttributes) {
            if (attribute == callback) {
                control.callbacks[attribute] = attributes[index + 1];
                // Controls may share a callback; its name is kept once and so looked up once.
                if (std::find(state.names.begin(), state.names.end(), attributes[index + 1]) ==
                    state.names.end())
                    state.names.push_back(attributes[index + 1]);
            }
        }
    }
    state.controls.push_back(std::move(control));
}

// Expat reports an end for each start, an empty element included, so the depth returns to 0 and
// does not go below it.
void EndElement(void* data, const char* name)
{
    if (std::string(name) == "menu")
        --static_cast<ParseState*>(data)->depthInMenu;
}

std::string Show(const Variant& value)
{
    switch (value.kind) {
    case Variant::Kind::Empty:
        return "nothing";
    case Variant::Kind::Text:
        return Quote(value.text);
    case Variant::Kind::Interface: {
        ComPtr<IPictureDisp> picture;
        // An object that does not answer as a picture is still reported, just as "object". A 16 by
        // 16 picture with 4 channels gives "picture 16x16x4".
        if (value.object &&
            Zelk::Com::SUCCEEDED(value.object->QueryInterface(IID_IPictureDisp, picture.PutVoid())) &&
            picture) {
            const Image& image = picture->Pixels();
            return "picture " + std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
                   std::to_string(image.channels);
        }
        return "object";
    }
    default:
        return std::to_string(value.number);
    }
}

} // namespace

bool RibbonHost::Load(IUnknown* addin, const std::u16string& ribbonId)
{
    ComPtr<IRibbonExtensibility> ribbon;
    if (!addin || Zelk::Com::FAILED(addin->QueryInterface(IID_IRibbonExtensibility, ribbon.PutVoid())) ||
        !ribbon)
        return false;
    std::u16string text;
    const HRESULT got = ribbon->GetCustomUI(ribbonId, &text);
    // The text has to open with a byte order mark, which is cut off before parsing. The empty test
    // comes first so that text[0] exists.
    if (Zelk::Com::FAILED(got) || text.empty() || text[0] != u'\xFEFF') {
        Say("GetCustomUI(" + Quote(ribbonId) + ") -> " + Result(got) +
            (Zelk::Com::FAILED(got) ? "" : " unreadable"));
        return false;
    }
    const std::string xml = Zelk::Platform::WideToAnsi(std::u16string_view(text).substr(1));
    ParseState state;
    // An encoding given here overrides the one declared in the text, so the converted text is read
    // as UTF-8 whatever its declaration says.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                         XML_ParserFree);
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    // The final 1 marks the end of the input, so an element left open is an error too.
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_OK) {
        Say("GetCustomUI(" + Quote(ribbonId) + ") -> " + Result(got) + " not XML");
        return false;
    }
    // Menu entries are reported apart from the rest: 5 controls with 2 of them in menus read "3
    // controls, 2 menu entries".
    const auto menuEntries = std::count_if(state.controls.begin(), state.controls.end(),
                                           [](const Control& control) { return control.inMenu; });
    Say("GetCustomUI(" + Quote(ribbonId) + ") -> " + Result(got) + " (" + std::to_string(state.groups) +
        " groups, " + std::to_string(state.controls.size() - static_cast<size_t>(menuEntries)) +
        " controls, " + std::to_string(menuEntries) + " menu entr" + (menuEntries == 1 ? "y" : "ies") + ")");

    // Every callback by name, through the add-in's dispatch interface.
    m_dispatch = ComPtr<IDispatch>();
    addin->QueryInterface(Zelk::Com::IID_IDispatch, m_dispatch.PutVoid());
    if (!m_dispatch)
        return false;
    // The id comes first in the pair, so the line is sorted by id and then name, whatever the
    // order in the markup. Unresolved names carry -1 and lead, as in "Callbacks Foo=? Bar=2".
    std::vector<std::pair<int32_t, std::string>> resolved;
    for (const std::string& name : state.names) {
        const std::u16string wide = Zelk::Platform::AnsiToWide(name);
        const char16_t* names[] = {wide.c_str()};
        int32_t id = -1;
        // A name that does not resolve does not fail Load; it stays out of m_ids, and Call later
        // answers DISP_E_UNKNOWNNAME for it.
        if (Zelk::Com::SUCCEEDED(m_dispatch->GetIDsOfNames(Zelk::Com::Guid{}, names, 1, 0, &id))) {
            m_ids[name] = id;
            resolved.emplace_back(id, name);
        } else {
            resolved.emplace_back(-1, name);
        }
    }
    std::sort(resolved.begin(), resolved.end());
    std::string line = "Callbacks";
    for (const auto& [id, name] : resolved)
        line += " " + name + "=" + (id < 0 ? std::string("?") : std::to_string(id));
    Say(line);
    // The getters run last because Call needs both m_dispatch and m_ids. Their failures show in
    // the transcript only.
    m_controls = std::move(state.controls);
    for (const Control& control : m_controls)
        CallGetters(control);
    return true;
}

// Gives the first match in document order, or null. The pointer is into m_controls, so it must not
// be kept across another Load.
const RibbonHost::Control* RibbonHost::Find(const std::string& id) const
{
    for (const Control& control : m_controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

// Goes from attribute to callback name, from name to dispatch id, and from there to Invoke.
HRESULT RibbonHost::Call(const Control& control, const std::string& attribute, std::vector<Variant> more)
{
    const auto callback = control.callbacks.find(attribute);
    // A control without this callback is no error and leaves no line, which lets CallGetters try
    // all its getters on any control.
    if (callback == control.callbacks.end())
        return Zelk::Com::S_OK;
    const auto id = m_ids.find(callback->second);
    if (id == m_ids.end()) {
        Say(callback->second + "(" + control.id + ") -> not resolved");
        return DISP_E_UNKNOWNNAME;
    }
    const ComPtr<HostRibbonControl> ribbonControl(std::make_unique<HostRibbonControl>(control.id).release());
    DispatchParameters parameters;
    // The arguments stand in the order of the callback's parameters: the control at 0, a pressed
    // flag at 1, where the transcript line below reads it.
    parameters.arguments.push_back(Variant::Object(static_cast<IRibbonControl*>(ribbonControl.Get())));
    for (Variant& value : more)
        parameters.arguments.push_back(std::move(value));
    Variant result;
    const HRESULT answer = m_dispatch->Invoke(id->second, Zelk::Com::Guid{}, 0, DISPATCH_METHOD, &parameters,
                                              &result, nullptr, nullptr);
    std::string line = callback->second + "(" + control.id;
    if (parameters.arguments.size() > 1)
        line += ", " + std::to_string(parameters.arguments[1].number);
    line += ") -> " + Result(answer);
    if (attribute != "onAction")
        line += " " + Show(result);
    Say(line);
    return answer;
}

bool RibbonHost::CallGetters(const Control& control)
{
    for (const char* getter : {"getImage", "getPressed", "getEnabled", "getContent"})
        Call(control, getter);
    return true;
}

// True means the control was found; a missing onAction or a failing callback does not change that.
bool RibbonHost::Press(const std::string& id)
{
    const Control* control = Find(id);
    if (!control)
        return false;
    Call(*control, "onAction");
    return true;
}

bool RibbonHost::Check(const std::string& id, bool pressed)
{
    const Control* control = Find(id);
    if (!control)
        return false;
    Call(*control, "onAction", {Variant::Short(pressed ? VARIANT_TRUE : VARIANT_FALSE)});
    return true;
}

bool RibbonHost::Refresh(const std::string& id)
{
    const Control* control = Find(id);
    return control && CallGetters(*control);
}

// The controls and ids stay, but Call needs the dispatch pointer, so load again before any further
// press, check or refresh.
void RibbonHost::Release()
{
    m_dispatch.Reset();
}

} // namespace OfficeHost
