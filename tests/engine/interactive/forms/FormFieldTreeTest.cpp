#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFActionTree.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/interactive/forms/FormFiles.h"

using namespace Zelk;
using ZelkTest::FormFile;

namespace {

// A tree of every shape the loader tells apart: a plain root over a text field (whose kid of
// another FT is a text field all the same, and whose typeless kid is a widget), a button kid
// with an empty partial name and a kid of an unknown type; two roots of the same name, the
// second with two kids of the same name; a root named in UTF-16; and widgets whose Parent
// chains lead to fields, through a dictionary that is no field, round a loop, or nowhere.
const std::map<int, std::string> kTree = {
    {20, "<< /Fields [21 0 R 30 0 R 31 0 R 40 0 R] >>"},
    {21, "<< /T (a) /Kids [22 0 R 25 0 R 26 0 R] >>"},
    {22, "<< /T (b) /FT /Tx /Kids [23 0 R 24 0 R 27 0 R 28 0 R 29 0 R] /Parent 21 0 R >>"},
    {23, "<< /T (c) /FT /Ch /Parent 22 0 R >>"},
    {24, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /Parent 22 0 R >>"},
    {25, "<< /T () /FT /Btn /Parent 21 0 R >>"},
    {26, "<< /T (x) /FT /Foo /Parent 21 0 R >>"},
    // Widgets that repeat their field's FT, or carry a T without naming the field as Parent, are
    // widgets all the same; a widget with a T whose Parent is the field is a field of its own.
    {27, "<< /FT /Tx /Subtype /Widget /Rect [0 0 1 1] /Parent 22 0 R >>"},
    {28, "<< /T (w) /FT /Tx /Subtype /Widget /Rect [0 0 1 1] >>"},
    {29, "<< /T (m) /FT /Tx /Subtype /Widget /Rect [0 0 1 1] /Parent 22 0 R >>"},
    {30, "<< /T (dup) /FT /Sig /Subtype /Widget /Rect [0 0 1 1] >>"},
    {31, "<< /T (dup) /Kids [32 0 R 33 0 R] >>"},
    {32, "<< /T (x) /FT /Tx /Parent 31 0 R >>"},
    {33, "<< /T (x) /FT /Tx /Parent 31 0 R >>"},
    {40, "<< /T <FEFF004B00F6006C006E> /FT /Tx >>"},
    {50, "<< /Subtype /Widget /Parent 23 0 R >>"},
    {51, "<< /Subtype /Widget /Parent 52 0 R >>"},
    {52, "<< /Parent 51 0 R >>"},
    {53, "<< /Subtype /Widget >>"},
    {54, "<< /Subtype /Widget /Parent 55 0 R >>"},
    {55, "<< /Parent 22 0 R >>"},
};

uint32_t NumberOf(const std::shared_ptr<FormField>& field)
{
    return field && field->GetObject() ? field->GetObject()->GetObjectNumber() : 0;
}

// The fields of the form depth first, one line each: full name as shown, kind, flags, alternate
// name; then the form's own entries.
std::string Describe(const AcroForm& form)
{
    std::string text;
    auto walk = [&](auto& self, const FormField& field) -> void {
        text += field.GetDisplayName().ToUtf8() + "|" + std::to_string(field.GetKind()) + "|" +
                std::to_string(field.GetFlags()) + "|" + field.GetAlternateName().ToUtf8() + "\n";
        for (const auto& kid : field.GetKids())
            self(self, *kid);
    };
    for (const auto& root : form.GetRootFields())
        walk(walk, *root);
    text += "CO";
    for (const auto& field : form.GetCalculationOrder())
        text += " " + std::to_string(NumberOf(field));
    text += " DA " + form.GetDefaultAppearance().Str() + " Q " + std::to_string(form.GetQuadding()) +
            " SigFlags " + std::to_string(form.GetSignatureFlags()) + " NA " +
            (form.GetNeedAppearances() ? "true" : "false");
    return text;
}

} // namespace

TEST(FormFieldTree, FullNamesKindsAndFindField)
{
    FormFile pdf(kTree);
    AcroForm& form = pdf.Load();
    struct Case
    {
        std::string name;
        uint32_t object; // 0: no field
        int32_t kind;
    };
    const std::vector<Case> cases = {
        {"a", 21, FormField::kPlain},
        {"a.b", 22, FormField::kText},
        // The parent's kind wins over the kid's own FT.
        {"a.b.c", 23, FormField::kText},
        // An empty partial name still takes its dot.
        {"a.", 25, FormField::kButton},
        // A kid of an unknown type is no field, nor a typeless kid without Kids (a widget).
        {"a.x", 0, 0},
        {"a.b.c.d", 0, 0},
        {"a.b.", 0, 0},
        {"a.b.w", 0, 0},
        {"a.b.m", 29, FormField::kText},
        // Of two roots of one name the last wins, of two kids the first.
        {"dup", 31, FormField::kPlain},
        {"dup.x", 32, FormField::kText},
        // A zero byte is a byte like any other (partial names in UTF-16 hold them).
        {std::string("a\0", 2), 0, 0},
        {"nope", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<FormField> field = form.FindField(CAString(std::string_view(c.name)));
        EXPECT_EQ(NumberOf(field), c.object);
        if (!field)
            continue;
        EXPECT_EQ(field->GetKind(), c.kind);
        EXPECT_EQ(field->GetFullName().Str(), c.name);
    }
    EXPECT_EQ(Describe(form), "a|0|0|\n"
                              "a.b|2|0|\n"
                              "a.b.c|2|0|\n"
                              "a.b.m|2|0|\n"
                              "a.|1|0|\n"
                              "dup|4|0|\n"
                              "dup|0|0|\n"
                              "dup.x|2|0|\n"
                              "dup.x|2|0|\n"
                              "K\u00f6ln|2|0|\n"
                              "CO DA  Q 0 SigFlags 0 NA false");
    // Look-ups go by the bytes; people see the text.
    const std::shared_ptr<FormField> utf16 = form.GetRootFields().back();
    EXPECT_EQ(utf16->GetFullName().Str(), std::string("\xFE\xFF\0K\0\xF6\0l\0n", 10));
    EXPECT_EQ(form.FindField(utf16->GetFullName()), utf16);
    // Kid and widget walks end at the last and at a stranger.
    const std::shared_ptr<FormField> a = form.FindField(CAString("a"));
    EXPECT_EQ(a->GetNextKid(a->GetFirstKid().get()), form.FindField(CAString("a.")));
    EXPECT_EQ(a->GetNextKid(form.FindField(CAString("a.")).get()), nullptr);
    EXPECT_EQ(a->GetNextKid(utf16.get()), nullptr);
    EXPECT_EQ(a->GetFirstWidget(), nullptr);
    // Loading marks nothing modified.
    EXPECT_FALSE(a->IsModified());
}

TEST(FormFieldTree, TheFieldOfAWidget)
{
    FormFile pdf(kTree);
    AcroForm& form = pdf.Load();
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        {50, 23},           // Parent names the field
        {24, 22}, {30, 30}, // the widget is the root itself
        {23, 23},           // a field's own object
        {54, 22},           // through a dictionary that is no field
        {51, 0},            // a Parent loop
        {53, 0},            // no Parent
        {99, 0},            // no object at all
    };
    for (const auto& [widget, field] : cases) {
        SCOPED_TRACE(widget);
        EXPECT_EQ(NumberOf(form.FindFieldForWidget(PDFObjectReference(widget, 0))), field);
    }
}

TEST(FormFieldTree, EntriesOfTheWrongTypeAreResolvedOrSkipped)
{
    struct Case
    {
        std::string name;
        std::map<int, std::string> objects;
        std::string described;
    };
    const std::vector<Case> cases = {
        {"references lead to the right types",
         {{20,
           "<< /Fields 21 0 R /CO 22 0 R /NeedAppearances 23 0 R /SigFlags 24 0 R /Q 24 0 R /DA 25 0 R >>"},
          {21, "[30 0 R]"},
          {22, "[31 0 R]"},
          {23, "true"},
          {24, "3"},
          {25, "(/Helv 0 Tf 0 g)"},
          {30, "<< /T 32 0 R /TU 33 0 R /Ff 24 0 R /FT 34 0 R /Kids 35 0 R >>"},
          {31, "<< /T (k) /FT /Tx /Parent 30 0 R >>"},
          {32, "(r)"},
          {33, "<FEFF00DC>"},
          {34, "/Ch"},
          {35, "[31 0 R]"}},
         "r|3|3|\u00dc\nr.k|3|0|\nCO 31 DA /Helv 0 Tf 0 g Q 3 SigFlags 3 NA true"},
        {"a hex DA is a string all the same",
         {{20, "<< /Fields [30 0 R] /DA <2F48656C76> >>"}, {30, "<< /T (a) >>"}},
         "a|0|0|\nCO DA /Helv Q 0 SigFlags 0 NA false"},
        {"entries of other types are skipped",
         {{20, "<< /Fields [30 0 R << /T (direct) >> (x) 31 0 R] /CO [(x) 30 0 R 31] /NeedAppearances (true) "
               "/SigFlags (3) /Q /One /DA 5 >>"},
          {30, "<< /T 5 /TU /Name /Ff (2) /FT (Tx) /Kids << /T (k) >> >>"},
          {31, "(not a field)"}},
         "|0|0|\nCO 30 DA  Q 0 SigFlags 0 NA false"},
        {"Fields that is no array",
         {{20, "<< /Fields 30 0 R >>"}, {30, "<< /T (a) >>"}},
         "CO DA  Q 0 SigFlags 0 NA false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFile pdf(c.objects);
        EXPECT_EQ(Describe(pdf.Load()), c.described);
    }
}

TEST(FormFieldTree, AnAdditionalActionOfNoDictionaryIsAnError)
{
    FormFile pdf({{20, "<< /Fields [30 0 R] >>"}, {30, "<< /T (a) /AA << /K 5 >> >>"}});
    try {
        pdf.Load();
        FAIL() << "loaded";
    } catch (const CDocument_Exception& error) {
        EXPECT_EQ(error.GetCode(), 21);
    }
    // Keystroke and calculate chains load by reference.
    FormFile actions({{20, "<< /Fields [30 0 R] /CO [30 0 R] >>"},
                      {30, "<< /T (a) /AA 31 0 R >>"},
                      {31, "<< /K 32 0 R /C << /S /JavaScript /JS (1) >> >>"},
                      {32, "<< /S /JavaScript /JS (2) >>"}});
    AcroForm& form = actions.Load();
    const std::shared_ptr<FormField> a = form.FindField(CAString("a"));
    EXPECT_NE(a->GetAdditionalActions().keystroke->GetFirstAction(), nullptr);
    EXPECT_EQ(a->GetAdditionalActions().format->GetFirstAction(), nullptr);
    EXPECT_NE(a->GetAdditionalActions().calculate->GetFirstAction(), nullptr);
    // The calculation order takes a field with a calculate action, and gives it up.
    form.RemoveFromCalculationOrder(a);
    EXPECT_TRUE(form.GetCalculationOrder().empty());
    form.AddToCalculationOrder(a);
    form.AddToCalculationOrder(form.CreateTextField(nullptr, 0)); // no calculate action
    EXPECT_EQ(form.GetCalculationOrder(), std::vector<std::shared_ptr<FormField>>{a});
}

// Trees that loop or run deep load in bounded time and depth, and a save keeps what was read.
TEST(FormFieldTree, HostileTreesLoadBoundedAndSaveWhole)
{
    struct Case
    {
        std::string name;
        std::map<int, std::string> objects;
        size_t fields;   // loaded
        int32_t depth;   // of the deepest field (root 0)
        uint32_t widget; // a widget whose field is looked up
    };
    std::map<int, std::string> chain = {{20, "<< /Fields [21 0 R] >>"}};
    constexpr int kChain = 10000;
    for (int i = 0; i < kChain; ++i) {
        const int number = 21 + i;
        chain[number] = "<< /T (f" + std::to_string(i) + ") " +
                        (i ? "/Parent " + std::to_string(number - 1) + " 0 R" : "") +
                        (i + 1 < kChain ? " /Kids [" + std::to_string(number + 1) + " 0 R]" : " /FT /Tx") +
                        " >>";
    }
    chain[21 + kChain] = "<< /Subtype /Widget /Parent " + std::to_string(20 + kChain) + " 0 R >>";
    const std::vector<Case> cases = {
        {"Kids loop",
         {{20, "<< /Fields [21 0 R 21 0 R] >>"},
          {21, "<< /T (a) /Kids [22 0 R 21 0 R] >>"},
          {22, "<< /T (b) /Kids [21 0 R 22 0 R 23 0 R] >>"},
          {23, "<< /Subtype /Widget /Parent 23 0 R >>"}},
         2,
         1,
         0},
        {"Parent loop",
         {{20, "<< /Fields [21 0 R] >>"},
          {21, "<< /T (a) /FT /Tx /Parent 22 0 R >>"},
          {22, "<< /Parent 21 0 R >>"},
          {23, "<< /Subtype /Widget /Parent 22 0 R >>"}},
         1,
         0,
         21},
        {"a chain 10,000 deep", chain, FieldLoader::kMaxDepth, FieldLoader::kMaxDepth - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFile pdf(c.objects);
        AcroForm& form = pdf.Load();
        size_t fields = 0;
        int32_t depth = 0;
        std::shared_ptr<FormField> deepest;
        auto walk = [&](auto& self, const std::shared_ptr<FormField>& field, int32_t level) -> void {
            ++fields;
            if (level >= depth) {
                depth = level;
                deepest = field;
            }
            for (const auto& kid : field->GetKids())
                self(self, kid, level + 1);
        };
        for (const auto& root : form.GetRootFields())
            walk(walk, root, 0);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(depth, c.depth);
        const uint32_t lastWidget = c.objects.rbegin()->first;
        EXPECT_EQ(NumberOf(form.FindFieldForWidget(PDFObjectReference(lastWidget, 0))), c.widget);
        // Rewritten, the deepest field's ancestors keep the Kids entries they did not follow.
        const std::string before = pdf.Text(NumberOf(deepest));
        deepest->SetFlags(2);
        const std::filesystem::path out = pdf.Save();
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
        const std::string after = pdf.Text(NumberOf(deepest));
        EXPECT_NE(after.find("/Ff 2"), std::string::npos) << after;
        const auto kidsOf = [](const std::string& text) {
            const size_t at = text.find("/Kids");
            return at == std::string::npos ? std::string() : text.substr(at, text.find(']', at) - at);
        };
        EXPECT_EQ(kidsOf(after), kidsOf(before));
    }
}
