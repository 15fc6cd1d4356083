#pragma once

// Pkcs7Signer: the signer a file runs after a save that wrote signature placeholders. It
// writes the real ByteRange into its placeholder and a detached PKCS#7 signature (SHA-256,
// the signer's certificate inside) over every byte outside the Contents placeholder into that
// one, in place. The signed bytes are read straight into memory; no copy of them is written
// anywhere. It holds its own references to the certificate and key it was given.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <openssl/types.h>

#include "engine/objects/base/AString.h"
#include "engine/objects/file/DigitalSigner.h"

namespace Zelk {

class Pkcs7Signer : public DigitalSigner
{
public:
    // The DER room of the Contents placeholder, its length in the file ("<", two digits per
    // byte, ">") and the characters between the ByteRange placeholder's brackets.
    static constexpr int32_t kMaxSignatureBytes = 2048;
    static constexpr int64_t kContentsLength = 2 * kMaxSignatureBytes + 2;
    static constexpr int32_t kByteRangeTextLength = 255;

    Pkcs7Signer();
    ~Pkcs7Signer() override;

    // The certificate and its private key to sign with; the signer takes a reference of its own
    // to each (null clears). Set before the save that is to sign.
    void SetSigningKey(X509* certificate, EVP_PKEY* key);

    // Writes "0 c c+4098 n-c-4098" padded with blanks into the ByteRange placeholder, signs the
    // two ranges and writes the DER as lower-case hex after the Contents "<" (the digits it does
    // not use stay "0"). First forgets the last signature. False, with GetError telling why,
    // when the placeholders are not where and what they must be, a read or write fails, there
    // is no key, or the signature is longer than the placeholder holds (nothing is then written
    // into Contents).
    bool Sign(const CUString& path, const PDFObjectHexSignature& contents,
              const PDFObjectArraySignature& byteRange) override;

    // The DER of the last successful signing; empty before and after a failed one.
    CAString GetSignature() const { return m_signature; }
    // The four ByteRange numbers of the last successful signing.
    std::vector<int64_t> GetByteRange() const { return m_byteRange; }
    // Why the last signing failed; empty after a success.
    const std::string& GetError() const { return m_error; }

private:
    // False with m_error set.
    bool Fail(std::string error);
    // The DER of a detached PKCS#7 signedData over the bytes; empty with m_error set on failure.
    std::string MakeSignature(const std::string& signedBytes);

    struct KeyFree
    {
        void operator()(X509* certificate) const;
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<X509, KeyFree> m_certificate;
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
    CAString m_signature;
    std::vector<int64_t> m_byteRange;
    std::string m_error;
};

} // namespace Zelk
