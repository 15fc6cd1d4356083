/*
 * Exercises reading, querying, changing and writing FDF form data. Documents come from Open (a
 * path), Parse (bytes in memory) or Create (empty), and FieldLines flattens them to one string per
 * field, so a single comparison covers names, kinds, values and order. The reading tests use
 * corpus files and small hand-written bytes; the writing tests set values, save or serialize them,
 * and read the result back. Open and Parse give a null pointer for input they refuse.
 */
#include "engine/document/forms/FdfDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;

namespace {

// The fields as "name=value" lines (a name value with a leading "/", array items joined by "|").
std::vector<std::string> FieldLines(const FdfDocument& document)
{
    std::vector<std::string> lines;
    for (const FdfField& field : document.GetFields()) {
        std::string value;
        // The separator goes before each item but the first: red and green give "red|green", and a
        // field without values gives just "name=".
        for (size_t index = 0; index < field.values.size(); ++index)
            value += (index ? "|" : "") + field.values[index].ToUtf8();
        // The slash keeps the kinds apart in the expected lists: the name Yes reads "/Yes", while
        // the string Yes reads "Yes".
        if (field.kind == FdfField::Kind::Name)
            value = "/" + value;
        lines.push_back(field.name.ToUtf8() + "=" + value);
    }
    return lines;
}

std::unique_ptr<FdfDocument> OpenCorpus(const std::string& name)
{
    return FdfDocument::Open(CUString::FromUtf8(ZelkTest::CorpusFolder() + "/" + name));
}

} // namespace

TEST(FdfDocument, TheCorpusFdfFilesGiveTheirFields)
{
    struct Case
    {
        std::string file;
        std::vector<std::string> fields;
    };
    // The first and third files hold much the same data, but one stores the checkbox and radio
    // values as names and the other as strings, so the kind must come from the file and not from
    // the field. Lines are expected in document order, with accented Latin and Cyrillic text
    // intact.
    const std::vector<Case> cases = {
        {"mikehaertl_php-pdftk/data.fdf",
         {"email=test@email.com", "checkbox 1=/Yes", "radio 1=/2", "name=Jürgen čárka čČćĆđĐ мирано",
          "checkbox 2=/0"}},
        {"tcocca_active_pdftk/spec.fdf",
         {"text_not_required=text_not_required", "text_required=text_required"}},
        {"mikehaertl_php-pdftk/FdfFileTest.fdf",
         {"name=Jürgen čárka čČćĆđĐ мирано", "email=test@email.com", "checkbox 1=Yes", "checkbox 2=0",
          "radio 1=2", "umlauts-in-value=öäüÖÄÜ", "öäüÖÄÜ=umlauts in key", "special-in-value=€ß&()",
          "€ key=special in key"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FdfDocument> document = OpenCorpus(c.file);
        ASSERT_TRUE(document) << c.file;
        EXPECT_EQ(FieldLines(*document), c.fields) << c.file;
    }
    // Twenty-eight fields, most with empty values, two with empty names as values.
    std::unique_ptr<FdfDocument> expect = OpenCorpus("tcocca_active_pdftk/expect.fdf");
    ASSERT_TRUE(expect);
    const std::vector<std::string> lines = FieldLines(*expect);
    // The count is asserted first, since the fixed indexes below reach up to 20.
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[0], "password=");
    EXPECT_EQ(lines[5], "default_combo=Marco");
    // An empty name still shows its slash, which sets it apart from the empty string of
    // "password=".
    EXPECT_EQ(lines[12], "button=/");
    EXPECT_EQ(lines[20], "default_radio=/Yes");
}

TEST(FdfDocument, FieldsNestedInKidsTakeTheirFullNamesAndCyclesEnd)
{
    // Object 3 lists object 2 among its kids although it is itself a kid of 2, so a walk that does
    // not track its path would never end. The stream in object 4 and the stray word in object 5
    // belong to no field and must not stop the parse.
    const std::string bytes = "%FDF-1.2\n"
                              "1 0 obj << /FDF << /Fields [ << /T (order) /Kids [2 0 R << /T (total) /V (12) "
                              ">>] >> ] >> >> endobj\n"
                              "2 0 obj << /T (name) /Kids [3 0 R] >> endobj\n"
                              "3 0 obj << /T (first) /V <4a6f> /Kids [2 0 R] >> endobj\n"
                              "4 0 obj << /Length 3 >> stream\nabc\nendstream endobj\n"
                              "5 0 obj << /Unknown ooops >> endobj\n"
                              "trailer << /Root 1 0 R >>\n%%EOF\n";
    std::unique_ptr<FdfDocument> document = FdfDocument::Parse(bytes);
    ASSERT_TRUE(document);
    // Partial names are joined with dots from the top down: order, name and first give
    // "order.name.first", whose hex value 4a 6f is "Jo". The fields order and order.name have no
    // value of their own and are not listed.
    EXPECT_EQ(FieldLines(*document), (std::vector<std::string>{"order.name.first=Jo", "order.total=12"}));
    // An empty name starts the walk, and the name after the last field is empty again, so callers
    // can loop until they get an empty one.
    EXPECT_EQ(document->NextFieldName(CUString()).ToUtf8(), "order.name.first");
    EXPECT_EQ(document->NextFieldName(CUString(u"order.name.first")).ToUtf8(), "order.total");
    EXPECT_EQ(document->NextFieldName(CUString(u"order.total")).ToUtf8(), "");
    EXPECT_EQ(document->GetValue(CUString(u"order.total"))->ToUtf8(), "12");
    EXPECT_FALSE(document->GetValue(CUString(u"order")));
}

TEST(FdfDocument, OnlyFdfFilesOpen)
{
    // In turn: no bytes, no header, a PDF header over FDF content, a root without an FDF
    // dictionary, no trailer to name the root, and strings and dictionaries left open.
    const std::vector<std::string> refused = {
        "",
        "not fdf at all",
        "%PDF-1.7\n1 0 obj << /FDF << /Fields [] >> >> endobj trailer << /Root 1 0 R >>",
        "%FDF-1.2\n1 0 obj << /Fields [] >> endobj trailer << /Root 1 0 R >>",
        "%FDF-1.2\n1 0 obj << /FDF << /Fields [] >> >> endobj",
        "%FDF-1.2\n1 0 obj << /FDF (((( endobj trailer << /Root 1 0 R",
    };
    for (const std::string& bytes : refused)
        EXPECT_FALSE(FdfDocument::Parse(bytes)) << bytes;
    EXPECT_FALSE(
        FdfDocument::Open(CUString::FromUtf8(ZelkTest::CorpusFolder() + "/tcocca_active_pdftk/spec.pdf")));
    EXPECT_FALSE(FdfDocument::Open(CUString::FromUtf8(ZelkTest::CorpusFolder() + "/no such file.fdf")));
}

TEST(FdfDocument, AWrittenDocumentReadsBackEqual)
{
    std::unique_ptr<FdfDocument> document = FdfDocument::Create();
    // Parentheses and the backslash have a meaning of their own in PDF literal strings, and the
    // euro sign lies outside Latin-1, so this value tests both escaping and text encoding.
    document->SetValue(CUString::FromUtf8("client.name"), CUString::FromUtf8("Zoë (née Ström) \\ €"));
    // The third argument makes the value a name, which is why it reads back as "/Off" after the
    // replacement below.
    document->SetValue(CUString(u"agree"), CUString(u"Yes"), true);
    document->SetValue(CUString(u"empty"), CUString());
    FdfField list;
    list.name = CUString(u"colours");
    list.kind = FdfField::Kind::Array;
    list.values = {CUString(u"red"), CUString(u"green")};
    document->SetValue(list);
    // Replacing keeps the field's place: agree stays second in the list instead of moving behind
    // colours.
    document->SetValue(CUString(u"agree"), CUString(u"Off"), true); // replaces

    ZelkTest::ScratchFolder folder("fdf");
    const CUString path = ZelkTest::WidePath(folder / "out.fdf");
    ASSERT_TRUE(document->Save(path));
    std::unique_ptr<FdfDocument> reread = FdfDocument::Open(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(FieldLines(*reread), FieldLines(*document));
    // The literal list is needed besides the comparison above, which would also hold if setting a
    // value had already lost something in both documents.
    EXPECT_EQ(FieldLines(*reread), (std::vector<std::string>{"client.name=Zoë (née Ström) \\ €", "agree=/Off",
                                                             "empty=", "colours=red|green"}));
    EXPECT_EQ(ZelkTest::ReadFile(folder / "out.fdf").substr(0, 9), "%FDF-1.2\n");
}

TEST(FdfDocument, DamagedFilesAreReadOrRefusedWithoutHarm)
{
    // Every cut of a real file, and every byte of it changed, parses or is refused cleanly; the
    // fields it still gives are a part of the whole file's.
    const std::string whole = ZelkTest::ReadFile(ZelkTest::CorpusFolder() + "/mikehaertl_php-pdftk/data.fdf");
    // With an empty file both loops below would run zero times and the test would pass without
    // testing anything.
    ASSERT_FALSE(whole.empty());
    const std::vector<std::string> all = FieldLines(*FdfDocument::Parse(whole));
    // The length stays below the full size, so the last cut lacks just the final byte.
    for (size_t length = 0; length < whole.size(); ++length) {
        std::unique_ptr<FdfDocument> cut = FdfDocument::Parse(std::string_view(whole).substr(0, length));
        // Refusing a cut is as good as reading it; a cut that is read may give fewer fields than
        // the whole file, but not more.
        if (cut) {
            EXPECT_LE(cut->GetFields().size(), all.size());
        }
    }
    for (size_t at = 0; at < whole.size(); ++at) {
        // Apart from the zero byte these are characters with a meaning in PDF syntax, so a single
        // change can open or close a string, array or dictionary in the wrong place. The result is
        // dropped: it is enough that the parse returns.
        for (char replacement : {'\0', '(', ')', '<', '>', '[', ']', '/', '\\'}) {
            std::string changed = whole;
            changed[at] = replacement;
            FdfDocument::Parse(changed);
        }
    }
}

TEST(FdfDocument, DottedNamesAreWrittenNestedAndNamesReadOnce)
{
    std::unique_ptr<FdfDocument> document = FdfDocument::Create();
    // The order matters: x gets its own value only after its kids y and z, w stands between the
    // two kids, and p..q has an empty part between its dots.
    for (const char* name : {"x.y", "w", "x.z", "x", "p..q"})
        document->SetValue(CUString::FromUtf8(name), CUString::FromUtf8(std::string("v ") + name));
    const std::string bytes = document->ToBytes();
    // T holds the partial names; a field with a value and kids holds both.
    EXPECT_NE(bytes.find("<</Kids[<</T(y)/V(v x.y)>> <</T(z)/V(v x.z)>>]/T(x)/V(v x)>>"), std::string::npos)
        << bytes;
    // A dotted name must not also appear whole as a T, or the field would be written twice.
    EXPECT_EQ(bytes.find("(x.y)"), std::string::npos) << bytes;
    std::unique_ptr<FdfDocument> reread = FdfDocument::Parse(bytes);
    ASSERT_TRUE(reread);
    // The parent comes before its kids, at the place where x.y first created it, so x.z moves
    // ahead of w. The name p..q comes back with both dots.
    EXPECT_EQ(FieldLines(*reread),
              (std::vector<std::string>{"x=v x", "x.y=v x.y", "x.z=v x.z", "w=v w", "p..q=v p..q"}));

    // The same name flat and nested, and again: listed once, at its first place, with the last
    // value; the names walk to their end.
    std::unique_ptr<FdfDocument> repeated =
        FdfDocument::Parse("%FDF-1.2\n1 0 obj << /FDF << /Fields [<< /T (a.b) /V (1) >> << /T (c) /V (2) >> "
                           "<< /T (a) /Kids [<< /T (b) /V (3) >>] >> << /T (c) /V /Four >>] >> >> endobj\n"
                           "trailer << /Root 1 0 R >>\n");
    ASSERT_TRUE(repeated);
    // a.b starts as 1 and the nested form sets it to 3; c starts as the string 2 and becomes the
    // name Four, so the kind is replaced with the value.
    EXPECT_EQ(FieldLines(*repeated), (std::vector<std::string>{"a.b=3", "c=/Four"}));
    std::vector<std::string> walked;
    // The limit of 10 ends the loop if repeated names ever made the walk go round in circles; here
    // it stops after two.
    for (CUString name = repeated->NextFieldName(CUString()); !name.IsEmpty() && walked.size() < 10;
         name = repeated->NextFieldName(name))
        walked.push_back(name.ToUtf8());
    EXPECT_EQ(walked, (std::vector<std::string>{"a.b", "c"}));
}
