#pragma once

// The languages whose every row is translated: the tests hold each of them at 0 fallback rows and
// look their own texts up. A language joins with one line here once its file is finished.
#include <cstdint>

#include "app/shell/core/texts/StringTables.h"

namespace ZelkTest {

inline constexpr int32_t kTranslatedLanguages[] = {
    Zelk::App::kLanguageFrench,
    Zelk::App::kLanguageGerman,
    Zelk::App::kLanguageSpanish,
    Zelk::App::kLanguageItalian,
    Zelk::App::kLanguageJapanese,
};

} // namespace ZelkTest
