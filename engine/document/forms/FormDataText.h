#pragma once

// FormDataText: the bytes a field's name or value becomes in URL-encoded form data. UTF-8 unless
// the form-data setting names a code page (an iconv name such as "WINDOWS-1252"); characters
// that code page cannot hold become "?". The setting is read from the program's settings each
// time, so a change applies to the next submission.
#include <string>
#include <string_view>

#include "engine/objects/base/UString.h"

namespace Zelk {

class FormDataText
{
public:
    // The setting: a text under the program's settings key; absent or empty means UTF-8.
    static constexpr const char16_t* kSettingsKey = u"Software\\Zelk PDF\\Settings";
    static constexpr const char16_t* kCodePageValue = u"Form data code page";

    // The code page the setting names; empty when there is none.
    static std::string ConfiguredCodePage();
    // The text in the code page: UTF-8 for an empty name, and for a name iconv does not know
    // (nothing is lost then).
    static std::string Encode(const CUString& text, std::string_view codePage);
    // The text in the configured code page.
    static std::string Encode(const CUString& text) { return Encode(text, ConfiguredCodePage()); }
};

} // namespace Zelk
