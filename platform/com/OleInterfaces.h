#pragma once

// The OLE interfaces that shell and browser extensions share: an object given a site by its host,
// and an object with a window (an X11 window id here).
#include <cstdint>

#include "platform/com/Unknown.h"

namespace Zelk::Com {

inline constexpr IID IID_IObjectWithSite = MakeGuid("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
inline constexpr IID IID_IOleWindow = MakeGuid("{00000114-0000-0000-C000-000000000046}");

class IObjectWithSite : public IUnknown
{
public:
    // site: the new site (held), or null when the host lets the object go.
    virtual HRESULT SetSite(IUnknown* site) = 0;
    virtual HRESULT GetSite(const IID& iid, void** site) = 0;
};

class IOleWindow : public IUnknown
{
public:
    // The X11 window id.
    virtual HRESULT GetWindow(uint32_t* window) = 0;
    virtual HRESULT ContextSensitiveHelp(bool enterMode) = 0;
};

} // namespace Zelk::Com
