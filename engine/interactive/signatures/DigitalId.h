#pragma once

// DigitalId: a signer's certificate with its private key and friendly name, read from a
// PKCS#12 file. It owns both libcrypto handles and frees them with itself; a signer borrows
// them (and takes references of its own). Files protected with the old RC2 or 3DES ciphers are
// read through OpenSSL's legacy provider, loaded when such a file is met.
#include <memory>
#include <string>

#include <openssl/types.h>

#include "engine/objects/base/UString.h"

namespace Zelk {

class DigitalId
{
public:
    // An ID over a certificate and its key held elsewhere: it takes a reference of each (both
    // must be there), so that the holder and the ID free theirs independently.
    DigitalId(X509* certificate, EVP_PKEY* key);
    ~DigitalId();
    DigitalId(const DigitalId&) = delete;
    DigitalId& operator=(const DigitalId&) = delete;

    // Reads the PKCS#12 file with the password. Null with error set to a text for people
    // ("cannot read the digital ID: wrong password", "... not a PKCS#12 file", "... it holds no
    // private key", ...) when it cannot. The password's bytes are cleansed and the string
    // emptied before this returns, whatever the outcome; it is never logged.
    static std::unique_ptr<DigitalId> LoadPkcs12(const CUString& path, std::string& password,
                                                 std::string& error);

    X509* GetCertificate() const { return m_certificate; }
    EVP_PKEY* GetKey() const { return m_key; }
    // The friendly name the file gives the certificate; empty when none.
    const CUString& GetFriendlyName() const { return m_friendlyName; }
    // The subject's common name, else its organisational unit, organisation or e-mail address.
    CUString GetDisplayName() const;

private:
    struct Adopt
    {
    };
    // Takes over the handles as they are (either may be null).
    DigitalId(X509* certificate, EVP_PKEY* key, Adopt);

    X509* m_certificate;
    EVP_PKEY* m_key;
    CUString m_friendlyName;
};

} // namespace Zelk
