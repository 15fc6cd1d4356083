/*
 * Checks how destination arrays become a record of page, fit and coordinates, and how that record
 * is written back. The first test puts each array of a table into a file as its own object, reads
 * it through a reference and compares both the record's fields and its written form. The second
 * looks names up in a Dests dictionary and writes out what it finds. The last one builds
 * destinations from coordinates, without a file. Objects have to be set before the file is opened,
 * since opening is what builds the file the tests read.
 */
#include "engine/document/structure/PDF_Destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/structure/PDF_Named_Destinations.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "tests/engine/document/structure/StructureFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::StructureFile;

namespace {

// An empty written form marks an error case and changes what the fields text means, so a case that
// reads well must give its written form.
struct DestinationCase
{
    std::string array;   // as the file holds it
    std::string fields;  // page, fit, zoom left top right bottom as read; or the error's message
    std::string written; // ToArray's form; empty for an error
};

std::string Fields(const CPDF_Destination& destination)
{
    // A destination names its page by object or by index, never both in this text. An index of -1
    // stands for no page at all.
    std::string page = destination.GetPageReference()
                           ? std::to_string(destination.GetPageReference()->GetObjectNumber()) + " R"
                           : "index " + std::to_string(destination.GetPageIndex());
    auto number = [](float value) { return CAString::ConstructFromReal(value).Str(); };
    // The order here is fixed and is not that of the arrays, where XYZ holds left, top, zoom and
    // FitR holds left, bottom, right, top. So /XYZ 10 20.5 1.25 reads as "1.25 10 20.5 0 0", and
    // /FitR 0 0 612 792 as "0 0 792 612 0".
    return page + " fit " + std::to_string(destination.GetFit()) + " " + number(destination.GetZoom()) + " " +
           number(destination.GetLeft()) + " " + number(destination.GetTop()) + " " +
           number(destination.GetRight()) + " " + number(destination.GetBottom());
}

} // namespace

// Each array read into the record and written back; the errors by code 38 and message.
TEST(CPDF_Destination, ArraysReadAndWrittenBack)
{
    // The number of elements matters as much as the fit, and a reference counts as one: [3 0 R
    // /XYZ 1 2 3 4] has six, one more than XYZ takes. A zoom of 0 is written as null, while a
    // given left or top of 0 stays 0.
    const std::vector<DestinationCase> cases = {
        {"[3 0 R /XYZ null null null]", "3 R fit 0 0 0 0 0 0", "[3 0 R /XYZ null null null]"},
        {"[3 0 R /XYZ 10 20.5 1.25]", "3 R fit 0 1.25 10 20.5 0 0", "[3 0 R /XYZ 10 20.5 1.25]"},
        {"[0 /Fit]", "index 0 fit 1 0 0 0 0 0", "[0 /Fit]"},
        {"[7 /FitB]", "index 7 fit 5 0 0 0 0 0", "[7 /FitB]"},
        {"[3 0 R /FitH 700]", "3 R fit 2 0 0 700 0 0", "[3 0 R /FitH 700]"},
        {"[3 0 R /FitH null]", "3 R fit 2 0 0 0 0 0", "[3 0 R /FitH null]"},
        {"[3 0 R /FitV 36]", "3 R fit 3 0 36 0 0 0", "[3 0 R /FitV 36]"},
        {"[3 0 R /FitBH 12]", "3 R fit 6 0 0 12 0 0", "[3 0 R /FitBH 12]"},
        // A given 0 is the page's edge, not a value left to the reader.
        {"[3 0 R /FitBV 0]", "3 R fit 7 0 0 0 0 0", "[3 0 R /FitBV 0]"},
        {"[3 0 R /XYZ 0 null 0]", "3 R fit 0 0 0 0 0 0", "[3 0 R /XYZ 0 null null]"},
        {"[3 0 R /FitR 0 0 612 792]", "3 R fit 4 0 0 792 612 0", "[3 0 R /FitR 0 0 612 792]"},
        // Five or six elements of another fit read as XYZ without values.
        {"[3 0 R /Foo 1 2 3]", "3 R fit 0 0 0 0 0 0", "[3 0 R /XYZ null null null]"},
        {"[3 0 R /XYZ 1 2 3 4]", "3 R fit 0 0 0 0 0 0", "[3 0 R /XYZ null null null]"},
        // Values that are no numbers read as 0.
        {"[3 0 R /XYZ (x) /y true]", "3 R fit 0 0 0 0 0 0", "[3 0 R /XYZ null null null]"},
        // A first element that is no page ends reading: no page, XYZ, whatever follows.
        {"[/Name /Fit]", "index -1 fit 0 0 0 0 0 0", "[-1 /XYZ null null null]"},
        {"[(x) 5 6 7 8 9 10 11]", "index -1 fit 0 0 0 0 0 0", "[-1 /XYZ null null null]"},
        {"[3 0 R]", "Destination array is broken", ""},
        {"[]", "Destination array is broken", ""},
        {"[3 0 R (Fit)]", "Destination type not Name", ""},
        {"[3 0 R /FitH]", "Unknown Destination format", ""},
        {"[3 0 R /XYZ 1]", "Unknown Destination format", ""},
        {"[3 0 R /XYZ 10 20]", "Wrong Destination Array Count", ""},
        {"[3 0 R /FitR 1 2 3 4 5]", "Wrong Destination Array Count", ""},
    };
    StructureFile pdf;
    // Case n becomes object 20 + n, and the reading loop below relies on the same numbering.
    for (size_t n = 0; n < cases.size(); ++n)
        pdf.SetObject(20 + static_cast<int>(n), cases[n].array);
    pdf.SetObject(60, "<< /Not /AnArray >>");
    CPDF_File& file = pdf.Open();
    for (size_t n = 0; n < cases.size(); ++n) {
        const DestinationCase& c = cases[n];
        SCOPED_TRACE(c.array);
        const PDFObjectReference reference(20 + static_cast<uint32_t>(n), 0);
        const CPDF_Array array(&reference, 38, "Bad Destination");
        // Declared outside the lambda so that the result outlives it. It stays null when the
        // constructor throws, which is what the later ASSERT_TRUE looks for.
        std::unique_ptr<CPDF_Destination> destination;
        ZelkTest::RaisedError error = ZelkTest::CatchEngineError(
            [&] { destination = std::make_unique<CPDF_Destination>(array, file); });
        if (c.written.empty()) {
            EXPECT_EQ(error.code, 38);
            EXPECT_TRUE(error.HasLine("Message: " + c.fields)) << error.text;
            continue;
        }
        ASSERT_TRUE(destination) << error.text;
        EXPECT_EQ(Fields(*destination), c.fields);
        EXPECT_EQ(ZelkTest::Written(*destination->ToArray()), c.written);
    }
}

TEST(CPDF_Named_Destinations, NamesResolveThroughTheDestsDictionary)
{
    StructureFile pdf("/Dests 20 0 R");
    // The entries cover an array, a dictionary with the array under D, and both reached through
    // references: /indirect goes to object 21, whose D goes to 22. The last three hold no
    // destination, each in a different way.
    pdf.SetObject(
        20, "<< /direct [3 0 R /Fit] /indirect 21 0 R /wrapped << /D [0 /FitH 5] >> /broken << /S /GoTo >> "
            "/number 7 /wrappedNumber << /D 9 >> >>");
    pdf.SetObject(21, "<< /D 22 0 R >>");
    pdf.SetObject(22, "[3 0 R /XYZ 1 2 3]");
    CPDF_File& file = pdf.Open();
    const CPDF_Named_Destinations dests(file, CPDF_Dictionary(PDFObjectReference(20, 0)));
    auto written = [&](const char* name) {
        std::unique_ptr<CPDF_Destination> found = dests.Find(CAString(name));
        return found ? ZelkTest::Written(*found->ToArray()) : std::string("(none)");
    };
    EXPECT_EQ(written("direct"), "[3 0 R /Fit]");
    EXPECT_EQ(written("indirect"), "[3 0 R /XYZ 1 2 3]");
    EXPECT_EQ(written("wrapped"), "[0 /FitH 5]");
    // A value that is neither array nor dictionary counts as a missing name and gives null. A
    // dictionary without D, or with a D that is no array, raises error 38 instead.
    EXPECT_EQ(written("number"), "(none)");
    EXPECT_EQ(written("absent"), "(none)");

    ZelkTest::RaisedError error = ZelkTest::CatchEngineError([&] { dests.Find(CAString("broken")); });
    EXPECT_EQ(error.code, 38);
    EXPECT_TRUE(error.HasLine("Message: Destination Wrong Structure"));
    EXPECT_TRUE(error.HasLine("In function: Zelk::CPDF_Named_Destinations::Find")) << error.text;
    error = ZelkTest::CatchEngineError([&] { dests.Find(CAString("wrappedNumber")); });
    EXPECT_EQ(error.code, 38);
    EXPECT_TRUE(error.HasLine("Message: Bad Destination"));

    // Without a Dests dictionary no name leads anywhere.
    const CPDF_Named_Destinations none(file, CPDF_Dictionary());
    // The name exists in the file, but this lookup was given an empty dictionary. It returns null
    // and raises no error.
    EXPECT_EQ(none.Find(CAString("direct")), nullptr);
}

// Destinations made by picking a position: to a page object, or to a page number of another file.
TEST(CPDF_Destination, PickedPositionsAreWrittenAsXYZ)
{
    const PDFObjectReference page(12, 0);
    // The coordinates are passed as left, top and zoom, the order of the XYZ array. Object 12 need
    // not exist, because the destination only keeps the reference.
    const std::unique_ptr<CPDF_Destination> local = CPDF_Destination::NewXYZ(page, 72, 500.5f, 1.25f);
    EXPECT_EQ(Fields(*local), "12 R fit 0 1.25 72 500.5 0 0");
    EXPECT_EQ(ZelkTest::Written(*local->ToArray()), "[12 0 R /XYZ 72 500.5 1.25]");
    // Another file's objects cannot be referred to from here, so the page goes in as the plain
    // number 2 and is written that way.
    const std::unique_ptr<CPDF_Destination> remote = CPDF_Destination::NewRemoteXYZ(2, 10, 20, 1);
    EXPECT_TRUE(remote->IsPageByIndex());
    EXPECT_EQ(ZelkTest::Written(*remote->ToArray()), "[2 /XYZ 10 20 1]");
}
