#pragma once

// The user interface's languages and its text lookup: the current language (an index 0 to 5,
// English until the profile is read), the texts of ids in that language's table, split into
// description and caption at their first line feed, the handlers that run after the user switches
// the language, and the other per-language answers (the UI font face, the language names, the
// support and offer links). The tables never change, so lookups may run on any thread; switching
// the language and the handlers belong to the UI thread.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/core/texts/StringTables.h"

namespace Zelk::App {

// The profile value "Settings"/"Language": the index of the last chosen language.
inline constexpr std::u16string_view kLanguageEntry = u"Language";

// Reads the profile value "Language" (0 when missing) into the current language; a value outside
// 0 to 5 gives English. Writes nothing and runs no handler; start-up calls it once.
void LoadLanguageSetting();

// The current language index, 0 to 5.
int32_t GetLanguage();

// Does nothing at all when language is the current index. Otherwise makes it current (English for
// an index outside 0 to 5), runs the handlers in their registration order, so that they see the
// new language, and stores the new index in the profile (a failed write is ignored).
void SetLanguage(int32_t language);

// A handler runs after every language switch; handlers are never removed.
using LanguageChangeHandler = std::function<void()>;
void RegisterLanguageChangeHandler(LanguageChangeHandler handler);
// Calls every registered handler once, in registration order.
void RunLanguageChangeHandlers();

// The current language's table.
std::span<const LocalizedStringEntry> GetStringTable();

// The id's text in the current language; empty when the table has no such id (there is no
// fallback to English at lookup: every table holds every id).
std::u16string LoadLocalizedString(uint32_t id);
// The part after the first line feed (a button's or menu entry's caption); the whole text when it
// has none. Carriage returns are no separators.
std::u16string LoadLocalizedCaption(uint32_t id);
// The part before the first line feed (the tooltip and status-bar description); the whole text
// when it has none.
std::u16string LoadLocalizedDescription(uint32_t id);

// The face the GUI's fonts are made with: "MS Mincho" for Japanese, "Tahoma" otherwise (the font
// system substitutes an installed face when it draws).
std::u16string_view GetUIFontName();
// A new list of the six language names in index order, each in its own language.
std::vector<std::u16string> GetLanguageNames();
// The product's support page (set when the program is built) for languages 0 to 4; empty for
// Japanese.
std::u16string GetSupportLink();
// The offer page: empty in every language.
std::u16string GetOfferLink();

} // namespace Zelk::App
