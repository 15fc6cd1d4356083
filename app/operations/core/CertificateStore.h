#pragma once

// The user's digital IDs: Store keeps them in memory, one Store::Certificate (a DigitalId) each,
// and persists each as a ".certificate" file of the data folder's "Certificates" folder;
// CertsManager owns one Store and adds IDs to it, imported from a PKCS#12 file or made as new
// self-signed certificates. Folders are private to the user (0700, no links); files are made
// 0600, exclusively, and count only once written whole. Passwords and keys are never logged.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/interactive/signatures/CertificateInfo.h"
#include "engine/interactive/signatures/DigitalId.h"
#include "engine/objects/base/UString.h"

namespace Zelk::App {

class Store
{
public:
    // One digital ID: the certificate and its private key, as the signer takes them.
    class Certificate
    {
    public:
        // Takes a reference of each handle (both must be there).
        Certificate(X509* certificate, EVP_PKEY* key) : m_id(certificate, key) {}
        virtual ~Certificate() = default;

        const DigitalId& GetId() const { return m_id; }
        X509* GetCertificate() const { return m_id.GetCertificate(); }
        EVP_PKEY* GetKey() const { return m_id.GetKey(); }

    private:
        DigitalId m_id;
    };

    // The length field in front of the certificate of a ".certificate" file.
    static constexpr size_t kLengthFieldSize = 11;

    // Loads the folder (Load).
    Store();
    virtual ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Appends every ".certificate" file of the certificates folder that LoadFromFile reads, in
    // the order the files were written; the others are skipped silently. A folder that is a link
    // or not the user's own is not read. Raises CFile_Exception when there is no data folder.
    virtual void Load();
    // Takes the ID (kept in memory whatever happens next) and writes its file under a new name.
    // When asked, the certificate alone (DER, no key) also goes into the "MY" folder under its
    // SHA-256 fingerprint; a failure there does not stop the file. True when the file was
    // written. Raises CFile_Exception when there is no data folder.
    virtual bool Add(std::unique_ptr<Certificate> certificate, bool addToSystemStore);
    virtual int32_t GetCount() const { return static_cast<int32_t>(m_certificates.size()); }
    // The ID at the index, owned by the store; null for an index that is not valid.
    virtual Certificate* GetAt(int32_t index) const;
    // The subject's simple display name (CN, else OU, O or e-mail address); empty for an index
    // that is not valid.
    virtual CUString GetName(int32_t index) const;
    // Shows the certificate in the application's certificate viewer; false for an index that is
    // not valid or without a viewer.
    virtual bool ShowCertificate(int32_t index, void* parentWindow) const;
    // Clear, then Load.
    virtual void Reload();
    // The issuer as one line ("/CN=.../O=..."); nothing for an index that is not valid.
    virtual std::optional<std::string> GetIssuerLine(int32_t index) const;
    virtual bool IsValidIndex(int32_t index) const { return index >= 0 && index < GetCount(); }
    // The certificate's DER encoding; empty for an index that is not valid.
    virtual std::vector<uint8_t> GetCertificateDer(int32_t index) const;
    // Writes the ID to a new file at the path (which must not exist): the length field, the DER
    // certificate and the unencrypted PKCS#8 DER key. The bytes go to a private file beside it
    // that takes the name only once complete. True when all of it was written.
    static bool SaveToFile(const Certificate& certificate, const std::string& path);
    // Reads a file SaveToFile wrote; null for one it did not (empty, a length field that is not a
    // number or reads 0 or promises more than the file holds, a part that does not decode).
    static std::unique_ptr<Certificate> LoadFromFile(const std::string& path);
    virtual void Clear() { m_certificates.clear(); }

    // The folders: the data folder's "Certificates" and "MY".
    static std::string CertificatesFolder();
    static std::string SystemStoreFolder();

private:
    std::vector<std::unique_ptr<Certificate>> m_certificates;
};

class CertsManager
{
public:
    // Indices of CertificateInfo's numbers and texts that describe a new ID.
    static constexpr int kValidityDays = 1;
    static constexpr int kCommonName = 0;
    static constexpr int kOrganisation = 2;
    static constexpr int kUnit = 3;
    static constexpr int kEmail = 4;
    static constexpr int kCountry = 5;

    CertsManager() = default;
    virtual ~CertsManager() = default;

    Store& GetStore() { return m_store; }
    const Store& GetStore() const { return m_store; }

    // Adds the ID of the PKCS#12 file (password UTF-8, at most 127 bytes); true when added. The
    // password is cleansed and emptied before this returns.
    bool ImportPkcs12(const CUString& path, std::string& password);
    // A new self-signed ID, not yet in the store: an RSA key of the info's size (exponent 65537),
    // a random positive 64-bit serial number, valid from now for the info's days, the subject
    // (CN, O, OU, e-mail address, C: the entries the library accepts) as its own issuer, signed
    // with SHA-256. Null when the key, the name or the signature cannot be made.
    static std::unique_ptr<Store::Certificate> CreateSelfSigned(const CertificateInfo& info);
    // A new ID written to a PKCS#12 file at the path (replacing any file there, through a file
    // beside it) under the password (UTF-8, at most 255 bytes; cleansed afterwards), its
    // friendly name the common name, then added to the store; true when all of it succeeded.
    bool CreatePkcs12File(const CertificateInfo& info, const CUString& path, std::string& password);
    // A new ID added to the store and to the "MY" folder; true when its file was written.
    bool CreateInSystemStore(const CertificateInfo& info);
    // A 1024-bit ID for a year named "Test Certificate", as CreateInSystemStore.
    bool CreateTestCertificate();

private:
    Store m_store;
};

} // namespace Zelk::App
