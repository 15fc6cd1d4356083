// Real pages loaded into page elements: every page of a few corpus files (papers, a book, and
// files whose Type 3 glyphs select Type 3 fonts, one of them in a cycle) loads without an error,
// and the Type 3 fonts the pages select have their glyphs built as content.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/resources/Type3GlyphElements.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PageObjects.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Elements in the tree, blocks counted with what they hold.
int32_t CountElements(const PageElementSequence& sequence)
{
    int32_t count = 0;
    for (const auto& element : sequence.GetElements()) {
        ++count;
        if (element->IsMarkedBlock())
            count += CountElements(static_cast<const PageElementSequence&>(*element));
    }
    return count;
}

class ContentLoadingCorpus : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ContentLoadingCorpus, EveryPageLoads)
{
    const std::string path = CorpusFolder() + "/" + GetParam();
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus not present";
    std::unique_ptr<OpenFile> open = Open(path);
    Repository repository(&open->file);
    int32_t pages = 0, elements = 0, type3Fonts = 0;
    for (uint32_t number : PageObjectsWithContents(open->file)) {
        SCOPED_TRACE("page object " + std::to_string(number));
        std::shared_ptr<PDFObject> held = open->file.LoadObjByRef(number, 0);
        auto& page = *ObjectCast<PDFObjectDictionary>(held.get());
        std::shared_ptr<PageRepository> resources = PageResources(open->file, repository, page);
        OperatorList operators;
        CPDF_Content_Stream::Read(*page.Get("Contents"), open->file, operators);
        PageElementSequence root;
        int32_t index = 0;
        try {
            root.LoadContent(operators, *resources, open->file, index);
        } catch (const CZelk_Exception& e) {
            ADD_FAILURE() << e.GetText().Str();
        }
        EXPECT_EQ(index, operators.Count());
        ++pages;
        elements += CountElements(root);
        for (const auto& [name, font] : resources->GetNames(ERK_Font)) {
            auto type3 = std::dynamic_pointer_cast<CFont_Resource_Type3>(font);
            if (!type3)
                continue;
            ++type3Fonts;
            // Built once, as content.
            EXPECT_EQ(type3->GetCharProcs(), nullptr) << name.Str();
            for (const auto& [glyph, procedure] : type3->GetGlyphProcs())
                EXPECT_NE(dynamic_cast<const Type3GlyphElements*>(procedure.get()), nullptr) << glyph.Str();
        }
    }
    EXPECT_GT(pages, 0);
    // The Type 3 files' pages show nothing but text in their Type 3 fonts.
    if (std::string(GetParam()).find("Type3") != std::string::npos)
        EXPECT_GT(type3Fonts, 0);
    else
        EXPECT_GT(elements, 0);
    RecordProperty("pages", pages);
    RecordProperty("elements", elements);
    RecordProperty("type3_fonts", type3Fonts);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ContentLoadingCorpus,
    ::testing::Values("mozilla_pdf.js/tracemonkey_with_annotations.pdf", "mozilla_pdf.js/freeculture.pdf",
                      "py-pdf_sample-files/google-doc-document.pdf",
                      "pdf-association_safedocs/ContentStreamCycleType3insideType3.pdf",
                      "pdf-association_safedocs/ContentStreamNoCycleType3insideType3.pdf",
                      "pdf-association_safedocs/FontinsideType3insideType3.pdf"),
    [](const auto& info) {
        std::string name = info.param;
        name = name.substr(name.find('/') + 1);
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
