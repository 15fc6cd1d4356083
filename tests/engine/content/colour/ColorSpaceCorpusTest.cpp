/*
 * Tries the colour spaces of real files and then writes new ones for other programs to judge. For
 * each tagged corpus file, the test gathers the spaces its objects name, loads them through a
 * Repository, compares row conversion with single colours, and checks that a tagged family turned
 * up. The saving test goes the other way: it puts four spaces into a page's resources, saves the
 * file, has qpdf check it and reads the painted colours from pdftoppm's picture.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/colour/ColourTestSupport.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// These tags select the files, and the table in EverySpaceLoadsAndConverts maps the same tags to
// families. A tag added only here would select files that no family of theirs can satisfy.
constexpr const char* kColourTags[] = {"cs-indexed", "cs-iccbased", "cs-lab",    "cs-separation",
                                       "cs-devicen", "cs-nchannel", "cs-calrgb", "cs-calgray"};

std::vector<CorpusFile> ColourFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        for (const char* tag : kColourTags)
            if (entry.HasTag(tag)) {
                files.push_back(entry);
                // One matching tag is enough; without the break a file with two of them would be
                // listed twice, and GoogleTest needs unique test names.
                break;
            }
    return files;
}

class ColorSpaceCorpus : public testing::TestWithParam<CorpusFile>
{
};

// An image keeps its entries in its stream's dictionary, so streams are looked at first. Anything
// that is neither a stream nor a dictionary gives null.
const PDFObjectDictionary* DictionaryOf(const PDFObject* object)
{
    if (const auto* stream = ObjectCast<PDFObjectStream>(object))
        return &stream->GetDictionary();
    return ObjectCast<PDFObjectDictionary>(object);
}

// The colour-space objects an object of the file names: the ColorSpace of an image or a
// shading, and every entry of a resource dictionary's ColorSpace dictionary.
void SpacesNamedBy(CPDF_File& file, const PDFObject& object, std::vector<std::unique_ptr<PDFObject>>& spaces)
{
    const PDFObjectDictionary* dictionary = DictionaryOf(&object);
    const PDFObject* entry = dictionary ? dictionary->Get("ColorSpace") : nullptr;
    if (!entry)
        return;
    // Holds the loaded object for as long as entry points into it.
    std::shared_ptr<PDFObject> held;
    if (const auto* reference = ObjectCast<PDFObjectReference>(entry)) {
        held = file.LoadObjByRef(*reference);
        // A reference may lead to one space or to a dictionary of named ones. If 12 0 R is an
        // array, the reference itself is kept, so the space is later loaded by reference; if it is
        // a dictionary, its values are collected instead.
        if (!ObjectCast<PDFObjectDictionary>(held.get())) {
            spaces.push_back(entry->Clone());
            return;
        }
        entry = held.get();
    }
    if (const auto* named = ObjectCast<PDFObjectDictionary>(entry)) {
        // The copies outlive the dictionary they come from, and a value that is a reference stays
        // one.
        for (const auto& [name, value] : *named)
            spaces.push_back(value->Clone());
    } else {
        spaces.push_back(entry->Clone());
    }
}

// The family of a space and of the spaces inside it.
void FamiliesOf(const std::shared_ptr<ColorSpace>& space, std::set<int32_t>& families, int depth = 0)
{
    // The depth limit ends the walk for a space that contains itself. An Indexed space over an
    // ICCBased one with a Lab alternate adds three families: Indexed, ICCBased and Lab.
    if (!space || depth > ColorSpace::kMaxNesting)
        return;
    families.insert(space->GetFamily());
    if (const auto* indexed = dynamic_cast<const ColorSpaceIndexed*>(space.get()))
        FamiliesOf(indexed->GetBase(), families, depth + 1);
    if (const auto* tinted = dynamic_cast<const ColorSpaceTinted*>(space.get()))
        FamiliesOf(tinted->GetAlternate(), families, depth + 1);
    if (const auto* iccBased = dynamic_cast<const ColorSpaceICCBased*>(space.get()))
        FamiliesOf(iccBased->GetAlternate(), families, depth + 1);
}

} // namespace

// Every colour space that the pages, forms, images and shadings of the tagged files name loads,
// makes a colour and converts a row of components to the same ARGB as that colour; together the
// spaces of a file cover at least one family its tags name.
TEST_P(ColorSpaceCorpus, EverySpaceLoadsAndConverts)
{
    const CorpusFile& entry = GetParam();
    const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
    if (entry.IsEncrypted() && !password)
        GTEST_SKIP() << "password unknown";
    // Declared before the file, which is given its address, so that it is destroyed after it.
    CriticalSection lock;
    CPDF_File file(&lock);
    try {
        file.Load(CUString::FromUtf8(CorpusPath(entry)));
        SettleFileSecurity(file, CAString(password.value_or("")));
    } catch (const CZelk_Exception&) {
        // A file the engine cannot open says nothing about its colour spaces, so it is skipped;
        // other kinds of exception still fail the test.
        GTEST_SKIP() << "not opened";
    }
    Repository repository(&file);
    std::vector<std::unique_ptr<PDFObject>> objects;
    // Type 1 entries are objects at an offset of their own and type 2 those inside object streams;
    // free entries have nothing to load.
    for (const auto& [number, xref] : file.GetXrefTable()->GetEntries())
        if (xref.type == 1 || xref.type == 2)
            SpacesNamedBy(file, *file.LoadObjByRef(number, xref.generation), objects);

    std::set<int32_t> families;
    for (const std::unique_ptr<PDFObject>& object : objects) {
        SCOPED_TRACE(Written(object->Clone().get()).substr(0, 120));
        std::shared_ptr<ColorSpace> space;
        ASSERT_NO_THROW(space = std::dynamic_pointer_cast<ColorSpace>(
                            repository.GetResource(object.get(), ERK_ColorSpace, 0)));
        // Also catches a resource of another class, for which the cast above gives null.
        ASSERT_NE(space, nullptr);
        FamiliesOf(space, families);
        const size_t n = static_cast<size_t>(space->GetComponentCount());
        std::vector<float> row;
        // Builds four pixels whose components all share one level: with three components the row
        // is 0 0 0, then 0.25 three times, and so on, twelve floats in all.
        for (float level : {0.0f, 0.25f, 0.5f, 1.0f})
            row.insert(row.end(), n, level);
        std::vector<uint32_t> argb(4);
        ASSERT_NO_THROW(space->CreateRowConverter()->Convert(row, argb));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(argb[i],
                      ARGBOf(*space, std::vector<float>(row.begin() + i * n, row.begin() + (i + 1) * n)));
    }
    // NChannel is a kind of DeviceN, so both tags expect the same family.
    const std::pair<const char*, int32_t> tagged[] = {
        {"cs-indexed", ECS_Indexed},       {"cs-iccbased", ECS_ICCBased}, {"cs-lab", ECS_Lab},
        {"cs-separation", ECS_Separation}, {"cs-devicen", ECS_DeviceN},   {"cs-nchannel", ECS_DeviceN},
        {"cs-calrgb", ECS_CalRGB},         {"cs-calgray", ECS_CalGray},
    };
    bool covered = false;
    for (const auto& [tag, family] : tagged)
        covered = covered || (entry.HasTag(tag) && families.count(family) > 0);
    // Has to come before the last check, which a file with no collected spaces would fail.
    if (objects.empty())
        GTEST_SKIP() << "the file's colour spaces are all inline";
    EXPECT_TRUE(covered) << "no space of the tagged families among " << objects.size();
}

INSTANTIATE_TEST_SUITE_P(Corpus, ColorSpaceCorpus, testing::ValuesIn(ColourFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });

// New spaces written into a page's resources make a file that qpdf accepts and that pdftoppm
// paints with the colours chosen: an Indexed fill, a Separation fill through its tint transform,
// a Lab fill and CalRGB, all from spaces that came as direct arrays.
TEST(ColorSpaceSaving, PageWithNewSpacesPassesPeers)
{
    ScratchFolder folder("colour-save");
    FixtureObjects content;
    content.objects = {
        {2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"},
        {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 10]/Contents 4 0 R>>"},
        {10, "[/Indexed/DeviceRGB 1<FF000000FF00>]"},
        {11, "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[1 0 1 0]/N 1>>]"},
        {12, "[/Lab<</WhitePoint[0.9505 1 1.089]>>]"},
        {13, "[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]"},
    };
    // Fills four squares of 10 by 10 points from left to right, one in each space. Operand 1 in A
    // picks the second palette entry, green, and tint 1 in B gives CMYK 1 0 1 0.
    content.streams = {{4, "",
                        "/A cs 1 sc 0 0 10 10 re f /B cs 1 sc 10 0 10 10 re f "
                        "/C cs 100 0 0 sc 20 0 10 10 re f /D cs 0 0 1 sc 30 0 10 10 re f"}};
    ColourFile file(content);
    CPDF_File& pdf = file.document.file;
    auto* catalog = ObjectCast<PDFObjectDictionary>(pdf.LoadObjByRef(1, 0).get());
    ASSERT_NE(catalog, nullptr);
    // The page tree of object 2 is reached only through this entry; without it the readers would
    // find no page.
    catalog->Set(CAString("Pages"), PDFObjectReference(2, 0));
    pdf.MarkChanged(1);

    PageRepository resources(&file.Resources());
    const char* names[] = {"A", "B", "C", "D"};
    // Pairs A to D with objects 10 to 13 in order; the names have to match those the content
    // stream selects.
    for (uint32_t i = 0; i < 4; ++i)
        resources.PutResource(names[i], file.Direct(10 + i));
    std::unique_ptr<PDFObjectDictionary> saved = resources.Save();
    ASSERT_NE(saved, nullptr);
    auto* page = ObjectCast<PDFObjectDictionary>(pdf.LoadObjByRef(3, 0).get());
    page->Set(CAString("Resources"), std::move(saved));
    pdf.MarkChanged(3);

    const auto path = folder / "spaces.pdf";
    {
        // The inner block ends the output's life before qpdf and pdftoppm open the same path.
        CDisk_File output;
        ASSERT_TRUE(output.Create(WidePath(path)));
        ASSERT_TRUE(pdf.Save(output));
    }
    const ProcessResult check = RunProcess({"qpdf", "--check", path.string()});
    // qpdf exits with 0 only when it has neither errors nor warnings to report.
    EXPECT_EQ(check.exitCode, 0) << check.output;

    // At 72 dpi a point is a pixel, so the page comes out 40 by 10. With -singlefile the name gets
    // .ppm and no page number.
    RunPeer({"pdftoppm", "-r", "72", "-singlefile", path.string(), (folder / "page").string()});
    const std::optional<Picture> render = ReadPnm(ReadFile(folder / "page.ppm"));
    ASSERT_TRUE(render && render->width == 40 && render->components == 3);
    const auto pixel = [&](int x) {
        // Row 5 and the columns 5, 15, 25 and 35 lie in the middle of the squares, away from
        // blended edges. For x = 15 the offset is (200 + 15) * 3 = 645.
        const size_t at = (static_cast<size_t>(5) * 40 + static_cast<size_t>(x)) * 3;
        return std::array<int, 3>{render->bytes[at], render->bytes[at + 1], render->bytes[at + 2]};
    };
    EXPECT_EQ(pixel(5), (std::array<int, 3>{0, 255, 0}));
    // Cyan and yellow: green, whatever the peer's CMYK conversion.
    const std::array<int, 3> spot = pixel(15);
    EXPECT_LT(spot[0], 100);
    EXPECT_GT(spot[1], 100);
    EXPECT_LT(spot[2], 100);
    // Lab L 100 is white; CalRGB blue is blue.
    const std::array<int, 3> white = pixel(25);
    // Asks for an average above 220 per channel, which leaves room for the peer's own Lab
    // conversion.
    EXPECT_GT(white[0] + white[1] + white[2], 3 * 220);
    const std::array<int, 3> blue = pixel(35);
    EXPECT_GT(blue[2], 150);
    EXPECT_LT(blue[0], 100);
}
