#include "app/shell/core/texts/Languages.h"

#include <array>
#include <atomic>
#include <deque>

#include "app/shell/core/Profile.h"

#ifndef ZELK_SUPPORT_LINK
#error "ZELK_SUPPORT_LINK, the support page's address, is set by the build"
#endif

namespace Zelk::App {

namespace {

// Constant data: there before any static constructor runs, and never destroyed.
constexpr std::array<std::u16string_view, kLanguageCount> kLanguageNames = {
    u"English", u"Français", u"Deutsche", u"Español", u"Italiano", u"日本語"};

// Read by lookups on any thread; a lookup that races with a switch answers in the old or the new
// language. Constant-initialised, so it holds English before any code runs.
constinit std::atomic<int32_t> g_language{kLanguageEnglish};

bool IsLanguage(int32_t language)
{
    return language >= 0 && language < kLanguageCount;
}

// Made on first use, so that a handler registered from a static constructor in any file finds it.
// A deque keeps its elements in place while a running handler registers another.
std::deque<LanguageChangeHandler>& Handlers()
{
    static std::deque<LanguageChangeHandler> handlers;
    return handlers;
}

std::u16string_view FindText(uint32_t id)
{
    for (const LocalizedStringEntry& row : GetStringTable())
        if (row.id == id)
            return row.text;
    return {};
}

} // namespace

void LoadLanguageSetting()
{
    const int32_t stored = GetProfileInt(kSettingsSection, kLanguageEntry, kLanguageEnglish);
    g_language.store(IsLanguage(stored) ? stored : kLanguageEnglish, std::memory_order_relaxed);
}

int32_t GetLanguage()
{
    return g_language.load(std::memory_order_relaxed);
}

void SetLanguage(int32_t language)
{
    if (language == GetLanguage())
        return;
    const int32_t current = IsLanguage(language) ? language : kLanguageEnglish;
    g_language.store(current, std::memory_order_relaxed);
    RunLanguageChangeHandlers();
    WriteProfileInt(kSettingsSection, kLanguageEntry, current);
}

void RegisterLanguageChangeHandler(LanguageChangeHandler handler)
{
    Handlers().push_back(std::move(handler));
}

void RunLanguageChangeHandlers()
{
    // Only the handlers registered before the run are called; one registered meanwhile waits for
    // the next switch.
    std::deque<LanguageChangeHandler>& handlers = Handlers();
    for (size_t i = 0, count = handlers.size(); i < count; ++i)
        if (handlers[i])
            handlers[i]();
}

std::span<const LocalizedStringEntry> GetStringTable()
{
    return StringTableOf(GetLanguage());
}

std::u16string LoadLocalizedString(uint32_t id)
{
    return std::u16string(FindText(id));
}

std::u16string LoadLocalizedCaption(uint32_t id)
{
    const std::u16string_view text = FindText(id);
    const size_t lineFeed = text.find(u'\n');
    return std::u16string(lineFeed == std::u16string_view::npos ? text : text.substr(lineFeed + 1));
}

std::u16string LoadLocalizedDescription(uint32_t id)
{
    const std::u16string_view text = FindText(id);
    return std::u16string(text.substr(0, text.find(u'\n')));
}

std::u16string_view GetUIFontName()
{
    return GetLanguage() == kLanguageJapanese ? u"MS Mincho" : u"Tahoma";
}

std::vector<std::u16string> GetLanguageNames()
{
    return {kLanguageNames.begin(), kLanguageNames.end()};
}

std::u16string GetSupportLink()
{
    return GetLanguage() == kLanguageJapanese ? std::u16string() : std::u16string(u"" ZELK_SUPPORT_LINK);
}

std::u16string GetOfferLink()
{
    return {};
}

} // namespace Zelk::App
