#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/content/xobjects/RasterImage.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/annotations/TextAnnotation.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/TestPaths.h"

// Sticky notes: the built-in icons where the file gives no appearance for the note's state, a new
// note with its popup, colour and icons as qpdf reads the saved file and mutool draws it, a note
// written only when it changed while its popup always lists itself, and replies saved under
// their parents.

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The markup annotations of a file as qpdf reads them (qpdf_notes.py).
std::string QpdfNotes(const std::filesystem::path& path)
{
    const ProcessResult result = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/engine/interactive/annotations/qpdf_notes.py",
         path.string()},
        60);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

std::string SubjectOf(const PDFObjectDictionary& dictionary)
{
    const auto* subject = dynamic_cast<const PDFObjectString*>(dictionary.Get("Subj"));
    return subject ? CUString::Create_Text_String(*subject).ToUtf8() : "-";
}

// The page's Annots object (4) replaced by the array, so that a save writes it.
void SetAnnots(AnnotatedFile& file, const PDFObjectArray& annots)
{
    file.document.GetFile().Replace_Object(4, std::shared_ptr<PDFObject>(annots.Clone()));
}

} // namespace

TEST(TextAnnotation, ANoteWithoutAnAppearanceForItsStateShowsTheBuiltInIcons)
{
    const std::string form =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream";
    AnnotatedFile file({{10, form},
                        {20, "<< /Subtype /Text /Rect [0 0 20 20] /AP << /N 10 0 R >> /Open true >>"},
                        {21, "<< /Subtype /Text /Rect [0 0 20 20] /AP << /N << /On 10 0 R >> >> /AS /On >>"},
                        {22, "<< /Subtype /Text /Rect [0 0 20 20] /AP << /N << /On 10 0 R >> >> /AS /Off >>"},
                        {23, "<< /Subtype /Text /Rect [0 0 20 20] /Open (yes) >>"}});
    ASSERT_TRUE(file.opened);
    PredefinedAppStreamsMan& predefined = file.document.GetPredefinedAppStreams();
    const struct
    {
        uint32_t number;
        bool ownAppearance;
        bool open;
    } cases[] = {{20, true, true}, {21, true, false}, {22, false, false}, {23, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        TextAnnotation note(file.document, predefined);
        ASSERT_TRUE(note.Load(*file.Dictionary(c.number), nullptr));
        EXPECT_EQ(note.IsOpen(), c.open);
        EXPECT_FALSE(note.IsModified());
        ASSERT_NE(note.GetAppearanceStream(), nullptr);
        if (c.ownAppearance) {
            EXPECT_EQ(FormNumber(*note.GetAppearanceStream()), 10u);
            continue;
        }
        EXPECT_EQ(note.GetAppearanceStream(), predefined.GetIconFormB());
        EXPECT_EQ(note.GetAppearances().GetDefaultNormal(), predefined.GetIconFormB());
        EXPECT_EQ(note.GetAppearances().GetDown(CAString()), predefined.GetIconFormA());
        note.SetAppearanceMode(Annotation::kModeDown);
        if (c.number == 23) {
            EXPECT_EQ(note.GetAppearanceStream(), predefined.GetIconFormA());
        }
    }
}

// The note of the example: Rect (100, 200, 120, 220) on a page of 200 by 240.
TEST(TextAnnotation, ANewNoteIsSavedWithItsPopupColourAndIconsAndMutoolDrawsTheIcon)
{
    AnnotatedFile file({}, "[]", "[0 0 200 240]");
    ASSERT_TRUE(file.opened);
    const PDFDate date(CAString("D:20240506070809Z"));
    TextAnnotation note(Rectangle::ConstructFromValues(100, 220, 120, 200),
                        CUString(u"Bitte pr\u00fcfen \u2713"), CUString(u"note-1"), date,
                        CUString(u"\u00c5sa"), file.document, file.document.GetPredefinedAppStreams());
    EXPECT_TRUE(note.IsModified());
    ASSERT_NE(note.GetPopup(), nullptr);
    EXPECT_FALSE(note.GetPopup()->IsOpen());
    EXPECT_EQ(note.GetOpacity(), 0.75f);
    EXPECT_EQ(note.GetModificationDate()->ToPDFString(), date.ToPDFString());

    const auto reference = note.SaveSubtype(file.Annots(), nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_FALSE(note.IsModified());
    EXPECT_FALSE(note.IsModifiedDeep());
    ASSERT_EQ(file.Annots()->Count(), 2);
    EXPECT_TRUE(file.Annots()->At(0)->IsEqual(note.GetPopup()->GetReference()));
    EXPECT_TRUE(file.Annots()->At(1)->IsEqual(reference.get()));
    file.document.GetFile().MarkChanged(4);

    const auto saved = file.folder / "note.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    EXPECT_EQ(QpdfNotes(saved),
              "page 1 | obj " + std::to_string(reference->GetObjectNumber()) +
                  " | Text | Rect 100 200 120 220 | C 1 0.7804 0.4078 | CA 0.75 | Subj Sticky Note"
                  " | T \u00c5sa | Contents Bitte pr\u00fcfen \u2713"
                  " | popup Rect 170 30 350 150 C 1 0.7804 0.4078 Parent ok"
                  " | AP N:3[0 0 24 24] D:3[0 0 24 24]\n");

    // The engine draws the note as mutool draws the saved page.
    AnnotationElement element(note, false);
    std::string where;
    EXPECT_EQ(UnmatchedPixels(DrawElementsPicture(element, 200, 240, 72), MutoolPicture(saved, 72),
                              "new-note", where),
              0)
        << "see " << where;

    // mutool draws the icon on the note's rectangle: the balloon's orange bars, nothing around it.
    const auto ppm = file.folder / "note.ppm";
    const ProcessResult drawn = RunProcess(
        {"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", ppm.string(), saved.string()}, 120);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    const std::optional<Picture> picture = ReadPnm(ReadFile(ppm));
    ASSERT_TRUE(picture.has_value());
    int inside = 0, outside = 0;
    for (int row = 0; row < picture->height; ++row)
        for (int column = 0; column < picture->width; ++column) {
            const uint8_t* p = &picture->bytes[(static_cast<size_t>(row) * picture->width + column) * 3];
            const bool orange = p[0] > 200 && p[0] - p[2] > 60;
            const bool onNote = column >= 100 && column < 120 && row >= 240 - 220 && row < 240 - 200;
            if (orange)
                ++(onNote ? inside : outside);
        }
    EXPECT_GT(inside, 4);
    EXPECT_EQ(outside, 0);
}

TEST(TextAnnotation, ANoteIsRewrittenOnlyWhenChangedButItsPopupAlwaysListsItself)
{
    AnnotatedFile file(
        {{20, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Subj (Comment) /Popup 30 0 R "
              "/P 3 0 R /StructParent 7 >>"},
         {30, "<< /Type /Annot /Subtype /Popup /Rect [40 10 90 60] /Parent 20 0 R >>"},
         {21, "<< /Type /Annot /Subtype /Text /Rect [10 100 30 120] >>"}},
        "[20 0 R 30 0 R 21 0 R]");
    ASSERT_TRUE(file.opened);
    const PDFObjectReference r20(20, 0), r21(21, 0);
    TextAnnotation note(file.document, file.document.GetPredefinedAppStreams());
    ASSERT_TRUE(note.Load(*file.Dictionary(20), &r20));

    // Unchanged: neither note nor popup is written again, but both list themselves, popup first.
    PDFObjectArray annots;
    const auto returned = note.SaveSubtype(&annots, nullptr);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(Written(annots), "[30 0 R 20 0 R]");
    EXPECT_EQ(SubjectOf(*file.Dictionary(20)), "Comment");

    // Changed: written over its object with Subj "Sticky Note" and the keys it does not model.
    note.SetContents(CUString(u"now"));
    PDFObjectArray again;
    note.SaveSubtype(&again, nullptr);
    EXPECT_FALSE(note.IsModified());
    EXPECT_EQ(Written(again), "[30 0 R 20 0 R]");
    const auto rewritten = file.Dictionary(20);
    EXPECT_EQ(SubjectOf(*rewritten), "Sticky Note");
    EXPECT_EQ(Written(*rewritten->Get("Popup")->Clone()), "30 0 R");
    EXPECT_EQ(Written(*rewritten->Get("StructParent")->Clone()), "7");
    // Loaded without CA, it gains none: the file's note stays opaque.
    EXPECT_EQ(rewritten->Get("CA"), nullptr);

    // A note loaded without Popup gets one on its Rect; the popup is new, the note is not
    // rewritten.
    TextAnnotation bare(file.document, file.document.GetPredefinedAppStreams());
    ASSERT_TRUE(bare.Load(*file.Dictionary(21), &r21));
    PDFObjectArray third;
    bare.SaveSubtype(&third, nullptr);
    ASSERT_NE(bare.GetPopup()->GetReference(), nullptr);
    EXPECT_EQ(Written(third),
              "[" + std::to_string(bare.GetPopup()->GetReference()->GetObjectNumber()) + " 0 R 21 0 R]");
    EXPECT_EQ(file.Dictionary(21)->Get("Popup"), nullptr);
    SetAnnots(file, annots);

    const auto saved = file.folder / "rewritten.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    // The note without an appearance of its own keeps the icons it was given.
    const std::string notes = QpdfNotes(saved);
    EXPECT_NE(notes.find("obj 20 | Text | Rect 10 10 30 30 | Subj Sticky Note | Contents now | "
                         "popup Rect 40 10 90 60 C ? Parent ok | AP N:3[0 0 24 24] D:3[0 0 24 24]"),
              std::string::npos)
        << notes;
}

// A parent, its reply and a reply to the reply: the deepest changes, and saving the parent
// writes it with the right IRT; all three and their popups are listed.
TEST(TextAnnotation, RepliesAreSavedUnderTheirParentsWithTheirChanges)
{
    AnnotatedFile file(
        {{20, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (parent) /Popup 30 0 R >>"},
         {30, "<< /Type /Annot /Subtype /Popup /Rect [40 10 90 60] /Parent 20 0 R >>"},
         {21, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (reply) /IRT 20 0 R >>"},
         {22,
          "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (reply to reply) /IRT 21 0 R >>"}},
        "[20 0 R 30 0 R 21 0 R 22 0 R]");
    ASSERT_TRUE(file.opened);
    std::vector<std::shared_ptr<TextAnnotation>> notes;
    for (uint32_t number : {20u, 21u, 22u}) {
        auto note = std::make_shared<TextAnnotation>(file.document, file.document.GetPredefinedAppStreams());
        const PDFObjectReference reference(number, 0);
        ASSERT_TRUE(note->Load(*file.Dictionary(number), &reference));
        notes.push_back(note);
    }
    ASSERT_TRUE(notes[0]->AttachReply(notes[1]));
    ASSERT_TRUE(notes[0]->AttachReply(notes[2]));
    notes[2]->SetContents(CUString(u"changed \u2192 saved"));
    EXPECT_TRUE(notes[0]->IsModifiedDeep());

    PDFObjectArray annots;
    notes[0]->SaveSubtype(&annots, nullptr);
    EXPECT_FALSE(notes[0]->IsModifiedDeep());
    ASSERT_EQ(annots.Count(), 6);
    SetAnnots(file, annots);
    const auto saved = file.folder / "replies.pdf";
    ASSERT_TRUE(SaveFile(file.document.GetFile(), saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const std::string listed = QpdfNotes(saved);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = listed.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(listed.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << listed;
    EXPECT_NE(lines[0].find("obj 20 | Text"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Contents parent"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("obj 21 | Text"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("Contents reply | IRT 20"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("obj 22 | Text"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("Contents changed \u2192 saved | IRT 21 | popup"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("Parent ok"), std::string::npos) << lines[2];
}
