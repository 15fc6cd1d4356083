// The password dialogs' rules without a window: the permission value the controls make (bits
// combined, never added), the controls a stored permission value selects again, and what Finish
// stores -- or the message it asks for instead, storing nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/operations/core/PasswordDialogModels.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using Zelk::CUString;
using ZelkTest::FakePDFDocument;

namespace {

// Drives the models behind the password dialogs with tables of control positions and typed text,
// and compares the resulting permission value, selected controls and stored settings with each
// row. A test builds a fake document, constructs a model over that document's password settings,
// sets the controls as a user would, then asks for the computed permissions or for Finish. Test
// and model share the one settings object, so what Finish stores is read back from it, while the
// fake document records whether it was modified. Settings must be prepared before the model is
// constructed, because its starting controls come from them.
struct Controls
{
    bool restricted;
    // An index: 0 grants no printing, 1 low resolution (0x4) and 2 high quality (0x804, which
    // includes the low bit).
    int32_t printing;
    // An index from 0 to 4. In the tables 1 gives 0x400 (pages), 2 gives 0x100 (filling in) and 4
    // gives 0x128; 3 occurs only in the round trip over the combinations.
    int32_t changes;
    bool copying;
    bool screenReaders;
};

// Copying is set last, so that the row's screen-reader value goes in before copying can lock that
// box. A row with copying true and screenReaders false therefore still ends with the box ticked.
void Apply(PermissionsPasswordModel& model, const Controls& controls)
{
    model.SetRestrictEnabled(controls.restricted);
    model.SetPrinting(controls.printing);
    model.SetChanges(controls.changes);
    model.SetScreenReaders(controls.screenReaders);
    model.SetCopying(controls.copying);
}

} // namespace

// The expected values are easier to follow in hexadecimal. With nothing granted the value is
// -3904, or 0xFFFFF0C0, and those bits stay set in every row. Low printing (0x4), filling in
// (0x100) and copying (0x210) combined with it make 0xFFFFF3D4, which is -3116.
TEST(PermissionsPassword, TheControlsCombineTheirBits)
{
    const struct
    {
        const char* name;
        Controls controls;
        int32_t expected;
    } rows[] = {
        {"not restricted", {false, 2, 4, true, true}, -1028},
        {"low, filling-in, copying", {true, 1, 2, true, false}, -3116},
        {"high, any except extract pages, copying", {true, 2, 4, true, false}, -1028},
        {"none alone", {true, 0, 0, false, false}, -3904},
        // Adding 0x210 and 0x200 would carry into 0x800, high-quality printing nobody chose.
        {"low, pages, copying", {true, 1, 1, true, false}, -2348},
        {"high, screen readers alone", {true, 2, 0, false, true}, -1340},
    };
    for (const auto& row : rows) {
        // A new document for each row keeps one row's settings from becoming the next row's
        // starting controls.
        FakePDFDocument document;
        PermissionsPasswordModel model(*document.passwordSettings, document);
        Apply(model, row.controls);
        // The unrestricted row expects the same -1028 as the restricted row that grants the most,
        // 0xFFFFFBFC, so its other controls have no say in the value.
        EXPECT_EQ(model.ComputePermissions(), row.expected) << row.name;
        // Copying ticks the screen-reader box and locks it.
        if (row.controls.copying && row.controls.restricted) {
            EXPECT_TRUE(model.IsScreenReaders()) << row.name;
            EXPECT_FALSE(model.IsScreenReadersEnabled()) << row.name;
            // A locked box has to ignore the attempt to untick it; otherwise the value could grant
            // copying without the screen-reader bit that is part of 0x210.
            model.SetScreenReaders(false);
            EXPECT_TRUE(model.IsScreenReaders()) << row.name;
            // Unticked, copying unlocks the box and leaves it ticked.
            model.SetCopying(false);
            EXPECT_TRUE(model.IsScreenReadersEnabled()) << row.name;
            EXPECT_TRUE(model.IsScreenReaders()) << row.name;
        }
    }
}

// Compatibility is an index two below the stored revision: 4 selects 2 and 2 selects 0. Revision
// 0, where none was stored, selects 3.
TEST(PermissionsPassword, AStoredValueSelectsItsControlsAgain)
{
    const struct
    {
        const char* name;
        // An empty owner password means that nothing is restricted, whatever the permissions say:
        // the last row stores -3116 and still shows every control at its zero position.
        const char16_t* owner;
        int32_t revision;
        int32_t permissions;
        bool restricted;
        int32_t printing;
        int32_t changes;
        bool copying;
        bool screenReaders;
        int32_t compatibility;
    } rows[] = {
        {"high, any except extract pages, screen readers", u"o", 4, -1044, true, 2, 4, false, true, 2},
        {"low, filling-in, copying", u"o", 2, -3116, true, 1, 2, true, true, 0},
        {"no revision", u"o", 0, -3904, true, 0, 0, false, false, 3},
        {"no owner password", u"", 3, -3116, false, 0, 0, false, false, 1},
    };
    for (const auto& row : rows) {
        FakePDFDocument document;
        SecuritySettings& settings = *document.passwordSettings;
        // The owner password, revision and permissions go in before the model is constructed, as
        // the model reads them at that point.
        settings.SetOwner(CUString(row.owner), row.revision, row.permissions);
        PermissionsPasswordModel model(settings, document);
        EXPECT_EQ(model.IsRestricted(), row.restricted) << row.name;
        EXPECT_EQ(model.GetPrinting(), row.printing) << row.name;
        EXPECT_EQ(model.GetChanges(), row.changes) << row.name;
        EXPECT_EQ(model.IsCopying(), row.copying) << row.name;
        EXPECT_EQ(model.IsScreenReaders(), row.screenReaders) << row.name;
        // The box can be changed only while the restriction is on and copying is off, since
        // copying implies it.
        EXPECT_EQ(model.IsScreenReadersEnabled(), row.restricted && !row.copying) << row.name;
        EXPECT_EQ(model.GetCompatibility(), row.compatibility) << row.name;
        // A stored password fills both edits, so a dialog that is finished without typing has no
        // mismatch to report.
        EXPECT_EQ(model.GetEdits().GetPassword(), std::u16string(row.owner)) << row.name;
        EXPECT_EQ(model.GetEdits().GetConfirmation(), std::u16string(row.owner)) << row.name;
        // Unrestricted rows are left out because their computed value is not the stored one: the
        // last row holds -3116, which its controls do not reproduce.
        if (row.restricted) {
            EXPECT_EQ(model.ComputePermissions(), row.permissions) << row.name;
        }
    }

    // Every combination of the controls reads back as itself from the value it makes.
    for (int32_t printing = 0; printing < 3; ++printing) {
        for (int32_t changes = 0; changes < 5; ++changes) {
            // Two bits stand for the two boxes: bit 0 is copying and bit 1 the screen readers.
            // Over 3 printing and 5 changes choices this makes 60 combinations.
            for (int32_t boxes = 0; boxes < 4; ++boxes) {
                FakePDFDocument document;
                PermissionsPasswordModel first(*document.passwordSettings, document);
                Apply(first, {true, printing, changes, (boxes & 1) != 0, (boxes & 2) != 0});
                const int32_t permissions = first.ComputePermissions();
                document.passwordSettings->SetOwner(CUString(u"o"), 5, permissions);
                PermissionsPasswordModel again(*document.passwordSettings, document);
                // The value is compared rather than the boxes, because copying ticks the
                // screen-reader box by itself: boxes 1 and 3 make the same value, so the input
                // positions need not come back.
                EXPECT_EQ(again.ComputePermissions(), permissions)
                    << printing << " " << changes << " " << boxes;
                EXPECT_EQ(again.GetPrinting(), printing);
                EXPECT_EQ(again.GetChanges(), changes);
            }
        }
    }
}

TEST(SecurityDialogs, FinishStoresWhatChangedOrNamesTheMessage)
{
    // Longer than the 64 characters that are kept, so the row using it shows the cut.
    const std::u16string longText(80, u'x');
    enum Dialog
    {
        kOpen,
        kPermissions
    };
    // Message 0 means that Finish asked for nothing, which covers both a stored change and a
    // dialog where nothing differs; the stored column tells the two apart. The mismatch row with
    // o1 and O1 also fixes that the comparison minds upper and lower case.
    const struct
    {
        const char* name;
        Dialog dialog;
        bool ticked;
        std::u16string password;
        std::u16string confirmation;
        int32_t compatibility;
        uint32_t message;
        bool stored;
        std::u16string storedPassword;
    } rows[] = {
        {"open: ticked and empty", kOpen, true, u"", u"", 2, 3424, false, u""},
        {"permissions: ticked and empty", kPermissions, true, u"", u"", 2, 3425, false, u""},
        {"open: mismatch", kOpen, true, u"u1", u"u2", 2, 3426, false, u""},
        {"permissions: mismatch", kPermissions, true, u"o1", u"O1", 2, 3427, false, u""},
        {"open: unticked stores no password", kOpen, false, u"u1", u"u1", 1, 0, true, u""},
        {"permissions: unticked stores no password", kPermissions, false, u"o1", u"o1", 0, 0, true, u""},
        {"open: ticked", kOpen, true, u"u1", u"u1", 2, 0, true, u"u1"},
        {"open: 64 characters kept", kOpen, true, longText, longText, 3, 0, true, longText.substr(0, 64)},
        {"open: nothing differs", kOpen, true, u"old", u"old", 1, 0, false, u""},
        {"permissions: nothing differs", kPermissions, false, u"", u"", 1, 0, false, u""},
    };
    for (const auto& row : rows) {
        FakePDFDocument document;
        SecuritySettings& settings = *document.passwordSettings;
        // The open dialog starts from a user password, the permissions dialog from none.
        if (row.dialog == kOpen)
            settings.userPassword = CUString(u"old");
        // Revision 3 shows as compatibility 1, so the rows that finish with 1 leave it alone. The
        // unticked permissions row moves to 0 and is stored for that reason alone, as its password
        // was empty before and after.
        settings.revision = 3;
        // A copy, since settings refers to the object the model writes to and would compare equal
        // to itself.
        const SecuritySettings before = settings;
        uint32_t message = 0;
        if (row.dialog == kOpen) {
            PasswordSecurityModel model(settings, document);
            EXPECT_TRUE(model.IsRequired()) << row.name;
            EXPECT_EQ(model.GetEdits().GetPassword(), u"old") << row.name;
            model.SetRequired(row.ticked);
            model.GetEdits().SetPassword(row.password);
            model.GetEdits().SetConfirmation(row.confirmation);
            model.SetCompatibility(row.compatibility);
            message = model.Finish();
        } else {
            PermissionsPasswordModel model(settings, document);
            EXPECT_FALSE(model.IsRestricted()) << row.name;
            model.SetRestrictEnabled(row.ticked);
            model.GetEdits().SetPassword(row.password);
            model.GetEdits().SetConfirmation(row.confirmation);
            model.SetCompatibility(row.compatibility);
            message = model.Finish();
        }
        EXPECT_EQ(message, row.message) << row.name;
        // The document's flag and the one in the settings have to agree: both are set by a store
        // and neither by a message or an unchanged dialog.
        EXPECT_EQ(document.modified, row.stored) << row.name;
        EXPECT_EQ(settings.changed, row.stored) << row.name;
        if (!row.stored) {
            EXPECT_EQ(settings.userPassword.Str(), before.userPassword.Str()) << row.name;
            EXPECT_EQ(settings.ownerPassword.Str(), before.ownerPassword.Str()) << row.name;
            EXPECT_EQ(settings.revision, before.revision) << row.name;
            continue;
        }
        // The reverse of the mapping used when the dialog opens: compatibility 3 is stored as
        // revision 5.
        EXPECT_EQ(settings.revision, row.compatibility + 2) << row.name;
        const CUString& password = row.dialog == kOpen ? settings.userPassword : settings.ownerPassword;
        EXPECT_EQ(password.Str(), row.storedPassword) << row.name;
        // This is the unrestricted value. The one permissions row that stores has its box
        // unticked, and the open dialog's rows restrict nothing.
        EXPECT_EQ(settings.permissions, -1028) << row.name;
    }
}

TEST(SecurityDialogs, UntickingEmptiesTheEditsAndTheBoxShownAgainAnswersTheTextBefore)
{
    PasswordPair pair;
    pair.SetEnabled(true);
    pair.SetPassword(u"secret");
    pair.SetConfirmation(u"secret");
    pair.SetEnabled(false);
    EXPECT_EQ(pair.GetPassword(), u"");
    EXPECT_EQ(pair.GetConfirmation(), u"");
    // The result is 0 and neither of the numbers passed in, although both edits are empty: an
    // unticked pair is not required to hold a password.
    EXPECT_EQ(pair.Validate(1, 2), 0u);

    // The box's edit is empty when it shows again; OK without typing answers the earlier text.
    AskPasswordModel box;
    // Each call hands over the edit's whole text and not the character just typed, so u followed
    // by u1 answers u1.
    box.OnTextChanged(u"u");
    box.OnTextChanged(u"u1");
    EXPECT_EQ(box.GetPassword(), u"u1");
}
