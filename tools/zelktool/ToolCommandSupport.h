#pragma once

// Small pieces the find and text-copy commands share: their exit statuses, the document opened
// with a password from the command line, and numbers printed with two decimals.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/security/FileSecurity.h"

namespace ZelkTool {

constexpr int kToolExitRefused = 1;
constexpr int kToolExitUsage = 2;

// The document opened with the password given, tried as the user's and then the owner's.
class PasswordDocument final : public Zelk::Document
{
public:
    explicit PasswordDocument(std::string password) : m_password(std::move(password)) {}
    bool RequestPassword() override
    {
        const Zelk::CAString password(m_password);
        return GetSecurity().CheckUserPassword(password) || GetSecurity().CheckOwnerPassword(password);
    }

private:
    std::string m_password;
};

// Opens the file; false after "error: ..." when the password is refused. Other failures raise
// the engine's errors, which the tool reports.
inline bool OpenToolDocument(PasswordDocument& document, const std::string& path)
{
    if (document.Load(Zelk::CUString::FromUtf8(path), Zelk::DocumentInfoDefaults{}))
        return true;
    std::cerr << "error: Wrong password (code 14)\n";
    return false;
}

// Two decimals, never "-0.00".
inline std::string FormatCoordinate(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) + 0.0);
    return std::string_view(text) == "-0.00" ? "0.00" : text;
}

} // namespace ZelkTool
