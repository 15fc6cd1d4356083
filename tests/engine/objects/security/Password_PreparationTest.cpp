#include <gtest/gtest.h>

#include <string>

#include "engine/objects/security/Password_Preparation.h"

using namespace Zelk;

namespace {

struct PreparationCase
{
    const char* name;
    std::string text;
    PasswordProfile profile;
    PasswordUse use;
    bool accepted;
    std::string prepared;
};

const PasswordProfile kSasl = PasswordProfile::SASLprep;
const PasswordProfile kName = PasswordProfile::Nameprep;
const PasswordUse kCheck = PasswordUse::Check;
const PasswordUse kStore = PasswordUse::Store;

} // namespace

TEST(PasswordPreparation, ProfilesMapNormaliseAndRefuse)
{
    const PreparationCase cases[] = {
        {"ascii kept", "Secret 1", kSasl, kCheck, true, "Secret 1"},
        {"empty", "", kSasl, kStore, true, ""},
        // SASLprep keeps case; Nameprep folds it.
        {"capitals nameprep", "Secret", kName, kCheck, true, "secret"},
        // Feminine ordinal to "a" by NFKC, soft hyphen mapped to nothing.
        {"mapped", "S\xC2\xAASL\xC2\xADprep", kSasl, kCheck, true, "SaSLprep"},
        {"mapped nameprep", "S\xC2\xAASL\xC2\xADprep", kName, kCheck, true, "saslprep"},
        // A decomposed umlaut composes: both forms give the same bytes.
        {"composed", "pa\xCC\x88sswort", kSasl, kCheck, true, "p\xC3\xA4sswort"},
        // A non-ASCII space becomes a plain space.
        {"space",
         "A\xC2\xA0"
         "B",
         kSasl, kCheck, true, "A B"},
        {"control character", "\x07x", kSasl, kCheck, false, ""},
        {"mixed directions",
         "\xD8\xA7"
         "a",
         kSasl, kCheck, false, ""},
        {"not utf-8", "\xFF\xFE", kSasl, kCheck, false, ""},
        {"nul inside", std::string("a\0b", 3), kName, kCheck, false, ""},
        // U+0221 was unassigned in Unicode 3.2: fine to check, not to encrypt a new file with.
        {"unassigned check", "x\xC8\xA1", kSasl, kCheck, true, "x\xC8\xA1"},
        {"unassigned store", "x\xC8\xA1", kSasl, kStore, false, ""},
    };
    for (const PreparationCase& c : cases) {
        PreparedPassword result = PrepareRevision5Password(c.text, c.profile, c.use);
        EXPECT_EQ(result.accepted, c.accepted) << c.name;
        if (c.accepted)
            EXPECT_EQ(result.bytes.Str(), c.prepared) << c.name;
        else
            EXPECT_FALSE(result.reason.IsEmpty()) << c.name;
    }
}

TEST(PasswordPreparation, PreparedPasswordsAreCutTo127Bytes)
{
    PreparedPassword result = PrepareRevision5Password(std::string(300, 'p'), kSasl, kCheck);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.bytes.Str(), std::string(127, 'p'));
}
