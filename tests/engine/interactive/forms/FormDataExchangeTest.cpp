// The form's field values leaving as URL-encoded text and FDF, and entering from FDF.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/document/forms/FdfDocument.h"
#include "engine/document/forms/FormDataText.h"
#include "engine/interactive/forms/AcroForm.h"
#include "platform/registry/Registry.h"
#include "tests/engine/interactive/forms/FormFiles.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::FormFile;

namespace {

// The form-data code page setting, in a settings store of the test's own.
class CodePageSetting
{
public:
    // Points the configuration folder at a scratch folder, so the tests neither read nor change
    // the settings of the user who runs them.
    CodePageSetting() : m_config("XDG_CONFIG_HOME", m_folder.Path().string()) {}

    void Set(const std::u16string& codePage) const
    {
        // The value is stored as UTF-16 with the low byte first, terminating zero included: W
        // becomes 57 00, and WINDOWS-1252 takes 26 bytes for 12 characters and the zero.
        std::vector<uint8_t> bytes;
        for (const char16_t unit : codePage + u'\0') {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        // A failed assertion returns from Set only, and the calling test runs on. ASSERT_TRUE also
        // requires the function to return void.
        ASSERT_TRUE(Platform::SetRegistryValue(Platform::HKEY_CURRENT_USER, FormDataText::kSettingsKey,
                                               FormDataText::kCodePageValue, Platform::REG_SZ, bytes));
    }

private:
    // Must stay declared before m_config: members are built in this order, and m_config's
    // initializer needs the folder's path. They are destroyed in reverse, so the folder is the
    // last to go.
    ZelkTest::ScratchFolder m_folder{"form-data-settings"};
    ZelkTest::ScopedEnvironment m_config;
};

// Leaves the object numbers empty, so roots are selected by name alone.
ActionFieldSelection Names(std::vector<std::u16string> names)
{
    ActionFieldSelection selection;
    for (const std::u16string& name : names)
        selection.names.emplace_back(name);
    return selection;
}

// The fields of an FDF document as "name=value" lines.
std::vector<std::string> Lines(const FdfDocument& document)
{
    std::vector<std::string> lines;
    // Takes the first value only, and a field without values gives "name=" rather than being left
    // out.
    for (const FdfField& field : document.GetFields())
        lines.push_back(field.name.ToUtf8() + "=" + (field.values.empty() ? "" : field.values[0].ToUtf8()));
    return lines;
}

} // namespace

// Each case is a small form, a selection and the text the form exports for it.
TEST(FormDataExchange, UrlEncodedTextEscapesNamesAndValuesByteByByte)
{
    struct Case
    {
        std::string name;
        std::map<int, std::string> objects; // 20 lists the roots
        std::vector<std::u16string> listed;
        // True exports the listed roots, false all the others, so an empty list with false exports
        // the whole form.
        bool include;
        std::string codePage; // the setting; empty: none
        std::string expected;
    };
    // b carries no value itself and appears only through its kids, under full names such as b.c.
    // The kid d has flag 8 and must never appear in the text.
    const std::map<int, std::string> twoRoots = {{20, "<< /Fields [21 0 R 22 0 R] >>"},
                                                 {21, "<< /T (a) /FT /Tx /V (x y) >>"},
                                                 {22, "<< /T (b) /Kids [23 0 R 24 0 R] >>"},
                                                 {23, "<< /T (c) /FT /Tx /V (1) /Parent 22 0 R >>"},
                                                 {24, "<< /T (d) /FT /Tx /V (2) /Ff 8 /Parent 22 0 R >>"}};
    // A name of the characters that separate pairs, a value beyond ASCII.
    const std::map<int, std::string> special = {{20, "<< /Fields [21 0 R 22 0 R] >>"},
                                                {21, "<< /T (&=+%) /FT /Tx /V <FEFF00E9> >>"},
                                                {22, "<< /T (-._~) /FT /Tx /V <FEFF0436> >>"}};
    // The flag 8 on group also keeps its kid inner out, though inner has no flags of its own. A
    // signature is left out entirely, while a field without type or value still leaves as
    // "plain=".
    const std::map<int, std::string> kinds = {{20, "<< /Fields [21 0 R 22 0 R 23 0 R 24 0 R 25 0 R] >>"},
                                              {21, "<< /T (four) /FT /Tx /V (kept) /Ff 4 >>"},
                                              {22, "<< /T (sig) /FT /Sig >>"},
                                              {23, "<< /T (box) /FT /Btn /V /Yes >>"},
                                              {24, "<< /T (group) /Kids [26 0 R] /Ff 8 >>"},
                                              {25, "<< /T (plain) >>"},
                                              {26, "<< /T (inner) /FT /Tx /V (hidden) /Parent 24 0 R >>"}};
    // Each byte other than a letter or digit is escaped, even - . _ and ~. The code page decides
    // the bytes first: U+00E9 is C3 A9 in UTF-8 but E9 in WINDOWS-1252, and U+0436, which that
    // page lacks, becomes a question mark and then %3F. An unknown page falls back to UTF-8.
    const std::vector<Case> cases = {
        {"a value, a kid, a kid excluded", twoRoots, {}, false, "", "a=x%20y&b%2Ec=1&"},
        {"only b listed", twoRoots, {u"b"}, true, "", "b%2Ec=1&"},
        {"an empty list with include", twoRoots, {}, true, "", ""},
        {"UTF-8", special, {}, false, "", "%26%3D%2B%25=%C3%A9&%2D%2E%5F%7E=%D0%B6&"},
        {"WINDOWS-1252", special, {}, false, "WINDOWS-1252", "%26%3D%2B%25=%E9&%2D%2E%5F%7E=%3F&"},
        {"a code page iconv does not know",
         special,
         {},
         false,
         "NO-SUCH-PAGE",
         "%26%3D%2B%25=%C3%A9&%2D%2E%5F%7E=%D0%B6&"},
        {"flag 4 exported, no signature, a check box's state",
         kinds,
         {},
         false,
         "",
         "four=kept&box=Yes&plain=&"},
        {"a list box with two selected, one pair each",
         {{20, "<< /Fields [21 0 R 22 0 R] >>"},
          {21, "<< /T (list) /FT /Ch /Ff 2097152 /Opt [(a) (b c) (d)] /V [(b c) (d)] >>"},
          {22, "<< /T (one) /FT /Ch /Ff 2097152 /Opt [(a) (d)] /V [(d)] >>"}},
         {},
         false,
         "",
         "list=b%20c&list=d&one=d&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, even one without a code page: it hides both the machine's own
        // setting and the one left by the case before.
        CodePageSetting setting;
        // Widens char by char, which is right only because the code page names are plain ASCII.
        if (!c.codePage.empty())
            setting.Set(std::u16string(c.codePage.begin(), c.codePage.end()));
        FormFile pdf(c.objects);
        const AcroForm& form = pdf.Load();
        EXPECT_EQ(form.ExportUrlEncoded(Names(c.listed), c.include).Str(), c.expected);
    }
}

// The FDF export holds the same fields as the URL-encoded text, in the same order, each value a
// text string (a check box's state name too) under the full name shown.
TEST(FormDataExchange, FdfExportHoldsTheExportedFields)
{
    // Covers a plain value, a nested field, an excluded kid, a signature, a check box whose value
    // is a name, and a password field with a name beyond ASCII.
    FormFile pdf({{20, "<< /Fields [21 0 R 22 0 R 25 0 R 26 0 R 27 0 R] >>"},
                  {21, "<< /T (a) /FT /Tx /V (x y) >>"},
                  {22, "<< /T (b) /Kids [23 0 R 24 0 R] >>"},
                  {23, "<< /T (c) /FT /Tx /V <FEFF004B00F6006C006E> /Parent 22 0 R >>"},
                  {24, "<< /T (d) /FT /Tx /V (2) /Ff 8 /Parent 22 0 R >>"},
                  {25, "<< /T (sig) /FT /Sig >>"},
                  {26, "<< /T (box) /FT /Btn /V /Off >>"},
                  {27, "<< /T <FEFF004B00F6006C006E> /FT /Tx /Ff 8192 /V (secret) >>"}});
    const AcroForm& form = pdf.Load();
    const std::unique_ptr<FdfDocument> all = form.ExportFdf({}, false);
    ASSERT_TRUE(all);
    // A password leaves through an export: that is what the export is for.
    EXPECT_EQ(Lines(*all), (std::vector<std::string>{"a=x y", "b.c=Köln", "box=Off", "Köln=secret"}));
    for (const FdfField& field : all->GetFields())
        EXPECT_EQ(field.kind, FdfField::Kind::Text) << field.name.ToUtf8();
    // Written and read back: the dotted name nests as Kids.
    const std::string bytes = all->ToBytes();
    // The full name b.c is split at the dot into a parent b holding a kid c. The value Köln fits
    // in one byte per character, so it is written without a byte order mark, with F6 for the o
    // with diaeresis.
    EXPECT_NE(bytes.find("<</Kids[<</T(c)/V(K\xF6ln)>>]/T(b)>>"), std::string::npos) << bytes;
    const std::unique_ptr<FdfDocument> reread = FdfDocument::Parse(bytes);
    ASSERT_TRUE(reread);
    // Parsing joins the nested names again, so the lines match only if names, values and order all
    // survive the round trip.
    EXPECT_EQ(Lines(*reread), Lines(*all));
    EXPECT_TRUE(form.ExportFdf({}, true)->GetFields().empty());
}

// An FDF document sets the fields it names, as typed; names no field has, signatures and push
// buttons are skipped; the form writes what was set.
TEST(FormDataExchange, FdfImportSetsTheNamedFieldsAndMarksThemModified)
{
    FormFile pdf({{20, "<< /Fields [21 0 R 22 0 R 25 0 R 26 0 R 27 0 R 28 0 R 29 0 R 30 0 R] >>"},
                  {21, "<< /T (a) /FT /Tx /V (old) >>"},
                  {22, "<< /T (b) /Kids [23 0 R 24 0 R] >>"},
                  {23, "<< /T (c) /FT /Tx /Parent 22 0 R >>"},
                  {24, "<< /T (d) /FT /Tx /Parent 22 0 R >>"},
                  {25, "<< /T (sig) /FT /Sig >>"},
                  {26, "<< /T (push) /FT /Btn /Ff 65536 >>"},
                  {27, "<< /T (box) /FT /Btn /V /Off >>"},
                  {28, "<< /T (list) /FT /Ch /Opt [(one) (two) (three)] >>"},
                  {29, "<< /T <FEFF004B00F6006C006E> /FT /Tx >>"},
                  {30, "<< /T (pw) /FT /Tx /Ff 8192 >>"}});
    AcroForm& form = pdf.Load();
    // The data covers nested names, a name no field has, a signature, a push button, a value given
    // as a name, an array of values and a field named twice. The doubled backslash leaves \353 for
    // the PDF parser, an octal escape for the byte EB, read as the e with diaeresis in Zoë.
    const std::unique_ptr<FdfDocument> data = FdfDocument::Parse(
        "%FDF-1.2\n1 0 obj << /FDF << /Fields [<< /T (b) /Kids [<< /T (c) /V (nested) >>] >> "
        "<< /T (nobody) /V (x) >> << /T (sig) /V (forged) >> << /T (push) /V (p) >> << /T (box) /V /Yes >> "
        "<< /T (list) /V [(two) (three)] >> << /T <FEFF004B00F6006C006E> /V (Zo\\353) >> "
        "<< /T (a) /V (first) >> << /T (a) /V (second) >> << /T (pw) /V (hunter2) >> ] >> >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n");
    ASSERT_TRUE(data);
    const FdfImportReport report = form.ImportFdf(*data);
    auto utf8 = [](const std::vector<CUString>& names) {
        std::vector<std::string> lines;
        for (const CUString& name : names)
            lines.push_back(name.ToUtf8());
        return lines;
    };
    // Names come in the order of the data, not of the form, and a is reported once although it was
    // set twice.
    EXPECT_EQ(utf8(report.imported), (std::vector<std::string>{"b.c", "box", "list", "Köln", "a", "pw"}));
    EXPECT_EQ(utf8(report.skipped), (std::vector<std::string>{"nobody", "sig", "push"}));

    struct Expected
    {
        const char* name;
        std::string value;
        bool modified;
    };
    // For a field named twice the last value wins, so a holds "second". The field b.d stays
    // unmodified although its sibling was set, and the skipped sig and push are not touched
    // either.
    const Expected expected[] = {{"a", "second", true}, {"b.c", "nested", true}, {"b.d", "", false},
                                 {"sig", "", false},    {"push", "", false},     {"box", "Yes", true},
                                 {"list", "two", true}, {"Köln", "Zoë", true}};
    for (const Expected& e : expected) {
        // Looks the field up by its name as shown, in Unicode, which a name such as Köln needs.
        const std::shared_ptr<FormField> field = form.FindShownField(CUString::FromUtf8(e.name));
        ASSERT_TRUE(field) << e.name;
        EXPECT_EQ(field->GetValue().ToUtf8(), e.value) << e.name;
        EXPECT_EQ(field->IsModified(), e.modified) << e.name;
    }
    ASSERT_FALSE(pdf.Save().empty());
    // The length 18 covers 3 bytes of "/V(", the 2-byte mark, 12 bytes for six UTF-16 characters
    // and the bracket. Without it the string would stop at the first zero byte.
    EXPECT_NE(pdf.Text(23).find(std::string("/V(\xFE\xFF\0n\0e\0s\0t\0e\0d)", 18)), std::string::npos)
        << pdf.Text(23);
    // A check box's value must go back as a name, not as a text string.
    EXPECT_NE(pdf.Text(27).find("/V/Yes"), std::string::npos) << pdf.Text(27);
    // A password is set for this session only: the file never holds it.
    EXPECT_EQ(pdf.Text(30).find("/V"), std::string::npos) << pdf.Text(30);
    // The import reports pw as imported all the same, so its absence from the file is no sign that
    // it was skipped.
    EXPECT_EQ(pdf.Text(30).find("hunter2"), std::string::npos) << pdf.Text(30);
}

// Rich text held in streams: the value's text leaves through both exports and comes back
// through an import as text, and a save with the value untouched keeps the streams' content.
TEST(FormDataExchange, ARichTextValueInAStreamLeavesAsItsText)
{
    // The second field has only a default value, DV, and that is what the exports give for it. Its
    // stream holds UTF-16 with zero bytes, hence the explicit length of 41 for the whole object
    // text.
    FormFile pdf({{20, "<< /Fields [21 0 R 22 0 R] >>"},
                  {21, "<< /T (rich) /FT /Tx /Ff 33554432 /V 31 0 R /RV 32 0 R >>"},
                  {22, "<< /T (plain) /FT /Tx /DV 33 0 R >>"},
                  {31, "<< /Length 10 >>\nstream\nBold words\nendstream"},
                  {32, "<< /Length 30 >>\nstream\n<body><b>Bold words</b></body>\nendstream"},
                  {33, std::string("<< /Length 8 >>\nstream\n\xFE\xFF\0K\0\xF6\0n\nendstream", 41)}});
    AcroForm& form = pdf.Load();
    EXPECT_EQ(form.ExportUrlEncoded({}, false).Str(), "rich=Bold%20words&plain=K%C3%B6n&");
    const std::unique_ptr<FdfDocument> exported = form.ExportFdf({}, false);
    ASSERT_TRUE(exported);
    EXPECT_EQ(Lines(*exported), (std::vector<std::string>{"rich=Bold words", "plain=Kön"}));

    // Written back with the value untouched, the streams' content stays.
    const std::shared_ptr<FormField> rich = form.FindField(CAString("rich"));
    ASSERT_TRUE(rich);
    // Setting the flags to what they already are changes nothing in them but makes the save write
    // the field again, which is the path under test.
    rich->SetFlags(rich->GetFlags());
    ASSERT_FALSE(pdf.Save().empty());
    // V keeps its reference to the stream, while RV is written into the field as a string with the
    // stream's content.
    EXPECT_NE(pdf.Text(21).find("/V 31 0 R"), std::string::npos) << pdf.Text(21);
    EXPECT_NE(pdf.Text(21).find("/RV(<body><b>Bold words</b></body>)"), std::string::npos) << pdf.Text(21);

    // Imported again, the value is set as text.
    rich->SetValueFrom(CUString(), nullptr);
    // The value was emptied just before, so the text found afterwards can only have come from the
    // import.
    const std::unique_ptr<FdfDocument> reread = FdfDocument::Parse(exported->ToBytes());
    ASSERT_TRUE(reread);
    EXPECT_EQ(form.ImportFdf(*reread).imported.size(), 2u);
    EXPECT_EQ(rich->GetValue().ToUtf8(), "Bold words");
    ASSERT_FALSE(pdf.Save().empty());
    // Once set, the value is a UTF-16 string in the field itself, no longer a reference to object
    // 31. The 13 bytes reach as far as "Bold".
    EXPECT_NE(pdf.Text(21).find(std::string("/V(\xFE\xFF\0B\0o\0l\0d", 13)), std::string::npos)
        << pdf.Text(21);
}

TEST(FormDataExchange, CodePagesReplaceWhatTheyCannotHold)
{
    // One character for each situation: ASCII, Latin, Cyrillic, the euro sign, and one outside the
    // basic plane that takes two UTF-16 units.
    const CUString text(u"a\u00e9\u0436\u20ac\U0001F600z");
    EXPECT_EQ(FormDataText::Encode(text, ""), text.ToUtf8());
    // The last replaced character gives one question mark, not one for each of its two units.
    // WINDOWS-1252 holds the euro sign as 80 but no Cyrillic; ISO-8859-5 below is the reverse,
    // with D6 for the Cyrillic letter.
    EXPECT_EQ(FormDataText::Encode(text, "WINDOWS-1252"), "a\xE9?\x80?z");
    EXPECT_EQ(FormDataText::Encode(text, "ISO-8859-5"), "a?\xD6??z");
    EXPECT_EQ(FormDataText::Encode(text, "no such code page"), text.ToUtf8());
    CodePageSetting setting;
    // A fresh store holds no code page, which reads as an empty string, the value that stands for
    // UTF-8 above.
    EXPECT_EQ(FormDataText::ConfiguredCodePage(), "");
    setting.Set(u"WINDOWS-1252");
    // Without a code page argument, Encode uses the configured one, so the result equals the
    // explicit WINDOWS-1252 call.
    EXPECT_EQ(FormDataText::Encode(text), "a\xE9?\x80?z");
}
