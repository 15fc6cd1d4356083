#pragma once

// TrustStore: the certificates a signer's chain may end in, and the check of a chain against
// them. The anchors are every PEM certificate in the files of the folder "TrustedRoots" under
// the engine's data folder and, unless the setting turns it off, the system's CA bundle. A
// signer is trusted only when OpenSSL builds and verifies its chain to an anchor at the current
// time (intermediates may come from the signature itself) and its key usage allows signing. A
// store is made for one check and owns its OpenSSL store.
#include <string>

#include "engine/interactive/signatures/OpenSslHandles.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

struct TrustVerdict
{
    bool trusted = false;
    // Why not: OpenSSL's verify error text, or kKeyUsageReason; empty when trusted.
    std::string reason;
};

class TrustStore
{
public:
    static constexpr const char* kFolderName = "TrustedRoots";
    static constexpr const char* kKeyUsageReason = "key usage does not allow signing";
    // The setting (a number under the program's settings key) that turns the system's roots
    // off when 0; absent or any other value keeps them.
    static constexpr const char16_t* kSettingsKey = u"Software\\Zelk PDF\\Settings";
    static constexpr const char16_t* kSystemRootsValue = u"Trust system roots";

    // Loads the anchors: the folder's files (each unreadable file skipped with a line in the
    // execution log) and, when the setting allows, the system's bundle.
    TrustStore();
    // Anchors from the given folder only, and the system's bundle when asked: for tests and
    // tools that name their own.
    TrustStore(const CUString& folder, bool systemRoots);
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // Whether the system's CA bundle is trusted by the setting.
    static bool SystemRootsEnabled();
    // The folder of the user's own anchors; empty when the engine has no data folder.
    static CUString UserFolder();

    // Verifies the signer's chain; untrusted lends further certificates (those the signature
    // carries) that may serve as intermediates, never as anchors.
    TrustVerdict Check(X509* signer, STACK_OF(X509) * untrusted) const;

    // How many certificates the folder gave.
    int GetFolderCertificateCount() const { return m_folderCertificates; }

private:
    void LoadFolder(const CUString& folder);

    X509StorePtr m_store;
    int m_folderCertificates = 0;
};

} // namespace Zelk
