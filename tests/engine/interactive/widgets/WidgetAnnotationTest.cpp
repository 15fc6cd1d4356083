/*
 * Checks the widget annotation against small PDF files built in memory, then the undo and redo
 * stacks of CommandInterface. The loading cases share one path: an AnnotatedFile is made from
 * object texts, a WidgetAnnotation loads one dictionary, SaveSubtype writes it back, and the
 * object is read again from the file and compared as text. Other cases drive the setters and watch
 * the modified flag, which must rise only on a real change. The last ones parse a default
 * appearance string into a graphics state and a text record, and write it back from the same two
 * records.
 */
#include "engine/interactive/widgets/WidgetAnnotation.h"

#include <gtest/gtest.h>

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Text_Params.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/resources/Resource.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"

using namespace Zelk;
using ZelkTest::AnnotatedFile;
using namespace std::string_literals;

namespace {

// Follows the document to its root without a null check, so callers assert that the file opened
// first. The reference points into the document and is good only while the AnnotatedFile lives.
CPDF_Root& RootOf(AnnotatedFile& file)
{
    return *file.document.GetPDFDocument()->GetRoot();
}

// The object as the file holds it now, without the keys every annotation writes afresh (AP, M,
// Border, Rect), so that a case says only what the widget adds or keeps.
std::string WrittenWithoutCommonKeys(AnnotatedFile& file, uint32_t number)
{
    // The keys are taken out of a clone, so the object held by the file stays whole for whatever
    // the test does next.
    std::unique_ptr<PDFObject> copy = file.document.GetFile().LoadObjByRef(number, 0)->Clone();
    // The cast gives null for any other kind of object; the text returned then matches no expected
    // dictionary, so the comparison fails with a readable message.
    auto* dictionary = ObjectCast<PDFObjectDictionary>(copy.get());
    if (!dictionary)
        return "not a dictionary";
    for (const char* key : {"AP", "M", "Border", "Rect"})
        dictionary->Detach(key);
    return ZelkTest::Written(*dictionary);
}

// A command that records what was run on it.
struct Recorded : CommandInterface::Command
{
    // The log is held by reference and must outlive the command. The test declares its log before
    // the stacks, so the stacks and their commands are destroyed first.
    Recorded(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void Redo() override { log.push_back("redo " + name); }
    void Undo() override { log.push_back("undo " + name); }
    std::vector<std::string>& log;
    std::string name;
};

} // namespace

// Each widget dictionary is loaded and written back over its object: what the widget models
// comes out as the defaults allow, and every key it does not model stays as read.
TEST(WidgetAnnotation, LoadsAndWritesItsKeysOverTheDictionaryAsRead)
{
    const struct
    {
        const char* name;
        const char* entries;
        // A std::string and not a char pointer, because one expected text contains zero bytes: the
        // caption (Go) is written as UTF-16 with a byte order mark. The s suffix on that literal
        // keeps its full length, where a plain pointer would end at the first zero.
        std::string written;
    } cases[] = {
        {"no H, no MK", "", "<</Subtype/Widget/Type/Annot>>"},
        {"H N", "/H /N", "<</H/N/Subtype/Widget/Type/Annot>>"},
        {"H Q keeps Invert", "/H /Q", "<</Subtype/Widget/Type/Annot>>"},
        {"H a string keeps Invert", "/H (N)", "<</Subtype/Widget/Type/Annot>>"},
        {"H T", "/H /T", "<</H/T/Subtype/Widget/Type/Annot>>"},
        {"MK of defaults only", "/MK << /IF << /SW /N /S /P /A [0.5 0.5] >> >>",
         "<</Subtype/Widget/Type/Annot>>"},
        {"IF SW A", "/MK << /IF << /SW /A >> >>", "<</MK<</IF<</SW/A>>>>/Subtype/Widget/Type/Annot>>"},
        {"IF by reference, S A, FB", "/MK << /IF 30 0 R >>",
         "<</MK<</IF<</A[0.25 0.5]/FB true/S/A>>>>/Subtype/Widget/Type/Annot>>"},
        {"IF A not numbers keeps the centre", "/MK << /IF << /A [(x) 0] >> >>",
         "<</Subtype/Widget/Type/Annot>>"},
        {"MK R, colours, captions, TP", "/MK << /R 90 /BC [1 0 0] /BG [0.5] /CA (Go) /TP 2 >>",
         "<</MK<</BC[1 0 0]/BG[0.5]/CA(\xFE\xFF\0G\0o)/R 90/TP 2>>/Subtype/Widget/Type/Annot>>"s},
        {"MK colour of two numbers is none", "/MK << /BC [1 0] >>", "<</Subtype/Widget/Type/Annot>>"},
        {"unmodelled keys stay", "/P 3 0 R /StructParent 7 /DA (/Helv 0 Tf 0 g) /Q 1 /OC 31 0 R",
         "<</DA(/Helv 0 Tf 0 g)/OC 31 0 R/P 3 0 R/Q 1/StructParent 7/Subtype/Widget/Type/Annot>>"},
        {"BS", "/BS << /W 2 /S /D /D [2 1] >>", "<</BS<</D[2 1]/S/D/W 2>>/Subtype/Widget/Type/Annot>>"},
        {"the field triggers of a merged widget stay", "/AA << /K 32 0 R /F 32 0 R >>",
         "<</AA<</F 32 0 R/K 32 0 R>>/Subtype/Widget/Type/Annot>>"},
        {"MK and IF entries not modelled stay", "/MK << /Zz 1 /IF << /Yy 2 /SW /N >> >>",
         "<</MK<</IF<</Yy 2>>/Zz 1>>/Subtype/Widget/Type/Annot>>"},
        {"A and AA", "/A << /S /URI /URI (u) >> /AA << /Fo 32 0 R >> /T (kept)",
         "<</A 33 0 R/AA<</Fo 34 0 R>>/Subtype/Widget/T(kept)/Type/Annot>>"},
    };
    // Each case builds its own file, since the save replaces object 20 and may add objects whose
    // numbers the expected text names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 20 is the widget under test; 30 to 32 are targets for the references in the
        // entries. With 32 the highest number in use, the "A and AA" case writes its direct action
        // as new object 33 and the Fo trigger, read from 32, as 34. The K and F triggers are not
        // modelled by the widget and go on naming 32.
        AnnotatedFile file(
            {{20, std::string("<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] ") + c.entries + " >>"},
             {30, "<< /S /A /A [0.25 0.5] /FB true >>"},
             {31, "<< /Type /OCG /Name (layer) >>"},
             {32, "<< /S /JavaScript /JS (1) >>"}},
            "[20 0 R]");
        ASSERT_TRUE(file.opened);
        WidgetAnnotation widget(file.document, RootOf(file));
        // The reference given to Load ties the widget to object 20, so the save has to return that
        // number and not a new one.
        const PDFObjectReference own(20, 0);
        ASSERT_TRUE(widget.Load(*file.Dictionary(20), &own));
        // Loading fills the same values that the setters change, but it must not count as an edit.
        EXPECT_FALSE(widget.IsModified());
        PDFObjectArray annots;
        // The save both writes the object into the file and adds one entry to the array it is
        // given; the other tests pass null when they need no array.
        const auto reference = widget.SaveSubtype(&annots, nullptr);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->GetObjectNumber(), 20u);
        ASSERT_EQ(annots.Count(), 1);
        EXPECT_EQ(WrittenWithoutCommonKeys(file, 20), c.written);
    }
}

// Bad input stops a load in two ways. An MK that is not a dictionary makes Load return false,
// while an AA trigger that is a string throws an engine exception with code 21, so a caller has to
// handle both.
TEST(WidgetAnnotation, AWrongMKOrAAEntryStopsTheLoad)
{
    AnnotatedFile file({{20, "<< /Subtype /Widget /Rect [0 0 1 1] /MK 21 0 R >>"},
                        {21, "[1 2]"},
                        {22, "<< /Subtype /Widget /Rect [0 0 1 1] /AA << /E (x) >> >>"},
                        {23, "<< /Subtype /Widget /Rect [0 0 1 1] /MK 24 0 R /H /O >>"},
                        {24, "<< /TP 1 >>"}});
    ASSERT_TRUE(file.opened);
    WidgetAnnotation notDictionary(file.document, RootOf(file));
    EXPECT_FALSE(notDictionary.Load(*file.Dictionary(20), nullptr));

    WidgetAnnotation wrongTrigger(file.document, RootOf(file));
    // A try block is used because EXPECT_THROW cannot look at the code inside the exception. If
    // Load returns normally, ADD_FAILURE marks the test as failed.
    try {
        wrongTrigger.Load(*file.Dictionary(22), nullptr);
        ADD_FAILURE() << "an AA entry of a string loaded";
    } catch (const CZelk_Exception& error) {
        EXPECT_EQ(error.GetCode(), 21);
    }

    // The counterpart to object 20: here MK is also a reference, but it leads to a dictionary, so
    // the load succeeds. That MK holds TP alone, and the icon scaling therefore keeps its
    // defaults, N and P.
    WidgetAnnotation byReference(file.document, RootOf(file));
    ASSERT_TRUE(byReference.Load(*file.Dictionary(23), nullptr));
    EXPECT_EQ(byReference.GetTextPosition(), 1);
    EXPECT_EQ(byReference.GetHighlight(), WidgetAnnotation::kHighlightOutline);
    EXPECT_EQ(byReference.GetIconScaleWhen(), 'N');
    EXPECT_EQ(byReference.GetIconScaleType(), 'P');
}

// A new widget gets its object at its first save and keeps it; a kid widget names its field as
// Parent (the field gets an object then), a widget merged with its field does not.
TEST(WidgetAnnotation, ParentAndObjectNumbersAtSave)
{
    // Object 20 is a widget and a field in one dictionary, and its Parent names the group field
    // 21. That entry belongs to the field and has to survive the widget's save.
    AnnotatedFile file({{20, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /FT /Tx /T (merged) "
                             "/Parent 21 0 R /V (v) >>"},
                        {21, "<< /T (group) /Kids [20 0 R] >>"}},
                       "[20 0 R]");
    ASSERT_TRUE(file.opened);
    AcroForm& form = *file.document.GetAcroForm();

    WidgetAnnotation fresh(file.document, RootOf(file));
    fresh.SetRect(Rectangle::ConstructFromValues(0.0f, 0.0f, 5.0f, 5.0f));
    // The field starts without an object of its own. The widget's save has to create one, because
    // Parent can only name the field by an object number.
    auto kidField = std::make_shared<TextFormField>(&form, nullptr, CAString("kid"), 0);
    EXPECT_EQ(kidField->GetObject(), nullptr);
    fresh.SetField(kidField);
    const auto first = fresh.SaveSubtype(nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(kidField->GetObject(), nullptr);
    EXPECT_TRUE(kidField->IsModified());
    const auto* written = ObjectCast<PDFObjectDictionary>(file.document.GetFile().LoadObjByRef(*first).get());
    ASSERT_NE(written, nullptr);
    const auto* parent = ObjectCast<PDFObjectReference>(written->Get("Parent"));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetObjectNumber(), kidField->GetObject()->GetObjectNumber());
    EXPECT_TRUE(fresh.IsModified()); // a save does not clear the flag
    // The second save must reuse the number from the first; otherwise each save would leave one
    // more copy of the widget in the file.
    const auto second = fresh.SaveSubtype(nullptr, nullptr);
    EXPECT_EQ(second->GetObjectNumber(), first->GetObjectNumber());

    WidgetAnnotation merged(file.document, RootOf(file));
    const PDFObjectReference own(20, 0);
    ASSERT_TRUE(merged.Load(*file.Dictionary(20), &own));
    auto mergedField = std::make_shared<TextFormField>(&form, nullptr);
    FieldLoader loader(form.GetCatalog());
    // The field is loaded with the same reference as the widget, so both stand on object 20.
    // Naming the field as Parent here would make the object its own parent and lose the link to
    // 21.
    mergedField->Load(own, loader);
    merged.SetField(mergedField);
    merged.SaveSubtype(nullptr, nullptr);
    // The field keys and the field's own Parent stay.
    EXPECT_EQ(WrittenWithoutCommonKeys(file, 20),
              "<</FT/Tx/Parent 21 0 R/Subtype/Widget/T(merged)/Type/Annot/V(v)>>");
}

TEST(WidgetAnnotation, BorderWidthAndStyleSetters)
{
    // Two sources of border data: object 20 has a BS with width 3, while 21 has only a Border
    // array of width 2 whose fourth element is a dash pattern. That pattern is what makes 21 read
    // as dashed.
    AnnotatedFile file({{20, "<< /Subtype /Widget /Rect [0 0 1 1] /BS << /W 3 >> >>"},
                        {21, "<< /Subtype /Widget /Rect [0 0 1 1] /Border [0 0 2 [1]] >>"}});
    ASSERT_TRUE(file.opened);

    // Neither BS nor Border: the Border width takes the value.
    WidgetAnnotation plain(file.document, RootOf(file));
    plain.SetBorderWidth(2.0f);
    EXPECT_EQ(plain.GetBorder()->width, 2.0f);
    EXPECT_EQ(plain.GetBorderWidth(), 2.0f);
    EXPECT_EQ(plain.GetBorderStyleRecord(), nullptr);
    EXPECT_TRUE(plain.IsModified());

    // With BS: a negative width leaves W alone but still differs, so the widget is rebuilt.
    WidgetAnnotation styled(file.document, RootOf(file));
    ASSERT_TRUE(styled.Load(*file.Dictionary(20), nullptr));
    // Width 3 is what the BS already holds, so the flag stays down. This has to come before the
    // negative width, which raises it.
    styled.SetBorderWidth(3.0f);
    EXPECT_FALSE(styled.IsModified());
    styled.SetBorderWidth(-1.0f);
    EXPECT_EQ(styled.GetBorderWidth(), 3.0f);
    EXPECT_TRUE(styled.IsModified());

    // SetBorderStyle without BS makes one of the Border width; the same kind again is no change.
    WidgetAnnotation dashed(file.document, RootOf(file));
    ASSERT_TRUE(dashed.Load(*file.Dictionary(21), nullptr));
    EXPECT_EQ(dashed.GetBorderStyle(), BorderStyle::kDashed);
    // Dashed is already the style read from Border, so the call creates the record, with width 2,
    // and still leaves the flag down.
    dashed.SetBorderStyle(BorderStyle::kDashed);
    ASSERT_NE(dashed.GetBorderStyleRecord(), nullptr);
    EXPECT_EQ(dashed.GetBorderStyleRecord()->GetWidth(), 2.0f);
    EXPECT_FALSE(dashed.IsModified());
    dashed.SetBorderStyle(BorderStyle::kBeveled);
    EXPECT_TRUE(dashed.IsModified());
    WidgetAnnotation solid(file.document, RootOf(file));
    solid.SetBorderStyle(BorderStyle::kDashed);
    EXPECT_EQ(solid.GetBorderStyle(), BorderStyle::kDashed);
    EXPECT_TRUE(solid.IsModified());
    // The flag is lowered by hand so that the next check sees the second call alone; the first had
    // raised it by changing the default style to dashed.
    solid.SetModified(false);
    solid.SetBorderStyle(BorderStyle::kDashed);
    EXPECT_FALSE(solid.IsModified());
}

TEST(WidgetAnnotation, AppearanceSettersAndFieldFlags)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    WidgetAnnotation widget(file.document, RootOf(file));

    // Default attributes equal those of a new widget, so nothing changes. The next call differs by
    // its size of 12 and raises the flag.
    widget.SetTextAttributes(TextAttributes());
    EXPECT_FALSE(widget.IsModified());
    widget.SetTextAttributes(TextAttributes::FromFont(CAString(), 0, 12.0f, 0));
    EXPECT_TRUE(widget.IsModified());
    EXPECT_EQ(widget.GetTextAttributes().size, 12.0f);

    widget.SetModified(false);
    // These calls set what a new widget already has: inverted highlight, scaling N and no icon.
    // Setting the scaling to A afterwards is the first real change.
    widget.SetHighlight(WidgetAnnotation::kHighlightInvert);
    widget.SetIconScaleWhen('N');
    widget.SetIcon(7, nullptr);
    EXPECT_FALSE(widget.IsModified());
    widget.SetIconScaleWhen('A');
    EXPECT_TRUE(widget.IsModified());

    AcroForm& form = *file.document.GetAcroForm();
    auto field = std::make_shared<TextFormField>(&form, nullptr, CAString("f"), FieldFlags::kRequired);
    // The widget keeps no flags of its own here: IsRequired answers from the flag the field was
    // built with, and the setters below change the flags of the field.
    widget.SetField(field);
    EXPECT_EQ(widget.GetField(), field);
    EXPECT_TRUE(widget.IsRequired());
    widget.SetReadOnly(true);
    widget.SetNoExport(true);
    widget.SetRequired(false);
    EXPECT_EQ(field->GetFlags(), 0x1u | 0x8u);
    EXPECT_TRUE(widget.IsNoExport());
    // This was the last owner of the field. The widget does not keep the field alive, and it must
    // then answer null instead of a pointer to a destroyed field.
    field.reset();
    EXPECT_EQ(widget.GetField(), nullptr);
}

TEST(CommandInterface, UndoAndRedoMoveCommandsBetweenTheStacks)
{
    std::vector<std::string> log;
    CommandInterface stacks;
    // Undo and Redo on empty stacks do nothing, so neither needs a check by the caller.
    stacks.Undo();
    stacks.Redo();
    EXPECT_TRUE(log.empty());
    // Pushing records a command without running it, which is why the log begins with "undo b" and
    // has no entry for a push.
    stacks.PushCommand(std::make_shared<Recorded>(log, "a"));
    stacks.PushCommand(std::make_shared<Recorded>(log, "b"));
    // After two undos and a redo, a is back on the undo stack and b waits on the redo stack.
    // Pushing c drops b, so the next Redo logs nothing, and of the three undos that follow only
    // those of c and a find a command.
    stacks.Undo();
    stacks.Undo();
    stacks.Redo();
    // A new command after an undo empties the redo stack: b is gone.
    stacks.PushCommand(std::make_shared<Recorded>(log, "c"));
    stacks.Redo();
    stacks.Undo();
    stacks.Undo();
    stacks.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo b", "undo a", "redo a", "undo c", "undo a"}));
    // At this point c and a are both waiting to be redone. Once they are cleared, Redo finds
    // nothing and the log stays at five entries.
    stacks.ClearRedoCommands();
    stacks.Redo();
    EXPECT_EQ(log.size(), 5u);
}

// DA strings read into the two records (the font through the form's DR, as the widget's
// appearance form has no resources) and, with text attributes applied, written back.
TEST(WidgetAnnotation, DefaultAppearanceReadAndWritten)
{
    const struct
    {
        const char* name;
        const char* da;
        // The size and components fields are checked before these attributes are applied, so they
        // show what the DA itself says. In the "size 12, red" case the size read is 0 and the
        // written one 12, with 0xFFFF0000 giving "1 0 0 rg". In "size only" the colour argument is
        // 0, so the blue of the DA stays and only 9 becomes 7.5.
        TextAttributes attributes;
        float size;
        std::vector<float> components;
        const char* written; // empty: nothing applied, the string is not rewritten
    } cases[] = {
        {"Helv auto size", "/Helv 0 Tf 0 g", {}, 0.0f, {0.0f}, ""},
        {"RGB and size", "/Helv 9 Tf 1 0 0 rg", {}, 9.0f, {1.0f, 0.0f, 0.0f}, ""},
        {"a DA that paints first", "0 0 1 1 re f /Helv 10 Tf 0.5 g", {}, 10.0f, {0.5f}, ""},
        {"size 12, red",
         "/Helv 0 Tf 0 g",
         TextAttributes::FromFont(CAString(), 0, 12.0f, 0xFFFF0000u),
         0.0f,
         {0.0f},
         "1 0 0 rg\n/Helv 12 Tf\n"},
        {"size only",
         "/Helv 9 Tf 0 0 1 rg",
         TextAttributes::FromFont(CAString(), 0, 7.5f, 0),
         9.0f,
         {0.0f, 0.0f, 1.0f},
         "0 0 1 rg\n/Helv 7.5 Tf\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotatedFile file({});
        ASSERT_TRUE(file.opened);
        Repository& repository = *file.document.GetRepository();
        PDFObjectName helvetica("Helvetica");
        const auto font = repository.GetResource(&helvetica, ERK_Font, 0);
        ASSERT_NE(font, nullptr);
        // The font must be in the form's resources before the string is parsed, because the DA
        // names it only by the key Helv.
        file.document.GetAcroForm()->GetDefaultResources()->PutResource(CAString("Helv"), font);

        WidgetAnnotation widget(file.document, RootOf(file));
        GraphicsState state(repository);
        CText_Params text;
        widget.ParseDefaultAppearance(CAString(c.da), state, text, nullptr);
        EXPECT_EQ(std::string(text.GetFont().GetName().GetData()), "Helv");
        // Compares identity, not just the name: the record must hold the very font that was put in
        // the resources. The cast brings both pointers to the same base type.
        EXPECT_EQ(static_cast<const Resource*>(text.GetFont().GetFont().get()), font.get());
        EXPECT_EQ(text.GetFont().GetSize(), c.size);
        ASSERT_NE(state.fillColor, nullptr);
        EXPECT_EQ(state.fillColor->GetComponents(), c.components);
        widget.SetTextAttributes(c.attributes);
        // The same state and text go in again, so whatever the attributes leave unset is written
        // from the values parsed out of the DA.
        widget.ApplyTextAttributes(state, text, nullptr);
        EXPECT_EQ(std::string(widget.GetDefaultAppearance().GetData()), c.written);
    }
}

TEST(WidgetAnnotation, ADefaultAppearanceWithoutTextLeavesTheRecords)
{
    AnnotatedFile file({});
    ASSERT_TRUE(file.opened);
    WidgetAnnotation widget(file.document, RootOf(file));
    GraphicsState state(*file.document.GetRepository());
    // The values 7 and 3 are set beforehand to reveal a partial read: the DA contains "1 w", so a
    // line width of 1 afterwards would mean that the state was changed before the exception.
    state.lineWidth = 7.0f;
    CText_Params text;
    text.SetCharacterSpacing(3.0f);
    // A DA that ends in a comment swallows the text shown after it: no run to read.
    EXPECT_THROW(widget.ParseDefaultAppearance(CAString("/Helv 5 Tf 1 w % note"), state, text, nullptr),
                 PageElementSequence::ZelkListException);
    EXPECT_EQ(state.lineWidth, 7.0f);
    EXPECT_EQ(text.GetCharacterSpacing(), 3.0f);
}
