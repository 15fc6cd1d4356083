#pragma once

// The countries a new digital ID may name: the English names and two-letter codes of ISO 3166-1
// as the iso-codes package lists them, and the country of the user's locale. A certificate's
// country entry is a two-letter code, so a chosen name is turned into its code.
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::App {

struct Country
{
    std::string name; // UTF-8
    std::string code; // two upper-case letters
};

// Where the iso-codes package keeps the list.
inline constexpr const char* kCountryListPath = "/usr/share/iso-codes/json/iso_3166-1.json";

// The countries of the file, sorted by name; empty when it cannot be read.
std::vector<Country> LoadCountries(const std::string& path = kCountryListPath);
// The code a text in the country box stands for: the code of a listed name, or two typed letters
// upper-cased; empty for anything else (no country entry).
std::string CountryCodeFor(const std::vector<Country>& countries, std::string_view text);
// The country code of the user's locale (LC_ALL, else LC_ADDRESS, else LANG: "nb_NO.UTF-8" gives
// "NO"); empty when none names one.
std::string LocaleCountryCode();
// The index of the country of that code in the list; 0 when it is not listed (or the list is
// empty).
size_t LocaleCountryIndex(const std::vector<Country>& countries, std::string_view code);

} // namespace Zelk::App
