// The signature field's context menu without a window, over files signed at test time with openssl
// cms (a visible widget on a page of 200 by 200 units): the widget a right press takes; the status
// a validation tells, of a whole, an appended, a corrupted and an unsigned signature; the signed
// version written as a file pdfsig, pdfinfo and qpdf accept, and refused for a byte range that
// runs past the file; the comparison with the document as it is now; the field deleted, saved and
// brought back by undo as qpdf reads the files; every entry on the corpus's signed files. Also the
// ink drawing's context entries: its popup opened and the drawing deleted through the record,
// saved and restored.
#include "app/view/core/SignatureMenuCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "app/shell/core/texts/Languages.h"
#include "app/view/core/AnnotationCreation.h"
#include "app/view/core/ViewEditing.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/Environment.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"
#include "tests/support/view/FakeWrapperHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::u16string& text)
{
    return CUString(text).ToUtf8();
}

// A point inside the fixture's widget.
constexpr Point kOnWidget{40, 30};

// The fixture's widget is placed and shown: the same number of bytes as the hidden, empty one.
std::string WithVisibleWidget(std::string bytes, const char* flags = "4")
{
    const std::string hidden = "/Rect [0 0 0 0] /P 3 0 R /F 132";
    const std::string shown = std::string("/Rect [2 2 80 60] /P 3 0 R /F ") + flags;
    bytes.replace(bytes.find(hidden), hidden.size(), shown);
    return bytes;
}

// The data and settings folders of the test's own (no trust anchors), and the signer's keys.
class SignatureMenuTest : public ::testing::Test
{
protected:
    SignatureMenuTest()
        : m_data("XDG_DATA_HOME", (m_folder / "data").string()),
          m_config("XDG_CONFIG_HOME", (m_folder / "config").string()), m_pki(m_folder / "pki")
    {
    }

    // The fixture signed by the signer directly under the root, its widget shown.
    std::string Signed(const char* flags = "4")
    {
        SignedPdf pdf;
        pdf.bytes = WithVisibleWidget(UnsignedFixture("adbe.pkcs7.detached"), flags);
        const std::string ranges = FillByteRange(pdf);
        FillContents(pdf, CmsSign(m_folder.Path(), m_pki.rootSigner, ranges));
        return pdf.bytes;
    }

    // The bytes opened for editing as the application opens a document.
    EditedDocument& Open(const std::string& bytes, const std::string& name)
    {
        const fs::path path = m_folder / name;
        WriteFile(path, bytes);
        m_opened.push_back(std::make_unique<EditedDocument>(path));
        EXPECT_TRUE(m_opened.back()->opened) << name;
        return *m_opened.back();
    }

    static std::shared_ptr<SignatureWidgetAnnotation> WidgetOf(EditedDocument& edited)
    {
        return FindSignatureWidget(edited.GetPage(0), kOnWidget);
    }

    ScratchFolder m_folder{"signature-menu"};
    ScopedEnvironment m_data;
    ScopedEnvironment m_config;
    TestPki m_pki;
    std::vector<std::unique_ptr<EditedDocument>> m_opened;
};

std::string Peer(const std::vector<std::string>& command)
{
    const ProcessResult result = RunProcess(command, 60);
    EXPECT_EQ(result.exitCode, 0) << command.front() << ": " << result.output << result.errorOutput;
    return result.output;
}

// The fields with widgets as qpdf reads them, after a qpdf check of the file.
std::string FieldsOf(const fs::path& file)
{
    Peer({"qpdf", "--check", file.string()});
    return Peer(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_form_widgets.py", file.string()});
}

std::string AnnotsOf(const fs::path& file)
{
    return Peer(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_annots.py", file.string()});
}

} // namespace

TEST_F(SignatureMenuTest, ARightPressTakesTheShownSignatureWidgetUnderThePoint)
{
    const struct
    {
        const char* what;
        const char* flags;
        Point at;
        bool taken;
    } cases[] = {
        {"inside", "4", kOnWidget, true},
        {"on the edge", "4", {2, 2}, true},
        {"beside it", "4", {90, 30}, false},
        {"hidden", "2", kOnWidget, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditedDocument& edited = Open(WithVisibleWidget(UnsignedFixture("adbe.pkcs7.detached"), c.flags),
                                      "taken" + std::to_string(index++) + ".pdf");
        const auto widget = FindSignatureWidget(edited.GetPage(0), c.at);
        EXPECT_EQ(widget != nullptr, c.taken);
        if (!widget)
            continue;
        const ContextSignature signature{widget, 0};
        EXPECT_TRUE(signature.IsPresentIn(edited.document));
        EXPECT_FALSE((ContextSignature{widget, 1}).IsPresentIn(edited.document)) << "not on that page";
        widget->SetDeleted(true);
        EXPECT_FALSE(signature.IsPresentIn(edited.document));
        EXPECT_EQ(FindSignatureWidget(edited.GetPage(0), c.at), nullptr) << "a deleted widget";
    }
    EXPECT_FALSE(ContextSignature{}.IsPresentIn(m_opened.front()->document));
}

TEST_F(SignatureMenuTest, ValidateTellsTheStatusAndWhoSignedWhenWhyAndWhere)
{
    const std::string whole = Signed();
    std::string corrupted = whole;
    corrupted[corrupted.find("/MediaBox [0 0 200 200]") + 15] = '3'; // inside the signed bytes
    const std::string values = "\n\nSigned by: Direct Signer\nDate: 2026.01.02 03:04\nReason: Testing\n"
                               "Location: Unknown";
    const struct
    {
        const char* what;
        std::string bytes;
        SignatureFault fault;
        std::string text;
    } cases[] = {
        {"whole", whole, SignatureFault::None,
         "Signature is valid\nThis document has not been altered since it was signed\n"
         "This document has been signed by unknown contact" +
             values},
        {"appended", AppendUpdate(whole), SignatureFault::None,
         "Signature is valid\nThis document has been altered since it was signed\n"
         "This document has been signed by unknown contact" +
             values},
        {"corrupted", corrupted, SignatureFault::None,
         "Signature is invalid\n\nSigned by: Unknown\nDate: Unknown\nReason: Unknown\nLocation: Unknown"},
        {"never signed", WithVisibleWidget(UnsignedFixture("adbe.pkcs7.detached")), SignatureFault::NotSigned,
         ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditedDocument& edited = Open(c.bytes, "validate" + std::to_string(index++) + ".pdf");
        const auto widget = WidgetOf(edited);
        ASSERT_NE(widget, nullptr);
        const SignatureStatusText status = DescribeSignatureStatus(*widget);
        EXPECT_EQ(status.fault, c.fault);
        EXPECT_EQ(Utf8(status.text), c.text);
    }
    EXPECT_EQ(Utf8(App::LoadLocalizedString(FaultTextId(SignatureFault::NotSigned))),
              "This signature field has not been signed.");
}

TEST_F(SignatureMenuTest, TheSignedVersionIsTheSignedRevisionAsAFileOfItsOwn)
{
    const std::string whole = Signed();
    EditedDocument& edited = Open(AppendUpdate(whole), "appended.pdf");
    const auto widget = WidgetOf(edited);
    ASSERT_NE(widget, nullptr);
    const SignedVersionFile file = WriteSignedVersion(*widget);
    ASSERT_EQ(file.fault, SignatureFault::None);
    ASSERT_FALSE(file.path.empty());
    // The bytes as signed, for the peers to read, and not to be written over.
    EXPECT_EQ(ReadFile(file.path), whole);
    EXPECT_EQ(fs::status(file.path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Peer({"qpdf", "--check", file.path});
    EXPECT_NE(Peer({"pdfinfo", file.path}).find("Pages:           1\n"), std::string::npos);
    EXPECT_NE(Peer({"pdfsig", file.path}).find("Signature Field Name: Approval"), std::string::npos);
    fs::permissions(file.path, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(file.path);

    // A byte range that runs past the end of the file, and a field never signed.
    std::string overrun = whole;
    const size_t range = overrun.find("/ByteRange [0 ");
    const size_t last = overrun.find_last_of("0123456789", overrun.find(']', range));
    overrun.replace(overrun.find_last_of(' ', last) + 1, 4, "9999");
    const struct
    {
        const char* what;
        std::string bytes;
        SignatureFault fault;
        const char* text;
    } faults[] = {
        {"past the end", overrun, SignatureFault::Unreadable,
         "The signed version cannot be read from the file: the signature's byte range does not fit it."},
        {"never signed", WithVisibleWidget(UnsignedFixture("adbe.pkcs7.detached")), SignatureFault::NotSigned,
         "This signature field has not been signed."},
    };
    int index = 0;
    for (const auto& c : faults) {
        SCOPED_TRACE(c.what);
        EditedDocument& faulty = Open(c.bytes, "fault" + std::to_string(index++) + ".pdf");
        const auto faultyWidget = WidgetOf(faulty);
        ASSERT_NE(faultyWidget, nullptr);
        const SignedVersionFile none = WriteSignedVersion(*faultyWidget);
        EXPECT_EQ(none.fault, c.fault);
        EXPECT_TRUE(none.path.empty());
        EXPECT_EQ(Utf8(App::LoadLocalizedString(FaultTextId(none.fault))), c.text);
        // The comparison needs the signed version and says why there is none.
        EXPECT_EQ(Utf8(DescribeChanges(CompareWithSignedVersion(faulty.app, *faultyWidget))), c.text);
    }
}

TEST_F(SignatureMenuTest, TheComparisonTellsWhatChangedSinceTheSigning)
{
    const std::string whole = Signed();
    const std::string altered = "This document has been altered since it was signed";
    const std::string notFound = "No change to the pages, annotations or form fields was found.";
    const struct
    {
        const char* what;
        std::string bytes;
        bool unsaved;
        bool addNote;
        std::string text;
    } cases[] = {
        {"as signed", whole, false, false,
         "This document has not been altered since it was signed\n" + notFound},
        {"a page resized by an update", AppendUpdate(whole), false, false,
         altered + "\nPage size or rotation changed on pages: 1"},
        {"edits not saved", whole, true, false,
         altered + "\nThe document has changes that are not saved yet.\n" + notFound},
        {"a note added", whole, true, true,
         altered + "\nAnnotations or form widgets changed on pages: 1\nThe document has changes that are not "
                   "saved yet."},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditedDocument& edited = Open(c.bytes, "compare" + std::to_string(index++) + ".pdf");
        const auto widget = WidgetOf(edited);
        ASSERT_NE(widget, nullptr);
        if (c.addNote) {
            FakeWrapperHost view(edited.app);
            Gui::GUITextAnnotationsManager notes(view);
            ASSERT_NE(CreateNote(AnnotationCreation(edited.app, 0, notes), {100, 150}), nullptr);
        }
        edited.app.modified = c.unsaved;
        const SignedVersionChanges changes = CompareWithSignedVersion(edited.app, *widget);
        EXPECT_EQ(changes.fault, SignatureFault::None);
        EXPECT_EQ(changes.signedPages, 1);
        EXPECT_EQ(changes.currentPages, 1);
        EXPECT_EQ(Utf8(DescribeChanges(changes)), c.text);
    }
}

TEST_F(SignatureMenuTest, DeletingTheFieldIsOneStepThatUndoBringsBack)
{
    const std::string bytes = Signed();
    const std::string field = "Sig\t0\t2.0 2.0 80.0 60.0\t1\n";
    WriteFile(m_folder / "original.pdf", bytes);
    ASSERT_EQ(FieldsOf(m_folder / "original.pdf"), field);

    // Deleted, then undone and done again before the save (a save ends the record), or undone.
    for (const bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone" : "deleted");
        const std::string name = undone ? "restored.pdf" : "deleted.pdf";
        EditedDocument& edited = Open(bytes, "open-" + name);
        const auto widget = WidgetOf(edited);
        ASSERT_NE(widget, nullptr);
        const ContextSignature signature{widget, 0};
        UndoHistory history;
        edited.app.modified = false;
        ASSERT_TRUE(DeleteSignatureField(edited.app, signature, &history));
        EXPECT_TRUE(edited.app.modified);
        EXPECT_FALSE(signature.IsPresentIn(edited.document));
        EXPECT_EQ(FindSignatureWidget(edited.GetPage(0), kOnWidget), nullptr);
        EXPECT_FALSE(DeleteSignatureField(edited.app, signature, &history)) << "gone already";
        EXPECT_EQ(history.Count(), 1);
        history.Undo(&edited.document);
        EXPECT_TRUE(signature.IsPresentIn(edited.document));
        if (!undone) {
            history.Redo(&edited.document);
            EXPECT_FALSE(signature.IsPresentIn(edited.document));
        }
        ASSERT_EQ(edited.document.Save(WidePath(m_folder / name), DocumentInfoDefaults{}), Document::kSaved);
        // Neither the form nor the page lists the field any more; pdfsig finds no signature.
        EXPECT_EQ(FieldsOf(m_folder / name), undone ? field : "");
        const std::string annots = AnnotsOf(m_folder / name);
        EXPECT_EQ(annots.find("\tWidget\t") != std::string::npos, undone) << annots;
        const ProcessResult signatures = RunProcess({"pdfsig", (m_folder / name).string()}, 60);
        EXPECT_EQ(signatures.output.find("Signature Field Name: Approval") != std::string::npos, undone)
            << signatures.output;
    }
}

// The field tree as qpdf reads it: full name and type of each field, depth first.
std::string FieldTreeOf(const fs::path& file)
{
    Peer({"qpdf", "--check", file.string()});
    return Peer(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/qpdf_field_tree.py", file.string()});
}

// A signature field that is a kid of another field: deleting it takes it out of its parent, and a
// parent it leaves empty goes too, up to the form's roots; undone, the tree is as it was.
TEST(SignatureFieldOfAParent, DeletingTakesItOutOfTheTreeAsOneStep)
{
    struct Case
    {
        const char* name;
        const char* fields; // the catalog's Fields
        std::map<int, std::string> objects;
        const char* before;
        const char* after;
    };
    const std::string sig = "/Type /Annot /Subtype /Widget /FT /Sig /T (Sig) /Rect [2 2 80 60] /P 3 0 R /F 4";
    const std::string name =
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Parent 20 0 R /Rect [100 100 180 120] "
        "/P 3 0 R /F 4 >>";
    const std::vector<Case> cases = {
        {"the only kid of a root",
         "[20 0 R]",
         {{20, "<< /T (Top) /Kids [21 0 R] >>"}, {21, "<< " + sig + " /Parent 20 0 R >>"}},
         "Top\t-\nTop.Sig\tSig\n",
         ""},
        {"one of two kids",
         "[20 0 R 30 0 R]",
         {{20, "<< /T (Top) /Kids [21 0 R 22 0 R] >>"},
          {21, "<< " + sig + " /Parent 20 0 R >>"},
          {22, name},
          {30, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Other) /Rect [100 150 180 170] /P 3 0 R >>"}},
         "Top\t-\nTop.Sig\tSig\nTop.Name\tTx\nOther\tTx\n",
         "Top\t-\nTop.Name\tTx\nOther\tTx\n"},
        {"the only kid of a field that is the only kid of a root",
         "[20 0 R]",
         {{20, "<< /T (Top) /Kids [23 0 R] >>"},
          {23, "<< /T (Mid) /Parent 20 0 R /Kids [21 0 R] >>"},
          {21, "<< " + sig + " /Parent 23 0 R >>"}},
         "Top\t-\nTop.Mid\t-\nTop.Mid.Sig\tSig\n",
         ""},
    };
    ScratchFolder folder("signature-kid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder pdf;
        pdf.SetObject(1, std::string("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields ") + c.fields +
                             " >> >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        std::string annots;
        for (const auto& [number, body] : c.objects) {
            pdf.SetObject(number, body);
            if (body.find("/Subtype /Widget") != std::string::npos)
                annots += std::to_string(number) + " 0 R ";
        }
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>");
        const fs::path original = folder / "original.pdf";
        WriteFile(original, pdf.Build("/Root 1 0 R"));
        ASSERT_EQ(FieldTreeOf(original), c.before);

        for (const bool undone : {false, true}) {
            SCOPED_TRACE(undone ? "undone" : "deleted");
            EditedDocument edited(original);
            ASSERT_TRUE(edited.opened);
            const ContextSignature signature{FindSignatureWidget(edited.GetPage(0), kOnWidget), 0};
            ASSERT_NE(signature.widget, nullptr);
            UndoHistory history;
            ASSERT_TRUE(DeleteSignatureField(edited.app, signature, &history));
            EXPECT_EQ(history.Count(), 1);
            EXPECT_FALSE(signature.IsPresentIn(edited.document));
            // Undone and done again before the save, or undone.
            history.Undo(&edited.document);
            EXPECT_TRUE(signature.IsPresentIn(edited.document));
            if (!undone)
                history.Redo(&edited.document);
            const fs::path saved = folder / (undone ? "restored.pdf" : "deleted.pdf");
            ASSERT_EQ(edited.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
            EXPECT_EQ(FieldTreeOf(saved), undone ? c.before : c.after);
            const std::string annots = AnnotsOf(saved);
            EXPECT_EQ(annots.find("2.0 2.0 80.0 60.0") != std::string::npos, undone) << annots;
            const ProcessResult signatures = RunProcess({"pdfsig", saved.string()}, 60);
            EXPECT_EQ(signatures.output.find("Signature Field Name: Top.") != std::string::npos, undone)
                << signatures.output;
        }
    }
}

// The ink drawing of a file with a popup: the entries act on the drawing the menu was opened on.
TEST(InkContextEntries, ThePopupOpensAndTheDrawingIsDeletedThroughTheRecord)
{
    const fs::path original = fs::path(ZELK_CORPUS_DIR) / "mozilla_pdf.js/annotation-caret-ink.pdf";
    if (!fs::exists(original))
        GTEST_SKIP() << "corpus not present";
    ScratchFolder folder("ink-menu");
    fs::copy_file(original, folder / "ink.pdf");
    EditedDocument edited(folder / "ink.pdf");
    ASSERT_TRUE(edited.opened);
    Page& page = edited.GetPage(0);
    ASSERT_TRUE(page.GetAnnotationsManager().IsLoaded());
    FakeWrapperHost view(edited.app);
    view.LayOut({0});
    Gui::GUIInkAnnotationsManager inks(view);
    ASSERT_TRUE(inks.BuildWrappers());
    UndoHistory& history = view.record;
    App::GUIInkAnnotationsManager& manager = inks;
    EXPECT_FALSE(manager.HasContextAnnotation());
    EXPECT_FALSE(manager.DeleteContextAnnotation()) << "no menu was opened on a drawing";

    GUIAnnotation* drawing = inks.HitTest({100, 660}, 0);
    ASSERT_NE(drawing, nullptr);
    inks.SetContextAnnotation(drawing);
    EXPECT_TRUE(manager.HasContextAnnotation());
    const auto* ink = dynamic_cast<MarkupAnnotation*>(drawing->GetAnnotation());
    ASSERT_NE(ink, nullptr);
    const std::shared_ptr<PopupAnnotation> popup = ink->GetPopup();
    ASSERT_NE(popup, nullptr);
    const bool wasOpen = popup->IsOpen();
    inks.GetContextAnnotation()->TogglePopup();
    EXPECT_NE(popup->IsOpen(), wasOpen);
    const int32_t steps = history.Count();

    ASSERT_TRUE(manager.DeleteContextAnnotation());
    EXPECT_FALSE(manager.HasContextAnnotation());
    EXPECT_EQ(history.Count(), steps + 1);
    EXPECT_EQ(inks.HitTest({100, 660}, 0), nullptr);
    const auto annots = [&](const char* name) {
        EXPECT_EQ(edited.document.Save(WidePath(folder / name), DocumentInfoDefaults{}), Document::kSaved);
        Peer({"qpdf", "--check", (folder / name).string()});
        return AnnotsOf(folder / name);
    };
    // Undone before the save (a save ends the record): the drawing is written with its popup in
    // the state the entry gave it.
    history.Undo(&edited.document);
    const std::string restored = annots("restored.pdf");
    EXPECT_NE(restored.find("\tInk\t"), std::string::npos) << restored;
    EditedDocument reread(folder / "restored.pdf");
    ASSERT_TRUE(reread.opened);
    int drawings = 0;
    for (const auto& markup : reread.GetPage(0).GetAnnotationsManager().GetMarkupAnnotations())
        if (markup->GetType() == Annotation::kInk && markup->GetPopup()) {
            ++drawings;
            EXPECT_NE(markup->GetPopup()->IsOpen(), wasOpen);
        }
    EXPECT_EQ(drawings, 1);

    // Deleted in the file read again: written without the drawing, the note beside it kept.
    FakeWrapperHost rereadView(reread.app);
    rereadView.LayOut({0});
    Gui::GUIInkAnnotationsManager again(rereadView);
    ASSERT_TRUE(again.BuildWrappers());
    again.SetContextAnnotation(again.HitTest({100, 660}, 0));
    ASSERT_TRUE(again.DeleteContextAnnotation());
    ASSERT_EQ(reread.document.Save(WidePath(folder / "deleted.pdf"), DocumentInfoDefaults{}),
              Document::kSaved);
    Peer({"qpdf", "--check", (folder / "deleted.pdf").string()});
    const std::string deleted = AnnotsOf(folder / "deleted.pdf");
    EXPECT_EQ(deleted.find("\tInk\t"), std::string::npos) << deleted;
    EXPECT_NE(deleted.find("\tCaret\t"), std::string::npos) << deleted;
}

// Signed files of the corpus, among them byte ranges that leave the file's tail uncovered, hold a
// gap of the wrong size or name one range only: every entry answers with its outcome (never an
// exception); those byte ranges give no signed version, and one written opens, as qpdf and our
// own reader read it, with the pages the signature covered.
TEST(SignatureMenuCorpus, EveryEntryAnswersOnRealSignedFiles)
{
    const struct
    {
        const char* file;
        SignatureFault written;
    } cases[] = {
        {"MatthiasValvekens_pyHanko/base.pdf", SignatureFault::Unreadable},
        {"MatthiasValvekens_pyHanko/tail-uncovered.pdf", SignatureFault::Unreadable},
        {"MatthiasValvekens_pyHanko/weird-byterange.pdf", SignatureFault::Unreadable},
        {"MatthiasValvekens_pyHanko/signature-gap-too-big.pdf", SignatureFault::Unreadable},
        {"MatthiasValvekens_pyHanko/one-byterange.pdf", SignatureFault::Unreadable},
        {"MatthiasValvekens_pyHanko/minimal-signed-twice-no-sig-type.pdf", SignatureFault::None},
        {"Hopding_pdf-lib/sample_form.pdf", SignatureFault::NotSigned},
    };
    ScratchFolder folder("signature-menu-corpus");
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path original = fs::path(ZELK_CORPUS_DIR) / c.file;
        if (!fs::exists(original))
            GTEST_SKIP() << "corpus not present";
        const fs::path copy = folder.Path() / fs::path(c.file).filename();
        fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
        EditedDocument edited(copy);
        ASSERT_TRUE(edited.opened);
        std::shared_ptr<SignatureWidgetAnnotation> widget;
        for (const auto& any : edited.GetPage(0).GetAnnotationsManager().GetWidgetAnnotations())
            if (auto signature = std::dynamic_pointer_cast<SignatureWidgetAnnotation>(any);
                signature && !widget)
                widget = signature;
        ASSERT_NE(widget, nullptr);
        const SignatureStatusText status = DescribeSignatureStatus(*widget);
        EXPECT_EQ(status.fault == SignatureFault::NotSigned, c.written == SignatureFault::NotSigned);
        const SignedVersionChanges changes = CompareWithSignedVersion(edited.app, *widget);
        EXPECT_FALSE(DescribeChanges(changes).empty());
        const SignedVersionFile file = WriteSignedVersion(*widget);
        EXPECT_EQ(file.fault, c.written);
        if (file.fault != SignatureFault::None)
            continue;
        EXPECT_EQ(changes.fault, SignatureFault::None);
        EXPECT_EQ(changes.signedPages, changes.currentPages);
        const ProcessResult check = RunProcess({"qpdf", "--check", file.path}, 60);
        EXPECT_TRUE(check.exitCode == 0 || check.exitCode == 3) << check.output << check.errorOutput;
        fs::permissions(file.path, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(file.path);
    }
}
