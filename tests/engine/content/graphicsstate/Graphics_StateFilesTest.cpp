/*
 * Follows ExtGStates from a file into graphics states and back. The corpus test gathers those
 * named by the resource dictionaries of tagged files, loads each through a repository, compares it
 * with its dictionary, then applies it to a default state and writes that state. The save test
 * takes a small built page, writes three differing states into new content and resources, saves
 * the file and reads it back through a second repository. In both, loaded objects are held while
 * raw pointers into them are in use.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/SoftMask.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Gives the dictionary of a stream, or the object itself when it is a dictionary, and null for
// anything else. The result points into the object, which the caller has to keep alive.
const PDFObjectDictionary* DictionaryOf(const PDFObject* object)
{
    if (const auto* stream = ObjectCast<PDFObjectStream>(object))
        return &stream->GetDictionary();
    return ObjectCast<PDFObjectDictionary>(object);
}

// The entries of the ExtGState dictionary of a resource dictionary.
void ExtGStatesIn(CPDF_File& file, const PDFObjectDictionary* resources,
                  std::vector<std::unique_ptr<PDFObject>>& states)
{
    // A null dictionary is accepted and adds nothing, so callers can pass on the result of a
    // failed cast unchecked.
    const PDFObject* entry = resources ? resources->Get("ExtGState") : nullptr;
    // Declared outside the branch because entry may point into it until the loop below has
    // finished.
    std::shared_ptr<PDFObject> held;
    if (const auto* reference = ObjectCast<PDFObjectReference>(entry)) {
        held = file.LoadObjByRef(*reference);
        entry = held.get();
    }
    // The values are cloned because the dictionary may go away with held. A value that is a
    // reference is cloned as a reference and not followed.
    if (const auto* named = ObjectCast<PDFObjectDictionary>(entry))
        for (const auto& [name, value] : *named)
            states.push_back(value->Clone());
}

// The ExtGStates that the resource dictionaries of the file name: resource dictionaries that
// are objects of their own and those held directly by pages, forms, patterns and fonts.
std::vector<std::unique_ptr<PDFObject>> ExtGStatesOf(CPDF_File& file)
{
    std::vector<std::unique_ptr<PDFObject>> states;
    for (const auto& [number, xref] : file.GetXrefTable()->GetEntries()) {
        // Only entries in use are loaded: type 1 is an object at an offset in the file, type 2 one
        // inside an object stream. Free entries have nothing to load.
        if (xref.type != 1 && xref.type != 2)
            continue;
        // Held for the whole round, as dictionary points into it.
        const std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, xref.generation);
        const PDFObjectDictionary* dictionary = DictionaryOf(object.get());
        // The object is first tried as a resource dictionary in its own right, then as the holder
        // of one.
        ExtGStatesIn(file, dictionary, states);
        // When Resources is a reference the cast gives null and nothing is added here. Its target
        // is an object with a number of its own, so the loop meets it anyway and its states are
        // not gathered twice.
        if (dictionary)
            ExtGStatesIn(file, ObjectCast<PDFObjectDictionary>(dictionary->Get("Resources")), states);
    }
    return states;
}

// One of the three tags is enough, and a file with several of them is still listed once.
std::vector<CorpusFile> TransparencyFiles()
{
    std::vector<CorpusFile> files;
    for (const CorpusFile& entry : CorpusFiles())
        if (entry.HasTag("softmask-gs") || entry.HasTag("blend-modes") || entry.HasTag("transparency-group"))
            files.push_back(entry);
    return files;
}

// The parameter is one corpus file, so every file passes, fails or is skipped by itself.
class ExtGStateCorpus : public testing::TestWithParam<CorpusFile>
{
};

} // namespace

// Every ExtGState that the resource dictionaries of the tagged files name loads, agrees with its
// dictionary on the soft mask and the blend mode, applies to a state and writes back.
TEST_P(ExtGStateCorpus, EveryExtGStateLoads)
{
    const CorpusFile& entry = GetParam();
    // A file that cannot be opened skips the test instead of failing it, since this test is about
    // the states and not about opening.
    std::unique_ptr<OpenFile> open = OpenCorpusFile(entry);
    if (!open)
        GTEST_SKIP() << "not opened";
    Repository repository(&open->file);
    PageRepository resources(&repository);
    int masks = 0;
    for (const std::unique_ptr<PDFObject>& object : ExtGStatesOf(open->file)) {
        SCOPED_TRACE(Written(object->Clone().get()).substr(0, 120));
        std::shared_ptr<CGraphics_State> state;
        ASSERT_NO_THROW(state = std::dynamic_pointer_cast<CGraphics_State>(
                            repository.GetResource(object.get(), ERK_GraphicsState, 0)));
        if (!state) // a reference to nothing, or to something that is no dictionary
            continue;

        // The dictionary is looked up again straight from the file, so the state is checked
        // against the file's own entries and not against what the repository made of them.
        std::shared_ptr<PDFObject> held;
        const PDFObject* resolved = object.get();
        if (const auto* reference = ObjectCast<PDFObjectReference>(resolved)) {
            held = open->file.LoadObjByRef(*reference);
            resolved = held.get();
        }
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(resolved);
        // A state was loaded, so there must be a dictionary behind it.
        ASSERT_NE(dictionary, nullptr);
        const PDFObject* mask = dictionary->Get("SMask");
        // A name here, such as None, stands for no mask. Anything else has to yield one.
        if (mask && !ObjectCast<PDFObjectName>(mask)) {
            EXPECT_TRUE(state->Has(CGraphics_State::kSoftMask));
            EXPECT_NE(state->GetSoftMask(), nullptr);
            ++masks;
        }
        // BM may also be an array of names; only the single name is compared.
        if (const auto* blend = ObjectCast<PDFObjectName>(dictionary->Get("BM"))) {
            EXPECT_EQ(state->GetBlendMode(), CGraphics_State::BlendModeOf(blend->GetName()));
        }

        // Starts from defaults with an empty stack, so everything the ExtGState changes counts as
        // a difference and has to be written. The text is not compared; it is enough that nothing
        // throws.
        GraphicsState graphics(repository);
        state->ApplyTo(graphics);
        GraphicsStateStack stack;
        OperatorList operators;
        ASSERT_NO_THROW(graphics.WriteState(operators, resources, stack, open->file));
    }
    // Without this a file tagged for soft masks would pass even if none had been found in it.
    if (entry.HasTag("softmask-gs")) {
        EXPECT_GT(masks, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ExtGStateCorpus, testing::ValuesIn(TransparencyFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
// With no tagged file in the corpus the suite has no cases, which googletest would otherwise
// report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExtGStateCorpus);

// A page rewritten with new ExtGStates (alpha, blend mode, a soft mask of the file and its end)
// is a sound file, and the states read back from it are the ones written.
TEST(ExtGStateSave, ANewPageContentWithNewExtGStatesPassesQpdf)
{
    ScratchFolder folder("extgstate");
    PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                         "/Resources << /ExtGState << /GS0 5 0 R >> >> >>");
    builder.SetStream(4, "", "/GS0 gs 0 0 100 100 re f");
    builder.SetObject(5, "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>");
    // The group paints white on the left half of the page only, so the mask has both a shown and a
    // hidden part.
    builder.SetStream(6,
                      "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS "
                      "/DeviceGray >>",
                      "1 g 0 0 100 200 re f");
    const std::filesystem::path in = folder / "in.pdf";
    WriteFile(in, builder.Build("/Root 1 0 R"));
    std::unique_ptr<OpenFile> open = Open(in.string());
    CPDF_File& file = open->file;
    Repository repository(&file);
    PageRepository resources(&repository);
    {
        // Refers to the page, object 3; the resources are taken from its Resources entry below.
        PDFObjectReference pageResources(3, 0);
        auto* page = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(pageResources).get());
        ASSERT_NE(page, nullptr);
        // The existing names are loaded before anything is written, so GS0 stays beside the new
        // ExtGStates, which start at Gs1 in the text expected below.
        resources.Load(page->Get("Resources"));
    }
    auto gs0 =
        std::dynamic_pointer_cast<CGraphics_State>(resources.GetResource(CAString("GS0"), ERK_GraphicsState));
    ASSERT_NE(gs0, nullptr);

    // Three copies of one default state, each changed by itself. The second does not inherit the
    // first's alpha and blend mode, so writing it has to set both back as well as add the mask.
    // The third has only a clip, so writing it has to end the mask and restore the stroke alpha.
    std::vector<GraphicsState> elements(3, GraphicsState(repository));
    elements[0].fillAlpha = 0.5f;
    elements[0].blendMode = 1;
    gs0->ApplyTo(elements[1]);
    elements[1].strokeAlpha = 0.25f;
    elements[2].clipList = MarkerList(5);
    GraphicsStateStack stack;
    OperatorList operators;
    for (const GraphicsState& element : elements) {
        // The shared stack makes each element's gs hold its difference from the one before. The
        // third also opens a level, so its gs comes after the q and the clip.
        element.WriteState(operators, resources, stack, file);
        operators.Add(std::make_unique<CPOP_re>(0.0f, 0.0f, 100.0f, 100.0f));
        operators.Add(std::make_unique<CPOP_f>());
    }
    GraphicsState::CloseLevels(operators, stack);
    const std::string content = Written(operators);
    EXPECT_EQ(content, "/Gs1 gs\n0 0 100 100 re\nf\n/Gs2 gs\n0 0 100 100 re\nf\nq\n" + Marker(5) +
                           "/Gs3 gs\n0 0 100 100 re\nf\nQ\n");

    auto stream = std::make_shared<PDFObjectStream>();
    stream->SetData(content);
    // The stream becomes a new object of the file, and the page is pointed at it in place of
    // object 4.
    std::shared_ptr<PDFObjectReference> contents = file.Add_Object(stream);
    auto* page = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(3, 0).get());
    page->Set(CAString("Contents"), *contents);
    // Saved only after all elements are written, since writing them is what adds Gs1 to Gs3.
    page->Set(CAString("Resources"), resources.Save());
    // The page dictionary was edited in place, so the file is told that object 3 has changed
    // before it is saved.
    file.MarkChanged(3);
    const std::filesystem::path out = folder / "out.pdf";
    ASSERT_TRUE(SaveFile(file, out));
    EXPECT_EQ(QpdfCheckFailure(out), "");

    // A second file and repository, so the states below come from the saved bytes and not from
    // objects still in memory.
    std::unique_ptr<OpenFile> reread = Open(out.string());
    Repository rereadRepository(&reread->file);
    PageRepository rereadResources(&rereadRepository);
    auto* rereadPage = ObjectCast<PDFObjectDictionary>(reread->file.LoadObjByRef(3, 0).get());
    ASSERT_NE(rereadPage, nullptr);
    rereadResources.Load(rereadPage->Get("Resources"));
    // Gives null when the resource is not a graphics state, which is why each name is checked
    // before its first use.
    const auto state = [&](const char* name) {
        return std::dynamic_pointer_cast<CGraphics_State>(
            rereadResources.GetResource(CAString(name), ERK_GraphicsState));
    };
    ASSERT_NE(state("Gs1"), nullptr);
    // 0.5 and 0.25 are exact in binary, so they can be compared for equality after passing through
    // text.
    EXPECT_EQ(state("Gs1")->GetFillAlpha(), 0.5f);
    EXPECT_EQ(state("Gs1")->GetBlendMode(), 1);
    ASSERT_NE(state("Gs2"), nullptr);
    ASSERT_NE(state("Gs2")->GetSoftMask(), nullptr);
    EXPECT_TRUE(state("Gs2")->GetSoftMask()->IsLuminosity());
    EXPECT_EQ(state("Gs2")->GetStrokeAlpha(), 0.25f);
    // Back to no mask, opaque and Normal.
    ASSERT_NE(state("Gs3"), nullptr);
    // Has tells an ExtGState that ends the mask from one that does not mention it: the entry is
    // there, yet the mask is null.
    EXPECT_TRUE(state("Gs3")->Has(CGraphics_State::kSoftMask));
    EXPECT_EQ(state("Gs3")->GetSoftMask(), nullptr);
    EXPECT_EQ(state("Gs3")->GetBlendMode(), 0);
    EXPECT_EQ(state("Gs3")->GetStrokeAlpha(), 1.0f);
}
