#pragma once

// UTF-16 texts of the UI text tables and the workers, turned into the toolkit's strings.
#include <string>
#include <string_view>

#include <wx/strconv.h>
#include <wx/string.h>

namespace Zelk::App {

inline wxString ToWxString(std::u16string_view text)
{
    if (text.empty())
        return wxString();
    return wxString(reinterpret_cast<const char*>(text.data()), wxMBConvUTF16(),
                    text.size() * sizeof(char16_t));
}

inline std::u16string ToU16String(const wxString& text)
{
    const wxScopedCharBuffer utf16 = text.mb_str(wxMBConvUTF16());
    return std::u16string(reinterpret_cast<const char16_t*>(utf16.data()), utf16.length() / sizeof(char16_t));
}

} // namespace Zelk::App
