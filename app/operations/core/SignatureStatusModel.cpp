/*
 * Validates a signature through the borrowed validator and translates the outcome into text ids, a
 * picture and display strings. Refresh starts from Validate, whose status picks the table row and
 * decides whether the details are shown or replaced by the unknown text. SaveSignedVersion works
 * independently of Refresh and writes the signed revision to a temporary file.
 */
#include "app/operations/core/SignatureStatusModel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/shell/core/texts/Languages.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::App {

namespace {

struct StatusRow
{
    uint32_t lines[3];
    uint16_t picture;
};

// By status: changed and trusted, changed and unknown, whole and trusted, whole and unknown,
// invalid.
constexpr StatusRow kStatusRows[] = {
    {{5944, 5946, 5948}, 5968}, {{5944, 5946, 5949}, 5966}, {{5944, 5947, 5948}, 5970},
    {{5944, 5947, 5949}, 5963}, {{5945, 5953, 5953}, 5964},
};

} // namespace

SignatureStatusView SignatureStatusModel::Refresh()
{
    SignatureStatusView view;
    if (!m_validator)
        return view;
    view.hasValues = true;
    int32_t status = m_validator->Validate();
    // A code outside the known range counts as invalid, which also keeps the table index in
    // bounds.
    if (status < 0 || status > SignatureValidator::kInvalid)
        status = SignatureValidator::kInvalid;
    view.status = status;
    const StatusRow& row = kStatusRows[status];
    std::copy(std::begin(row.lines), std::end(row.lines), view.lines);
    view.picture = row.picture;

    const std::u16string unknown = LoadLocalizedString(kUnknownText);
    const bool invalid = status == SignatureValidator::kInvalid;
    // An invalid signature hides even texts that are present; otherwise only an empty one is
    // replaced.
    const auto shown = [&](std::u16string text) { return invalid || text.empty() ? unknown : text; };
    const CertificateInfo info = m_validator->GetCertificateInfo();
    view.signedBy = shown(info.texts[CertificateInfo::kDisplayName].Str());
    view.date = shown(info.texts[CertificateInfo::kValidFrom].Str());
    view.reason = shown(m_validator->GetReason().Str());
    view.location = unknown;
    view.contact = unknown;

    const auto [signedRevision, revisions] = m_validator->GetRevision();
    view.revision =
        invalid
            ? unknown
            : CUString::FromUtf8(std::to_string(signedRevision) + " of " + std::to_string(revisions)).Str();
    // With revision 1 of 3 the signed version differs from the current one and can be opened; with
    // 3 of 3 there is nothing else to show.
    view.canViewSignedVersion = !invalid && signedRevision != revisions;
    return view;
}

std::string SignatureStatusModel::SaveSignedVersion()
{
    if (!m_validator)
        return {};
    CUString path;
    try {
        path = PDFZelk::MakeTempFileName(u"pdf");
    } catch (const CZelk_Exception&) {
        return {};
    }
    // On success the file stays on disk and its path goes to the caller; nothing here deletes it
    // later.
    if (m_validator->SaveSignedRevision(path))
        return path.ToUtf8();
    std::error_code ignored;
    // The error code overload does not throw on a file system error, so a failed removal still
    // ends in the empty path.
    std::filesystem::remove(path.ToUtf8(), ignored); // the reserved name, still empty
    return {};
}

} // namespace Zelk::App
