#pragma once

// DocumentSecurity: the record of an open file's standard security handler as the document
// sees it -- the values of the Encrypt dictionary and trailer ID, the handler that checks
// passwords and holds the file key, the passwords accepted and whether the owner's was. The
// file reader decrypts through it; a save installs in it what the file was written with. The
// record owns its handler; it has no lock (the document's lock guards the file).
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/objects/base/AString.h"
#include "engine/objects/security/SecurityValues.h"

namespace Zelk {

class CEncoder_Revision_2;
class PDFObject;
class PDFObjectDictionary;
class PDFObjectStream;

class DocumentSecurity
{
public:
    DocumentSecurity();
    ~DocumentSecurity();
    DocumentSecurity(const DocumentSecurity&) = delete;
    DocumentSecurity& operator=(const DocumentSecurity&) = delete;

    // True when a handler decrypts what is read.
    bool IsEncrypted() const { return m_handler != nullptr; }
    int32_t GetPermissions() const { return m_values.p; }
    int32_t GetRevision() const { return m_values.r; }
    const CAString& GetUserPassword() const { return m_values.userPassword; }
    const CAString& GetOwnerPassword() const { return m_values.ownerPassword; }
    bool HasOwnerAccess() const { return m_ownerAccess; }
    // The handler's file key (empty without a handler or before a password was accepted).
    CAString GetKey() const;
    CAString GetCryptFilterMethod() const { return m_values.cryptFilterMethod; }
    const SecurityValues& GetValues() const { return m_values; }
    CEncoder_Revision_2* GetHandler() const { return m_handler.get(); }

    // Fills the record from the Encrypt dictionary and the trailer's ID array and makes the
    // handler of its revision (still without a key). False, without a handler and with the
    // values read so far, when: U or O is missing or shorter than the revision needs (48
    // bytes for revision 5, 32 otherwise); P or R is missing or not an integer;
    // EncryptMetadata or Length is present with the wrong type; revision 5 lacks a 32-byte UE
    // or OE or a 16-byte Perms; revision 4 names a crypt filter method other than V2 and
    // AESV2; the revision is not 2 to 5. A missing or empty ID counts as an empty one. StrF or
    // StmF /Identity (revisions 4 and 5) leaves that kind of data in the clear.
    // encryptObjectNumber is the number of the Encrypt dictionary when it is an indirect
    // object: its strings are never decrypted.
    bool LoadFromEncrypt(const PDFObjectDictionary& encrypt, const PDFObject* idArray,
                         uint32_t encryptObjectNumber = 0);

    // True at once without a handler. Otherwise true when the password is the user password;
    // it is then kept as the user password and the handler holds the file key. Revision 5
    // takes the password as UTF-8 text: prepared with SASLprep and, when that is not the
    // password, with Nameprep (older writers stored its case-folded form). A text that both
    // profiles refuse raises CFile_Exception 10 "Password rejected: " and the reason; it is
    // never taken for another password. Other revisions take the bytes as given.
    bool CheckUserPassword(const CAString& password);
    // True at once without a handler. Otherwise true when the password is the owner password:
    // owner access is then set, the handler holds the file key, and the password is kept as
    // the owner password unless it equals the user password. Passwords as for the user check.
    bool CheckOwnerPassword(const CAString& password);

    // Installs what a save wrote: a handler of the class of the revision and crypt filter
    // method holding the key, and all the values (the key length becomes the key's). A
    // revision without a class leaves the record without a handler and its values unchanged.
    void SetSecurity(std::string_view key, const SecurityValues& values);
    // Back to a record of a file that is not encrypted.
    void Reset();

    // Decrypts every string of an object read under the number (see ForEachCipheredString);
    // nothing when there is no handler, when strings are stored in the clear, for the Encrypt
    // dictionary, and for number 0 (objects inside object streams). False when a string could
    // not be deciphered; it then keeps its bytes.
    bool DecryptStrings(PDFObject& object, uint32_t number, uint32_t generation);
    // Decrypts a stream's source bytes under its own number (state Decrypted afterwards).
    // Without a handler nothing happens; with streams stored in the clear the bytes are only
    // marked decrypted. False when the cipher fails or no data is in memory.
    bool DecryptStreamData(PDFObjectStream& stream);

private:
    std::unique_ptr<CEncoder_Revision_2> m_handler;
    SecurityValues m_values;
    bool m_ownerAccess = false;
};

} // namespace Zelk
