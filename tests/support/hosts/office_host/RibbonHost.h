#pragma once

// Office 2007's side of an add-in's ribbon: the text asked for and read, every callback it names
// resolved by name through the add-in's dispatch interface, the getters called at load and on
// refresh, and onAction called for a pressed button or a checked box.
#include <map>
#include <string>
#include <vector>

#include "office/automation/Ribbon.h"

namespace OfficeHost {

class RibbonHost
{
public:
    // Asks the add-in (which must answer IRibbonExtensibility) for its ribbon; false when it has
    // none or the text cannot be read.
    bool Load(Zelk::Office::IUnknown* addin, const std::u16string& ribbonId);
    // onAction of the control, with the pressed flag for a check box.
    bool Press(const std::string& id);
    bool Check(const std::string& id, bool pressed);
    bool Refresh(const std::string& id);
    void Release();

    struct Control
    {
        std::string id;
        std::string kind; // button, checkBox
        bool inMenu = false;
        std::map<std::string, std::string> callbacks; // attribute -> callback name
    };

private:
    bool CallGetters(const Control& control);
    Zelk::Com::HRESULT Call(const Control& control, const std::string& attribute,
                            std::vector<Zelk::Office::Variant> more = {});
    const Control* Find(const std::string& id) const;

    Zelk::Com::ComPtr<Zelk::Com::IDispatch> m_dispatch;
    std::vector<Control> m_controls;
    std::map<std::string, int32_t> m_ids;
};

} // namespace OfficeHost
