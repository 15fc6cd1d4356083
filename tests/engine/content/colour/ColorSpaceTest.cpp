#include <gtest/gtest.h>

#include <typeindex>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/colour/ColourTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

using ListException = ZelkList<float>::ZelkListException;

// A Separation tint 0 ... 1 to CMYK 0 t t 0, and calculator transforms for two colorants.
constexpr const char* kTintToRed = "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]/N 1>>";

FixtureObjects SpacesFile()
{
    FixtureObjects content;
    content.objects = {
        {10, "[/CalGray<</WhitePoint[0.9 1 0.8]/BlackPoint[0.1 0.2 0.3]/Gamma 2.2>>]"},
        {11, "[/CalGray<</Gamma 2/WhitePoint[1 1]>>]"},
        {12, "[/CalRGB 50 0 R]"},
        {13, "[/CalRGB<</Gamma[1.8 2.2 2.4]/Matrix[1 2 3 4 5 6 7 8 9]/WhitePoint/Bad>>]"},
        {14, "[/Lab<</Range[-128 127 -128 127]>>]"},
        {15, "[/Lab<</Range[-86.5 98.2 -107.9 94.5]/WhitePoint[0.9642 1 0.8249]>>]"},
        {16, "[/ICCBased 60 0 R]"},
        {17, "[/ICCBased 61 0 R]"},
        {18, "[/ICCBased 62 0 R]"},
        {19, "[/ICCBased 1 0 R]"},
        {20, "[/Indexed/DeviceRGB 1<FF000000FF00>]"},
        {21, "[/I/RGB 3 63 0 R]"},
        {22, "[/Indexed/DeviceGray 2(A)]"},
        {23, "[/Separation/Spot/DeviceCMYK 70 0 R]"},
        {24, "[/DeviceN [/A /B] /DeviceCMYK 71 0 R]"},
        {25, "[/DeviceN[/A/B]/DeviceCMYK 72 0 R]"},
        {26, "[/Separation/Spot/Nonsense 70 0 R]"},
        {27, "[/Pattern /DeviceRGB]"},
        {28, "[/Pattern]"},
        {29, "[/Indexed 29 0 R 1<00>]"},
        {30, "[/Indexed/DeviceRGB 1 1 0 R]"},
        {31, "[/ICCBased 64 0 R]"},
        {32, "[/Indexed/DeviceGray 0 66 0 R]"},
        {33, "[/Indexed 14 0 R 1<FF8080 004060>]"},
        {66, "(Z)"},
        {50, "<</Gamma[2 2 2]>>"},
        {70, kTintToRed},
    };
    content.streams = {
        {60, "/N 3", "profile"},
        {61, "/N 2", "profile"},
        {62, "/N 3/Alternate[/Lab<</WhitePoint[0.9642 1 0.8249]/Range[-50 50 -50 50]>>]", "profile"},
        {63, "", std::string("\xFF\x00\x00\x00\xFF\x00", 6)},
        {64, "/N 4/Metadata 65 0 R", "profile"},
        {65, "/Type/Metadata/Subtype/XML", "<x/>"},
        // c = a, m = b, y = k = 0.
        {71, "/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{ 0 0 }"},
        // Two outputs only.
        {72, "/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1]", "{ }"},
    };
    return content;
}

template <class T> std::shared_ptr<T> As(const std::shared_ptr<ColorSpace>& space)
{
    return std::dynamic_pointer_cast<T>(space);
}

} // namespace

// Each family reads its parameters: CIE dictionaries only when direct, Lab's range truncated
// toward zero, ICCBased's alternate from Alternate or N, Indexed from a string or a stream.
TEST(ColorSpaceLoad, FamiliesReadTheirParameters)
{
    ColourFile file(SpacesFile());

    const auto calGray = As<ColorSpaceCalGray>(file.Direct(10));
    ASSERT_NE(calGray, nullptr);
    EXPECT_EQ(calGray->GetFamily(), ECS_CalGray);
    EXPECT_EQ(calGray->GetWhitePoint(), (std::array<float, 3>{0.9f, 1.0f, 0.8f}));
    EXPECT_EQ(calGray->GetBlackPoint(), (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_FLOAT_EQ(calGray->GetGamma(), 2.2f);
    const auto shortWhite = As<ColorSpaceCalGray>(file.Direct(11));
    EXPECT_FLOAT_EQ(shortWhite->GetGamma(), 2.0f);
    EXPECT_EQ(shortWhite->GetWhitePoint(), (std::array<float, 3>{1.0f, 1.0f, 1.089f}));

    // A parameter dictionary given by reference leaves every default.
    const auto byReference = As<ColorSpaceCalRGB>(file.Direct(12));
    EXPECT_EQ(byReference->GetGamma(), (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(byReference->GetMatrix(), (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    const auto calRGB = As<ColorSpaceCalRGB>(file.Direct(13));
    EXPECT_EQ(calRGB->GetGamma(), (std::array<float, 3>{1.8f, 2.2f, 2.4f}));
    EXPECT_EQ(calRGB->GetMatrix(), (std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(calRGB->GetWhitePoint(), (std::array<float, 3>{0.9505f, 1.0f, 1.089f}));

    EXPECT_EQ(As<ColorSpaceLab>(file.Direct(14))->GetRange(), (std::array<int32_t, 4>{-128, 127, -128, 127}));
    EXPECT_EQ(As<ColorSpaceLab>(file.Direct(15))->GetRange(), (std::array<int32_t, 4>{-86, 98, -107, 94}));

    Repository& resources = file.Resources();
    const auto rgbProfile = As<ColorSpaceICCBased>(file.Direct(16));
    EXPECT_EQ(rgbProfile->GetComponentCount(), 3);
    EXPECT_EQ(rgbProfile->GetAlternate(), resources.GetColorSpaces().GetDeviceRGB());
    const auto twoChannels = As<ColorSpaceICCBased>(file.Direct(17));
    EXPECT_EQ(twoChannels->GetComponentCount(), 2);
    EXPECT_EQ(twoChannels->GetAlternate(), resources.GetColorSpaces().GetDeviceGray());
    EXPECT_NE(As<ColorSpaceLab>(As<ColorSpaceICCBased>(file.Direct(18))->GetAlternate()), nullptr);

    const ColorSpaceParts literal = As<ColorSpaceIndexed>(file.Direct(20))->GetParts();
    EXPECT_EQ(literal.space, resources.GetColorSpaces().GetDeviceRGB());
    EXPECT_EQ(literal.hival, 1);
    EXPECT_EQ(*literal.lookup, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
    const ColorSpaceParts stream = As<ColorSpaceIndexed>(file.Direct(21))->GetParts();
    EXPECT_EQ(stream.hival, 3);
    EXPECT_EQ(*stream.lookup, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));

    // A lookup table stored as a string object of its own.
    EXPECT_EQ(*As<ColorSpaceIndexed>(file.Direct(32))->GetParts().lookup, (std::vector<uint8_t>{'Z'}));

    const auto separation = As<ColorSpaceSeparation>(file.Direct(23));
    EXPECT_EQ(separation->GetComponentCount(), 1);
    EXPECT_EQ(separation->GetAlternate(), resources.GetColorSpaces().GetDeviceCMYK());
    EXPECT_NE(separation->GetParts().function, nullptr);
    EXPECT_EQ(file.Direct(24)->GetComponentCount(), 2);

    EXPECT_EQ(As<ColorSpacePattern>(file.Direct(27))->GetUnderlying(),
              resources.GetColorSpaces().GetDeviceRGB());
    EXPECT_EQ(As<ColorSpacePattern>(file.Direct(28))->GetUnderlying(), nullptr);
}

// A profile or lookup reference to something other than a stream is a broken file and raises;
// a space that names itself ends at the nesting limit instead of recursing for ever.
TEST(ColorSpaceLoad, BrokenReferencesRaiseAndCyclesEnd)
{
    ColourFile file(SpacesFile());
    for (uint32_t number : {19u, 30u}) {
        SCOPED_TRACE(number);
        try {
            file.Direct(number);
            ADD_FAILURE() << "no error";
        } catch (const CObjects_Exception& error) {
            EXPECT_EQ(error.GetCode(), 19);
        }
    }
    std::shared_ptr<ColorSpace> looped;
    ASSERT_NO_THROW(looped = file.ByReference(29));
    ASSERT_NE(looped, nullptr);
    ASSERT_NO_THROW(looped->MakeColorFromComponents(std::vector<float>{1.0f}));
}

// Spaces write themselves back as their reference; device spaces as their name, Indexed as the
// four-element array, and other direct arrays as they were read.
TEST(ColorSpaceSave, SavedFormsKeepWhatWasRead)
{
    ColourFile file(SpacesFile());
    Repository& resources = file.Resources();
    EXPECT_EQ(Written(file.ByReference(13)->Save(resources).get()), "13 0 R");
    EXPECT_EQ(Written(file.ByReference(23)->Save(resources).get()), "23 0 R");
    EXPECT_EQ(Written(resources.GetColorSpaces().GetDeviceCMYK()->Save(resources).get()), "/DeviceCMYK");
    EXPECT_EQ(Written(resources.GetColorSpaces().GetPattern()->Save(resources).get()), "/Pattern");
    EXPECT_EQ(Written(file.Direct(28)->Save(resources).get()), "/Pattern");
    EXPECT_EQ(Written(file.Direct(27)->Save(resources).get()), "[/Pattern /DeviceRGB]");
    EXPECT_EQ(Written(file.Direct(15)->Save(resources).get()),
              Written(file.document.Object(15)->Clone().get()));
    EXPECT_EQ(Written(file.Direct(24)->Save(resources).get()), "[/DeviceN [/A /B] /DeviceCMYK 71 0 R]");

    const std::unique_ptr<PDFObject> indexed = file.Direct(20)->Save(resources);
    const auto* array = ObjectCast<PDFObjectArray>(indexed.get());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Count(), 4);
    EXPECT_EQ(Written(array->At(0)), "/Indexed");
    EXPECT_EQ(Written(array->At(1)), "/DeviceRGB");
    EXPECT_EQ(Written(array->At(2)), "1");
    const auto* lookup = ObjectCast<PDFObjectLiteral>(array->At(3));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->GetBytes().Str(), std::string("\xFF\x00\x00\x00\xFF\x00", 6));
    // A short table is written as far as it goes, never read past.
    const std::unique_ptr<PDFObject> shortTable = file.Direct(22)->Save(resources);
    EXPECT_EQ(
        ObjectCast<PDFObjectLiteral>(ObjectCast<PDFObjectArray>(shortTable.get())->At(3))->GetBytes().Str(),
        "A");
}

// Under an optimised save that removes metadata from ICC-based spaces, the profile loses its
// Metadata and the space's array object is replaced by [/ICCBased profile].
TEST(ColorSpaceSave, OptimisedSaveDropsProfileMetadata)
{
    ColourFile file(SpacesFile());
    Repository& resources = file.Resources();
    const std::shared_ptr<ColorSpace> space = file.ByReference(31);
    MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    EXPECT_EQ(Written(space->Save(resources).get()), "31 0 R");
    EXPECT_NE(ObjectCast<PDFObjectStream>(file.document.Object(64).get())->Get("Metadata"), nullptr);

    OptimizeSettingsBase::SetOptimizeEnabled(true);
    settings.SetEnabled(true);
    settings.SetColorSpaces(true);
    const std::unique_ptr<PDFObject> saved = space->Save(resources);
    OptimizeSettingsBase::SetOptimizeEnabled(false);
    settings.SetEnabled(false);
    settings.SetColorSpaces(false);

    EXPECT_EQ(Written(saved.get()), "31 0 R");
    EXPECT_EQ(ObjectCast<PDFObjectStream>(file.document.Object(64).get())->Get("Metadata"), nullptr);
    EXPECT_EQ(Written(file.document.Object(31).get()), "[/ICCBased 64 0 R]");
}

// The packed-RGB operators of the families that have one.
TEST(ColorSpace, MakeColorOperatorByFamily)
{
    ColourFile file(SpacesFile());
    ColorSpaceRepository& builtIn = file.Resources().GetColorSpaces();
    const auto operands = [](const std::shared_ptr<CPOP_sc>& op) {
        return op ? std::vector<float>(op->GetComponents().begin(), op->GetComponents().end())
                  : std::vector<float>{-1.0f};
    };
    EXPECT_EQ(operands(builtIn.GetDeviceCMYK()->MakeColorOperator(0xFF8000)),
              (std::vector<float>{0.0f, 1.0f - 128.0f / 255.0f, 1.0f, 0.0f}));
    EXPECT_EQ(operands(builtIn.GetDeviceCMYK()->MakeColorOperator(0x336699)),
              (std::vector<float>{0.8f, 0.6f, 1.0f - 0x99 / 255.0f, 1.0f - 0x99 / 255.0f}));
    EXPECT_EQ(operands(builtIn.GetDeviceRGB()->MakeColorOperator(0x00FF80)),
              (std::vector<float>{0.0f, 1.0f, 128.0f / 255.0f}));
    EXPECT_EQ(operands(builtIn.GetDeviceGray()->MakeColorOperator(0x30FF00)),
              (std::vector<float>{0x12F / 3.0f / 255.0f}));
    EXPECT_EQ(operands(file.Direct(10)->MakeColorOperator(0xFFFFFF)), (std::vector<float>{1.0f}));
    EXPECT_EQ(operands(file.Direct(20)->MakeColorOperator(0x00FF00)), (std::vector<float>{1.0f}));
    for (uint32_t none : {13u, 14u, 16u, 23u, 24u, 27u})
        EXPECT_EQ(file.Direct(none)->MakeColorOperator(0xFF0000), nullptr) << none;
}

// Indexed: the operand truncated and clamped selects the entry; missing bytes read as 0.
TEST(ColorSpace, IndexedColoursSelectPaletteEntries)
{
    ColourFile file(SpacesFile());
    const std::shared_ptr<ColorSpace> space = file.Direct(20);
    struct Case
    {
        float operand;
        int32_t index;
        uint32_t argb;
    };
    for (const Case& c : {Case{1.7f, 1, 0xFF00FF00u}, Case{-3.0f, 0, 0xFFFF0000u}, Case{5.0f, 1, 0xFF00FF00u},
                          Case{0.99f, 0, 0xFFFF0000u}}) {
        SCOPED_TRACE(c.operand);
        const auto color = std::dynamic_pointer_cast<ColorIndexed>(space->MakeColor(Fill({c.operand})));
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->GetIndex(), c.index);
        EXPECT_EQ(color->ToARGB(1.0f), c.argb);
        EXPECT_EQ(color->GetColorSpace(), space);
    }
    const auto base = std::dynamic_pointer_cast<ColorDeviceRGB>(
        std::dynamic_pointer_cast<ColorIndexed>(space->MakeColor(Fill({1.0f})))->GetBase());
    EXPECT_EQ(base->GetComponents(), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    // Entries 2 and 3 of a six-byte RGB table are beyond it: black.
    EXPECT_EQ(ARGBOf(*file.Direct(21), {3.0f}), 0xFF000000u);
    // "A" is entry 0 of a gray table; entries 1 and 2 are missing.
    EXPECT_EQ(ARGBOf(*file.Direct(22), {0.0f}), 0xFF414141u);
    EXPECT_EQ(ARGBOf(*file.Direct(22), {2.0f}), 0xFF000000u);
    // A Lab palette's bytes span L 0 ... 100 and a, b over the space's range (-128 ... 127).
    const auto lab = std::dynamic_pointer_cast<ColorLab>(
        std::dynamic_pointer_cast<ColorIndexed>(file.Direct(33)->MakeColor(Fill({0.0f})))->GetBase());
    ASSERT_NE(lab, nullptr);
    EXPECT_FLOAT_EQ(lab->GetL(), 100.0f);
    EXPECT_NEAR(lab->GetA(), 0.0f, 0.01f);
    EXPECT_NEAR(lab->GetB(), 0.0f, 0.01f);
    EXPECT_EQ(ARGBOf(*file.Direct(33), {0.0f}) & 0xFFFFFFu,
              ARGBOf(*file.Direct(14), {100.0f, 0.0f, 0.0f}) & 0xFFFFFFu);
    const auto dark = std::dynamic_pointer_cast<ColorLab>(
        std::dynamic_pointer_cast<ColorIndexed>(file.Direct(33)->MakeColor(Fill({1.0f})))->GetBase());
    EXPECT_FLOAT_EQ(dark->GetL(), 0.0f);
    EXPECT_NEAR(dark->GetA(), -128.0f + 64.0f / 255.0f * 255.0f, 0.01f);
    EXPECT_NEAR(dark->GetB(), -128.0f + 96.0f / 255.0f * 255.0f, 0.01f);
}

// Separation and DeviceN go through the tint transform into the alternate space; too few
// outputs raise; a missing alternate gives DeviceGray 0 bound to the space, holding the operands.
TEST(ColorSpace, TintTransformsFeedTheAlternate)
{
    ColourFile file(SpacesFile());
    const std::shared_ptr<ColorSpace> separation = file.Direct(23);
    const auto spot = std::dynamic_pointer_cast<ColorSeparation>(separation->MakeColor(Fill({1.0f})));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetTint(), 1.0f);
    EXPECT_EQ(spot->GetAlternate()->GetComponents(), (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(spot->ToARGB(1.0f), 0xFFFF0000u);

    const std::shared_ptr<ColorSpace> deviceN = file.Direct(24);
    const auto two = std::dynamic_pointer_cast<ColorDeviceN>(deviceN->MakeColor(Fill({1.0f, 0.5f, 9.0f})));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetComponents(), (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(two->GetAlternate()->GetComponents(), (std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_THROW(two->GetColorants().At(2), ListException);

    EXPECT_THROW(file.Direct(25)->MakeColor(Fill({0.5f, 0.5f})), ListException);
    EXPECT_THROW(file.Direct(25)->CreateRowConverter(), ListException);

    const std::shared_ptr<ColorSpace> orphan = file.Direct(26);
    const std::shared_ptr<Color> black = orphan->MakeColor(Fill({1.0f}));
    ASSERT_NE(std::dynamic_pointer_cast<ColorDeviceGray>(black), nullptr);
    EXPECT_EQ(black->GetColorSpace(), orphan);
    EXPECT_EQ(black->ToARGB(1.0f), 0xFF000000u);
    // Shown black, it keeps the operands it was given, to be written back as read; so does a
    // colour the loader makes where the tint transform gives too few outputs.
    EXPECT_EQ(black->GetComponents(), (std::vector<float>{1.0f}));
    const std::shared_ptr<Color> kept = file.Direct(25)->MakeColorAsRead(Fill({0.5f, 0.25f}));
    EXPECT_EQ(kept->GetComponents(), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(kept->ToARGB(1.0f), 0xFF000000u);
    EXPECT_FALSE(kept->IsEqual(file.Direct(25)->MakeColorAsRead(Fill({0.5f, 0.5f}))));
}

// An ICCBased colour is its alternate's class, bound to the ICCBased space; a Lab alternate's
// white point and range apply.
TEST(ColorSpace, ICCBasedColoursAreTheAlternatesBoundToTheProfile)
{
    ColourFile file(SpacesFile());
    const std::shared_ptr<ColorSpace> rgb = file.Direct(16);
    const std::shared_ptr<Color> red = rgb->MakeColor(Fill({1.0f, 0.0f, 0.0f}));
    ASSERT_NE(std::dynamic_pointer_cast<ColorDeviceRGB>(red), nullptr);
    EXPECT_EQ(red->GetColorSpace(), rgb);
    EXPECT_EQ(red->ToARGB(1.0f), 0xFFFF0000u);

    const std::shared_ptr<ColorSpace> lab = file.Direct(18);
    const auto clamped = std::dynamic_pointer_cast<ColorLab>(lab->MakeColor(Fill({50.0f, 80.0f, -80.0f})));
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->GetColorSpace(), lab);
    EXPECT_EQ(clamped->GetComponents(), (std::vector<float>{50.0f, 50.0f, -50.0f}));
    const std::shared_ptr<ColorSpace> alternate = As<ColorSpaceICCBased>(lab)->GetAlternate();
    EXPECT_EQ(clamped->ToARGB(1.0f), alternate->MakeColor(Fill({50.0f, 50.0f, -50.0f}))->ToARGB(1.0f));
    EXPECT_NE(clamped->ToARGB(1.0f), file.Direct(14)->MakeColor(Fill({50.0f, 50.0f, -50.0f}))->ToARGB(1.0f));
}
