#include <gtest/gtest.h>

#include "app/commands/core/services/PermissionGate.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;

namespace {

// P values that grant exactly one of the bits the gate tests (everything else cleared).
constexpr int32_t kNone = 0;

struct OperationRule
{
    int32_t type;
    // The single bits that allow the operation on their own.
    std::vector<int32_t> enough;
};

// Which single permission bit allows which operation; Cut needs two bits and is checked apart.
const OperationRule kRules[] = {
    {0, {kPermitHighQualityPrint}},
    {1, {kPermitPrint}},
    {2, {kPermitAssemble, kPermitModify}},
    {3, {kPermitAssemble, kPermitModify}},
    {4, {kPermitAssemble, kPermitModify}},
    {5, {kPermitModify}},
    {6, {kPermitCopy, kPermitAccessibility}},
    {8, {kPermitModify}},
    {9, {kPermitModify}},
    {10, {kPermitModify}},
    {11, {kPermitModify}},
    {12, {kPermitModify}},
    {13, {kPermitModify}},
    {14, {kPermitModify}},
    {15, {kPermitModify}},
    {16, {kPermitAnnotations}},
    {17, {kPermitCopy}},
    {18, {kPermitCopy}},
    {19, {kPermitModify}},
    {20, {kPermitModify}},
    {21, {kPermitCopy, kPermitAccessibility}},
    {22, {kPermitModify}},
    {23, {kPermitModify}},
};

const int32_t kBits[] = {kPermitPrint,           kPermitModify,        kPermitCopy,
                         kPermitAnnotations,     kPermitAccessibility, kPermitAssemble,
                         kPermitHighQualityPrint};

} // namespace

TEST(PermissionGate, EachOperationTakesItsBits)
{
    for (const OperationRule& rule : kRules) {
        for (int32_t bit : kBits) {
            const bool expected = std::find(rule.enough.begin(), rule.enough.end(), bit) != rule.enough.end();
            PermissionGate gate;
            gate.Init(bit, false);
            EXPECT_EQ(gate.IsAllowed(rule.type, false), expected) << "type " << rule.type << " bit " << bit;
            // Every other bit set but this one's allowing bits: refused.
            int32_t others = ~0;
            for (int32_t allowing : rule.enough)
                others &= ~allowing;
            gate.Init(others, false);
            EXPECT_FALSE(gate.IsAllowed(rule.type, false)) << "type " << rule.type;
            // Full access allows everything, whatever P says.
            gate.Init(kNone, true);
            EXPECT_TRUE(gate.IsAllowed(rule.type, false)) << "type " << rule.type;
        }
    }
}

TEST(PermissionGate, CutNeedsCopyingAndModifying)
{
    struct Case
    {
        int32_t permissions;
        bool allowed;
    } cases[] = {
        {kPermitCopy | kPermitModify, true},
        {kPermitAccessibility | kPermitModify, true},
        {kPermitCopy, false},
        {kPermitModify, false},
        {kPermitAccessibility | kPermitAssemble, false},
        {kNone, false},
    };
    for (const Case& c : cases) {
        PermissionGate gate;
        gate.Init(c.permissions, false);
        EXPECT_EQ(gate.IsAllowed(PermissionOperation::Cut, false), c.allowed) << c.permissions;
    }
}

TEST(PermissionGate, StartsWithTheDefaultPermissionsAndAllowsUnknownTypes)
{
    PermissionGate gate;
    EXPECT_EQ(gate.GetPermissions(), -1028);
    EXPECT_FALSE(gate.HasFullAccess());
    EXPECT_TRUE(gate.IsAllowed(PermissionOperation::Print, false));
    EXPECT_TRUE(gate.IsAllowed(PermissionOperation::InsertPages, false)); // modify, not assemble
    gate.Init(kNone, false);
    for (int32_t type : {24, 31, 32, 1000, -1})
        EXPECT_TRUE(gate.ShouldPrompt(type)) << type;
    EXPECT_TRUE(gate.IsAllowed(24, true));
    EXPECT_TRUE(gate.IsAllowed(5000, true));
}

// A refusal with prompting shows the operation's message; closing it with "don't show again" clears
// the operation's bit, which only Init sets again.
TEST(PermissionGate, PromptsUntilTheUserSwitchesTheMessageOff)
{
    ZelkTest::FakePermissionPrompt prompt;
    PermissionGate gate(&prompt);
    gate.Init(kPermitPrint, false);

    EXPECT_FALSE(gate.IsAllowed(PermissionOperation::ChangeFont, false));
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_TRUE(gate.IsAllowed(PermissionOperation::Print, true));
    EXPECT_TRUE(prompt.shown.empty());

    EXPECT_FALSE(gate.IsAllowed(PermissionOperation::ChangeFont, true));
    ASSERT_EQ(prompt.shown, (std::vector<int32_t>{11}));
    EXPECT_EQ(prompt.refusals[0].textId, 3563u);
    EXPECT_EQ(prompt.refusals[0].pictureId, 3582u);
    EXPECT_TRUE(gate.ShouldPrompt(PermissionOperation::ChangeFont));

    prompt.showAgain = false;
    EXPECT_FALSE(gate.IsAllowed(PermissionOperation::ChangeFont, true));
    EXPECT_FALSE(gate.ShouldPrompt(PermissionOperation::ChangeFont));
    EXPECT_TRUE(gate.ShouldPrompt(PermissionOperation::Copy));
    EXPECT_FALSE(gate.IsAllowed(PermissionOperation::ChangeFont, true));
    gate.Prompt(11);
    EXPECT_EQ(prompt.shown.size(), 2u); // switched off: not shown again

    gate.Init(kPermitPrint, false);
    EXPECT_TRUE(gate.ShouldPrompt(PermissionOperation::ChangeFont));
    gate.Prompt(11);
    EXPECT_EQ(prompt.shown.size(), 3u);
}

TEST(PermissionGate, RefusalMessagesShareTheirTexts)
{
    EXPECT_EQ(RefusalOf(6).textId, 3558u);
    EXPECT_EQ(RefusalOf(21).textId, 3558u);
    for (int32_t type : {8, 19, 20, 22, 23})
        EXPECT_EQ(RefusalOf(type).textId, 3560u) << type;
    EXPECT_EQ(RefusalOf(0).textId, 3552u);
    EXPECT_EQ(RefusalOf(18).textId, 3570u);
    EXPECT_EQ(RefusalOf(24).textId, 0u);
}

// The gate over permission values as files carry them: which operations each allows and refuses,
// which refusal text each refused one shows, and how long a switched-off message stays off.
TEST(PermissionGate, FilesPermissionValues)
{
    const struct
    {
        int32_t permissions;
        std::vector<int32_t> allowed;
        std::vector<int32_t> refused;
    } cases[] = {
        // Printing "None" and nothing else.
        {-3904, {24, 100}, {0, 1, 2, 6}},
        // Assembling without modifying: insert, rotate and delete pages, not move them.
        {kPermitAssemble, {2, 3, 4}, {5, 8}},
        // Copying for accessibility without copying: copy and snapshot, not export.
        {kPermitAccessibility, {6, 21}, {17, 18, 7}},
    };
    for (const auto& c : cases) {
        ZelkTest::FakePermissionPrompt prompt;
        PermissionGate gate(&prompt);
        gate.Init(c.permissions, false);
        for (int32_t type : c.allowed)
            EXPECT_TRUE(gate.IsAllowed(type, true)) << c.permissions << " type " << type;
        EXPECT_TRUE(prompt.shown.empty()) << c.permissions;
        for (int32_t type : c.refused)
            EXPECT_FALSE(gate.IsAllowed(type, true)) << c.permissions << " type " << type;
        EXPECT_EQ(prompt.shown, c.refused) << c.permissions;
    }

    // Links, stamps, annotation styles and image resolutions all tell "contents modification".
    ZelkTest::FakePermissionPrompt prompt;
    PermissionGate gate(&prompt);
    gate.Init(-3904, false);
    for (int32_t type : {19, 20, 22, 23})
        gate.Prompt(type);
    ASSERT_EQ(prompt.refusals.size(), 4u);
    for (const PermissionRefusal& refusal : prompt.refusals)
        EXPECT_EQ(refusal.textId, 3560u);

    // A ticked box silences its type, and only its type, until the gate is initialised again.
    prompt.showAgain = false;
    EXPECT_FALSE(gate.IsAllowed(PermissionOperation::Print, true));
    prompt.showAgain = true;
    EXPECT_FALSE(gate.IsAllowed(PermissionOperation::Print, true));
    EXPECT_FALSE(gate.IsAllowed(PermissionOperation::Copy, true));
    EXPECT_EQ(prompt.shown, (std::vector<int32_t>{19, 20, 22, 23, 1, 6}));
    EXPECT_FALSE(gate.ShouldPrompt(PermissionOperation::Print));
    gate.Init(-3904, false);
    EXPECT_TRUE(gate.ShouldPrompt(PermissionOperation::Print));
}
