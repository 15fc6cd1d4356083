#pragma once

// The values that describe a file's standard security handler -- those of its Encrypt
// dictionary and trailer ID, the passwords given for it, and which crypt filters leave data
// in the clear -- shared by the record that reads a file (DocumentSecurity) and the record that
// encrypts it on saving (SecuritySettings), so that a save hands over exactly what it wrote.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CEncoder_Revision_2;
class PDFObjectStream;

// Every permission bit set except bits 1, 2 and 11 (counting from 1).
inline constexpr int32_t kDefaultPermissions = -1028;

// One entry of the Encrypt dictionary's CF: a crypt filter's name and its CFM (None when the
// entry gives none).
struct NamedCryptFilter
{
    CAString name;
    CAString method;
};

struct SecurityValues
{
    CAString id; // the first string of the trailer's ID array
    CAString userPassword;
    CAString ownerPassword;
    CAString u;
    CAString o;
    CAString ue;    // revision 5
    CAString oe;    // revision 5
    CAString perms; // revision 5
    int32_t p = kDefaultPermissions;
    int32_t r = 0;
    int32_t keyLength = -1; // bytes
    bool encryptMetadata = true;
    // CFM of the crypt filter StmF names (else StrF's, else StdCF): V2, AESV2, AESV3 or empty.
    CAString cryptFilterMethod;
    // Every crypt filter of CF, for streams whose own Crypt filter names one.
    std::vector<NamedCryptFilter> cryptFilters;
    // StrF or StmF /Identity: that kind of data is stored in the clear.
    bool plainStrings = false;
    bool plainStreams = false;
    // EFF /Identity (or, without EFF, StmF /Identity): embedded files are stored in the clear.
    bool plainEmbeddedFiles = false;
    // The number of the indirect Encrypt dictionary (0 when direct or new): its strings are
    // never ciphered.
    uint32_t encryptObjectNumber = 0;
};

// True for a metadata stream (Type Metadata) of a file whose EncryptMetadata is false: its
// data is stored in the clear.
bool IsClearMetadata(const PDFObjectStream& stream, const SecurityValues& values);
// True for a stream whose data is stored in the clear: clear metadata, a stream whose own Crypt
// filter is Identity or a CF entry of method None, an embedded file (Type EmbeddedFile) under
// an identity EFF, any other stream under an identity StmF.
bool IsStoredInClear(const PDFObjectStream& stream, const SecurityValues& values);
// The CFM of the CF entry a stream's own Crypt filter names: false when the stream names no
// crypt filter or one that CF does not hold (the file's rule for streams then applies).
bool StreamCryptFilterMethod(const PDFObjectStream& stream, const SecurityValues& values, CAString& method);

// The handler class of a revision and crypt filter method: 2 revision 2; 3, and 4 with V2,
// revision 3 (RC4); 4 with AESV2 revision 4 (AES-128); 5 revision 5 (AES-256, any method).
// Null for any other combination. Building an AES handler may throw "Tables failed to
// initialize".
std::unique_ptr<CEncoder_Revision_2> MakeSecurityHandler(int32_t revision, std::string_view method);

} // namespace Zelk
