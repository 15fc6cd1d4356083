/*
 * Constant tables describe each application's ribbon, and lookups translate between callback
 * names, dispatch ids and Callback values. A name is first turned into an id of the given row, and
 * that id later leads back to the callback, so both directions must use the same row.
 */
#include "office/addin/ribbon/RibbonBuild.h"

namespace Zelk::Addin {
namespace {

using Com::MakeGuid;

// The last list of a row is indexed by Callback, and its ids must differ from each other because
// the lookup by id takes the first match. GetImage, at index 1, is 2 for Word but 4 for Excel.
constexpr RibbonBuild kRibbons[] = {
    {Application::Word,
     MakeGuid("{15C8F09C-CA98-4653-9B07-A0AC5E27C8AA}"),
     MakeGuid("{D1E3E73F-F0CA-409B-8CDA-60E0C140282F}"),
     212,
     214,
     215,
     {209, 104, 105},
     {208, 211, 210},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {Application::PowerPoint,
     MakeGuid("{05F9A4B0-9015-46F9-B331-9CAAB71E7FE5}"),
     MakeGuid("{23C2DA0D-4805-48AA-88B9-2781B44FB27D}"),
     217,
     215,
     216,
     {203, 202, 201},
     {214, 213, 212},
     {1, 4, 2, 3, 5, 6, 7, 8, 9, 13, 10, 11, 12}},
    {Application::Excel,
     MakeGuid("{1B3CAF28-35C2-4B7D-8A0A-97C0AED5D62D}"),
     MakeGuid("{2B6DA189-20C7-4E04-AE1C-E6EC45302612}"),
     210,
     208,
     209,
     {202, 201, 203},
     {206, 205, 204},
     {1, 4, 2, 3, 5, 6, 7, 8, 9, 13, 10, 11, 12}},
    {Application::Outlook,
     MakeGuid("{4DFA4C34-A062-48CC-86C6-A71D6E8D38B5}"),
     MakeGuid("{CEA93CCC-1BCD-4EA4-96D9-B8F2CA558921}"),
     209,
     207,
     208,
     {203, 202, 201},
     {206, 205, 204},
     {1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
};

// Must stay in the order of Callback, whose value is the index here.
constexpr std::u16string_view kNames[kCallbackCount] = {
    u"Convert",
    u"GetImage",
    u"GetContent",
    u"GetEnabled",
    u"GetMenuImage",
    u"CheckFileName",
    u"CheckShowPdf",
    u"CheckAttachFile",
    u"GetConvAndMailImage",
    u"ConvertAndMail",
    u"IsAttachFileCBEnabled",
    u"IsShowAfterCBPressed",
    u"IsDefaultOutputPath",
};

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t index = 0; index < a.size(); ++index) {
        if (Lower(a[index]) != Lower(b[index]))
            return false;
    }
    return true;
}

} // namespace

// The pointer leads into the constant table, so it stays valid and is not to be freed.
const RibbonBuild* RibbonBuildOf(const AddinBuild& build)
{
    if (build.userInterface != Interface::Ribbon)
        return nullptr;
    for (const RibbonBuild& ribbon : kRibbons) {
        if (ribbon.application == build.application)
            return &ribbon;
    }
    return nullptr;
}

std::u16string_view CallbackName(const RibbonBuild& ribbon, Callback callback)
{
    // Only the spelling differs for Outlook; DispIdOfName ignores case and finds either form.
    if (callback == Callback::GetContent && ribbon.application == Application::Outlook)
        return u"getContent";
    return kNames[static_cast<size_t>(callback)];
}

std::optional<int32_t> DispIdOfName(const RibbonBuild& ribbon, std::u16string_view name)
{
    for (size_t index = 0; index < kCallbackCount; ++index) {
        if (SameName(name, CallbackName(ribbon, static_cast<Callback>(index))))
            return ribbon.dispIds[index];
    }
    return std::nullopt;
}

// The same id can mean different callbacks: 4 is GetEnabled for Word and GetImage for Excel.
std::optional<Callback> CallbackOfDispId(const RibbonBuild& ribbon, int32_t dispId)
{
    for (size_t index = 0; index < kCallbackCount; ++index) {
        if (ribbon.dispIds[index] == dispId)
            return static_cast<Callback>(index);
    }
    return std::nullopt;
}

} // namespace Zelk::Addin
