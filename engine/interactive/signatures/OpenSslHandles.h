#pragma once

// Owning handles over the OpenSSL objects the signature classes pass around: each frees its
// object with the library's own free function, so that no early return leaks one.
#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace Zelk {

struct OpenSslFree
{
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(PKCS7* message) const { PKCS7_free(message); }
    void operator()(BIO* buffer) const { BIO_free(buffer); }
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
    void operator()(STACK_OF(X509) * certificates) const { sk_X509_pop_free(certificates, X509_free); }
};

using X509Ptr = std::unique_ptr<X509, OpenSslFree>;
using PKCS7Ptr = std::unique_ptr<PKCS7, OpenSslFree>;
using BIOPtr = std::unique_ptr<BIO, OpenSslFree>;
using X509StorePtr = std::unique_ptr<X509_STORE, OpenSslFree>;
using X509StoreContextPtr = std::unique_ptr<X509_STORE_CTX, OpenSslFree>;
// A certificate list that owns its certificates.
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OpenSslFree>;

} // namespace Zelk
