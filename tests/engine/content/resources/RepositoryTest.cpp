#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/shading/ShadingCoonsPatch.h"
#include "engine/content/shading/ShadingGouraud.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/content/xobjects/XObjectPS.h"
#include "platform/fonts/SystemFonts.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr uint32_t kState = 5; // an ExtGState dictionary, written under generation 3

std::string StateFile()
{
    FixtureObjects content;
    content.objects = {{kState, "<</Type/ExtGState/LW 2>>"}, {6, "[1 2]"}};
    content.generations[kState] = 3;
    return WriteFixture(content);
}

std::type_index TypeOf(const std::shared_ptr<Resource>& resource)
{
    return resource ? std::type_index(typeid(*resource)) : std::type_index(typeid(void));
}

} // namespace

// Each factory picks the class from the object handed to it directly; what it does not
// recognise builds nothing. Built resources are loaded at once and never cached.
TEST(Repository, FactoriesPickTheClassFromTheObject)
{
    struct Case
    {
        int32_t kind;
        std::string body; // a stream's dictionary entries when stream is set
        bool stream;
        std::type_index expected; // void: nothing built
    };
    const std::type_index none(typeid(void));
    const std::vector<Case> cases = {
        {ERK_GraphicsState, "<</Type/ExtGState/LW 2>>", false, typeid(CGraphics_State)},
        {ERK_GraphicsState, "[/ExtGState]", false, none},
        {ERK_GraphicsState, "/Type/ExtGState", true, none},
        {ERK_ColorSpace, "[/CalGray<</WhitePoint[1 1 1]>>]", false, typeid(ColorSpaceCalGray)},
        {ERK_ColorSpace, "[/CalRGB<</WhitePoint[1 1 1]>>]", false, typeid(ColorSpaceCalRGB)},
        {ERK_ColorSpace, "[/Lab<</WhitePoint[1 1 1]>>]", false, typeid(ColorSpaceLab)},
        {ERK_ColorSpace, "[/Indexed/DeviceRGB 0<000000>]", false, typeid(ColorSpaceIndexed)},
        {ERK_ColorSpace, "[/I/DeviceGray 0<00>]", false, typeid(ColorSpaceIndexed)},
        {ERK_ColorSpace, "[/Separation/Spot/DeviceCMYK 1 0 R]", false, typeid(ColorSpaceSeparation)},
        {ERK_ColorSpace, "[/ICCBased 9 0 R]", false, typeid(ColorSpaceICCBased)},
        {ERK_ColorSpace, "[/DeviceN[/A/B]/DeviceCMYK 1 0 R]", false, typeid(ColorSpaceDeviceN)},
        {ERK_ColorSpace, "[/Pattern/DeviceRGB]", false, typeid(ColorSpacePattern)},
        {ERK_ColorSpace, "[]", false, none},
        {ERK_ColorSpace, "[(DeviceRGB)]", false, none},
        {ERK_ColorSpace, "[/devicergb]", false, none},
        {ERK_ColorSpace, "/CalRGB", false, none},
        {ERK_ColorSpace, "<</DeviceRGB 1>>", false, none},
        {ERK_Pattern, "<</PatternType 2/Shading<<>>>>", false, typeid(CPattern_Shading)},
        {ERK_Pattern, "<</PatternType 2.9>>", false, typeid(CPattern_Shading)},
        {ERK_Pattern, "/PatternType 1/PaintType 1", true, typeid(CPattern_Tiling)},
        {ERK_Pattern, "/PatternType 1.0", true, none},
        {ERK_Pattern, "<</PatternType 1>>", false, none},
        {ERK_Pattern, "/PatternType 2", true, none},
        {ERK_Pattern, "<</PatternType/Two>>", false, none},
        {ERK_Pattern, "<</Shading<<>>>>", false, none},
        {ERK_Shading, "<</ShadingType 1>>", false, typeid(ShadingFunction)},
        {ERK_Shading, "<</ShadingType 2.5/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>", false,
         typeid(ShadingAxial)},
        {ERK_Shading, "<</ShadingType 3/Coords[0 0 0 0 0 1]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>",
         false, typeid(ShadingRadial)},
        {ERK_Shading, "/ShadingType 4", true, typeid(ShadingFreeGouraud)},
        {ERK_Shading, "/ShadingType 5", true, typeid(ShadingLatticeGouraud)},
        {ERK_Shading, "/ShadingType 6", true, typeid(ShadingCoonsPatch)},
        {ERK_Shading, "/ShadingType 7", true, typeid(ShadingTensorPatch)},
        {ERK_Shading, "<</ShadingType 4>>", false, none},
        {ERK_Shading, "/ShadingType 2", true, none},
        {ERK_Shading, "<</ShadingType 0>>", false, none},
        {ERK_Shading, "/ShadingType 8", true, none},
        {ERK_Shading, "<</ShadingType/Axial>>", false, none},
        {ERK_XObject, "/Subtype/Image/Width 1/Height 1", true, typeid(XObjectImage)},
        {ERK_XObject, "/Subtype/Form/BBox[0 0 1 1]", true, typeid(XObjectForm)},
        {ERK_XObject, "/Subtype/PS", true, typeid(XObjectPS)},
        {ERK_XObject, "/BBox[0 0 1 1]", true, typeid(XObjectForm)},
        {ERK_XObject, "/Subtype/Unknown", true, typeid(XObjectForm)},
        {ERK_XObject, "/Subtype(Image)", true, typeid(XObjectForm)},
        {ERK_XObject, "<</Subtype/Image>>", false, none},
    };
    FixtureObjects content;
    // The ICC profile the ICCBased space reads its N from.
    content.streams.push_back({9, "/N 1", "icc"});
    for (size_t i = 0; i < cases.size(); ++i) {
        const uint32_t number = static_cast<uint32_t>(10 + i);
        if (cases[i].stream)
            content.streams.push_back({number, cases[i].body, "q Q"});
        else
            content.objects.push_back({number, cases[i].body});
    }
    TestDocument document(WriteFixture(content));
    Repository& repository = *document.repository;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].body);
        const std::shared_ptr<PDFObject> object = document.Object(static_cast<uint32_t>(10 + i));
        const std::shared_ptr<Resource> resource = repository.GetResource(object.get(), cases[i].kind, 0);
        EXPECT_EQ(TypeOf(resource), cases[i].expected);
        if (!resource)
            continue;
        EXPECT_EQ(resource->GetKind(), cases[i].kind);
        EXPECT_TRUE(resource->IsLoaded());
        EXPECT_EQ(resource->GetReference(), nullptr);
        EXPECT_EQ(repository.GetUseCount(resource), -1);
    }
    EXPECT_TRUE(repository.GetColorSpaces().GetCache().empty());
    EXPECT_EQ(repository.GetResource(nullptr, ERK_GraphicsState, 0), nullptr);
    // No repository answers for the properties kind or any other.
    for (int32_t kind : {-1, 6, 7})
        EXPECT_EQ(repository.GetResource(document.Object(10).get(), kind, 0), nullptr);
}

// The device names, their abbreviations and one-element arrays of them give the document's one
// built-in space of the family, neither loaded nor counted; only an array makes a new pattern
// space.
TEST(Repository, BuiltInColourSpacesAreSharedByTheWholeDocument)
{
    TestDocument document(StateFile());
    Repository& repository = *document.repository;
    ColorSpaceRepository& spaces = repository.GetColorSpaces();
    struct Case
    {
        const char* name;
        const std::shared_ptr<ColorSpace>& space;
        int32_t family;
        int32_t components;
        const char* saved;
    };
    const Case cases[] = {
        {"DeviceGray", spaces.GetDeviceGray(), ColorSpace::kFamilyDeviceGray, 1, "/DeviceGray"},
        {"G", spaces.GetDeviceGray(), ColorSpace::kFamilyDeviceGray, 1, "/DeviceGray"},
        {"DeviceRGB", spaces.GetDeviceRGB(), ColorSpace::kFamilyDeviceRGB, 3, "/DeviceRGB"},
        {"RGB", spaces.GetDeviceRGB(), ColorSpace::kFamilyDeviceRGB, 3, "/DeviceRGB"},
        {"DeviceCMYK", spaces.GetDeviceCMYK(), ColorSpace::kFamilyDeviceCMYK, 4, "/DeviceCMYK"},
        {"CMYK", spaces.GetDeviceCMYK(), ColorSpace::kFamilyDeviceCMYK, 4, "/DeviceCMYK"},
        {"Pattern", spaces.GetPattern(), ColorSpace::kFamilyPattern, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFObjectName name(c.name);
        PDFObjectArray array;
        array.AddClone(name);
        const std::shared_ptr<Resource> byName = repository.GetResource(&name, ERK_ColorSpace, 0);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName, c.space);
        EXPECT_EQ(c.space->GetFamily(), c.family);
        EXPECT_EQ(c.space->GetComponentCount(), c.components);
        EXPECT_FALSE(c.space->IsLoaded());
        if (c.saved) {
            EXPECT_EQ(repository.GetResource(&array, ERK_ColorSpace, 0), c.space);
            EXPECT_EQ(Written(c.space->Save(repository).get()), c.saved);
        }
    }
    EXPECT_EQ(std::dynamic_pointer_cast<ColorSpacePattern>(spaces.GetPattern())->GetUnderlying(), nullptr);

    PDFObjectArray patternArray;
    patternArray.AddClone(PDFObjectName("Pattern"));
    patternArray.AddClone(PDFObjectName("DeviceRGB"));
    const std::shared_ptr<Resource> pattern = repository.GetResource(&patternArray, ERK_ColorSpace, 0);
    EXPECT_NE(pattern, spaces.GetPattern());
    EXPECT_EQ(TypeOf(pattern), std::type_index(typeid(ColorSpacePattern)));
}

// A colour space stored as an indirect name is the built-in space all the same, and stays the
// untouched shared one: it takes no reference from the object and enters no cache.
TEST(Repository, BuiltInSpaceThroughAReferenceStaysShared)
{
    TestDocument document(WriteFixture({{{7, "/DeviceRGB"}}, {}, {}}));
    Repository& repository = *document.repository;
    PDFObjectReference reference(7, 0);
    const std::shared_ptr<Resource> space = repository.GetResource(&reference, ERK_ColorSpace, 0);
    EXPECT_EQ(space, repository.GetColorSpaces().GetDeviceRGB());
    EXPECT_EQ(space->GetReference(), nullptr);
    EXPECT_TRUE(repository.GetColorSpaces().GetCache().empty());
    EXPECT_EQ(Written(space->Save(repository).get()), "/DeviceRGB");
}

// One object number is one resource, whatever generation a reference names; the resource keeps
// the reference of the object as the file holds it and writes itself back as that. Direct
// objects are built anew for each request.
TEST(Repository, IndirectResourcesAreSharedAcrossGenerationsAndDirectOnesNeverCached)
{
    TestDocument document(StateFile());
    Repository& repository = *document.repository;
    PDFObjectReference asWritten(kState, 3);
    PDFObjectReference otherGeneration(kState, 0);
    const std::shared_ptr<Resource> first = repository.GetResource(&asWritten, ERK_GraphicsState, 0);
    const std::shared_ptr<Resource> second = repository.GetResource(&otherGeneration, ERK_GraphicsState, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(repository.GetUseCount(first), 2);
    EXPECT_EQ(repository.GetGraphicsStates().GetCache().size(), 1u);
    ASSERT_NE(first->GetReference(), nullptr);
    EXPECT_EQ(first->GetReference()->GetGeneration(), 3);
    EXPECT_EQ(Written(first->Save(repository).get()), "5 3 R");

    const std::shared_ptr<PDFObject> direct = document.Object(kState);
    const std::shared_ptr<Resource> one = repository.GetResource(direct.get(), ERK_GraphicsState, 0);
    const std::shared_ptr<Resource> two = repository.GetResource(direct.get(), ERK_GraphicsState, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, two);
    EXPECT_NE(one, first);
    EXPECT_EQ(repository.GetGraphicsStates().GetCache().size(), 1u);
    // A graphics state of a direct object writes itself as a new object of the file.
    EXPECT_EQ(WrittenThrough(document.file, one->Save(repository)), "<</LW 2>>");
}

// Every request by reference counts a use; at use count 0 the resource frees its data, and the
// next request loads it again from the file. Release never takes the count below 0, and a
// resource made from a direct object is never unloaded.
TEST(Repository, UseCountsThroughUnloadAndReload)
{
    WatchedGraphicsStates watched;
    TestDocument document(StateFile());
    Repository& repository = *document.repository;
    PDFObjectReference reference(kState, 3);
    const std::shared_ptr<Resource> state = repository.GetResource(&reference, ERK_GraphicsState, 0);
    repository.GetResource(&reference, ERK_GraphicsState, 0);
    EXPECT_EQ(repository.GetUseCount(state), 2);
    EXPECT_EQ(watched.Log().loads, 1);

    repository.Release(state);
    EXPECT_TRUE(state->IsLoaded());
    repository.Release(state);
    EXPECT_FALSE(state->IsLoaded());
    EXPECT_EQ(watched.Log().unloads, 1);
    repository.Release(state);
    EXPECT_EQ(repository.GetUseCount(state), 0);
    EXPECT_EQ(watched.Log().unloads, 1);
    EXPECT_EQ(repository.GetGraphicsStates().GetCache().size(), 1u);

    EXPECT_EQ(repository.GetResource(&reference, ERK_GraphicsState, 0), state);
    EXPECT_TRUE(state->IsLoaded());
    EXPECT_EQ(repository.GetUseCount(state), 1);
    EXPECT_EQ(watched.Log().loads, 2);

    const std::shared_ptr<PDFObject> object = document.Object(kState);
    const std::shared_ptr<Resource> direct = repository.GetResource(object.get(), ERK_GraphicsState, 0);
    direct->Unload();
    repository.Release(direct);
    EXPECT_TRUE(direct->IsLoaded());
    EXPECT_EQ(watched.Log().unloads, 1);
}

// A shading pattern holds one use of its shading and of its graphics state while it is loaded
// and gives them back when it unloads: what it painted with goes with it, unless someone else
// (a page's sh) still uses it, and both come back when the pattern is loaded again.
TEST(Repository, AShadingPatternsShadingUnloadsWithIt)
{
    FixtureObjects content;
    content.objects = {{7, "<</PatternType 2/Shading 8 0 R/ExtGState 9 0 R>>"},
                       {8, "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]"
                           "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>"},
                       {9, "<</Type/ExtGState/SM 0.1>>"}};
    TestDocument document(WriteFixture(content));
    Repository& repository = *document.repository;
    PDFObjectReference patternReference(7, 0);
    PDFObjectReference shadingReference(8, 0);
    const auto pattern =
        std::dynamic_pointer_cast<CPattern_Shading>(repository.GetResource(&patternReference, ERK_Pattern, 0));
    ASSERT_NE(pattern, nullptr);
    const std::shared_ptr<Resource> shading = pattern->GetShading();
    const std::shared_ptr<Resource> state = pattern->GetExtGState();
    ASSERT_NE(shading, nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(repository.GetUseCount(shading), 1);
    EXPECT_EQ(repository.GetUseCount(state), 1);

    // A second user of the shading keeps it through the pattern's unloading.
    EXPECT_EQ(repository.GetResource(&shadingReference, ERK_Shading, 0), shading);
    repository.Release(pattern);
    EXPECT_FALSE(pattern->IsLoaded());
    EXPECT_EQ(repository.GetUseCount(shading), 1);
    EXPECT_TRUE(shading->IsLoaded());
    EXPECT_EQ(repository.GetUseCount(state), 0);
    EXPECT_FALSE(state->IsLoaded());
    repository.Release(shading);
    EXPECT_FALSE(shading->IsLoaded());

    // Loaded again, the pattern takes both again; unloaded, it lets both go.
    EXPECT_EQ(repository.GetResource(&patternReference, ERK_Pattern, 0), pattern);
    EXPECT_EQ(pattern->GetShading(), shading);
    EXPECT_TRUE(shading->IsLoaded());
    EXPECT_EQ(repository.GetUseCount(shading), 1);
    EXPECT_EQ(repository.GetUseCount(state), 1);
    repository.Release(pattern);
    EXPECT_EQ(repository.GetUseCount(shading), 0);
    EXPECT_FALSE(shading->IsLoaded());
    EXPECT_EQ(repository.GetUseCount(state), 0);
}

// A number the file lacks, or an object the factory does not take, gives nothing and leaves the
// cache as it was; so does a resource whose loading fails, whose error reaches the caller.
TEST(Repository, NothingIsCachedForObjectsThatGiveNoResource)
{
    WatchedGraphicsStates watched;
    TestDocument document(StateFile());
    Repository& repository = *document.repository;
    PDFObjectReference missing(99, 0);
    PDFObjectReference array(6, 0);
    EXPECT_EQ(repository.GetResource(&missing, ERK_GraphicsState, 0), nullptr);
    EXPECT_EQ(repository.GetResource(&array, ERK_GraphicsState, 0), nullptr);
    EXPECT_TRUE(repository.GetGraphicsStates().GetCache().empty());

    PDFObjectReference reference(kState, 0);
    watched.Log().fail = true;
    EXPECT_THROW(repository.GetResource(&reference, ERK_GraphicsState, 0), CResources_Exception);
    EXPECT_TRUE(repository.GetGraphicsStates().GetCache().empty());

    // A reload that fails counts no use; the next one that succeeds counts one.
    watched.Log().fail = false;
    const std::shared_ptr<Resource> state = repository.GetResource(&reference, ERK_GraphicsState, 0);
    repository.Release(state);
    ASSERT_FALSE(state->IsLoaded());
    watched.Log().fail = true;
    EXPECT_THROW(repository.GetResource(&reference, ERK_GraphicsState, 0), CResources_Exception);
    EXPECT_FALSE(state->IsLoaded());
    EXPECT_EQ(repository.GetUseCount(state), 0);
    watched.Log().fail = false;
    EXPECT_EQ(repository.GetResource(&reference, ERK_GraphicsState, 0), state);
    EXPECT_EQ(repository.GetUseCount(state), 1);
}

// Register puts a resource under a number with use count 0, replacing what the number held;
// later requests for the number get it. Nothing else can be registered.
TEST(Repository, RegisterReplacesTheEntryOfTheNumber)
{
    TestDocument document(StateFile());
    Repository& repository = *document.repository;
    PDFObjectReference reference(kState, 0);
    const std::shared_ptr<Resource> loaded = repository.GetResource(&reference, ERK_GraphicsState, 0);
    const auto written = std::make_shared<CGraphics_State>();
    written->SetReference(PDFObjectReference(kState, 0));
    EXPECT_TRUE(repository.Register(kState, written));
    EXPECT_EQ(repository.GetUseCount(written), 0);
    EXPECT_EQ(repository.GetUseCount(loaded), -1);
    EXPECT_EQ(repository.GetResource(&reference, ERK_GraphicsState, 0), written);
    EXPECT_EQ(repository.GetUseCount(written), 1);

    EXPECT_FALSE(repository.Register(9, nullptr));
    struct PropertyList : Resource
    {
        PropertyList() : Resource(ERK_Properties, 0) {}
        void DoLoad(PDFObject&, ResourceContext&) override {}
        std::unique_ptr<PDFObject> DoSave(ResourceContext&) override { return nullptr; }
        void DoUnload() override {}
    };
    EXPECT_FALSE(repository.Register(9, std::make_shared<PropertyList>()));
    repository.AddUser(std::make_shared<PropertyList>()); // left alone
}

// A PostScript XObject reads nothing, draws nothing, has an empty box and writes back the
// object it came from, unchanged.
TEST(Repository, PostScriptXObjectWritesBackItsOwnObject)
{
    FixtureObjects content;
    content.streams = {{8, "/Subtype/PS", "0 0 moveto"}};
    TestDocument document(WriteFixture(content));
    Repository& repository = *document.repository;
    PDFObjectReference reference(8, 0);
    const auto xObject =
        std::dynamic_pointer_cast<XObjectPS>(repository.GetResource(&reference, ERK_XObject, 0));
    ASSERT_NE(xObject, nullptr);
    EXPECT_EQ(xObject->GetSubtype(), XObject::kSubtypePS);
    EXPECT_EQ(Written(xObject->Save(repository).get()), "8 0 R");
    const Rectangle box = xObject->GetBBox();
    EXPECT_EQ(box.x1, 0.0f);
    EXPECT_EQ(box.x2, 0.0f);
    EXPECT_EQ(box.y1, 0.0f);
    EXPECT_EQ(box.y2, 0.0f);

    const std::shared_ptr<PDFObject> stream = document.Object(8);
    const std::shared_ptr<Resource> direct = repository.GetResource(stream.get(), ERK_XObject, 0);
    EXPECT_EQ(direct->Save(repository), nullptr);
}

// Font ids count down from the top; a font built from a font dictionary always takes the next
// one, whatever id was asked for.
TEST(Repository, FontIdsCountDownFromTheTop)
{
    ScopedTestFonts fonts;
    TestDocument document(WriteFixture({{{4, "<</Type/Font/BaseFont/Alpha>>"}}, {}, {}}));
    Repository& repository = *document.repository;
    EXPECT_EQ(repository.NextFontId(), 2147483647);
    EXPECT_EQ(repository.NextFontId(), 2147483646);
    PDFObjectReference reference(4, 0);
    const std::shared_ptr<Resource> font = repository.GetResource(&reference, ERK_Font, 17);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetId(), 2147483645);
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_EQ(std::dynamic_pointer_cast<TestFont>(font)->GetFreeType(), repository.GetFonts().GetFreeType());
}

// The list holds the cached fonts by display name; fonts of one name keep the order of their
// object numbers; fonts built from names or direct dictionaries are not listed.
TEST(Repository, ListFontsSortsTheCachedFontsByDisplayName)
{
    ScopedTestFonts fonts;
    FixtureObjects content;
    content.objects = {{4, "<</BaseFont/Zeta>>"},
                       {5, "<</BaseFont/ABCDEF+Arial-BoldMT/Embedded true>>"},
                       {6, "<</BaseFont/Same>>"},
                       {7, "<</BaseFont/Same>>"}};
    TestDocument document(WriteFixture(content));
    Repository& repository = *document.repository;
    for (uint32_t number : {7, 6, 5, 4}) {
        PDFObjectReference reference(number, 0);
        repository.GetResource(&reference, ERK_Font, 0);
    }
    PDFObjectName byName("Aardvark");
    repository.GetResource(&byName, ERK_Font, 0);
    repository.GetResource(document.Object(4).get(), ERK_Font, 0);

    struct Expected
    {
        const char* name;
        int32_t id;
        bool flag;
    };
    // Ids were handed out in the order of the requests: 7, 6, 5, 4.
    const Expected expected[] = {
        {"Arial Bold MT (ABCDEF)", 2147483645, true},
        {"Same", 2147483646, false},
        {"Same", 2147483647, false},
        {"Zeta", 2147483644, false},
    };
    const std::vector<FontListEntry> list = repository.ListFonts();
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].name.Str(), expected[i].name);
        EXPECT_EQ(list[i].id, expected[i].id);
        EXPECT_EQ(list[i].descriptorFlag, expected[i].flag);
        EXPECT_EQ(list[i].fontKind, FontKind::Type1);
    }
}

// A font name opens a file only when the font catalogue lists that very file: names from a
// document that look like paths are font names, and the files they name are never opened.
TEST(Repository, FontNamesOpenOnlyFilesOfTheFontCatalogue)
{
    ScopedTestFonts fonts;
    TestDocument document(StateFile());
    Repository& repository = *document.repository;
    const std::string catalogued = Platform::FindSystemFont("NimbusSans")->path;
    ScratchFolder folder("fontnames");
    const std::string copy = (folder.Path() / "NimbusSans.otf").string();
    std::filesystem::copy_file(catalogued, copy);

    for (const std::string& name : {std::string("/etc/passwd"), std::string("/dev/zero"), copy,
                                    std::string("NimbusSans-Regular.otf"), std::string("../../etc/passwd")}) {
        SCOPED_TRACE(name);
        PDFObjectName request{CAString(name)};
        const auto font =
            std::dynamic_pointer_cast<FontResource>(repository.GetResource(&request, ERK_Font, 0));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetBaseFont().Str(), name);
        EXPECT_FALSE(font->IsLoaded());
    }
    EXPECT_TRUE(fonts.Log().openedAsFile.empty());
    EXPECT_EQ(fonts.Log().standard.size(), 5u);

    PDFObjectName file{CAString(catalogued)};
    const std::shared_ptr<Resource> fromFile = repository.GetResource(&file, ERK_Font, 12);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fonts.Log().openedAsFile, std::vector<std::string>{catalogued});
    EXPECT_EQ(std::dynamic_pointer_cast<FontResource>(fromFile)->GetBaseFont().Str(), "FromFile");
    EXPECT_EQ(fromFile->GetId(), 12);

    PDFObjectName empty("");
    EXPECT_EQ(repository.GetResource(&empty, ERK_Font, 0), nullptr);
}

// A request by name with the id of a cached font gives that font.
TEST(Repository, FontNameRequestReusesTheCachedFontOfTheId)
{
    ScopedTestFonts fonts;
    TestDocument document(WriteFixture({{{4, "<</BaseFont/Alpha>>"}}, {}, {}}));
    Repository& repository = *document.repository;
    PDFObjectReference reference(4, 0);
    const std::shared_ptr<Resource> cached = repository.GetResource(&reference, ERK_Font, 0);
    PDFObjectName request("Anything");
    EXPECT_EQ(repository.GetResource(&request, ERK_Font, cached->GetId()), cached);
    EXPECT_TRUE(fonts.Log().standard.empty());
}

// Resources handed out outlive the Repository and its caches.
TEST(Repository, ResourcesOutliveTheRepository)
{
    auto document = std::make_unique<TestDocument>(StateFile());
    PDFObjectReference reference(kState, 3);
    std::shared_ptr<Resource> state = document->repository->GetResource(&reference, ERK_GraphicsState, 0);
    document->repository.reset();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetKind(), ERK_GraphicsState);
    EXPECT_EQ(state->GetReference()->GetObjectNumber(), kState);
}

// The caches and use counts are guarded by the document's lock: threads that request and release
// one resource at once lose no count.
TEST(Repository, RequestsFromSeveralThreadsKeepExactCounts)
{
    WatchedGraphicsStates watched;
    TestDocument document(StateFile());
    Repository& repository = *document.repository;
    EXPECT_EQ(&repository.GetLock(), &document.lock);
    PDFObjectReference reference(kState, 3);
    const std::shared_ptr<Resource> state = repository.GetResource(&reference, ERK_GraphicsState, 0);
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                PDFObjectReference mine(kState, 0);
                repository.Release(repository.GetResource(&mine, ERK_GraphicsState, 0));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(repository.GetUseCount(state), 1);
    EXPECT_TRUE(state->IsLoaded());

    Repository fileless(nullptr);
    PDFObjectReference nowhere(kState, 0);
    EXPECT_EQ(fileless.GetResource(&nowhere, ERK_GraphicsState, 0), nullptr);
}
