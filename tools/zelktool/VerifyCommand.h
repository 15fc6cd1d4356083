#pragma once

// zelktool verify: one line per signature of an opened document's file, each judged by a
// validator of its own against the file as it is.
#include <functional>
#include <string>
#include <string_view>

namespace Zelk {
class Document;
}

// Exit status of verify when a signature is invalid.
inline constexpr int kExitInvalidSignature = 3;

// Prints FIELD TAB STATUS TAB SUBJECT TAB TIME TAB "revision I of N" TAB COVERAGE for every
// signature holding signature bytes: the form's fields in Fields order, depth first, then those
// only the file's other objects hold ("-" for a signature no field names). One that cannot be
// read or checked is invalid with its reason; COVERAGE is "whole file" only for a valid one.
// column makes a text safe for one column. 0 when every signature has status 0 to 3 (or there
// is none), else kExitInvalidSignature.
int PrintSignatures(Zelk::Document& document, const std::function<std::string(std::string_view)>& column);
