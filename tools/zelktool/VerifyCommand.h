#pragma once

// zelktool verify: one line per signed field of an opened document, as the validator of each
// field judged it when the document was loaded.
#include <functional>
#include <string>
#include <string_view>

namespace Zelk {
class Document;
}

// Exit status of verify when a signature is invalid.
inline constexpr int kExitInvalidSignature = 3;

// Prints FIELD TAB STATUS TAB SUBJECT TAB TIME TAB "revision I of N" TAB COVERAGE for every
// signature field with a signature, the roots in Fields order, depth first; column makes a text
// safe for one column. 0 when every signature has status 0 to 3 (or there is none), else
// kExitInvalidSignature.
int PrintSignatures(Zelk::Document& document, const std::function<std::string(std::string_view)>& column);
