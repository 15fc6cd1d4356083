// Text and choice fields read from a file and written back: their values, defaults, appearance
// entries, limits and options, as the objects of the written file hold them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/TextFormField.h"
#include "tests/engine/interactive/forms/FormFiles.h"

using namespace Zelk;
using ZelkTest::FormFile;

namespace {

// The UTF-16BE text string of UTF-8 text as Shown gives it: FE FF, then two bytes a unit.
std::string Utf16Hex(const std::string& text)
{
    // The literal holds no zero byte, so both mark bytes survive the conversion to std::string;
    // the zero bytes of the units below are appended one at a time and so are kept.
    std::string bytes = "\xFE\xFF";
    const CUString units = CUString::FromUtf8(text);
    for (char16_t unit : units.View()) {
        // The high byte goes first: the unit 043F becomes 04 3F, and a plain "a" becomes 00 61.
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    // The parentheses match what Shown puts round a string, so the two results compare directly.
    return "(" + bytes + ")";
}

// An object as these tests compare it: a string's bytes in parentheses, a name after "/", a
// number, a reference "N G R", an array "[ a b ]".
std::string Shown(const PDFObject* object)
{
    // An absent entry shows as empty text, which differs from an empty string object, shown as
    // "()".
    if (!object)
        return "";
    if (const auto* text = dynamic_cast<const PDFObjectString*>(object))
        return "(" + std::string(text->GetString().View()) + ")";
    if (const auto* name = ObjectCast<PDFObjectName>(object))
        return "/" + std::string(name->GetName().View());
    if (const auto* number = dynamic_cast<const PDFObjectNumber*>(object))
        return std::to_string(number->GetInteger());
    // The reference is not followed, so a test can tell a value kept as a reference from one
    // written out in its place.
    if (const auto* reference = ObjectCast<PDFObjectReference>(object))
        return std::to_string(reference->GetObjectNumber()) + " " +
               std::to_string(reference->GetGeneration()) + " R";
    if (const auto* array = ObjectCast<PDFObjectArray>(object)) {
        std::string shown = "[";
        // Each element brings its own leading space, so [2 3] shows as "[ 2 3 ]" and an empty
        // array as "[ ]"; nested arrays recurse.
        for (const std::unique_ptr<PDFObject>& element : *array)
            shown += " " + Shown(element.get());
        return shown + " ]";
    }
    // A type not handled above must not look like an absent entry, or an expected "" would pass by
    // mistake.
    return "?";
}

// The key's entry of the object of the number as the written file holds it.
std::string Entry(const FormFile& file, uint32_t number, const std::string& key)
{
    // The shared pointer stays in a local because the dictionary below is only a raw pointer into
    // the same object. A number that leads to no dictionary gives "" just as a missing key does,
    // so an expected "" proves little unless another entry of the object is checked too.
    const std::shared_ptr<PDFObject> object = file.File().LoadObjByRef(number, 0);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    return dictionary ? Shown(dictionary->Get(key.c_str())) : "";
}

// One row of the table test: the field as read, the value the engine reports, and the entries
// expected after a save.
struct TextCase
{
    const char* name;
    const char* field;      // the field dictionary, object 21
    const char* value;      // GetValue as UTF-8
    const char* writtenV;   // the V written; empty for none; "hex:" + ASCII for a UTF-16BE string
    const char* writtenDV;  // likewise for DV
    const char* writtenMax; // MaxLen written
};

// Turns a table cell into the form Shown gives: "hex:abc" becomes the parenthesised bytes FE FF 00
// 61 00 62 00 63, while "30 0 R", "12" or an empty cell passes through unchanged.
std::string Expected(const std::string& written)
{
    return written.rfind("hex:", 0) == 0 ? Utf16Hex(written.substr(4)) : written;
}

} // namespace

TEST(TextFormField, LoadsAndWritesItsEntries)
{
    // An absent MaxLen is written as 0, but the negative one in the last row leaves no entry. That
    // row's V reads as empty and still stays in the file as 12. In the password row the value is
    // readable in memory while both V and DV vanish from the file.
    const TextCase cases[] = {
        {"DV alone sets V too", "<< /T (a) /FT /Tx /DV (abc) >>", "abc", "hex:abc", "hex:abc", "0"},
        {"V over DV", "<< /T (a) /FT /Tx /DV (abc) /V (xyz) /MaxLen 7 >>", "xyz", "hex:xyz", "hex:abc", "7"},
        {"a UTF-16 value", "<< /T (a) /FT /Tx /V <FEFF00E9043F> >>", "\xC3\xA9\xD0\xBF",
         "hex:\xC3\xA9\xD0\xBF", "", "0"},
        {"a rich-text stream value is kept, its text the value", "<< /T (a) /FT /Tx /V 30 0 R >>", "<p>",
         "30 0 R", "", "0"},
        {"a password is never written", "<< /T (a) /FT /Tx /Ff 8192 /V (secret) /DV (x) >>", "secret", "", "",
         "0"},
        {"a number value is ignored", "<< /T (a) /FT /Tx /V 12 /MaxLen -1 >>", "", "12", "", ""},
    };
    for (const TextCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Object 30 is in the file for every row, though only the stream row refers to it.
        FormFile file({{20, "<< /Fields [21 0 R] >>"},
                       {21, test.field},
                       {30, "<< /Length 3 >>\nstream\n<p>\nendstream"}});
        AcroForm& form = file.Load();
        ASSERT_EQ(form.GetRootFields().size(), 1u);
        auto field = std::dynamic_pointer_cast<TextFormField>(form.GetRootFields()[0]);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->GetValue().ToUtf8(), test.value);
        // Loading leaves a field unmodified, so it is marked by hand to have its dictionary
        // rewritten; the expected UTF-16 strings differ from the bytes that were read.
        field->SetModified(true);
        ASSERT_FALSE(file.Save().empty());
        const std::string written = file.Text(21); // for the messages
        EXPECT_EQ(Entry(file, 21, "FT"), "/Tx");
        EXPECT_EQ(Entry(file, 21, "V"), Expected(test.writtenV)) << written;
        EXPECT_EQ(Entry(file, 21, "DV"), Expected(test.writtenDV)) << written;
        EXPECT_EQ(Entry(file, 21, "MaxLen"), test.writtenMax) << written;
    }
}

TEST(TextFormField, KeepsItsAppearanceEntriesAndReadsHexOnesAsBytes)
{
    FormFile file({{20, "<< /Fields [21 0 R] >>"},
                   {21, "<< /T (a) /FT /Tx /DA <2F48656C7620313220546620302067> /Q 2 /DS (font: 12pt) "
                        "/RV (<p/>) /MaxLen 4 >>"}});
    AcroForm& form = file.Load();
    auto field = std::dynamic_pointer_cast<TextFormField>(form.GetRootFields()[0]);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetDefaultAppearance().Str(), "/Helv 12 Tf 0 g");
    EXPECT_EQ(field->GetQuadding(), 2);
    EXPECT_EQ(field->GetMaxLen(), 4);
    // The only edit in this test, and so what gets the field written. A quadding of 0 is expected
    // to drop the Q entry, not to write "0".
    field->SetQuadding(0);
    ASSERT_FALSE(file.Save().empty());
    const std::string written = file.Text(21); // for the messages
    // The appearance string comes back as the bytes that were read, without the FE FF that a
    // written text value gets.
    EXPECT_EQ(Entry(file, 21, "DA"), "(/Helv 12 Tf 0 g)");
    EXPECT_EQ(Entry(file, 21, "Q"), "");
    EXPECT_EQ(Entry(file, 21, "DS"), "(font: 12pt)");
    EXPECT_EQ(Entry(file, 21, "RV"), "(<p/>)");
    EXPECT_EQ(Entry(file, 21, "MaxLen"), "4");
}

TEST(TextFormField, ANewFieldWritesMaxLenZeroAndNoValue)
{
    FormFile file({{20, "<< /Fields [] >>"}});
    AcroForm& form = file.Load();
    const std::shared_ptr<FormField> field = form.CreateTextField(nullptr, 0);
    ASSERT_FALSE(file.Save().empty());
    // The test did not choose the new object's number, so it is asked of the field.
    const uint32_t number = field->GetReference().GetObjectNumber();
    EXPECT_EQ(Entry(file, number, "MaxLen"), "0");
    EXPECT_EQ(Entry(file, number, "V"), "");
    EXPECT_EQ(Entry(file, number, "FT"), "/Tx");
}

TEST(TextFormField, KidsWithKidsOrATypeAreTextFieldsAndResetTakesTheDefault)
{
    // The kid says Btn under a Tx parent, and its V and DV differ so that a reset shows.
    FormFile file({{20, "<< /Fields [21 0 R] >>"},
                   {21, "<< /T (a) /FT /Tx /Kids [22 0 R] >>"},
                   {22, "<< /T (b) /FT /Btn /Parent 21 0 R /DV (d) /V (v) >>"}});
    AcroForm& form = file.Load();
    const std::shared_ptr<FormField> kid = form.FindField(CAString("a.b"));
    ASSERT_TRUE(kid);
    EXPECT_EQ(kid->GetKind(), FormField::kText);
    EXPECT_EQ(kid->GetValue().ToUtf8(), "v");
    // Reset is called on the root, yet it is the kid's value that goes from "v" to "d".
    form.GetRootFields()[0]->Reset();
    EXPECT_EQ(kid->GetValue().ToUtf8(), "d");
}

TEST(ChoiceFormField, ReadsAndWritesOptionsAsTextStrings)
{
    FormFile file({{20, "<< /Fields [21 0 R] >>"},
                   {21, "<< /T (c) /FT /Ch /Opt [(a) [(b) (c)] null 7 [(d)]] /V (b) /TI 1 >>"}});
    AcroForm& form = file.Load();
    auto field = std::dynamic_pointer_cast<ChoiceFormField>(form.GetRootFields()[0]);
    ASSERT_TRUE(field);
    // Five elements give four options: null and 7 together leave a single empty pair at index 2,
    // and the one-element array counts as a plain option.
    ASSERT_EQ(field->GetOptionCount(), 4);
    EXPECT_EQ(field->GetOption(0), WideStringPair(CUString(u"a"), CUString(u"a")));
    EXPECT_EQ(field->GetOption(1), WideStringPair(CUString(u"b"), CUString(u"c")));
    EXPECT_EQ(field->GetOption(2), WideStringPair());
    EXPECT_EQ(field->GetOption(3), WideStringPair(CUString(u"d"), CUString(u"d")));
    EXPECT_EQ(field->GetSelectedIndex(), 1);
    // The search goes by the second half of the pair, "c", and returns the whole pair.
    EXPECT_EQ(field->FindOptionByText(CUString(u"c")).first.ToUtf8(), "b");
    field->SetModified(true);
    ASSERT_FALSE(file.Save().empty());
    const std::string written = file.Text(21); // for the messages
    // Only a pair with differing halves is written as an array. [(d)] therefore comes back as a
    // plain string, and the empty pair as a string of just FE FF.
    EXPECT_EQ(Entry(file, 21, "Opt"), "[ " + Utf16Hex("a") + " [ " + Utf16Hex("b") + " " + Utf16Hex("c") +
                                          " ] " + Utf16Hex("") + " " + Utf16Hex("d") + " ]")
        << written;
    EXPECT_EQ(Entry(file, 21, "V"), Utf16Hex("b"));
    EXPECT_EQ(Entry(file, 21, "TI"), "1");
    EXPECT_EQ(Entry(file, 21, "FT"), "/Ch");
}

TEST(ChoiceFormField, SelectionFollowsValuesAndOptionEdits)
{
    FormFile file({{20, "<< /Fields [21 0 R] >>"},
                   {21, "<< /T (c) /FT /Ch /Ff 2097152 /Opt [(a) (b) (c) (d)] /V [(c) (d)] /I [2 3] >>"}});
    AcroForm& form = file.Load();
    auto field = std::dynamic_pointer_cast<ChoiceFormField>(form.GetRootFields()[0]);
    ASSERT_TRUE(field);
    // An array value: the first string is the value; the indices say what is selected.
    EXPECT_EQ(field->GetValue().ToUtf8(), "c");
    EXPECT_EQ(field->GetSelectedIndices(), (std::vector<int32_t>{2, 3}));
    // The options become a, x, b, c, d, so the selected c and d move from 2 and 3 to 3 and 4.
    field->InsertOption(1, {CUString(u"x"), CUString(u"x")});
    EXPECT_EQ(field->GetSelectedIndices(), (std::vector<int32_t>{3, 4}));
    // This removes c, itself selected: its index goes, and d slides from 4 to 3.
    field->RemoveOption(3);
    EXPECT_EQ(field->GetSelectedIndices(), (std::vector<int32_t>{3}));
    EXPECT_EQ(field->GetOption(3).first.ToUtf8(), "d");
    ASSERT_FALSE(file.Save().empty());
    std::string written = file.Text(21);
    // Not set since it was read: the array value is written back as it was.
    EXPECT_EQ(Entry(file, 21, "V"), "[ (c) (d) ]") << written;
    EXPECT_EQ(Entry(file, 21, "I"), "[ 3 ]");

    // Setting the value empties the indices; the value then selects the first option with it.
    field->InsertOption(0, {CUString(u"b"), CUString(u"first b")});
    // The options are now b, a, x, b, d. Two of them have the value "b", and index 0 is expected,
    // not 3.
    field->SetValue(CUString(u"b"));
    EXPECT_TRUE(field->GetSelectedIndices().empty());
    EXPECT_EQ(field->GetSelectedIndex(), 0);
    // A value that no option has selects nothing, but it is kept and written as V below.
    field->SetValue(CUString(u"none"));
    EXPECT_EQ(field->GetSelectedIndex(), -1);
    ASSERT_FALSE(file.Save().empty());
    written = file.Text(21);
    EXPECT_EQ(Entry(file, 21, "I"), "");
    EXPECT_EQ(Entry(file, 21, "V"), Utf16Hex("none"));
}
