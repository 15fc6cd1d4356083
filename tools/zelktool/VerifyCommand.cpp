#include "tools/zelktool/VerifyCommand.h"

#include <ctime>
#include <iostream>
#include <optional>

#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/SignatureFormField.h"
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
    AcroForm* form = document.GetAcroForm();
    if (!form)
        return 0;
    bool anyInvalid = false;
    auto print = [&](auto& self, FormField& field) -> void {
        auto* signature = dynamic_cast<SignatureFormField*>(&field);
        if (SignatureValidator* validator = signature ? signature->GetSignatureValidator() : nullptr) {
            X509Ptr signer = validator->GetSignerCertificate();
            const std::string subject = signer ? CertificateSubject(signer.get()) : std::string();
            const auto [signedRevision, revisions] = validator->GetRevision();
            anyInvalid = anyInvalid || validator->GetStatus() == SignatureValidator::kInvalid;
            std::cout << column(field.GetDisplayName().ToUtf8()) << "\t" << column(StatusText(*validator))
                      << "\t" << (subject.empty() ? "-" : column(subject)) << "\t"
                      << UtcText(validator->GetSigningTime()) << "\trevision " << signedRevision << " of "
                      << revisions << "\t"
                      << (validator->CoversWholeFile() ? "whole file" : "not the whole file") << "\n";
        }
        for (const std::shared_ptr<FormField>& kid : field.GetKids())
            self(self, *kid);
    };
    for (const std::shared_ptr<FormField>& root : form->GetRootFields())
        print(print, *root);
    return anyInvalid ? kExitInvalidSignature : 0;
}
