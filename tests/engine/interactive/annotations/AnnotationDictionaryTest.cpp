#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/interactive/annotations/Annotation.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/RaisedError.h"

// Annotation dictionaries as the base class reads them (the fields loaded) and writes them again
// (the dictionary Save makes), case by case: rectangles, texts, dates, flags, appearances,
// borders and colours, the keys of an unexpected kind, and the keys the model does not carry.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A literal's bytes, zeros included.
template <size_t N> std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

constexpr const char* kDate = "(D:20240102030405+01'00')";

struct Case
{
    const char* name;
    std::string entries; // of the annotation dictionary, beside /Type /Annot /Subtype /Stamp
    std::string loaded;  // Describe, "not loaded", or "error CODE: text" of what Load raised
    std::string saved;   // what Save writes
};

// Objects the cases refer to: two forms, an array, a string, an integer, a name, an optional
// content group, an AP and a Border dictionary given by reference.
const std::map<int, std::string> kObjects = {
    {5, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 23 >>\nstream\n0 0 1 rg 0 0 10 10 re "
        "f\nendstream"},
    {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 23 >>\nstream\n1 0 0 rg 0 0 10 10 re "
        "f\nendstream"},
    {7, "[1 2 3 4]"},
    {8, "(Indirect)"},
    {9, "4"},
    {10, "/On"},
    {11, "<< /Type /OCG /Name (Layer) >>"},
    {12, "<< /N 5 0 R >>"},
    {13, "[0 0 3]"},
};

const std::string kAt = "rect 1 2 3 4 | matrix 2 0 0 2 1 2 | date D:20240102030405+01'00' | F 0";
const std::string kSavedAt = "/M(D:20240102030405+01'00')/Rect[1 2 3 4]/Subtype/Stamp/Type/Annot";

const std::vector<Case> kCases = {
    // Rectangles.
    {"unordered rect", "/Rect [10 20 5 2]",
     "rect 5 2 10 20 | matrix 5 0 0 18 5 2 | date D:20240102030405+01'00' | F 0 | border 1",
     "<</Border[0 0 1]/M(D:20240102030405+01'00')/Rect[5 2 10 20]/Subtype/Stamp/Type/Annot>>"},
    {"real rect", "/Rect [0.5 1 2.5 3.25]",
     "rect 0.5 1 2.5 3.25 | matrix 2 0 0 2.25 0.5 1 | date D:20240102030405+01'00' | F 0 | border 1",
     "<</Border[0 0 1]/M(D:20240102030405+01'00')/Rect[0.5 1 2.5 3.25]/Subtype/Stamp/Type/Annot>>"},
    {"rect by reference", "/Rect 7 0 R", "not loaded", ""},
    {"no rect", "/Contents (x)", "not loaded", ""},
    {"three numbers", "/Rect [1 2 3]", "error 56: EEC_Wrong_Rectangle_Format Array.Count() != 4", ""},
    {"a string in the rect", "/Rect [1 2 3 (4)]", "error 56: Wrong Rectangle Format type isn't match", ""},
    // Texts.
    {"contents", "/Rect [1 2 3 4] /Contents (Memo)",
     "rect 1 2 3 4 | matrix 2 0 0 2 1 2 | contents Memo"
     " | date D:20240102030405+01'00' | F 0 | border 1",
     Bytes("<</Border[0 0 1]/Contents(\xFE\xFF\0M\0e\0m\0o") +
         ")/M(D:20240102030405+01'00')/Rect[1 2 3 4]/Subtype/Stamp/Type/Annot>>"},
    {"Latin name", "/Rect [1 2 3 4] /NM (Caf\\351-1)",
     "rect 1 2 3 4 | matrix 2 0 0 2 1 2 | name Café-1 | date D:20240102030405+01'00' | F 0 | border 1",
     "<</Border[0 0 1]/M(D:20240102030405+01'00')/NM(Caf\xE9-1)/Rect[1 2 3 "
     "4]/Subtype/Stamp/Type/Annot>>"},
    // A name no single-byte code page holds is kept whole and written as UTF-16.
    {"non-Latin name", "/Rect [1 2 3 4] /NM <FEFF041A043B044E04470020937597F3>",
     "rect 1 2 3 4 | matrix 2 0 0 2 1 2 | name Ключ 鍵音 | date D:20240102030405+01'00' | F 0 | border 1",
     Bytes("<</Border[0 0 1]/M(D:20240102030405+01'00')/NM(\xFE\xFF\x04\x1A\x04;\x04N\x04G\x00 "
           "\x93u\x97\xF3)/Rect[1 2 3 4]/Subtype/Stamp/Type/Annot>>")},
    {"texts by reference are not read", "/Rect [1 2 3 4] /Contents 8 0 R /NM 8 0 R /F 9 0 R /AS 10 0 R",
     kAt + " | border 1", "<</Border[0 0 1]" + kSavedAt + ">>"},
    // Dates.
    {"a date that is a number", "/Rect [1 2 3 4] /M 20240102",
     "rect 1 2 3 4 | matrix 2 0 0 2 1 2 | F 0 | border 1",
     "<</Border[0 0 1]/Rect[1 2 3 4]/Subtype/Stamp/Type/Annot>>"},
    // Flags.
    {"flags", "/Rect [1 2 3 4] /F 6",
     "rect 1 2 3 4 | matrix 2 0 0 2 1 2 | date D:20240102030405+01'00' | F 6 | border 1",
     "<</Border[0 0 1]/F 6" + kSavedAt + ">>"},
    {"flags as a real", "/Rect [1 2 3 4] /F 4.0", kAt + " | border 1", "<</Border[0 0 1]" + kSavedAt + ">>"},
    // Appearances.
    {"a stream under N", "/Rect [1 2 3 4] /AP << /N 5 0 R >>", kAt + " | appearance 5 | border 1",
     "<</AP<</N 5 0 R>>/Border[0 0 1]" + kSavedAt + ">>"},
    {"AP by reference", "/Rect [1 2 3 4] /AP 12 0 R", kAt + " | appearance 5 | border 1",
     "<</AP<</N 5 0 R>>/Border[0 0 1]" + kSavedAt + ">>"},
    {"states", "/Rect [1 2 3 4] /AS /On /AP << /N << /On 5 0 R /Off 6 0 R >> /D << /On 6 0 R >> >>",
     kAt + " | AS On | appearance 5 | border 1",
     "<</AP<</D<</On 6 0 R>>/N<</Off 6 0 R/On 5 0 R>>>>/AS/On/Border[0 0 1]" + kSavedAt + ">>"},
    {"a state N does not have", "/Rect [1 2 3 4] /AS /Other /AP << /N << /On 5 0 R >> >>",
     kAt + " | AS Other | border 1", "<</AP<</N<</On 5 0 R>>>>/AS/Other/Border[0 0 1]" + kSavedAt + ">>"},
    // Entries that are no references to streams are passed over.
    {"entries of other kinds", "/Rect [1 2 3 4] /AP << /N << /On 5 0 R /Num 7 /Arr 7 0 R /Dir [1] >> /R 3 >>",
     kAt + " | border 1", "<</AP<</N<</On 5 0 R>>>>/Border[0 0 1]" + kSavedAt + ">>"},
    // An AP without a normal appearance is none: it is not written back.
    {"only a down appearance", "/Rect [1 2 3 4] /AP << /D 5 0 R >>", kAt + " | border 1",
     "<</Border[0 0 1]" + kSavedAt + ">>"},
    {"an empty AP", "/Rect [1 2 3 4] /AP << >>", kAt + " | border 1", "<</Border[0 0 1]" + kSavedAt + ">>"},
    // One whose N holds nothing drawable is kept as read.
    {"an N of no streams", "/Rect [1 2 3 4] /AP << /N << /Yes << >> >> >>", kAt + " | border 1",
     "<</AP<</N<</Yes<<>>>>>>/Border[0 0 1]" + kSavedAt + ">>"},
    // Borders: widths and dashes written as whole numbers.
    {"border 1.5", "/Rect [1 2 3 4] /Border [0 0 1.5]", kAt + " | border 1.5",
     "<</Border[0 0 1]" + kSavedAt + ">>"},
    {"border 0.5", "/Rect [1 2 3 4] /Border [0 0 0.5]", kAt + " | border 0.5",
     "<</Border[0 0 0]" + kSavedAt + ">>"},
    {"dashed border", "/Rect [1 2 3 4] /Border [0 0 2 [3 2]]", kAt + " | border 2 [3 2]",
     "<</Border[0 0 2 [3 2]]" + kSavedAt + ">>"},
    {"two elements", "/Rect [1 2 3 4] /Border [1 1]", kAt + " | border 1",
     "<</Border[0 0 1]" + kSavedAt + ">>"},
    {"border elements that are no numbers", "/Rect [1 2 3 4] /Border [0 0 /W [3 (x) 1.75]]",
     kAt + " | border 1 [3 1.75]", "<</Border[0 0 1 [3 1]]" + kSavedAt + ">>"},
    {"border by reference", "/Rect [1 2 3 4] /Border 13 0 R", kAt + " | border 3",
     "<</Border[0 0 3]" + kSavedAt + ">>"},
    // Colours.
    {"RGB colour", "/Rect [1 2 3 4] /C [1 0 0.5]", kAt + " | border 1 | C 1 0 0.5",
     "<</Border[0 0 1]/C[1 0 0.5]" + kSavedAt + ">>"},
    {"grey colour", "/Rect [1 2 3 4] /C [0.25]", kAt + " | border 1 | C 0.25",
     "<</Border[0 0 1]/C[0.25]" + kSavedAt + ">>"},
    {"no colour", "/Rect [1 2 3 4] /C []", kAt + " | border 1", "<</Border[0 0 1]" + kSavedAt + ">>"},
    {"two components", "/Rect [1 2 3 4] /C [0.2 0.4]", kAt + " | border 1",
     "<</Border[0 0 1]" + kSavedAt + ">>"},
    // The keys the model does not carry come back as they were.
    {"keys kept", "/Rect [1 2 3 4] /P 3 0 R /StructParent 4 /OC 11 0 R /IC [1 1 0] /T (Reviewer)",
     kAt + " | border 1",
     "<</Border[0 0 1]/IC[1 1 0]" + std::string("/M(D:20240102030405+01'00')") +
         "/OC 11 0 R/P 3 0 R/Rect[1 2 3 4]/StructParent 4/Subtype/Stamp/T(Reviewer)/Type/Annot>>"},
};

std::string Loaded(Annotation& annotation, const PDFObjectDictionary& dictionary, const PDFObject& reference)
{
    bool loaded = false;
    const RaisedError error = CatchEngineError([&] { loaded = annotation.Load(dictionary, &reference); });
    if (error.code != -1)
        return "error " + std::to_string(error.code) + ": " + error.text;
    return loaded ? Describe(annotation) : "not loaded";
}

} // namespace

TEST(AnnotationDictionary, LoadsAndSavesTheCommonKeys)
{
    std::map<int, std::string> objects = kObjects;
    for (size_t i = 0; i < kCases.size(); ++i)
        objects[20 + static_cast<int>(i)] =
            std::string("<< /Type /Annot /Subtype /Stamp ") +
            (kCases[i].entries.find("/M ") == std::string::npos ? "/M " + std::string(kDate) : "") + " " +
            kCases[i].entries + " >>";
    AnnotatedFile file(objects);
    ASSERT_TRUE(file.opened);
    for (size_t i = 0; i < kCases.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const uint32_t number = 20 + static_cast<uint32_t>(i);
        const auto dictionary = file.Dictionary(number);
        ASSERT_NE(dictionary, nullptr);
        PlainAnnotation annotation(file.document);
        const PDFObjectReference reference(number, 0);
        const std::string loaded = Loaded(annotation, *dictionary, reference);
        if (c.loaded.rfind("error ", 0) == 0) {
            // The code, and the message within the exception's text.
            const size_t colon = c.loaded.find(": ");
            EXPECT_EQ(loaded.substr(0, colon), c.loaded.substr(0, colon));
            EXPECT_NE(loaded.find(c.loaded.substr(colon + 2)), std::string::npos) << loaded;
        } else {
            EXPECT_EQ(loaded, c.loaded);
        }
        if (c.saved.empty())
            continue;
        EXPECT_FALSE(annotation.IsModified());
        ASSERT_NE(annotation.GetReference(), nullptr);
        EXPECT_EQ(annotation.GetReference()->GetObjectNumber(), number);
        std::unique_ptr<PDFObjectDictionary> saved = annotation.Save();
        EXPECT_EQ(Written(*saved), c.saved);

        // What was written is written again unchanged once loaded (a dictionary without M loads
        // with the time of loading, which is then written).
        PlainAnnotation again(file.document);
        ASSERT_TRUE(again.Load(*saved, nullptr));
        if (c.saved.find("/M(") != std::string::npos) {
            EXPECT_EQ(Written(*again.Save()), c.saved);
        }
    }
}

// Without M the time of loading becomes the date, and it is written.
TEST(AnnotationDictionary, AnAnnotationWithoutADateTakesTheTimeOfLoading)
{
    AnnotatedFile file({{20, "<< /Type /Annot /Subtype /Stamp /Rect [1 2 3 4] >>"}});
    ASSERT_TRUE(file.opened);
    const std::time_t before = std::time(nullptr);
    PlainAnnotation annotation(file.document);
    ASSERT_TRUE(annotation.Load(*file.Dictionary(20), nullptr));
    const std::time_t after = std::time(nullptr);
    const auto date = annotation.GetModificationDate();
    ASSERT_NE(date, nullptr);
    std::tm fields{};
    fields.tm_year = date->year - 1900;
    fields.tm_mon = date->month - 1;
    fields.tm_mday = date->day;
    fields.tm_hour = date->hour;
    fields.tm_min = date->minute;
    fields.tm_sec = date->second;
    fields.tm_isdst = -1;
    const std::time_t loaded = std::mktime(&fields);
    EXPECT_GE(loaded, before - 1);
    EXPECT_LE(loaded, after + 1);
    const std::string saved = Written(*annotation.Save());
    EXPECT_NE(saved.find("/M(" + std::string(date->ToPDFString().GetData()) + ")"), std::string::npos)
        << saved;
}

// A new annotation writes the common keys only; the setters mark it modified and write what
// they set.
TEST(AnnotationDictionary, ANewAnnotationWritesWhatItWasGiven)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    PlainAnnotation annotation(file.document);
    EXPECT_EQ(Written(*annotation.Save()), "<</Border[0 0 1]/Rect[0 0 0 0]>>");
    EXPECT_FALSE(annotation.IsModified());

    // Kept as given, x1 10 y1 20 x2 5 y2 2: the matrix starts at the first corner.
    annotation.SetRect(Rectangle::ConstructFromValues(10, 2, 5, 20));
    EXPECT_TRUE(annotation.IsModified());
    EXPECT_TRUE(annotation.GetMatrix() == Matrix(5, 0, 0, 18, 10, 20));
    annotation.SetContents(CUString(u"Ж"));
    annotation.SetName(CUString(u"n\u00e9"));
    PDFDate date(CAString("D:20250607080910-03'00'"));
    annotation.SetModificationDate(date);
    annotation.SetColor(0xFF8000u);
    annotation.GetBorder()->width = 2.75f;
    annotation.SetAppearanceState(CAString("Off"));
    EXPECT_EQ(Written(*annotation.Save()),
              std::string("<</AS/Off/Border[0 0 2]/C[0 0.5019608 1]/Contents(\xFE\xFF\x04\x16)"
                          "/M(D:20250607080910-03'00')/NM(n\xE9)/Rect[10 20 5 2]>>"));
}
