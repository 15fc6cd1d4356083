#pragma once

// Opening the security of a loaded file: the trailer's Encrypt dictionary goes into the file's
// security record and a password is checked, before any object is read for the document. A
// file that cannot be decrypted (another security handler, an unknown revision, a wrong
// password) is refused, never read as if it were plain.
#include <cstdint>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CPDF_File;

// What the trailer's Encrypt entry says, for messages and the inspector.
struct EncryptionSummary
{
    bool encrypted = false;
    CAString filter; // the security handler's name (Standard, a public-key handler, ...)
    int64_t revision = 0;
    int64_t version = 0;
};

// Reads the Encrypt entry of a loaded file (resolving a reference); not encrypted when the
// trailer has none.
EncryptionSummary DescribeEncryption(CPDF_File& file);

// Fills the file's security record from the trailer's Encrypt dictionary, keyed with the file's
// own ID (an empty one when the trailers have none), ready for a password check. False, with the
// record untouched, for a file without Encrypt. Raises CFile_Exception 9 "Unsupported
// encryption: ..." when the file's encryption is not one this engine reads (a handler other than
// Standard, a revision outside 2 to 5, an unknown crypt filter method, a malformed Encrypt
// dictionary): such a file is never read as if it were plain.
bool LoadFileSecurity(CPDF_File& file);
// Once a password was accepted: the file's save settings take its encryption over (kept on
// saving).
void AdoptFileSecurity(CPDF_File& file);

// Settles the security of a loaded file: nothing for a file without Encrypt. Otherwise
// LoadFileSecurity, and the password is tried as the user password, then as the owner password
// (an empty password stands for none); once one is accepted, AdoptFileSecurity. Raises what
// LoadFileSecurity raises, CFile_Exception 14 "Wrong password" when neither check accepts the
// password, and CFile_Exception 10 for a revision-5 password that cannot be prepared.
void SettleFileSecurity(CPDF_File& file, const CAString& password);

} // namespace Zelk
