/*
 * Walks the page tree of a real document, requests the named resources of its pages through one
 * Repository with a PageRepository per page, and tallies the requests independently. The tally is
 * then compared with the repository's use counts, with the dictionaries the pages save, and with
 * the state after the pages have let go. The checks depend on that order: counts are compared
 * while the pages still hold their uses, and saving comes before the release. Files that are
 * encrypted, damaged or fail to load are skipped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/shading/Shading.h"
#include "engine/objects/security/FileSecurity.h"
#include "tests/engine/content/resources/ResourceTestSupport.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using ZelkTest::CorpusFile;

namespace {

class ResourceCorpus : public testing::TestWithParam<CorpusFile>
{
};

constexpr int kMaxPages = 60;
// The root of the page tree is depth 0, so a node at depth 32 is still visited and one at 33 is
// not.
constexpr int kMaxTreeDepth = 32;

// The position in this array doubles as the resource kind passed to PageRepository::GetResource,
// so the order must match the ERK_ values 0 to 5.
const char* const kKeys[] = {"ExtGState", "ColorSpace", "Pattern", "Shading", "XObject", "Font"};

// The /Resources entry in force on each page (the page's own or the nearest ancestor's), as a
// clone, in page order; at most kMaxPages pages.
std::vector<std::unique_ptr<PDFObject>> PageResources(CPDF_File& file)
{
    std::vector<std::unique_ptr<PDFObject>> pages;
    const auto* rootReference = ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetRoot());
    if (!rootReference)
        return pages;
    const std::shared_ptr<PDFObject> root = file.LoadObjByRef(*rootReference);
    const auto* catalog = ObjectCast<PDFObjectDictionary>(root.get());
    if (!catalog)
        return pages;
    std::set<uint32_t> seen;
    // A std::function rather than a plain lambda, because the body calls itself through the
    // captured variable.
    std::function<void(const PDFObject*, const PDFObject*, int)> walk = [&](const PDFObject* node,
                                                                            const PDFObject* inherited,
                                                                            int depth) {
        const auto* reference = ObjectCast<PDFObjectReference>(node);
        // Recording the object number stops a Kids loop from recursing forever and makes a node
        // listed twice count once. The insertion comes last, so a node turned away by the depth or
        // page limit isn't marked as seen.
        if (!reference || depth > kMaxTreeDepth || static_cast<int>(pages.size()) >= kMaxPages ||
            !seen.insert(reference->GetObjectNumber()).second)
            return;
        const std::shared_ptr<PDFObject> object = file.LoadObjByRef(*reference);
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        if (!dictionary)
            return;
        // The inherited pointer may point into an ancestor's dictionary; it stays valid because
        // that ancestor's call still holds its object while the children are walked.
        const PDFObject* resources = dictionary->Get("Resources") ? dictionary->Get("Resources") : inherited;
        if (const auto* kids = ObjectCast<PDFObjectArray>(dictionary->Get("Kids"))) {
            for (const auto& kid : *kids)
                walk(kid.get(), resources, depth + 1);
        } else if (resources) {
            // Cloned because the loaded node may go away when this call returns. A leaf with no
            // resources adds nothing, so an index in the result isn't necessarily a page number.
            pages.push_back(resources->Clone());
        }
    };
    walk(catalog->Get("Pages"), nullptr, 0);
    return pages;
}

// Gives the dictionary behind a direct object or a reference, or null if it is something else. For
// a reference the result points into the object stored in held, so the caller must keep held alive
// as long as it uses the result.
const PDFObjectDictionary* Resolved(CPDF_File& file, const PDFObject* object,
                                    std::shared_ptr<PDFObject>& held)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        held = file.LoadObjByRef(*reference);
        return ObjectCast<PDFObjectDictionary>(held.get());
    }
    return ObjectCast<PDFObjectDictionary>(object);
}

} // namespace

// The resources of the pages of real files: every indirect resource is one object however many
// pages name it, counted once per page and name, written back as its reference, and unloaded
// when every page has let go of it.
TEST_P(ResourceCorpus, PagesShareCountAndWriteBackTheirResources)
{
    const CorpusFile& entry = GetParam();
    if (entry.IsEncrypted() || entry.qpdfCheck != "ok")
        GTEST_SKIP() << "encrypted or damaged";
    ZelkTest::ScopedTestFonts fonts;
    // Declared before the file, repository and pages, so it is destroyed after them; the file
    // keeps working with its address.
    CriticalSection lock;
    CPDF_File file(&lock);
    try {
        file.Load(CUString::FromUtf8(ZelkTest::CorpusPath(entry)));
        SettleFileSecurity(file, CAString());
    } catch (const CZelk_Exception&) {
        GTEST_SKIP() << "not opened";
    }
    Repository repository(&file);
    std::vector<std::unique_ptr<PDFObject>> resourcesOfPages = PageResources(file);

    // The key includes the kind because each kind has its own cache: one object number requested
    // under two kinds may give two resources.
    std::map<std::pair<int32_t, uint32_t>, const Resource*> byObject;
    // Each cached resource with the number of names that asked for it.
    std::map<const Resource*, std::pair<std::shared_ptr<Resource>, int32_t>> uses;
    // Kept until the end of the test, since each page holds its uses until ReleaseAll; entry i
    // here belongs to entry i of references.
    std::vector<std::unique_ptr<PageRepository>> pages;
    // (kind, name) -> "n g R" of the names each page gave a cached resource for.
    std::vector<std::map<std::pair<int32_t, std::string>, std::string>> references;
    for (const std::unique_ptr<PDFObject>& resources : resourcesOfPages) {
        PageRepository& page = *pages.emplace_back(std::make_unique<PageRepository>(&repository));
        auto& named = references.emplace_back();
        page.Load(resources.get());
        std::shared_ptr<PDFObject> holder;
        const PDFObjectDictionary* dictionary = Resolved(file, resources.get(), holder);
        for (int32_t kind = 0; dictionary && kind < 6; ++kind) {
            std::shared_ptr<PDFObject> categoryHolder;
            const PDFObjectDictionary* category =
                Resolved(file, dictionary->Get(kKeys[kind]), categoryHolder);
            if (!category)
                continue;
            for (const auto& [name, value] : *category) {
                SCOPED_TRACE(std::string(kKeys[kind]) + " " + name.Str());
                std::shared_ptr<Resource> resource;
                ASSERT_NO_THROW(resource = page.GetResource(name, kind));
                const auto* reference = ObjectCast<PDFObjectReference>(value.get());
                // A negative use count marks a resource outside the caches, such as a built-in
                // colour space or one made from a direct object, which has no count to compare.
                if (!resource || !reference || repository.GetUseCount(resource) < 0)
                    continue;
                // try_emplace keeps the first resource seen for the object, so a later request
                // that produced a different one fails the comparison below.
                auto [known, added] =
                    byObject.try_emplace({kind, reference->GetObjectNumber()}, resource.get());
                EXPECT_EQ(known->second, resource.get());
                // Two pages naming one object, or one page naming it twice, both give 2. Storing
                // the shared pointer also keeps the address used as key from being reused.
                auto& counted = uses[resource.get()];
                counted.first = resource;
                ++counted.second;
                named[{kind, name.Str()}] = ZelkTest::Written(value.get());
            }
        }
    }
    // A loaded shading pattern holds one use of its shading and of its graphics state besides.
    std::map<const Resource*, int32_t> heldByPatterns;
    for (const auto& [number, entry] : repository.GetPatterns().GetCache())
        if (const auto* pattern = dynamic_cast<const CPattern_Shading*>(entry.resource.get());
            pattern && pattern->IsLoaded()) {
            ++heldByPatterns[pattern->GetShading().get()];
            // A null pointer here would only add a null key, which uses never contains.
            ++heldByPatterns[pattern->GetExtGState().get()];
        }
    // A shading named by two pages and held by one loaded pattern must count 2 + 1 = 3; indexing
    // gives 0 for resources no pattern holds.
    for (const auto& [address, counted] : uses)
        EXPECT_EQ(repository.GetUseCount(counted.first), counted.second + heldByPatterns[address]);

    for (size_t i = 0; i < pages.size(); ++i) {
        const std::unique_ptr<PDFObjectDictionary> saved = pages[i]->Save();
        // A page that recorded no references passes even if Save returned null.
        for (const auto& [kindAndName, text] : references[i]) {
            const auto* category =
                saved ? ObjectCast<PDFObjectDictionary>(saved->Get(kKeys[kindAndName.first])) : nullptr;
            ASSERT_NE(category, nullptr);
            EXPECT_EQ(ZelkTest::Written(category->Get(CAString(kindAndName.second))), text)
                << kindAndName.second;
        }
    }
    // All pages are released before anything is checked, because a resource shared by two pages
    // keeps a use until the second lets go.
    for (const std::unique_ptr<PageRepository>& page : pages)
        page->ReleaseAll();
    for (const auto& [address, counted] : uses) {
        EXPECT_EQ(repository.GetUseCount(counted.first), 0);
        EXPECT_FALSE(counted.first->IsLoaded());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ResourceCorpus, testing::ValuesIn(ZelkTest::CorpusFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
// Lets the suite pass when the corpus list is empty, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ResourceCorpus);
