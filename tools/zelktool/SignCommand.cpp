// zelktool sign IN OUT --p12 FILE [--p12-password PW] (--field NAME | --page N --rect X0,Y0,X1,Y1)
//               [--reason R] [--location L] [--name N] [--password PW]
//
// Signs the empty signature field NAME of IN (or a new field on page N, 1-based, at the
// rectangle) with the digital ID of the PKCS#12 file and writes OUT; a file that holds
// signatures already is written as an update appended to it, so that they stay valid. --name
// replaces the certificate's display name, --reason and --location are written as given,
// --password opens an encrypted IN. Prints the field's full name, a tab and the four ByteRange
// numbers apart by blanks. Exit status: 0 signed; 1 "error: ..." (the ID cannot be read, no such
// field or page, the field is already signed, the signature does not fit, the save failed: OUT
// is then as it was); 2 wrong arguments. The ID's password is never printed or kept.
#include "tools/zelktool/SignCommand.h"

#include <openssl/crypto.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/signatures/DigitalId.h"
#include "engine/interactive/signatures/DocumentSigning.h"
#include "engine/objects/security/FileSecurity.h"

using namespace Zelk;

namespace ZelkTool {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

const char* const kSignUsage = "usage: zelktool sign IN OUT --p12 FILE [--p12-password PW] (--field NAME | "
                               "--page N --rect X0,Y0,X1,Y1)\n"
                               "                [--reason R] [--location L] [--name N] [--password PW]\n";

struct SignArguments
{
    std::string in;
    std::string out;
    std::string p12;
    std::string p12Password;
    std::optional<std::string> field;
    std::optional<int32_t> page;
    std::optional<std::array<float, 4>> rect;
    std::string reason;
    std::string location;
    std::optional<std::string> name;
    std::string password;
};

// Four finite numbers apart by commas, the second corner above and right of the first.
std::optional<std::array<float, 4>> ParseRect(std::string_view text)
{
    std::array<float, 4> values{};
    for (size_t i = 0; i < 4; ++i) {
        const size_t comma = text.find(',');
        if ((i < 3) == (comma == std::string_view::npos))
            return std::nullopt;
        const std::string item(text.substr(0, comma));
        char* end = nullptr;
        const float value = std::strtof(item.c_str(), &end);
        if (item.empty() || end != item.c_str() + item.size() || !std::isfinite(value))
            return std::nullopt;
        values[i] = value;
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    if (values[2] <= values[0] || values[3] <= values[1])
        return std::nullopt;
    return values;
}

// Reads the command line; false after a message on standard error.
bool Parse(int argc, char** argv, SignArguments& args)
{
    auto fail = [](const std::string& message) {
        std::cerr << "zelktool: " << message << "\n" << kSignUsage;
        return false;
    };
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() < 2 || arg.substr(0, 2) != "--") {
            positional.emplace_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string option(arg.substr(0, equals));
        std::string value;
        char* secret = nullptr; // the argument a password came in, overwritten once copied
        if (equals != std::string_view::npos) {
            value = std::string(arg.substr(equals + 1));
            secret = argv[i] + equals + 1;
        } else if (i + 1 < argc) {
            value = argv[++i];
            secret = argv[i];
        } else {
            return fail(option + " needs a value");
        }
        if (option == "--p12") {
            args.p12 = value;
        } else if (option == "--p12-password") {
            args.p12Password = value;
            OPENSSL_cleanse(value.data(), value.size());
            // The password stays out of the process's command line as others see it.
            std::memset(secret, 'x', std::strlen(secret));
        } else if (option == "--field") {
            args.field = value;
        } else if (option == "--page") {
            char* end = nullptr;
            const long page = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || page < 1 || page > INT32_MAX)
                return fail("--page takes a page number from 1");
            args.page = static_cast<int32_t>(page);
        } else if (option == "--rect") {
            args.rect = ParseRect(value);
            if (!args.rect)
                return fail("--rect takes X0,Y0,X1,Y1 with X1 above X0 and Y1 above Y0");
        } else if (option == "--reason") {
            args.reason = value;
        } else if (option == "--location") {
            args.location = value;
        } else if (option == "--name") {
            args.name = value;
        } else if (option == "--password") {
            args.password = value;
        } else {
            return fail("unknown option '" + option + "'");
        }
    }
    if (positional.size() != 2)
        return fail("sign needs IN and OUT");
    args.in = positional[0];
    args.out = positional[1];
    if (args.p12.empty())
        return fail("sign needs --p12 FILE");
    if (args.field.has_value() == args.page.has_value())
        return fail("sign takes either --field NAME or --page N with --rect");
    if (args.page.has_value() != args.rect.has_value())
        return fail("--page and --rect go together");
    return true;
}

// The document opened with the password given, tried as the user's and then the owner's.
class SignedDocument final : public Document
{
public:
    explicit SignedDocument(std::string password) : m_password(std::move(password)) {}
    ~SignedDocument() override { OPENSSL_cleanse(m_password.data(), m_password.size()); }
    bool RequestPassword() override
    {
        const CAString password(m_password);
        return GetSecurity().CheckUserPassword(password) || GetSecurity().CheckOwnerPassword(password);
    }

private:
    std::string m_password;
};

} // namespace

int RunSign(int argc, char** argv)
{
    SignArguments args;
    if (!Parse(argc, argv, args))
        return kExitUsage;
    std::string error;
    std::unique_ptr<DigitalId> id =
        DigitalId::LoadPkcs12(CUString::FromUtf8(args.p12), args.p12Password, error);
    if (!id) {
        std::cerr << "error: " << error << "\n";
        return kExitRefused;
    }
    SignedDocument document(args.password);
    if (!document.Load(CUString::FromUtf8(args.in), DocumentInfoDefaults{})) {
        std::cerr << "error: Wrong password (code 14)\n";
        return kExitRefused;
    }
    SigningRequest request;
    if (args.field)
        request.fieldName = CAString(*args.field);
    if (args.page) {
        request.pageIndex = *args.page - 1;
        request.rect = *args.rect;
    }
    if (args.name)
        request.name = CUString::FromUtf8(*args.name);
    request.reason = CUString::FromUtf8(args.reason);
    request.location = CUString::FromUtf8(args.location);
    const SigningResult result = SignDocument(document, *id, request, CUString::FromUtf8(args.out));
    if (!result.isSigned) {
        std::cerr << "error: " << result.error << "\n";
        return kExitRefused;
    }
    std::cout << result.fieldName.ToUtf8() << "\t";
    for (size_t i = 0; i < result.byteRange.size(); ++i)
        std::cout << (i ? " " : "") << result.byteRange[i];
    std::cout << "\n";
    return 0;
}

} // namespace ZelkTool
