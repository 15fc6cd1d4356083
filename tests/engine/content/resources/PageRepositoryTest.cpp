#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/content/xobjects/XObjectPS.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Object 2 is a page's /Resources, object 3 its parent's.
std::string ResourcesFile()
{
    FixtureObjects content;
    content.objects = {
        {2, "<</ExtGState<</GS1 5 0 R/GSbad 6 0 R/Gd<</LW 1>>>>"
            "/ColorSpace<</DeviceRGB[/CalRGB<<>>]/CS0 7 0 R>>/Font 8 0 R"
            "/XObject<</Im0 9 0 R/PS0 10 0 R>>/Pattern[1 2]/Properties<</MC0<<>>>>>>"},
        {3, "<</ExtGState<</GSp 5 0 R/GSbad<</LW 3>>>>/Font<</F9 14 0 R>>>>"},
        {5, "<</Type/ExtGState/LW 2>>"},
        {6, "[1 2]"},
        {7, "[/ICCBased 11 0 R]"},
        {8, "<</F1 12 0 R/F2 13 0 R>>"},
        {12, "<</Type/Font/BaseFont/Helvetica>>"},
        {13, "<</Type/Font/BaseFont/ABCDEF+Arial-BoldMT>>"},
        {14, "<</Type/Font/BaseFont/Times>>"},
    };
    content.streams = {{9, "/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "A"},
                       {10, "/Subtype/PS", "0 0 moveto"},
                       {11, "/N 3", "icc"}};
    return WriteFixture(content);
}

// A page's dictionary over object 2 with a parent over object 3.
struct Page
{
    TestDocument document{ResourcesFile()};
    std::shared_ptr<PageRepository> parent = std::make_shared<PageRepository>(document.repository.get());
    std::shared_ptr<PageRepository> page = std::make_shared<PageRepository>(document.repository.get());

    Page()
    {
        PDFObjectReference pageResources(2, 0);
        PDFObjectReference parentResources(3, 0);
        page->Load(&pageResources);
        parent->Load(&parentResources);
        page->SetParent(parent);
    }
    Repository& Resources() { return *document.repository; }
};

struct PropertyList : Resource
{
    PropertyList() : Resource(ERK_Properties, 0) {}
    void DoLoad(PDFObject&, ResourceContext&) override {}
    std::unique_ptr<PDFObject> DoSave(ResourceContext&) override { return nullptr; }
    void DoUnload() override {}
};

std::set<std::string> Names(const PageRepository& dictionary, int32_t kind)
{
    std::set<std::string> names;
    for (const auto& [name, resource] : dictionary.GetNames(kind))
        names.insert(name.Str());
    return names;
}

} // namespace

// A new name is the kind's prefix and the table's size, counted up past the names taken; the
// names of the parent are not avoided.
TEST(PageRepository, GetNameCountsPastTheNamesTaken)
{
    Repository repository(nullptr);
    struct Case
    {
        std::vector<const char*> taken;
        const char* expected;
    };
    const Case cases[] = {
        {{"Gs0", "Gs1"}, "Gs2"}, {{"Gs1"}, "Gs2"}, {{"R7", "R12"}, "Gs2"}, {{}, "Gs0"},
        {{"Gs0", "Gs2"}, "Gs3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        PageRepository dictionary(&repository);
        for (const char* name : c.taken)
            dictionary.PutResource(name, std::make_shared<CGraphics_State>());
        const auto state = std::make_shared<CGraphics_State>();
        EXPECT_EQ(dictionary.GetName(state).Str(), c.expected);
        EXPECT_EQ(dictionary.GetName(state).Str(), c.expected); // named once only
        EXPECT_EQ(dictionary.GetNames(ERK_GraphicsState).size(), c.taken.size() + 1);
    }

    auto parent = std::make_shared<PageRepository>(&repository);
    parent->PutResource("F0", std::make_shared<TestFont>(nullptr, 7));
    PageRepository dictionary(&repository);
    dictionary.SetParent(parent);
    struct Prefix
    {
        std::shared_ptr<Resource> resource;
        const char* expected;
    };
    const Prefix prefixes[] = {
        {std::make_shared<CGraphics_State>(), "Gs0"}, {std::make_shared<ColorSpaceCalRGB>(), "Cs0"},
        {std::make_shared<CPattern_Tiling>(), "P0"},  {std::make_shared<ShadingAxial>(), "Sh0"},
        {std::make_shared<XObjectForm>(), "X0"},      {std::make_shared<TestFont>(nullptr, 8), "F0"},
        {std::make_shared<PropertyList>(), ""},
    };
    for (const Prefix& p : prefixes)
        EXPECT_EQ(dictionary.GetName(p.resource).Str(), p.expected);
    EXPECT_TRUE(dictionary.GetNames(ERK_Properties).empty());
    EXPECT_EQ(dictionary.GetName(repository.GetColorSpaces().GetDeviceRGB()).Str(), "DeviceRGB");
    EXPECT_EQ(dictionary.GetNames(ERK_ColorSpace).size(), 1u);
    EXPECT_EQ(dictionary.GetName(nullptr).Str(), "");
}

// Names are read from /Resources when first asked for; a name this dictionary cannot answer
// goes to the parent. A name whose object gives no resource is remembered as empty: the first
// request passes to the parent, later ones answer empty at once.
TEST(PageRepository, ReadsNamesLazilyAndFallsBackToItsParent)
{
    Page page;
    EXPECT_TRUE(Names(*page.page, ERK_GraphicsState).empty());
    const std::shared_ptr<Resource> gs1 = page.page->GetResource("GS1", ERK_GraphicsState);
    ASSERT_NE(gs1, nullptr);
    EXPECT_EQ(Names(*page.page, ERK_GraphicsState), std::set<std::string>{"GS1"});
    EXPECT_EQ(page.Resources().GetUseCount(gs1), 1);

    // The parent's name for the same object gives the same resource, entered in the parent only.
    EXPECT_EQ(page.page->GetResource("GSp", ERK_GraphicsState), gs1);
    EXPECT_EQ(Names(*page.page, ERK_GraphicsState), std::set<std::string>{"GS1"});
    EXPECT_EQ(Names(*page.parent, ERK_GraphicsState), std::set<std::string>{"GSp"});
    EXPECT_EQ(page.Resources().GetUseCount(gs1), 2);

    const std::shared_ptr<Resource> fromParent = page.page->GetResource("GSbad", ERK_GraphicsState);
    ASSERT_NE(fromParent, nullptr);
    EXPECT_EQ(WrittenThrough(page.document.file, fromParent->Save(page.Resources())), "<</LW 3>>");
    EXPECT_EQ(page.page->GetResource("GSbad", ERK_GraphicsState), nullptr);
    EXPECT_EQ(page.page->GetNames(ERK_GraphicsState).count("GSbad"), 1u);

    EXPECT_EQ(page.page->GetResource("Nowhere", ERK_GraphicsState), nullptr);
    EXPECT_EQ(page.page->GetResource("GS1", 7), nullptr);
    // A category that is not a dictionary holds no names; properties are never read.
    EXPECT_EQ(page.page->GetResource("P0", ERK_Pattern), nullptr);
    EXPECT_TRUE(page.page->GetNames(ERK_Pattern).empty());
    EXPECT_EQ(page.page->GetResource("MC0", ERK_Properties), nullptr);

    // A direct entry is built anew for the name and then answered from the table.
    const std::shared_ptr<Resource> direct = page.page->GetResource("Gd", ERK_GraphicsState);
    EXPECT_EQ(page.page->GetResource("Gd", ERK_GraphicsState), direct);
    EXPECT_EQ(page.Resources().GetUseCount(direct), -1);
}

// The device names and Pattern give the document's built-in spaces, whatever /ColorSpace holds
// under those names, without entering a table.
TEST(PageRepository, DeviceNamesAlwaysGiveTheBuiltInSpaces)
{
    Page page;
    EXPECT_EQ(page.page->GetResource("DeviceRGB", ERK_ColorSpace),
              page.Resources().GetColorSpaces().GetDeviceRGB());
    EXPECT_EQ(page.page->GetResource("DeviceGray", ERK_ColorSpace),
              page.Resources().GetColorSpaces().GetDeviceGray());
    EXPECT_EQ(page.page->GetResource("Pattern", ERK_ColorSpace),
              page.Resources().GetColorSpaces().GetPattern());
    EXPECT_TRUE(page.page->GetNames(ERK_ColorSpace).empty());
    const std::shared_ptr<Resource> iccBased = page.page->GetResource("CS0", ERK_ColorSpace);
    EXPECT_NE(std::dynamic_pointer_cast<ColorSpaceICCBased>(iccBased), nullptr);
    EXPECT_EQ(page.page->FindName(iccBased.get()).Str(), "CS0");
    EXPECT_EQ(page.parent->FindName(iccBased.get()).Str(), "");
}

// Each request counts a use, each release of the tables one; a page that lets go of its names
// and asks again reads them again from its /Resources copy and loads what was unloaded.
TEST(PageRepository, UseCountsThroughReleaseClearAndReload)
{
    ScopedTestFonts fonts;
    Page page;
    const std::shared_ptr<Resource> font = page.page->GetResource("F1", ERK_Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(page.page->GetResource("F1", ERK_Font), font);
    EXPECT_EQ(page.Resources().GetUseCount(font), 2);
    page.page->ReleaseAll();
    EXPECT_EQ(page.Resources().GetUseCount(font), 1);
    EXPECT_TRUE(font->IsLoaded());

    const std::shared_ptr<Resource> image = page.page->GetResource("Im0", ERK_XObject);
    page.page->ReleaseAll();
    page.page->Clear();
    EXPECT_EQ(page.Resources().GetUseCount(font), 0);
    EXPECT_FALSE(font->IsLoaded());
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_TRUE(page.page->GetNames(ERK_Font).empty());

    EXPECT_EQ(page.page->GetResource("F1", ERK_Font), font);
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_EQ(page.Resources().GetUseCount(font), 1);

    EXPECT_EQ(page.page->GetResource("Im0", ERK_XObject), image);
    page.page->ReleaseXObject("Im0");
    page.page->ReleaseXObject("NoSuchName");
    EXPECT_FALSE(image->IsLoaded());
    page.page->ClearFontNames();
    EXPECT_TRUE(page.page->GetNames(ERK_Font).empty());
    EXPECT_EQ(page.Resources().GetUseCount(font), 1);
}

// An uncounted dictionary shares the cached resources but counts no uses and gives none back: the
// page's names alone keep them loaded, and one the page gave up is loaded again when the
// dictionary's content queries it.
TEST(PageRepository, AnUncountedDictionaryLeavesTheUseCountsAlone)
{
    ScopedTestFonts fonts;
    Page page;
    auto inner = std::make_shared<PageRepository>(page.document.repository.get(), PageRepository::Uses::Uncounted);
    PDFObjectReference pageResources(2, 0);
    inner->Load(&pageResources);
    const std::shared_ptr<Resource> font = page.page->GetResource("F1", ERK_Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(inner->GetResource("F1", ERK_Font), font);
    EXPECT_EQ(inner->GetResource("F1", ERK_Font), font);
    const std::shared_ptr<Resource> state = inner->GetResource("GS1", ERK_GraphicsState);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(page.Resources().GetUseCount(font), 1);
    EXPECT_EQ(page.Resources().GetUseCount(state), 0);
    inner->ReleaseAll();
    inner->ReleaseXObject("Im0");
    EXPECT_EQ(page.Resources().GetUseCount(font), 1);
    page.page->ReleaseAll();
    EXPECT_EQ(page.Resources().GetUseCount(font), 0);
    EXPECT_FALSE(font->IsLoaded());
    EXPECT_EQ(inner->GetResource("F1", ERK_Font), font);
    EXPECT_EQ(page.Resources().GetUseCount(font), 0);
}

// A form's or a tiling cell's dictionary holds one use of each XObject, pattern and shading its
// names entered, however often they are asked for, until ReleaseHeld gives them back once; its
// other kinds count none.
TEST(PageRepository, AHeldDictionaryHoldsOneUseOfWhatItsNamesEntered)
{
    ScopedTestFonts fonts;
    Page page;
    auto inner = std::make_shared<PageRepository>(page.document.repository.get(), PageRepository::Uses::Held);
    PDFObjectReference pageResources(2, 0);
    inner->Load(&pageResources);
    const std::shared_ptr<Resource> image = inner->GetResource("Im0", ERK_XObject);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(inner->GetResource("Im0", ERK_XObject), image);
    EXPECT_EQ(page.Resources().GetUseCount(image), 1);
    const std::shared_ptr<Resource> font = inner->GetResource("F1", ERK_Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(page.Resources().GetUseCount(font), 0);
    // The page's use and the dictionary's go back independently.
    EXPECT_EQ(page.page->GetResource("Im0", ERK_XObject), image);
    EXPECT_EQ(page.Resources().GetUseCount(image), 2);
    inner->ReleaseAll();
    inner->ReleaseXObject("Im0");
    EXPECT_EQ(page.Resources().GetUseCount(image), 2);
    inner->ReleaseHeld();
    inner->ReleaseHeld();
    EXPECT_EQ(page.Resources().GetUseCount(image), 1);
    EXPECT_TRUE(image->IsLoaded());
    page.page->ReleaseXObject("Im0");
    EXPECT_EQ(page.Resources().GetUseCount(image), 0);
    EXPECT_FALSE(image->IsLoaded());
}

// A page's dictionary holds one use of each resource its names reach, of every kind but fonts
// (left loaded once read), however often and under however many names it is asked for;
// ReleaseHeld gives them all back once.
// ReleaseXObject and ReleaseKind give back the use of one picture or of one kind (a page giving up
// its pictures), and the next request of the name, or HoldKind, takes it again.
TEST(PageRepository, APagesDictionaryHoldsOneUseOfEachResource)
{
    ScopedTestFonts fonts;
    Page page;
    auto dictionary = std::make_shared<PageRepository>(page.document.repository.get(), PageRepository::Uses::Page);
    PDFObjectReference pageResources(2, 0);
    dictionary->Load(&pageResources);
    Repository& repository = page.Resources();
    const std::vector<std::pair<const char*, int32_t>> names = {
        {"GS1", ERK_GraphicsState}, {"CS0", ERK_ColorSpace}, {"F1", ERK_Font}, {"Im0", ERK_XObject}};
    std::vector<std::shared_ptr<Resource>> resources;
    for (const auto& [name, kind] : names) {
        resources.push_back(dictionary->GetResource(name, kind));
        ASSERT_NE(resources.back(), nullptr) << name;
    }
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(dictionary->GetResource(names[i].first, names[i].second), resources[i]) << names[i].first;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(repository.GetUseCount(resources[i]), names[i].second == ERK_Font ? 0 : 1) << names[i].first;
    const std::shared_ptr<Resource>& state = resources[0];
    const std::shared_ptr<Resource>& font = resources[2];
    const std::shared_ptr<Resource>& image = resources[3];

    // A second name of the same object adds no use; a name entered again after Clear neither.
    ASSERT_TRUE(dictionary->PutResource("GS2", state) == nullptr);
    EXPECT_EQ(dictionary->GetResource("GS2", ERK_GraphicsState), state);
    dictionary->Clear();
    EXPECT_EQ(dictionary->GetResource("GS1", ERK_GraphicsState), state);
    EXPECT_EQ(dictionary->GetResource("F1", ERK_Font), font);
    EXPECT_EQ(repository.GetUseCount(state), 1);
    EXPECT_EQ(repository.GetUseCount(font), 0);

    // The picture given back once, however often; asked for again, held again.
    EXPECT_EQ(dictionary->GetResource("Im0", ERK_XObject), image);
    dictionary->ReleaseXObject("Im0");
    dictionary->ReleaseXObject("Im0");
    EXPECT_EQ(repository.GetUseCount(image), 0);
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(dictionary->GetResource("Im0", ERK_XObject), image);
    EXPECT_EQ(repository.GetUseCount(image), 1);
    EXPECT_TRUE(image->IsLoaded());
    // A kind given back and taken again; the other kinds keep their uses.
    dictionary->ReleaseKind(ERK_XObject);
    dictionary->ReleaseKind(ERK_XObject);
    EXPECT_EQ(repository.GetUseCount(image), 0);
    EXPECT_EQ(repository.GetUseCount(state), 1);
    dictionary->HoldKind(ERK_XObject);
    dictionary->HoldKind(ERK_XObject);
    EXPECT_EQ(repository.GetUseCount(image), 1);
    EXPECT_TRUE(image->IsLoaded());

    // Another dictionary's use outlasts this one's; the font stays loaded without any.
    EXPECT_EQ(page.page->GetResource("GS1", ERK_GraphicsState), state);
    dictionary->ReleaseHeld();
    dictionary->ReleaseHeld();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(repository.GetUseCount(resources[i]), resources[i] == state ? 1 : 0) << names[i].first;
    EXPECT_TRUE(state->IsLoaded());
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_FALSE(resources[1]->IsLoaded());
    // The names stay; asked for again, each holds a use again.
    EXPECT_EQ(dictionary->GetResource("Im0", ERK_XObject), image);
    EXPECT_EQ(repository.GetUseCount(image), 1);
    EXPECT_TRUE(image->IsLoaded());
    dictionary->ReleaseAll();
    EXPECT_EQ(repository.GetUseCount(image), 0);
}

// A saved /Resources holds the names of the tables only, kinds and names in key order; a kind
// whose resources write nothing keeps an empty dictionary, and a dictionary without names
// saves as nothing.
TEST(PageRepository, SaveWritesTheTablesInKeyOrder)
{
    ScopedTestFonts fonts;
    Page page;
    EXPECT_EQ(page.page->Save(), nullptr);

    PageRepository onlyPostScript(&page.Resources());
    onlyPostScript.PutResource("X0",
                               page.Resources().GetResource(page.document.Object(10).get(), ERK_XObject, 0));
    EXPECT_EQ(Written(onlyPostScript.Save().get()), "<</XObject<<>>>>");

    for (const char* name : {"Im0", "PS0"})
        page.page->GetResource(name, ERK_XObject);
    for (const char* name : {"Gd", "GS1"})
        page.page->GetResource(name, ERK_GraphicsState);
    page.page->GetResource("CS0", ERK_ColorSpace);
    page.page->GetResource("DeviceRGB", ERK_ColorSpace);
    page.page->GetResource("F1", ERK_Font);
    const std::shared_ptr<Resource> added =
        page.Resources().GetResource(page.document.Object(5).get(), ERK_GraphicsState, 0);
    EXPECT_EQ(page.page->GetName(added).Str(), "Gs2");
    EXPECT_EQ(Written(page.page->Save().get()),
              "<</ColorSpace<</CS0 7 0 R>>/ExtGState<</GS1 5 0 R/Gd 15 0 R/Gs2 16 0 R>>"
              "/Font<</F1 12 0 R>>/XObject<</Im0 9 0 R/PS0 10 0 R>>>>");
    // Graphics states of direct objects are written as new objects of the file.
    EXPECT_EQ(Written(page.document.Object(15).get()), "<</LW 1>>");
    EXPECT_EQ(Written(page.document.Object(16).get()), "<</LW 2>>");
}

// Fonts for editing: by id or by display name in this dictionary or its parents (a parent's
// font keeps the parent's name and stays out of this dictionary), else built for the name and
// entered here under a new name.
TEST(PageRepository, GetFontFindsOrBuildsTheTextFont)
{
    ScopedTestFonts fonts;
    Page page;
    const std::shared_ptr<Resource> times = page.parent->GetResource("F9", ERK_Font);
    ASSERT_NE(times, nullptr);

    const CZelk_Font byId = page.page->GetFont(TextAttributes{"Ignored", "", times->GetId()});
    EXPECT_EQ(byId.GetName().Str(), "F9");
    EXPECT_EQ(byId.GetFont(), times);
    EXPECT_EQ(byId.GetSize(), 0.0f);
    const CZelk_Font byName = page.page->GetFont(TextAttributes{"Times", "", 0});
    EXPECT_EQ(byName.GetName().Str(), "F9");
    EXPECT_EQ(byName.GetFont(), times);
    EXPECT_TRUE(page.page->GetNames(ERK_Font).empty());

    // The second name is asked for in place of the first; nothing has it, so it is built.
    const CZelk_Font built = page.page->GetFont(TextAttributes{"Times", "Courier", 0});
    EXPECT_EQ(built.GetName().Str(), "F0");
    ASSERT_NE(built.GetFont(), nullptr);
    EXPECT_EQ(built.GetFont()->GetBaseFont().Str(), "Courier");
    EXPECT_EQ(fonts.Log().standard, std::vector<std::string>{"Courier"});
    EXPECT_EQ(page.page->GetFont(TextAttributes{"Courier", "", 0}).GetFont(), built.GetFont());

    // An id nobody has builds a font of that id.
    const CZelk_Font newId = page.page->GetFont(TextAttributes{"Symbol", "", 4242});
    EXPECT_EQ(newId.GetName().Str(), "F1");
    EXPECT_EQ(newId.GetFont()->GetId(), 4242);

    const CZelk_Font nothing = page.page->GetFont(TextAttributes{"", "", 0});
    EXPECT_EQ(nothing.GetName().Str(), "");
    EXPECT_EQ(nothing.GetFont(), nullptr);
}

// Entering, replacing and copying names.
TEST(PageRepository, PutResourceAndCopyFont)
{
    ScopedTestFonts fonts;
    Page page;
    const auto form = std::make_shared<XObjectForm>();
    const auto image = std::make_shared<XObjectImage>();
    EXPECT_EQ(page.page->PutResource("X1", form), nullptr);
    EXPECT_EQ(page.page->PutResource("X1", image), form);
    EXPECT_EQ(page.page->GetResource("X1", ERK_XObject), image);
    EXPECT_EQ(page.page->PutResource("X1", nullptr), nullptr);
    EXPECT_EQ(page.page->GetResource("X1", ERK_XObject), image);

    PageRepository target(&page.Resources());
    page.page->CopyFont("F2", target);
    page.page->CopyFont("NoSuchFont", target);
    const std::shared_ptr<Resource> arial = target.GetResource("F2", ERK_Font);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(arial, page.page->GetResource("F2", ERK_Font));
    EXPECT_EQ(Names(target, ERK_Font), std::set<std::string>{"F2"});
    CAString name;
    EXPECT_EQ(target.FindFontByName("Arial Bold MT (ABCDEF)", ERK_Font, name), arial);
    EXPECT_EQ(name.Str(), "F2");
}

// A parent whose chain leads back to the dictionary is refused, so that no lookup can circle.
TEST(PageRepository, ParentChainsNeverCircle)
{
    Repository repository(nullptr);
    auto a = std::make_shared<PageRepository>(&repository);
    auto b = std::make_shared<PageRepository>(&repository);
    auto c = std::make_shared<PageRepository>(&repository);
    EXPECT_TRUE(b->SetParent(a));
    EXPECT_TRUE(c->SetParent(b));
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetResource("Nowhere", ERK_XObject), nullptr);
    CAString name;
    EXPECT_EQ(c->FindFontById(5, ERK_Font, name), nullptr);
    EXPECT_TRUE(c->SetParent(nullptr));
}

// Forms within forms make chains of parents as deep as the file makes them; the chain goes
// without the call stack growing per level. A parent held elsewhere as well stays.
TEST(PageRepository, DeepParentChainsAreDestroyedWithoutRecursion)
{
    constexpr int kDepth = 100000;
    Repository repository(nullptr);
    auto top = std::make_shared<PageRepository>(&repository);
    std::weak_ptr<PageRepository> middle;
    {
        auto innermost = std::make_shared<PageRepository>(&repository);
        PageRepository* child = innermost.get();
        for (int depth = 1; depth < kDepth; ++depth) {
            auto parent = depth == kDepth - 1 ? top : std::make_shared<PageRepository>(&repository);
            ASSERT_TRUE(child->SetParent(parent));
            if (depth == kDepth / 2)
                middle = parent;
            child = parent.get();
        }
    }
    EXPECT_TRUE(middle.expired());
    EXPECT_EQ(top.use_count(), 1);
}

// Loading anything but a dictionary leaves nothing to read names from.
TEST(PageRepository, LoadingANonDictionaryLeavesNoNames)
{
    Page page;
    PDFObjectReference array(6, 0);
    PDFObjectReference missing(99, 0);
    for (PDFObject* object : std::initializer_list<PDFObject*>{&array, &missing, nullptr}) {
        PageRepository dictionary(&page.Resources());
        PDFObjectReference resources(2, 0);
        dictionary.Load(&resources);
        dictionary.Load(object);
        EXPECT_EQ(dictionary.GetResource("GS1", ERK_GraphicsState), nullptr);
        EXPECT_TRUE(dictionary.GetNames(ERK_GraphicsState).empty());
    }
}

// A resource new to the document is built without the document's lock (which every object load
// of every thread takes): only looking the name up and entering what was built hold it.
TEST(PageRepository, ResourcesAreBuiltOutsideTheLock)
{
    WatchedGraphicsStates watched;
    Page page;
    watched.Log().lock = &page.document.lock;
    // Through a reference (cached by the document) and directly in the dictionary.
    ASSERT_NE(page.page->GetResource("GS1", ERK_GraphicsState), nullptr);
    ASSERT_NE(page.page->GetResource("Gd", ERK_GraphicsState), nullptr);
    // Found in the parent, over the object GS1 names: the document's resource, not built again.
    ASSERT_EQ(page.page->GetResource("GSp", ERK_GraphicsState), page.page->GetResource("GS1", ERK_GraphicsState));
    EXPECT_EQ(watched.Log().loads, 2);
    EXPECT_EQ(watched.Log().loadsUnderLock, 0);
}

// Threads asking fresh dictionaries for the same names at once build some resources twice; the
// one entered first is everyone's answer, and the use counts stay exact: a losing thread gives
// back the use its own build counted.
TEST(PageRepository, ThreadsAskingForOneNameAllGetTheResourceEnteredFirst)
{
    ScopedTestFonts fonts;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    const std::string path = ResourcesFile();
    for (int round = 0; round < kRounds; ++round) {
        TestDocument document(path);
        Repository& repository = *document.repository;
        auto page = std::make_shared<PageRepository>(&repository);
        PDFObjectReference pageResources(2, 0);
        page->Load(&pageResources);
        const std::vector<std::pair<const char*, int32_t>> names = {
            {"GS1", ERK_GraphicsState}, {"Gd", ERK_GraphicsState}, {"CS0", ERK_ColorSpace},
            {"F1", ERK_Font},           {"Im0", ERK_XObject}};
        std::vector<std::vector<std::shared_ptr<Resource>>> got(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (const auto& [name, kind] : names)
                    got[t].push_back(page->GetResource(name, kind));
            });
        for (std::thread& thread : threads)
            thread.join();
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].first);
            ASSERT_NE(got[0][i], nullptr);
            EXPECT_EQ(page->GetNames(names[i].second).at(names[i].first), got[0][i]);
            for (int t = 1; t < kThreads; ++t)
                EXPECT_EQ(got[t][i], got[0][i]);
        }
        // The referenced resources are the document's, counted once per request; the direct one
        // (Gd) is the dictionary's own and counts nothing.
        EXPECT_EQ(repository.GetUseCount(got[0][0]), kThreads);
        EXPECT_EQ(repository.GetUseCount(got[0][1]), -1);
        for (size_t i : {2u, 3u, 4u})
            EXPECT_EQ(repository.GetUseCount(got[0][i]), kThreads) << names[i].first;
        // A name gives back one use.
        page->ReleaseAll();
        EXPECT_EQ(repository.GetUseCount(got[0][0]), kThreads - 1);
    }
}

// One page gives its resources up over and over while another takes the same image again and
// again: nobody waits on the other for ever (a resource's state lock is never taken under the
// document's lock, which loading the image takes to read it), and an image that the second page
// holds a use of is never unloaded under it, even when the first page's last use went in between.
TEST(PageRepository, ReleasingOnePageWhileAnotherReloadsItsImage)
{
    ScopedTestFonts fonts;
    constexpr int kRounds = 200;
    Page page;
    auto other = std::make_shared<PageRepository>(page.document.repository.get());
    PDFObjectReference pageResources(2, 0);
    other->Load(&pageResources);
    const std::shared_ptr<Resource> image = page.page->GetResource("Im0", ERK_XObject);
    ASSERT_NE(image, nullptr);
    page.page->ReleaseAll();
    ASSERT_FALSE(image->IsLoaded());

    std::atomic<int> unloadedWhileHeld{0};
    std::thread releasing([&] {
        for (int round = 0; round < kRounds; ++round) {
            page.page->GetResource("Im0", ERK_XObject);
            page.page->GetResource("F1", ERK_Font);
            page.page->ReleaseAll();
            page.page->Clear();
        }
    });
    std::thread reloading([&] {
        for (int round = 0; round < kRounds; ++round) {
            const std::shared_ptr<Resource> taken = other->GetResource("Im0", ERK_XObject);
            if (taken != image || !taken->IsLoaded() ||
                !std::static_pointer_cast<XObjectImage>(taken)->GetSamples())
                ++unloadedWhileHeld;
            other->ReleaseXObject("Im0");
            other->Clear();
        }
    });
    releasing.join();
    reloading.join();
    EXPECT_EQ(unloadedWhileHeld.load(), 0);
    EXPECT_EQ(page.Resources().GetUseCount(image), 0);
    EXPECT_FALSE(image->IsLoaded());
}
