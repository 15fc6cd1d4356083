#pragma once

// The UI texts of the document's dialogs as the toolkit's strings, and the way back from a
// field's text to the engine's.
#include <cstdint>

#include <wx/string.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

inline wxString UiText(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

inline wxString UiCaption(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedCaption(id));
}

inline CUString FromWx(const wxString& text)
{
    return CUString::FromUtf8(text.utf8_string());
}

} // namespace Zelk::Gui
