/*
 * Decides from a file's security values which cipher class serves it and which streams it stores
 * unencrypted. IsStoredInClear goes from the most specific question to the most general, and the
 * first that applies settles it: unencrypted metadata, the stream's own crypt filter, the
 * embedded-file default, the stream default.
 */
#include "engine/objects/security/SecurityValues.h"

#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/security/Encoder_Revision_5.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

bool IsClearMetadata(const PDFObjectStream& stream, const SecurityValues& values)
{
    if (values.encryptMetadata)
        return false;
    const auto* type = ObjectCast<PDFObjectName>(stream.Get("Type"));
    return type && type->GetName().EqualsText("Metadata");
}

// False has two causes, no crypt filter name on the stream or a name the file's list does not
// hold; method is then left as it was, and IsStoredInClear falls back to the defaults.
bool StreamCryptFilterMethod(const PDFObjectStream& stream, const SecurityValues& values, CAString& method)
{
    CAString name;
    if (!stream.GetCryptFilterName(name))
        return false;
    if (name.EqualsText("Identity")) {
        method = CAString("None");
        return true;
    }
    for (const NamedCryptFilter& filter : values.cryptFilters) {
        if (filter.name == name) {
            method = filter.method;
            return true;
        }
    }
    return false;
}

bool IsStoredInClear(const PDFObjectStream& stream, const SecurityValues& values)
{
    if (IsClearMetadata(stream, values))
        return true;
    // A named filter overrides the defaults in both directions: one with method AESV2 means
    // encrypted even when plainStreams is true.
    if (CAString method; StreamCryptFilterMethod(stream, values, method))
        return method.EqualsText("None");
    const auto* type = ObjectCast<PDFObjectName>(stream.Get("Type"));
    if (type && type->GetName().EqualsText("EmbeddedFile"))
        return values.plainEmbeddedFiles;
    return values.plainStreams;
}

// Only revision 4 looks at the method. Null means an unknown revision or method, so a caller that
// has not ruled these out must check.
std::unique_ptr<CEncoder_Revision_2> MakeSecurityHandler(int32_t revision, std::string_view method)
{
    switch (revision) {
    case 2:
        return std::make_unique<CEncoder_Revision_2>();
    case 3:
        return std::make_unique<CEncoder_Revision_3>();
    case 4:
        // Revision 4 names its cipher: a file with RC4 crypt filters must keep an RC4 handler.
        if (method == "V2")
            return std::make_unique<CEncoder_Revision_3>();
        if (method == "AESV2")
            return std::make_unique<CEncoder_Revision_4>();
        return nullptr;
    case 5:
        return std::make_unique<CEncoder_Revision_5>();
    case 6:
        return std::make_unique<CEncoder_Revision_5>(true);
    default:
        return nullptr;
    }
}

} // namespace Zelk
