// The page's annotation store: what a page's /Annots loads as (the lists and the entries kept as
// read), what a rebuilt /Annots holds, and how a save treats an array it leaves alone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/interactive/annotations/TextMarkupAnnotation.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"

using namespace Zelk;
using ZelkTest::AnnotatedFile;
using ZelkTest::Written;

namespace {

// The extra entries go inside the dictionary, so a case can add Popup, IRT, Contents or AP. A rect
// of three numbers makes a note that cannot be read and is kept as it stands.
std::string Note(const std::string& extra, const std::string& rect = "[10 10 30 30]")
{
    return "<< /Type /Annot /Subtype /Text /Rect " + rect + " " + extra + " >>";
}

// Parent alone does not tie the popup to its note: the note has to name the popup in its own Popup
// entry as well, or the popup ends up among the kept objects.
std::string PopupOf(int parent)
{
    return "<< /Type /Annot /Subtype /Popup /Rect [40 40 90 90] /Parent " + std::to_string(parent) +
           " 0 R >>";
}

// For annotations whose place does not matter; a test that needs a certain Rect writes the
// dictionary out itself.
std::string Annot(const std::string& subtype, const std::string& extra = "")
{
    return "<< /Type /Annot /Subtype /" + subtype + " /Rect [50 50 60 60] " + extra + " >>";
}

// A reference as its object number, or "new" for an object the save made.
std::string Ref(const PDFObjectReference* reference, const std::set<uint32_t>& known)
{
    // A null reference belongs to an annotation that has no object in the file yet, such as a
    // popup the store made for a note that named none.
    if (!reference)
        return "none";
    const uint32_t number = reference->GetObjectNumber();
    return known.count(number) ? std::to_string(number) : "new";
}

// Replies follow their note after " > ", depth first: "Text 5 (popup 6) > Text 7 (popup 8)". Two
// replies to one note and a reply to a reply read alike in this form, so a test that must tell
// them apart walks GetReplies itself.
std::string DescribeMarkup(const MarkupAnnotation& markup, const std::set<uint32_t>& known)
{
    std::string text = markup.GetType() == Annotation::kText ? "Text " : "Markup ";
    text += Ref(markup.GetReference(), known);
    // "-" means there is no popup at all, "none" that there is one without an object number.
    text += " (popup " + (markup.GetPopup() ? Ref(markup.GetPopup()->GetReference(), known) : "-") + ")";
    for (const auto& reply : markup.GetReplies())
        text += " > " + DescribeMarkup(*reply, known);
    return text;
}

// "markup: ... | links: ... | kept: ...".
std::string DescribeStore(const AnnotationsManager& store, const std::set<uint32_t>& known)
{
    // Kept objects are written as they stand, so a reference reads "5 0 R" here and not as a bare
    // number. Widgets are not part of the text; the test of widgets looks at their list directly.
    std::string text = "markup:";
    for (size_t i = 0; i < store.GetMarkupAnnotations().size(); ++i)
        text += (i ? "; " : " ") + DescribeMarkup(*store.GetMarkupAnnotations()[i], known);
    text += " | links:";
    for (const auto& link : store.GetLinkAnnotations())
        text += " " + Ref(link->GetReference(), known);
    text += " | kept:";
    for (size_t i = 0; i < store.GetKeptObjects().size(); ++i)
        text += (i ? ", " : " ") + Written(*store.GetKeptObjects()[i]);
    return text;
}

// References become bare numbers or "new", and direct objects are written out. A bare 42 can
// therefore be the integer 42 standing in the array as well as a reference to object 42.
std::string DescribeArray(const PDFObjectArray& array, const std::set<uint32_t>& known)
{
    std::string text;
    for (const auto& element : array) {
        text += text.empty() ? "" : " ";
        if (const auto* reference = ObjectCast<PDFObjectReference>(element.get()))
            text += Ref(reference, known);
        else
            text += Written(*element);
    }
    return text;
}

// One page's annotations and what becomes of them: objects are the file's further objects by
// number, annots is the text of the array in object 4, loaded is what DescribeStore gives after
// opening, and rebuilt is what DescribeArray gives for the array of a forced save.
struct StoreCase
{
    const char* name;
    std::map<int, std::string> objects;
    std::string annots;
    std::string loaded;
    std::string rebuilt;
};

} // namespace

TEST(AnnotationsManager, LoadsKeepsAndRebuildsEveryEntry)
{
    // In the rebuilt lists a popup stands right before its owner, and replies follow the note they
    // hang under. For "new 5 6", note 5 names no popup, so the store makes one and writes it
    // first; popup 6, which nothing names, comes last with the kept objects. In the case of the
    // mixed entries, "new" is the kept reference 99 0 R: the file has no object 99, so its number
    // is not among the known ones.
    const StoreCase cases[] = {
        {"a note with its popup: the popup is the note's",
         {{5, Note("/Popup 6 0 R")}, {6, PopupOf(5)}},
         "[5 0 R 6 0 R]",
         "markup: Text 5 (popup 6) | links: | kept:",
         "6 5"},
        {"the popup listed before its note",
         {{5, Note("/Popup 6 0 R")}, {6, PopupOf(5)}},
         "[6 0 R 5 0 R]",
         "markup: Text 5 (popup 6) | links: | kept:",
         "6 5"},
        {"a FreeText and its popup stay as read, after what the store models",
         {{5, Annot("FreeText", "/Popup 6 0 R")}, {6, PopupOf(5)}, {7, Annot("Link")}},
         "[5 0 R 6 0 R 7 0 R]",
         "markup: | links: 7 | kept: 5 0 R, 6 0 R",
         "7 5 6"},
        {"a popup without Parent is kept",
         {{5, "<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] >>"}},
         "[5 0 R]",
         "markup: | links: | kept: 5 0 R",
         "5"},
        {"a popup its note does not name is kept beside the note's new one",
         {{5, Note("")}, {6, PopupOf(5)}},
         "[5 0 R 6 0 R]",
         "markup: Text 5 (popup none) | links: | kept: 6 0 R",
         "new 5 6"},
        {"a reply after its parent hangs under it and follows it",
         {{5, Note("/Popup 6 0 R")}, {6, PopupOf(5)}, {7, Note("/IRT 5 0 R /Popup 8 0 R")}, {8, PopupOf(7)}},
         "[5 0 R 6 0 R 7 0 R 8 0 R]",
         "markup: Text 5 (popup 6) > Text 7 (popup 8) | links: | kept:",
         "6 5 8 7"},
        {"a reply before its parent stays at the top",
         {{5, Note("/Popup 6 0 R")}, {6, PopupOf(5)}, {7, Note("/IRT 5 0 R /Popup 8 0 R")}, {8, PopupOf(7)}},
         "[7 0 R 8 0 R 5 0 R 6 0 R]",
         "markup: Text 7 (popup 8); Text 5 (popup 6) | links: | kept:",
         "8 7 6 5"},
        {"a reply to a missing note stays at the top",
         {{7, Note("/IRT 5 0 R /Popup 8 0 R")}, {8, PopupOf(7)}},
         "[7 0 R 8 0 R]",
         "markup: Text 7 (popup 8) | links: | kept:",
         "8 7"},
        {"a link whose Rect has three numbers is kept and loading goes on",
         {{5, "<< /Type /Annot /Subtype /Link /Rect [0 0 1] >>"}, {6, Annot("Link")}},
         "[5 0 R 6 0 R]",
         "markup: | links: 6 | kept: 5 0 R",
         "6 5"},
        {"a note whose Rect has three numbers is kept and later entries load",
         {{5, Note("", "[10 10 30]")},
          {6, Annot("Link", "/Border [0 0 0]")},
          {7, "<< /Subtype /Link /Rect [1 2 3] >>"}},
         "[5 0 R 6 0 R 7 0 R]",
         "markup: | links: 6 | kept: 5 0 R, 7 0 R",
         "6 5 7"},
        {"a note without Rect is kept",
         {{5, "<< /Type /Annot /Subtype /Text >>"}},
         "[5 0 R]",
         "markup: | links: | kept: 5 0 R",
         "5"},
        {"entries that are no annotation dictionaries are kept as they stand",
         {{5, "<< /Type /Annot /Rect [0 0 1 1] >>"}, {6, "[1 2]"}},
         "[42 null 99 0 R 5 0 R 6 0 R << /Subtype 3 >>]",
         "markup: | links: | kept: 42, null, 99 0 R, 5 0 R, 6 0 R, <</Subtype 3>>",
         "42 null new 5 6 <</Subtype 3>>"},
        {"widgets without a form and an ink without InkList are kept; a highlight and a stamp load",
         {{5, Annot("Widget", "/FT /Tx")}, {6, Annot("Highlight")}, {7, Annot("Stamp")}, {8, Annot("Ink")}},
         "[5 0 R 6 0 R 7 0 R 8 0 R]",
         "markup: Markup 6 (popup none); Markup 7 (popup none) | links: | kept: 5 0 R, 8 0 R",
         "new 6 new 7 5 8"},
        {"the rebuilt order is markup, links, kept",
         {{5, Annot("Square")}, {6, Annot("Link")}, {7, Note("/Popup 8 0 R")}, {8, PopupOf(7)}},
         "[5 0 R 6 0 R 7 0 R 8 0 R]",
         "markup: Text 7 (popup 8) | links: 6 | kept: 5 0 R",
         "8 7 6 5"},
        {"a direct annotation dictionary of a kind not modelled is kept whole",
         {},
         "[<< /Subtype /Square /Rect [0 0 1 1] >>]",
         "markup: | links: | kept: <</Rect[0 0 1 1]/Subtype/Square>>",
         "<</Rect[0 0 1 1]/Subtype/Square>>"},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotatedFile file(c.objects, c.annots);
        ASSERT_TRUE(file.opened);
        Page* page = file.document.GetPage(0);
        ASSERT_NE(page, nullptr);
        // Entries that cannot be read must not count against the page, whichever case is being
        // run.
        EXPECT_FALSE(page->IsIncomplete());
        AnnotationsManager& store = page->GetAnnotationsManager();
        ASSERT_TRUE(store.IsLoaded());
        // Objects 1 to 4 are the fixture's catalog, pages, page and Annots array. With the case's
        // own objects added, a number outside the set is printed as "new", which spares the cases
        // from foretelling the numbers a save hands out.
        std::set<uint32_t> known{1, 2, 3, 4, 42};
        for (const auto& [number, body] : c.objects)
            known.insert(static_cast<uint32_t>(number));
        EXPECT_EQ(DescribeStore(store, known), c.loaded);

        // Loading alone leaves the store unmodified, and the save would then hand back object 4
        // without building anything. The mark forces a rebuild of a list whose content has not
        // changed.
        store.SetModified(true);
        // Taken as text before the save, so that a change made in place to the array the file
        // holds would show in the comparison below.
        const std::string read = Written(*file.Annots());
        const std::unique_ptr<PDFObject> saved = store.SaveAnnotations(file.document.GetFile());
        const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
        ASSERT_NE(reference, nullptr);
        // A changed list is an array of the page's own; the one read (which another page may
        // name) stays as it was.
        EXPECT_NE(reference->GetObjectNumber(), 4u);
        EXPECT_EQ(Written(*file.Annots()), read);
        // The fixture holds on to the last array it was asked for and no other, so this pointer
        // should not be used after another call of Saved or Annots.
        const PDFObjectArray* rebuilt = file.Saved(saved);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(DescribeArray(*rebuilt, known), c.rebuilt);
    }
}

// A long chain of replies links each reply under the note it answers, in the order of the page's
// list; a reply as deep as replies go starts a new chain at the top, which its own replies follow.
TEST(AnnotationsManager, AChainOfRepliesLinksEachUnderTheOneItAnswersInOrder)
{
    // Notes 5 to 154 form the chain, each answering the one before, and note 155 answers note 5
    // again.
    constexpr int kChain = 150;
    constexpr int kFirst = 5;
    std::map<int, std::string> objects;
    std::string annots = "[";
    for (int i = 0; i < kChain; ++i) {
        objects[kFirst + i] = Note(i ? "/IRT " + std::to_string(kFirst + i - 1) + " 0 R" : "");
        annots += std::to_string(kFirst + i) + " 0 R ";
    }
    // A second reply to the first note, after the chain.
    objects[kFirst + kChain] = Note("/IRT " + std::to_string(kFirst) + " 0 R");
    annots += std::to_string(kFirst + kChain) + " 0 R]";
    AnnotatedFile file(objects, annots);
    ASSERT_TRUE(file.opened);
    Page* page = file.document.GetPage(0);
    ASSERT_NE(page, nullptr);
    const auto& top = page->GetAnnotationsManager().GetMarkupAnnotations();

    const int depth = MarkupAnnotation::kMaxReplyDepth;
    std::vector<uint32_t> roots;
    for (const auto& markup : top)
        roots.push_back(markup->GetReference()->GetObjectNumber());
    // A root and the replies below it make depth + 1 notes, so the next root comes depth + 1
    // numbers later. Three roots for 150 notes hold while the depth limit lies between 49 and 73:
    // with 60 they would be 5, 66 and 127. A limit outside that range needs another chain length
    // or another list of roots here.
    EXPECT_EQ(roots, (std::vector<uint32_t>{kFirst, kFirst + depth + 1, kFirst + 2 * (depth + 1)}));
    for (const auto& root : top) {
        const MarkupAnnotation* at = root.get();
        uint32_t number = at->GetReference()->GetObjectNumber();
        // The first reply is the next link of the chain at every level. Note 5 has a second reply,
        // but it comes later in the page's list and so stands behind the first.
        while (!at->GetReplies().empty()) {
            const MarkupAnnotation& next = *at->GetReplies().front();
            EXPECT_EQ(next.GetReference()->GetObjectNumber(), number + 1);
            EXPECT_EQ(next.GetInReplyTo()->GetObjectNumber(), number);
            at = &next;
            number = at->GetReference()->GetObjectNumber();
        }
    }
    // Note 5 is answered by note 6, from the chain, and by note 155, which was listed last and
    // must therefore be the last of its replies.
    ASSERT_EQ(top.front()->GetReplies().size(), 2u);
    EXPECT_EQ(top.front()->GetReplies().back()->GetReference()->GetObjectNumber(),
              static_cast<uint32_t>(kFirst + kChain));
}

// A store that is not modified leaves an indirect /Annots alone: the same reference comes back,
// the array object is untouched, and only annotations that changed write their objects again.
TEST(AnnotationsManager, UnmodifiedStoreRewritesOnlyWhatChanged)
{
    AnnotatedFile file({{5, Note("/Popup 6 0 R /Contents (old)")},
                        {6, PopupOf(5)},
                        {7, Note("/Popup 8 0 R /Contents (same)")},
                        {8, PopupOf(7)},
                        {9, Annot("Link")}},
                       "[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]");
    ASSERT_TRUE(file.opened);
    AnnotationsManager& store = file.document.GetPage(0)->GetAnnotationsManager();
    ASSERT_EQ(store.GetMarkupAnnotations().size(), 2u);
    // These are held from before the save, so that the comparisons at the end are of object
    // identity: an object written again would come back from the file as another pointer, even
    // with equal content.
    const std::shared_ptr<PDFObjectDictionary> unchangedNote = file.Dictionary(7);
    const std::shared_ptr<PDFObjectDictionary> link = file.Dictionary(9);
    const std::shared_ptr<PDFObject> array = file.document.GetFile().LoadObjByRef(4, 0);
    // This marks the note and not the store, because the list of annotations stays the same. The
    // save has to write object 5 again without building a new array.
    store.GetMarkupAnnotations()[0]->SetContents(CUString(u"new"));

    const std::unique_ptr<PDFObject> saved = store.SaveAnnotations(file.document.GetFile());
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetObjectNumber(), 4u);
    EXPECT_EQ(file.document.GetFile().LoadObjByRef(4, 0), array);
    // The text is read back through object number 5, which shows that the changed note kept its
    // number, as the untouched array still refers to it.
    EXPECT_EQ(CUString::Create_Text_String(*file.Dictionary(5)->Get("Contents")), CUString(u"new"));
    // The objects nothing changed are the ones the file read.
    EXPECT_EQ(file.Dictionary(7), unchangedNote);
    EXPECT_EQ(file.Dictionary(9), link);
}

// A direct /Annots array that nothing changed stays as it is; once an annotation is added, the
// rebuilt array becomes an object of its own, listing what the page had and the new annotation
// (a comparison's highlight, with its popup before it) with its texts whole.
TEST(AnnotationsManager, DirectArrayStaysUntilAnAnnotationIsAdded)
{
    // The file is built by hand because the fixture puts Annots into object 4, while this test
    // needs the array directly in the page dictionary.
    ZelkTest::ScratchFolder folder("annotations");
    ZelkTest::PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.SetObject(3,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R 7 0 R] >>");
    builder.SetObject(5, Note("/Popup 6 0 R"));
    builder.SetObject(6, PopupOf(5));
    builder.SetObject(7, Annot("Square"));
    ZelkTest::WriteFile(folder / "direct.pdf", builder.Build("/Root 1 0 R"));
    ZelkTest::CountingDocument document;
    ASSERT_TRUE(document.Open(folder / "direct.pdf"));
    AnnotationsManager& store = document.GetPage(0)->GetAnnotationsManager();
    CPDF_File& pdf = document.GetFile();
    // A direct array has no reference to hand back, so null is the answer for a store in which
    // nothing changed.
    EXPECT_EQ(store.SaveAnnotations(pdf), nullptr);

    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    // The contents hold a line break, curly quotes and an umlaut, so the comparison after the save
    // would show a text that was cut or lost characters on the way into the file.
    ASSERT_TRUE(store.AddMarkupAnnotation(std::make_shared<TextMarkupAnnotation>(
        quad.GetBoundingRect(), CUString(u"Old text:\n\u201cK\u00f6ln\u201d"), CUString(),
        CUString(u"Compare : insert"), 0xFF7648u, std::vector<Quadrangle>{quad}, document)));
    EXPECT_TRUE(store.IsModified());
    const std::unique_ptr<PDFObject> saved = store.SaveAnnotations(pdf);
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    ASSERT_NE(reference, nullptr);
    // The file's highest object is 7, so a larger number shows that the array became a new object
    // and took no existing one's place.
    EXPECT_GT(reference->GetObjectNumber(), 7u);
    const auto array = std::dynamic_pointer_cast<PDFObjectArray>(pdf.LoadObjByRef(*reference));
    ASSERT_NE(array, nullptr);
    // Popup 6 and note 5 come first, then the new popup and the highlight it belongs to, and last
    // the Square, which the store keeps as read. The checks below rely on these places: index 2 is
    // the popup, index 3 the highlight.
    EXPECT_EQ(DescribeArray(*array, {5, 6, 7}), "6 5 new new 7");
    const auto* added = ObjectCast<PDFObjectReference>(array->At(3));
    ASSERT_NE(added, nullptr);
    const auto markup = std::dynamic_pointer_cast<PDFObjectDictionary>(pdf.LoadObjByRef(*added));
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(ObjectCast<PDFObjectName>(markup->Get("Subtype"))->GetName().Str(), "Highlight");
    // The highlight must name the very popup listed before it; otherwise the two would not belong
    // together when the file is loaded again.
    EXPECT_TRUE(markup->Get("Popup")->IsEqual(array->At(2)));
    EXPECT_EQ(CUString::Create_Text_String(*markup->Get("Contents")),
              CUString(u"Old text:\n\u201cK\u00f6ln\u201d"));
    // The next save rebuilds the same array object again.
    const std::unique_ptr<PDFObject> again = store.SaveAnnotations(pdf);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsEqual(reference));
}

// Deleting an annotation leaves it in its list, and the replaced array lacks it and its popup.
TEST(AnnotationsManager, DeletedAnnotationsLeaveTheArray)
{
    AnnotatedFile file({{5, Note("/Popup 6 0 R")}, {6, PopupOf(5)}, {7, Annot("Link")}, {8, Annot("Circle")}},
                       "[5 0 R 6 0 R 7 0 R 8 0 R]");
    ASSERT_TRUE(file.opened);
    AnnotationsManager& store = file.document.GetPage(0)->GetAnnotationsManager();
    ASSERT_EQ(store.GetMarkupAnnotations().size(), 1u);
    ASSERT_EQ(store.GetLinkAnnotations().size(), 1u);
    // A null annotation is refused and leaves the store unmodified, so the mark checked after the
    // next deletion can come from that deletion alone.
    EXPECT_FALSE(store.DeleteLinkAnnotation(nullptr));
    EXPECT_FALSE(store.IsModified());
    EXPECT_TRUE(store.DeleteMarkupAnnotation(store.GetMarkupAnnotations()[0].get()));
    EXPECT_TRUE(store.IsModified());
    EXPECT_EQ(store.GetMarkupAnnotations().size(), 1u);
    EXPECT_TRUE(store.GetMarkupAnnotations()[0]->IsDeleted());
    const std::unique_ptr<PDFObject> first = store.SaveAnnotations(file.document.GetFile());
    ASSERT_NE(file.Saved(first), nullptr);
    // Note 5 and popup 6 are both gone, though the note alone was deleted. The Circle, kept as
    // read, still follows the link.
    EXPECT_EQ(DescribeArray(*file.Saved(first), {5, 6, 7, 8}), "7 8");

    // The array the store made is replaced in place.
    store.DeleteLinkAnnotation(store.GetLinkAnnotations()[0].get());
    const std::unique_ptr<PDFObject> second = store.SaveAnnotations(file.document.GetFile());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsEqual(first.get()));
    EXPECT_EQ(DescribeArray(*file.Saved(second), {5, 6, 7, 8}), "8");
}

// An annotation that cannot be read costs the page nothing of its content.
TEST(AnnotationsManager, ABadAnnotationLeavesThePageWhole)
{
    const std::string content = "0 0 1 rg 10 10 50 50 re f";
    // Object 7 is the page's content stream, named through the extra page entries. The note has a
    // Rect of three numbers, and the link's action refers to object 99, which the file lacks.
    AnnotatedFile file(
        {{5, Note("", "[1 2 3]")},
         {6, Annot("Link", "/A 99 0 R")},
         {7, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}},
        "[5 0 R 6 0 R]", "[0 0 200 200]", "/Contents 7 0 R");
    ASSERT_TRUE(file.opened);
    Page* page = file.document.GetPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsIncomplete());
    // The blue rectangle has to be among the page's elements, since the content is to load
    // whatever the annotations are like.
    EXPECT_GT(page->GetElements().Count(), 0);
    // The one kept object is the note. A link whose action leads nowhere is still loaded as a
    // link.
    EXPECT_EQ(page->GetAnnotationsManager().GetKeptObjects().size(), 1u);
}

// With a form, a widget is made by the field it shows, or is a plain widget of no field; the
// rebuilt array lists the widgets after the links, and a widget taken out of the page leaves it.
TEST(AnnotationsManager, WidgetsComeFromTheirFields)
{
    // Built by hand because the fixture's catalog has no AcroForm, and without a form widgets are
    // just kept as read.
    ZelkTest::ScratchFolder folder("annotations");
    ZelkTest::PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>");
    builder.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots 4 0 R >>");
    builder.SetObject(4, "[5 0 R 6 0 R 7 0 R 8 0 R]");
    // Field and widget share this one dictionary: the form lists it in Fields and the page lists
    // it in Annots, so the widget on the page has to be matched with the field. Object 6 is a
    // widget that no field lists, and object 8 has too few numbers in its Rect.
    builder.SetObject(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 10 90 30] >>");
    builder.SetObject(6, "<< /Type /Annot /Subtype /Widget /Rect [10 40 90 60] >>");
    builder.SetObject(7, Annot("Link"));
    builder.SetObject(8, "<< /Type /Annot /Subtype /Widget /Rect [1 2 3] >>");
    ZelkTest::WriteFile(folder / "form.pdf", builder.Build("/Root 1 0 R"));
    ZelkTest::CountingDocument document;
    ASSERT_TRUE(document.Open(folder / "form.pdf"));
    AnnotationsManager& store = document.GetPage(0)->GetAnnotationsManager();
    const auto& widgets = store.GetWidgetAnnotations();
    ASSERT_EQ(widgets.size(), 2u);
    ASSERT_NE(widgets[0]->GetField(), nullptr);
    EXPECT_EQ(widgets[0]->GetField()->GetDisplayName(), CUString(u"name"));
    EXPECT_EQ(widgets[1]->GetField(), nullptr);
    // The widget that cannot be read is kept as read.
    ASSERT_EQ(store.GetKeptObjects().size(), 1u);
    EXPECT_EQ(Written(*store.GetKeptObjects()[0]), "8 0 R");

    store.SetModified(true);
    const std::unique_ptr<PDFObject> saved = store.SaveAnnotations(document.GetFile());
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    ASSERT_NE(reference, nullptr);
    const auto array = std::dynamic_pointer_cast<PDFObjectArray>(document.GetFile().LoadObjByRef(*reference));
    ASSERT_NE(array, nullptr);
    // Link 7 comes first although the page listed it third, then widgets 5 and 6 in their order,
    // then the kept widget 8.
    EXPECT_EQ(DescribeArray(*array, {5, 6, 7, 8}), "7 5 6 8");
    EXPECT_TRUE(store.RemoveWidgetAnnotation(widgets[1]));
    EXPECT_FALSE(store.RemoveWidgetAnnotation(nullptr));
    // The returned reference is not needed: the array is read again under the number of the first
    // save, which also shows that the second save replaced that object in place.
    store.SaveAnnotations(document.GetFile());
    const auto after = std::dynamic_pointer_cast<PDFObjectArray>(document.GetFile().LoadObjByRef(*reference));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(DescribeArray(*after, {5, 6, 7, 8}), "7 5 8");
}

// A view that paints some types of annotation over the page images leaves the drawing those it
// wraps, the listed links, widgets and markups of the types, and no other: a reply, which hangs
// under its note, and an entry kept as read are still drawn.
TEST(AnnotationsManager, DrawingLeavesOutOnlyTheListedAnnotationsOfThePaintedTypes)
{
    // Length 24 is the 23 characters of content and the line break after them, which holds for
    // colours five characters long, such as "1 0 0". Another length of colour needs another
    // Length.
    const auto form = [](const char* colour) {
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >> /Length 24 >>\n"
               "stream\n" +
               std::string(colour) + " rg 0 0 20 20 re f\nendstream";
    };
    // Four squares of 20 units stand in a row, 10 units apart, each with a colour of its own: a
    // link, a note, a reply to that note and a Square, which the store keeps as read.
    AnnotatedFile file({{5, "<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /AP << /N 20 0 R >> >>"},
                        {6, Note("/AP << /N 21 0 R >>", "[40 10 60 30]")},
                        {7, Note("/IRT 6 0 R /AP << /N 22 0 R >>", "[70 10 90 30]")},
                        {8, "<< /Type /Annot /Subtype /Square /Rect [100 10 120 30] /AP << /N 23 0 R >> >>"},
                        {20, form("1 0 0")},
                        {21, form("0 1 0")},
                        {22, form("0 0 1")},
                        {23, form("1 1 0")}},
                       "[5 0 R 6 0 R 7 0 R 8 0 R]", "[0 0 200 40]");
    ASSERT_TRUE(file.opened);
    Page* page = file.document.GetPage(0);
    ASSERT_NE(page, nullptr);
    const AnnotationsManager& store = page->GetAnnotationsManager();
    ASSERT_EQ(store.GetMarkupAnnotations().size(), 1u);
    // The third case of colour rests on this: if the reply stood in the list itself, it would be
    // left out together with the notes.
    ASSERT_EQ(store.GetMarkupAnnotations()[0]->GetReplies().size(), 1u);

    constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                       kYellow = 0xFFFFFF00u;
    // Each type has its own bit, so several types are combined with a bitwise or, and 0 leaves
    // nothing out.
    const uint32_t linksAndNotes =
        AnnotationsManager::TypeBit(Annotation::kLink) | AnnotationsManager::TypeBit(Annotation::kText);
    // With links and notes painted over, the link and the listed note stay white. The reply is a
    // note too, yet keeps its blue because it is not in the list, and the kept Square stays
    // yellow. The page has no stamp, so the stamp bit changes nothing.
    const struct
    {
        const char* name;
        uint32_t paintedOver;
        uint32_t link, note, reply, square;
    } cases[] = {
        {"all drawn", 0, kRed, kGreen, kBlue, kYellow},
        {"links and notes painted over", linksAndNotes, kWhite, kWhite, kBlue, kYellow},
        {"stamps painted over", AnnotationsManager::TypeBit(Annotation::kStamp), kRed, kGreen, kBlue, kYellow},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const std::shared_ptr<Image> image = Image::Create(200, 40, PixelFormat::Argb32);
        CairoCanvas canvas(image);
        // White is the colour a left-out annotation is expected to show, and none of the forms
        // uses it.
        canvas.Clear(kWhite);
        store.Draw(canvas, AnnotationsManager::DrawRule::View, one.paintedOver);
        // Row 20 is the middle of the 40 rows and of the squares, which span 10 to 30, so it meets
        // them whichever way the vertical axis runs. The columns 20, 50, 80 and 110 are the
        // middles of the squares, away from edges where colours could blend, so exact comparison
        // works.
        const auto at = [&](int x) { return Zelk::Test::PixelAt(image->GetSurface().get(), x, 20); };
        EXPECT_EQ(at(20), one.link);
        EXPECT_EQ(at(50), one.note);
        EXPECT_EQ(at(80), one.reply);
        EXPECT_EQ(at(110), one.square);
    }
}
