#pragma once

// The add-in contract: what an Office application calls on an add-in's object from loading it to
// unloading it.
#include <vector>

#include "office/automation/Automation.h"

namespace Zelk::Office {

inline constexpr IID IID_IDTExtensibility2 = Com::MakeGuid("{9240C0A7-DF95-4808-A964-DF0D9E772A3C}");

// How the add-in was connected, and why it is disconnected.
inline constexpr int32_t ext_cm_Startup = 1;
inline constexpr int32_t ext_dm_HostShutdown = 0;

class IDTExtensibility2 : public IDispatch
{
public:
    // application: the host's application object; addInInstance: the host's object for the add-in;
    // custom: the host's array of extra arguments.
    virtual HRESULT OnConnection(IDispatch* application, int32_t connectMode, IDispatch* addInInstance,
                                 std::vector<Variant>* custom) = 0;
    virtual HRESULT OnDisconnection(int32_t removeMode, std::vector<Variant>* custom) = 0;
    virtual HRESULT OnAddInsUpdate(std::vector<Variant>* custom) = 0;
    virtual HRESULT OnStartupComplete(std::vector<Variant>* custom) = 0;
    virtual HRESULT OnBeginShutdown(std::vector<Variant>* custom) = 0;
};

} // namespace Zelk::Office
