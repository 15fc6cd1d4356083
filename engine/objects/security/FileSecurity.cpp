/*
 * Takes a loaded file from the Encrypt entry of its trailer to an accepted password. The entry is
 * first summarised, then loaded into the security record reached through the file, and the
 * password is checked against that record. Only after a check succeeds do the file's save settings
 * take the record over. Each refusal leaves by an exception, so a normal return means a plain file
 * or an accepted password.
 */
#include "engine/objects/security/FileSecurity.h"

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/security/DocumentSecurity.h"

namespace Zelk {

namespace {

// The Encrypt value of the trailer, resolved; held keeps a loaded object alive.
const PDFObject* EncryptValue(CPDF_File& file, std::shared_ptr<PDFObject>& held, uint32_t& number)
{
    // Stays 0 when the dictionary stands directly in the trailer.
    number = 0;
    const CPDF_Xref_Table* table = file.GetXrefTable();
    const PDFObject* encrypt = table ? table->GetEncrypt() : nullptr;
    if (const auto* reference = ObjectCast<PDFObjectReference>(encrypt)) {
        number = reference->GetObjectNumber();
        // The returned pointer is borrowed from held, so it is valid only as long as the caller's
        // held is; a reference that loads nothing gives null.
        held = file.LoadObjByRef(*reference);
        encrypt = held.get();
    }
    return encrypt;
}

// With no Filter, R or V read, the text names "the unnamed security handler (R0 V0)".
[[noreturn]] void RefuseEncryption(const EncryptionSummary& summary)
{
    CAString handler = summary.filter.IsEmpty() ? CAString("unnamed") : summary.filter;
    CAString message = CAString("Unsupported encryption: the ") + handler + " security handler (R" +
                       CAString::ConstructFromInt64(summary.revision) + " V" +
                       CAString::ConstructFromInt64(summary.version) + ") is not supported";
    ThrowDecorated<CFile_Exception>(kErrorUnsupportedEncryption, message.View());
}

} // namespace

EncryptionSummary DescribeEncryption(CPDF_File& file)
{
    EncryptionSummary summary;
    std::shared_ptr<PDFObject> held;
    uint32_t number = 0;
    const CPDF_Xref_Table* table = file.GetXrefTable();
    if (!table || !table->GetEncrypt())
        return summary;
    // Set before the entry is resolved: a broken reference or a non-dictionary still counts as
    // encrypted, and LoadFileSecurity then refuses it.
    summary.encrypted = true;
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(EncryptValue(file, held, number))) {
        if (const auto* filter = ObjectCast<PDFObjectName>(dictionary->Get("Filter")))
            summary.filter = filter->GetName();
        if (const auto* revision = ObjectCast<PDFObjectInt>(dictionary->Get("R")))
            summary.revision = revision->GetInteger();
        if (const auto* version = ObjectCast<PDFObjectInt>(dictionary->Get("V")))
            summary.version = version->GetInteger();
    }
    return summary;
}

bool LoadFileSecurity(CPDF_File& file)
{
    EncryptionSummary summary = DescribeEncryption(file);
    if (!summary.encrypted)
        return false;
    // Resolved a second time because the summary keeps only values; this held must outlive the
    // LoadFromEncrypt call.
    std::shared_ptr<PDFObject> held;
    uint32_t number = 0;
    const auto* encrypt = ObjectCast<PDFObjectDictionary>(EncryptValue(file, held, number));
    // Only the standard password handler is read; a public-key handler, or an Encrypt entry
    // that is no dictionary, leaves nothing to decrypt with.
    if (!encrypt || !summary.filter.EqualsText("Standard"))
        RefuseEncryption(summary);
    // A file without its own ID is keyed with an empty one, never with the ID made on loading.
    const PDFObject* id = file.IsIdFromFile() ? file.GetXrefTable()->GetID() : nullptr;
    DocumentSecurity& security = file.GetSecurity();
    // Earlier refusals leave the record as it was; from here a failure has to reset it before
    // throwing.
    if (!security.LoadFromEncrypt(*encrypt, id, number)) {
        security.Reset();
        RefuseEncryption(summary);
    }
    return true;
}

void AdoptFileSecurity(CPDF_File& file)
{
    file.GetSecuritySettings().SetFromFile(file.GetSecurity());
}

void SettleFileSecurity(CPDF_File& file, const CAString& password)
{
    if (!LoadFileSecurity(file))
        return;
    DocumentSecurity& security = file.GetSecurity();
    // The order and the short circuit matter: in revisions 2 to 4 a user check stores its
    // candidate's key even when it fails, so nothing may be checked after a success.
    if (!security.CheckUserPassword(password) && !security.CheckOwnerPassword(password)) {
        security.Reset();
        ThrowDecorated<CFile_Exception>(kErrorWrongPassword, "Wrong password");
    }
    AdoptFileSecurity(file);
}

} // namespace Zelk
