#include <gtest/gtest.h>

#include <string>

#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/RaisedError.h"

// The markup keys as loaded from a dictionary and as written back by SaveMarkup: the popup is
// always there (loaded, or new on Rect), CA is written back only when it was read (a loaded
// annotation without it is opaque), IRT is only a reference, texts keep
// every character. Replies hang under the annotation their IRT names.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A markup annotation of no subtype of its own, as a reply or a parent in the tests of replies.
class PlainMarkup : public MarkupAnnotation
{
public:
    explicit PlainMarkup(Document& document) : MarkupAnnotation(kStamp, document) {}
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* inReplyTo) override
    {
        std::unique_ptr<PDFObjectDictionary> dictionary;
        if (!GetReference() || IsModified())
            dictionary = SaveMarkup(inReplyTo);
        return WriteWithPopup(std::move(dictionary), annots);
    }
};

std::string Utf8Text(const PDFObject* value)
{
    const auto* string = dynamic_cast<const PDFObjectString*>(value);
    return string ? CUString::Create_Text_String(*string).ToUtf8() : "-";
}

std::string RectText(const Rectangle& r)
{
    return ShortNumber(r.x1) + " " + ShortNumber(r.y1) + " " + ShortNumber(r.x2) + " " + ShortNumber(r.y2);
}

// The loaded markup fields: the popup (its object number or "new", and its rectangle), CA, IRT,
// T and Subj.
std::string Loaded(const MarkupAnnotation& markup)
{
    std::string text = "popup ";
    const auto popup = markup.GetPopup();
    if (!popup)
        return text + "none";
    text += popup->GetReference() ? std::to_string(popup->GetReference()->GetObjectNumber()) : "new";
    text += " [" + RectText(popup->GetRect()) + "]";
    text += " | CA " + ShortNumber(markup.GetOpacity());
    if (markup.GetInReplyTo())
        text += " | IRT " + std::to_string(markup.GetInReplyTo()->GetObjectNumber());
    if (!markup.GetTitle().IsEmpty())
        text += " | T " + markup.GetTitle().ToUtf8();
    if (!markup.GetSubject().IsEmpty())
        text += " | Subj " + markup.GetSubject().ToUtf8();
    return text;
}

// The markup keys SaveMarkup wrote.
std::string Saved(const PDFObjectDictionary& saved)
{
    std::string text;
    // CA is a real, also where it was read from an integer, and absent where it was not read.
    const auto* ca = ObjectCast<PDFObjectReal>(saved.Get("CA"));
    text += !saved.Get("CA") ? std::string("no CA")
                             : "CA " + (ca ? ShortNumber(ca->GetReal()) : std::string("no real"));
    if (const PDFObject* irt = saved.Get("IRT"))
        text += " | IRT " + Written(*irt->Clone());
    if (saved.Get("T"))
        text += " | T " + Utf8Text(saved.Get("T"));
    if (saved.Get("Subj"))
        text += " | Subj " + Utf8Text(saved.Get("Subj"));
    if (saved.Get("Popup"))
        text += " | Popup";
    text += saved.Get("CreationDate") ? " | dated" : " | undated";
    return text;
}

} // namespace

TEST(MarkupAnnotation, KeysLoadAndSaveAsTheTableSays)
{
    // Rect [100 200 120 220] in every case; the object numbered 30 is a popup of its own.
    const struct
    {
        const char* name;
        std::string entries;
        std::string loaded;
        std::string saved;
    } cases[] = {
        {"no CA", "", "popup new [100 200 120 220] | CA 1", "no CA | dated"},
        {"CA 1", "/CA 1", "popup new [100 200 120 220] | CA 1", "CA 1 | dated"},
        {"CA 0.5", "/CA 0.5", "popup new [100 200 120 220] | CA 0.5", "CA 0.5 | dated"},
        {"CA of another kind", "/CA (1)", "popup new [100 200 120 220] | CA 1", "no CA | dated"},
        {"IRT by reference", "/IRT 31 0 R", "popup new [100 200 120 220] | CA 1 | IRT 31",
         "no CA | IRT 31 0 R | dated"},
        {"IRT as a dictionary", "/IRT << /Subtype /Text >>", "popup new [100 200 120 220] | CA 1",
         "no CA | dated"},
        {"Popup by reference", "/Popup 30 0 R", "popup 30 [140 30 320 150] | CA 1", "no CA | dated"},
        {"Popup direct", "/Popup << /Subtype /Popup /Rect [1 2 3 4] >>", "popup new [1 2 3 4] | CA 1",
         "no CA | dated"},
        {"Popup without Rect", "/Popup << /Subtype /Popup >>", "popup new [100 200 120 220] | CA 1",
         "no CA | dated"},
        {"Popup with a malformed Rect", "/Popup << /Subtype /Popup /Rect [1 2 3] >>",
         "popup new [100 200 120 220] | CA 1", "no CA | dated"},
        {"Popup of another kind", "/Popup [30 0 R]", "popup new [100 200 120 220] | CA 1", "no CA | dated"},
        {"Popup to no dictionary", "/Popup 32 0 R", "popup new [100 200 120 220] | CA 1", "no CA | dated"},
        {"non-Latin T and Subj",
         "/T <FEFF041A043E0442> /Subj <FEFF65E5672C8A9E> /CreationDate (D:20240102030405Z)",
         "popup new [100 200 120 220] | CA 1 | T \u041a\u043e\u0442 | Subj \u65e5\u672c\u8a9e",
         "no CA | T \u041a\u043e\u0442 | Subj \u65e5\u672c\u8a9e | dated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotatedFile file(
            {{20, "<< /Type /Annot /Subtype /Text /Rect [100 200 120 220] " + c.entries + " >>"},
             {30, "<< /Type /Annot /Subtype /Popup /Rect [140 30 320 150] /Parent 20 0 R >>"},
             {31, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>"},
             {32, "[1 2 3]"}},
            "[20 0 R]");
        ASSERT_TRUE(file.opened);
        PlainMarkup markup(file.document);
        const PDFObjectReference reference(20, 0);
        ASSERT_TRUE(markup.Load(*file.Dictionary(20), &reference));
        EXPECT_FALSE(markup.IsModified());
        EXPECT_EQ(Loaded(markup), c.loaded);
        EXPECT_EQ(Saved(*markup.SaveMarkup(nullptr)), c.saved);
    }
}

TEST(MarkupAnnotation, TheCreationDateIsKeptAndIrtTakesTheGivenParent)
{
    AnnotatedFile file(
        {{20, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 31 0 R /CreationDate (D:20240102030405Z) "
              "/T (Ann) /RC (<p>x</p>) >>"}});
    ASSERT_TRUE(file.opened);
    PlainMarkup markup(file.document);
    ASSERT_TRUE(markup.Load(*file.Dictionary(20), nullptr));
    const PDFObjectReference parent(44, 0);
    const auto saved = markup.SaveMarkup(&parent);
    EXPECT_EQ(Written(*saved->Get("IRT")->Clone()), "44 0 R");
    EXPECT_EQ(Utf8Text(saved->Get("CreationDate")), "D:20240102030405+00'00'");
    EXPECT_EQ(Utf8Text(saved->Get("RC")), "<p>x</p>");
    EXPECT_EQ(Utf8Text(saved->Get("T")), "Ann");
    // Popup is the subclass's to write, once the popup has its reference.
    EXPECT_EQ(saved->Get("Popup"), nullptr);
}

TEST(MarkupAnnotation, WithoutAPopupNothingIsSaved)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    PlainMarkup markup(file.document);
    const RaisedError markupError = CatchEngineError([&] { markup.SaveMarkup(nullptr); });
    EXPECT_EQ(markupError.code, 59);
    EXPECT_NE(markupError.text.find("Missing markup annotation Popup"), std::string::npos)
        << markupError.text;
    EXPECT_EQ(markup.GetReference(), nullptr);

    TextAnnotation note(file.document, file.document.GetPredefinedAppStreams());
    const RaisedError noteError = CatchEngineError([&] { note.SaveSubtype(file.Annots(), nullptr); });
    EXPECT_EQ(noteError.code, 59);
    EXPECT_NE(noteError.text.find("Missing text annotation Popup"), std::string::npos) << noteError.text;
    EXPECT_EQ(note.GetReference(), nullptr);
    EXPECT_EQ(file.Annots()->Count(), 0);
}

TEST(MarkupAnnotation, SetColorColoursThePopupAndTheDefaultPopupSitsBesideRect)
{
    AnnotatedFile file({{20, "<< /Subtype /Text /Rect [100 200 120 220] /Popup 30 0 R >>"},
                        {30, "<< /Subtype /Popup /Rect [0 0 10 10] >>"}});
    ASSERT_TRUE(file.opened);
    PlainMarkup markup(file.document);
    ASSERT_TRUE(markup.Load(*file.Dictionary(20), nullptr));
    EXPECT_EQ(RectText(markup.GetDefaultPopupRect()), "170 30 350 150");
    EXPECT_FALSE(markup.IsModifiedDeep());
    markup.GetPopup()->SetOpen(true);
    EXPECT_TRUE(markup.IsModifiedDeep());
    EXPECT_FALSE(markup.IsModified());

    markup.SetColor(255u | (128u << 16));
    for (const auto* annotation :
         {static_cast<const Annotation*>(&markup), static_cast<const Annotation*>(markup.GetPopup().get())}) {
        ASSERT_NE(annotation->GetColor(), nullptr);
        EXPECT_EQ(annotation->GetColor()->GetComponents(), (std::vector<float>{1.0f, 0.0f, 128.0f / 255.0f}));
        EXPECT_TRUE(annotation->IsModified());
    }
}

TEST(MarkupAnnotation, RepliesHangUnderTheAnnotationTheirIrtNames)
{
    // A popup of their own, so that none is new (and modified) after loading.
    const std::string kPopup = "/Popup << /Subtype /Popup /Rect [0 0 5 5] >> >>";
    // 20 is the parent; 21 and 23 reply to it, 22 to 21; 24 names 20 with another generation; 25
    // replies to 26, which has no reference of its own here.
    AnnotatedFile file({{20, "<< /Subtype /Text /Rect [0 0 10 10] " + kPopup},
                        {21, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 20 0 R " + kPopup},
                        {22, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 21 0 R " + kPopup},
                        {23, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 20 0 R " + kPopup},
                        {24, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 20 1 R >>"},
                        {25, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 26 0 R >>"},
                        {26, "<< /Subtype /Text /Rect [0 0 10 10] >>"}});
    ASSERT_TRUE(file.opened);
    std::map<int, std::shared_ptr<PlainMarkup>> loaded;
    for (int number = 20; number <= 26; ++number) {
        loaded[number] = std::make_shared<PlainMarkup>(file.document);
        const PDFObjectReference reference(static_cast<uint32_t>(number), 0);
        ASSERT_TRUE(loaded[number]->Load(*file.Dictionary(static_cast<uint32_t>(number)),
                                         number == 26 ? nullptr : &reference));
    }
    PlainMarkup& parent = *loaded[20];
    EXPECT_FALSE(parent.AttachReply(loaded[22])); // its parent 21 is not attached yet
    EXPECT_TRUE(parent.AttachReply(loaded[21]));
    EXPECT_TRUE(parent.AttachReply(loaded[22])); // under 21, depth first
    EXPECT_TRUE(parent.AttachReply(loaded[23]));
    EXPECT_FALSE(parent.AttachReply(loaded[24]));
    EXPECT_FALSE(loaded[26]->AttachReply(loaded[25]));
    EXPECT_FALSE(parent.AttachReply(loaded[26])); // no IRT
    ASSERT_EQ(parent.GetReplies().size(), 2u);
    EXPECT_EQ(parent.GetReplies()[0], loaded[21]);
    EXPECT_EQ(parent.GetReplies()[1], loaded[23]);
    ASSERT_EQ(loaded[21]->GetReplies().size(), 1u);
    EXPECT_EQ(loaded[21]->GetReplies()[0], loaded[22]);

    // A reply that would become its own ancestor is refused: 20 names 22 as the one it answers.
    AnnotatedFile cycle({{20, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 21 0 R >>"},
                         {21, "<< /Subtype /Text /Rect [0 0 10 10] /IRT 20 0 R >>"}});
    ASSERT_TRUE(cycle.opened);
    auto first = std::make_shared<PlainMarkup>(cycle.document);
    auto second = std::make_shared<PlainMarkup>(cycle.document);
    const PDFObjectReference r20(20, 0), r21(21, 0);
    ASSERT_TRUE(first->Load(*cycle.Dictionary(20), &r20));
    ASSERT_TRUE(second->Load(*cycle.Dictionary(21), &r21));
    EXPECT_TRUE(first->AttachReply(second));
    EXPECT_FALSE(second->AttachReply(first));
    EXPECT_FALSE(first->AttachReply(first));

    EXPECT_FALSE(parent.IsModifiedDeep());
    loaded[22]->SetContents(CUString(u"changed"));
    EXPECT_TRUE(parent.IsModifiedDeep());
    EXPECT_FALSE(loaded[23]->IsModifiedDeep());

    // Saving the parent saves its replies after it, depth first; a deleted reply is left out.
    loaded[23]->SetDeleted(true);
    PDFObjectArray annots;
    parent.SaveSubtype(&annots, nullptr);
    std::string order;
    for (const auto& element : annots)
        if (const auto* reference = ObjectCast<PDFObjectReference>(element.get()))
            if (reference->GetObjectNumber() >= 20 && reference->GetObjectNumber() <= 26)
                order += std::to_string(reference->GetObjectNumber()) + " ";
    EXPECT_EQ(order, "20 21 22 ");
    EXPECT_EQ(annots.Count(), 6); // each with its popup before it
    EXPECT_FALSE(parent.IsModifiedDeep());
}
