#include "tools/zelktool/VerifyCommand.h"

#include <ctime>
#include <iostream>
#include <optional>

#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/signatures/FileSignatures.h"
#include "engine/interactive/signatures/SignatureValidator.h"

using namespace Zelk;

namespace {

// The status as its code and words, with the reason where one belongs.
std::string StatusText(SignatureValidator& validator)
{
    const std::string reason = " (" + validator.GetStatusReason() + ")";
    switch (validator.GetStatus()) {
    case SignatureValidator::kChangedTrusted:
        return "0 valid; changed after signing; trusted";
    case SignatureValidator::kChangedUntrusted:
        return "1 valid; changed after signing; not trusted" + reason;
    case SignatureValidator::kTrusted:
        return "2 valid; trusted";
    case SignatureValidator::kUntrusted:
        return "3 valid; not trusted" + reason;
    default:
        return "4 invalid" + reason;
    }
}

std::string UtcText(std::optional<std::time_t> time)
{
    std::tm parts{};
    if (!time || !gmtime_r(&*time, &parts))
        return "-";
    char text[64];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return length ? std::string(text, length) : "-";
}

} // namespace

int PrintSignatures(Document& document, const std::function<std::string(std::string_view)>& column)
{
    // Every signature the file holds, found from its objects: the form's fields may have been
    // dropped by a later update, and a signature the form cannot load is still reported.
    bool anyInvalid = false;
    for (const FileSignature& found : FindFileSignatures(document.GetFile(), true)) {
        SignatureValidator validator(found.data, document.GetFile(), &found.holder);
        const int32_t status = validator.Validate();
        X509Ptr signer = validator.GetSignerCertificate();
        const std::string subject = signer ? CertificateSubject(signer.get()) : std::string();
        const auto [signedRevision, revisions] = validator.GetRevision();
        anyInvalid = anyInvalid || status == SignatureValidator::kInvalid;
        const std::string name = found.name.ToUtf8();
        // "whole file" is a claim about what a valid signature covers; a broken one covers nothing.
        const bool wholeFile = status != SignatureValidator::kInvalid && validator.CoversWholeFile();
        std::cout << (name.empty() ? "-" : column(name)) << "\t" << column(StatusText(validator)) << "\t"
                  << (subject.empty() ? "-" : column(subject)) << "\t" << UtcText(validator.GetSigningTime())
                  << "\trevision " << signedRevision << " of " << revisions << "\t"
                  << (wholeFile ? "whole file" : "not the whole file") << "\n";
    }
    return anyInvalid ? kExitInvalidSignature : 0;
}
