// What the dialogs show of a certificate: its display name by the subject's entries in order,
// its alias, and its validity period in local time.
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <clocale>
#include <ctime>

#include "engine/interactive/signatures/CertificateInfo.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/Environment.h"

using namespace Zelk;
using namespace ZelkTest;

// Each row but the last drops the entry that won the row before. The subjects are written with the
// e-mail address first and the common name last, so a reader that took the first entry it met
// would fail on the first row. A country alone supplies no name, and the display name is then
// empty.
TEST(CertificateInfo, TheDisplayNameFallsBackThroughTheSubjectsEntries)
{
    ScratchFolder folder("names");
    TestPki pki(folder / "pki");
    struct Case
    {
        const char* subject;
        const char* displayName;
    };
    const Case cases[] = {
        {"/emailAddress=someone@example.org/O=Org/OU=Unit/CN=Common Name", "Common Name"},
        {"/emailAddress=someone@example.org/O=Org/OU=Unit", "Unit"},
        {"/emailAddress=someone@example.org/O=Org", "Org"},
        {"/emailAddress=someone@example.org", "someone@example.org"},
        {"/C=SE", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        // The index gives every identity its own file name. It is raised here, so it is already 1
        // for the rest of the first round, which is what the alias check below relies on.
        const TestIdentity id = pki.Issued("name" + std::to_string(index++), c.subject, pki.root, 30, "sign");
        BIOPtr in(BIO_new_file(id.certificate.c_str(), "r"));
        X509Ptr certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
        ASSERT_TRUE(certificate);
        const CertificateInfo info = ReadCertificateInfo(certificate.get());
        EXPECT_EQ(info.texts[CertificateInfo::kDisplayName].ToUtf8(), c.displayName);
        EXPECT_TRUE(info.texts[CertificateInfo::kAlias].ToUtf8().empty());
        if (index == 1) {
            // The alias is set on the certificate in memory, so the information has to be read a
            // second time. The 5 counts the letters of "My ID" without the terminating zero.
            X509_alias_set1(certificate.get(), reinterpret_cast<const unsigned char*>("My ID"), 5);
            EXPECT_EQ(ReadCertificateInfo(certificate.get()).texts[CertificateInfo::kAlias].ToUtf8(),
                      "My ID");
        }
    }
    const CertificateInfo none = ReadCertificateInfo(nullptr);
    for (const CUString& text : none.texts)
        EXPECT_EQ(text.GetLength(), 0);
    EXPECT_EQ(none.numbers[0], 0);
}

TEST(CertificateInfo, TimesAreShownInLocalTimeAsLongDateAndTime)
{
    // Weekday and month names follow LC_TIME, so the locale is fixed before the English texts are
    // compared.
    std::setlocale(LC_TIME, "C");
    {
        ScopedEnvironment zone("TZ", "Europe/Stockholm");
        // The C library takes up a changed TZ for certain only after tzset.
        tzset();
        // 2026-07-01 10:30:15 UTC is 12:30:15 summer time in Stockholm.
        EXPECT_EQ(FormatCertificateTime(FileTimeFromUtc(1782901815)).ToUtf8(),
                  "Wednesday, 01 July 2026 12:30:15");
        // In January Stockholm is one hour ahead of UTC, so second 0 shows as 01:00:00.
        EXPECT_EQ(FormatCertificateTime(FileTimeFromUtc(0)).ToUtf8(), "Thursday, 01 January 1970 01:00:00");
    }
    tzset();
    // 1601-01-01, the file time 0.
    EXPECT_EQ(FileTimeFromUtc(-11644473600), 0);
}
