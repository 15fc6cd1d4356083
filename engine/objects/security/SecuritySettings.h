#pragma once

// SecuritySettings: how an open file is encrypted when the whole-file writer saves it -- not
// at all, with the key it was opened with, or with new passwords. Every open file holds one;
// it owns its own handler, apart from the handler of the document's security record that
// serves reading. It has no lock: it is changed on the application's thread and read by the
// writer, which the document runs once the change is made.
#include <cstdint>
#include <memory>

#include "engine/objects/base/AString.h"
#include "engine/objects/security/SecurityValues.h"

namespace Zelk {

class CEncoder_Revision_2;
class DocumentSecurity;
class PDFObject;
class PDFObjectDictionary;

enum class SecurityState : int32_t
{
    Remove_Encryption = 0, // written without encryption
    New_Encryption = 1,    // written encrypted with the passwords of SetPasswords
    Keep_Encryption = 2,   // written encrypted with the key the file was opened with
    Not_Set = 3,           // nothing about encryption is done
};

class SecuritySettings
{
public:
    SecuritySettings();
    ~SecuritySettings();
    SecuritySettings(const SecuritySettings&) = delete;
    SecuritySettings& operator=(const SecuritySettings&) = delete;

    SecurityState GetState() const { return m_state; }
    int32_t GetRevision() const { return m_values.r; }
    int32_t GetKeyLength() const { return m_values.keyLength; }
    bool GetEncryptMetadata() const { return m_values.encryptMetadata; }
    int32_t GetPermissions() const { return m_values.p; }
    CAString GetID() const { return m_values.id; }
    CAString GetUserPassword() const { return m_values.userPassword; }
    CAString GetOwnerPassword() const { return m_values.ownerPassword; }
    CAString GetU() const { return m_values.u; }
    CAString GetO() const { return m_values.o; }
    CAString GetUE() const { return m_values.ue; }
    CAString GetOE() const { return m_values.oe; }
    CAString GetPerms() const { return m_values.perms; }
    // A copy of the handler's file key; empty without a handler.
    CAString GetKey() const;
    const SecurityValues& GetValues() const { return m_values; }
    CEncoder_Revision_2* GetHandler() const { return m_handler.get(); }

    // Takes over the encryption of a file opened with a password: a handler of its class with
    // its file key, and all its values (P, ID, O, U, UE, OE, Perms, EncryptMetadata, key
    // length, crypt filter method, passwords), so that a save keeps the file's restrictions and
    // hands them back intact; the state becomes Keep_Encryption. Nothing changes when the
    // record has no handler.
    void SetFromFile(const DocumentSecurity& security);

    // New encryption for the next saves. Two empty passwords ask for none: the state becomes
    // Remove_Encryption and nothing else changes. Otherwise a new handler for the revision
    // makes the values -- for revision 5 a new random 32-byte key, U, UE, O, OE and Perms from
    // the passwords given as UTF-8 text and prepared with SASLprep; for revisions 2 to 4 O and
    // U from the password bytes -- and the state becomes New_Encryption. With the owner password
    // empty, O (and OE) are made from the user password in every revision, so only the user
    // password opens the file; the owner password kept in the record stays empty. keyLength is 5 to 16
    // for revisions 2 to 4 (16 for revision 4) and ignored for revision 5 (32). Refused,
    // with the record unchanged: a password that SASLprep rejects (CFile_Exception 10
    // "Password rejected: ..."), a revision outside 2 to 5, an unusable key length, or no
    // random bytes from the system (CFile_Exception 11 "Cannot encrypt: ...").
    void SetPasswords(const CAString& userPassword, const CAString& ownerPassword, const CAString& id,
                      int32_t p, bool encryptMetadata, int32_t keyLength, int32_t revision);

    // True when a save writes strings and streams encrypted (New or Keep).
    bool EncryptsOnSave() const;
    // The Encrypt dictionary for New_Encryption.
    std::unique_ptr<PDFObjectDictionary> MakeEncryptDictionary() const;
    // Encrypts the copy of an object that the writer writes under the number and generation:
    // its strings (see ForEachCipheredString) and, for a stream, its data. A stream must hold
    // its data: in New_Encryption its bytes are taken as clear (the writer decrypts those of an
    // encrypted file first); in Keep_Encryption bytes read from the file are already encrypted
    // under its key and stay as they are, while decrypted, decoded or new data is encrypted.
    // Data that the file's crypt filters keep in the clear is left so. Nothing in the other
    // states. False when encryption is asked for but there is no handler or a cipher fails.
    bool EncryptForSave(PDFObject& copy, uint32_t number, uint32_t generation);

    // After the writer's Encrypt step: the document's security record takes what the file was
    // written with (New, Keep), becomes that of a plain file (Remove), or stays (Not_Set).
    // writtenEncryptNumber is the number under which the Encrypt dictionary was written.
    void HandOver(DocumentSecurity& security, uint32_t writtenEncryptNumber) const;

private:
    std::unique_ptr<CEncoder_Revision_2> m_handler;
    SecurityValues m_values;
    SecurityState m_state = SecurityState::Not_Set;
};

} // namespace Zelk
