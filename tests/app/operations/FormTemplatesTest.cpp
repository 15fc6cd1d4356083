// The form templates the program carries, and the generation that writes the New Form Assistant's
// answers into one: checked on the saved file by qpdf, pdftotext and mutool as second processes.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/operations/core/FormTemplates.h"
#include "app/shell/core/ModulePath.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "tests/support/Environment.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;
using namespace Zelk::App;

namespace {

// The program's data as the source tree holds it.
const fs::path kResources = fs::path(ZELK_TEST_SOURCE_DIR) / ".." / "app" / "resources";

// A failing program is recorded with its error output but does not end the test, as a fatal
// assertion cannot be used in a function that returns a value. Callers still get whatever was
// printed and check it themselves. The command must have at least one element.
std::string RunPeer(const std::vector<std::string>& command)
{
    const ProcessResult result = RunProcess(command, 60);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.errorOutput;
    return result.output;
}

// The terminal fields of a form, depth first.
void CollectFields(const std::vector<std::shared_ptr<Zelk::FormField>>& fields,
                   std::vector<Zelk::FormField*>& found)
{
    // A field without kids is terminal; one with kids is only descended into and not listed
    // itself. The pointers stay owned by the form, so the list must not be used after its document
    // is gone.
    for (const auto& field : fields) {
        if (!field)
            continue;
        if (field->GetKids().empty())
            found.push_back(field.get());
        else
            CollectFields(field->GetKids(), found);
    }
}

// A template opened into a scratch folder's document, generated into and saved.
struct Generated
{
    explicit Generated(const std::string& templateName, const FormTemplateAnswers& answers)
    {
        // The variable has to be set before the template's path is asked for, and is needed only
        // within this constructor.
        const ScopedEnvironment data(kDataFolderVariable, kResources.string());
        const std::string path = GetFormTemplatePath(templateName);
        EXPECT_FALSE(path.empty()) << templateName;
        EXPECT_TRUE(engine.Load(Zelk::CUString::FromUtf8(path), {}));
        // Pages are loaded before the answers are written because widgets join their fields only
        // as their page loads.
        for (int32_t i = 0; i < engine.GetPageCount(); ++i)
            if (Zelk::Page* page = engine.GetPage(i))
                page->Load(engine.GetAcroForm());
        {
            // The editing objects live in a block of their own, so they are gone before the
            // document is saved. The undo state is therefore read inside the block, while the
            // history still exists; it counts as undoable if a step can be undone or any is
            // stored.
            Zelk::DocumentEditing editing(engine);
            BuildFormFromAnswers(engine, editing.GetCaret(), &editing.GetUndoHistory(), answers);
            undoable = editing.GetUndoHistory().CanUndo() || editing.GetUndoHistory().Count() > 0;
        }
        EXPECT_EQ(engine.Save(Zelk::CUString::FromUtf8(saved.string()), {}), Zelk::Document::kSaved);
    }

    // The text of the company block's area, line by line.
    std::vector<std::string> BlockLines() const
    {
        // pdftotext measures from the top left at 72 dpi: the block from x 105, y 792 - 772.
        const std::string text = RunPeer({"pdftotext", "-f", "1", "-l", "1", "-x", "105", "-y", "20", "-W",
                                          "265", "-H", "100", "-layout", saved.string(), "-"});
        std::vector<std::string> lines;
        // The expression splits at line ends and at the form feed that closes a page. It is a
        // named variable, as is the text, because the iterator refers to both during the loop and
        // temporaries would be gone by then. Pieces are trimmed of the layout's indentation, and
        // those left empty are dropped.
        std::regex line("[^\n\f]+");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
             ++it) {
            std::string item = std::regex_replace(it->str(), std::regex("^\\s+|\\s+$"), "");
            if (!item.empty())
                lines.push_back(item);
        }
        return lines;
    }

    // The saved file as qpdf writes it out uncompressed.
    std::string Expanded() const
    {
        // This form has streams unpacked, objects outside object streams and array elements on
        // lines of their own, so tests can search it for plain text, even for a box with its line
        // breaks.
        return RunPeer({"qpdf", "--qdf", "--object-streams=disable", saved.string(), "-"});
    }

    // The order of these members matters: the saved path is built from the folder, which must
    // exist first, and the document, declared later, is destroyed before the folder.
    ScratchFolder folder{"form-template"};
    fs::path saved = folder.Path() / "saved.pdf";
    Zelk::Document engine;
    // Starts as true so that a test expecting false passes only if the constructor really read the
    // history.
    bool undoable = true;
};

} // namespace

TEST(FormTemplates, EachTemplateIsAFillableFormWithADateField)
{
    const ScopedEnvironment data(kDataFolderVariable, kResources.string());
    // Each command leads to a name, the name to a path, and the path to a file whose text must
    // hold the title, so a mix-up at any step shows as a wrong title.
    const struct
    {
        int32_t command;
        const char* title;
    } rows[] = {{8055, "Check Request"},
                {8056, "Conference Registration"},
                {8057, "Customer Satisfaction Survey"},
                {8058, "Employment Application"},
                {8059, "Expense Account"},
                {8060, "Invoice"},
                {8061, "Purchase Order"}};
    for (const auto& row : rows) {
        const std::string name(GetFormTemplateName(row.command));
        SCOPED_TRACE(name);
        const std::string path = GetFormTemplatePath(name);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(QpdfCheckFailure(path), "");
        EXPECT_NE(RunPeer({"pdftotext", path, "-"}).find(row.title), std::string::npos);

        // Every text field filled and every box checked, saved: the values show in what a peer draws.
        ScratchFolder folder("form-template-fill");
        Zelk::Document engine;
        ASSERT_TRUE(engine.Load(Zelk::CUString::FromUtf8(path), {}));
        // The widgets join their fields as the page loads, as when a view shows it.
        engine.GetPage(0)->Load(engine.GetAcroForm());
        std::vector<Zelk::FormField*> fields;
        CollectFields(engine.GetAcroForm()->GetRootFields(), fields);
        EXPECT_GE(fields.size(), 8u);
        bool hasDate = false;
        int texts = 0;
        int buttons = 0;
        // Text fields get numbered values, V1, V2 and so on, so that each can be told apart in the
        // drawn page; the counter ends as the number of the last value. Fields of other kinds than
        // text and button are passed over.
        for (Zelk::FormField* field : fields) {
            const std::string fieldName = field->GetFullName().GetData();
            if (field->GetKind() == Zelk::FormField::kText) {
                // The full name must be exactly "date", so the field has to stand at the top of
                // the form: under a parent its full name would carry the parent's name too.
                hasDate = hasDate || fieldName == "date";
                field->SetValueFrom(Zelk::CUString::FromUtf8("V" + std::to_string(++texts)), nullptr);
            } else if (field->GetKind() == Zelk::FormField::kButton) {
                ++buttons;
            }
        }
        EXPECT_TRUE(hasDate);
        EXPECT_GT(buttons, 0);
        const fs::path saved = folder.Path() / "filled.pdf";
        ASSERT_EQ(engine.Save(Zelk::CUString::FromUtf8(saved.string()), {}), Zelk::Document::kSaved);
        EXPECT_EQ(QpdfCheckFailure(saved), "");
        const std::string drawn = RunPeer({"mutool", "draw", "-q", "-F", "txt", "-o", "-", saved.string()});
        // The first and the last value are looked for in the drawn text. It comes from another
        // program, so the values must have reached the saved file in a form that can be drawn, not
        // just the fields in memory.
        EXPECT_NE(drawn.find("V1"), std::string::npos);
        EXPECT_NE(drawn.find("V" + std::to_string(texts)), std::string::npos);
    }
    // An unknown command, here the number just below the first template's, and an unknown name
    // both give an empty string.
    EXPECT_EQ(GetFormTemplateName(8054), "");
    EXPECT_EQ(GetFormTemplatePath("Missing"), "");
}

TEST(FormTemplates, TheAssistantsListPositionsNameFourTemplates)
{
    // The table starts at position -1, hence the index of position + 1: position 0 reads entry 1,
    // which is 8055. Both ends lie outside the list and give -1. The list is not a plain offset
    // from the first command, as 8056 and 8058 are left out.
    const int32_t expected[] = {-1, 8055, 8057, 8059, 8060, -1};
    for (int32_t position = -1; position <= 4; ++position)
        EXPECT_EQ(GetTemplateCommandOfListPosition(position), expected[position + 1]) << position;
}

TEST(FormTemplates, ATextBecomesAStringLiteralNoTextCanEnd)
{
    const struct
    {
        std::u16string text;
        std::u16string literal;
    } rows[] = {
        {u"orders@example.org", u"'orders@example.org'"},
        {u"d'accord@example.org", u"'d\\'accord@example.org'"},
        {u"a\\b\"c", u"'a\\\\b\\\"c'"},
        {u"x\r\ny\u2028z\u2029\u0001", u"'x\\r\\ny\\u2028z\\u2029\\u0001'"},
        {u"caf\u00e9@example.org", u"'caf\u00e9@example.org'"},
        {u"", u"''"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(QuoteJavaScriptString(row.text), row.literal);
    EXPECT_EQ(MakeEmailButtonScript(u"d'accord@example.org"),
              u"this.mailDoc(true, 'd\\'accord@example.org');");
}

TEST(FormTemplates, TheCompanyBlockHoldsTheLinesThatHaveText)
{
    // Address, city and state share one line, country and zip the next, and phone and fax another,
    // joined by a comma and a space. Absent parts leave no stray comma: a state without a city
    // follows the address directly. A line with no parts is left out, so the block closes up.
    const struct
    {
        FormTemplateAnswers answers;
        std::vector<std::string> lines;
    } rows[] = {
        {{.companyName = u"Acme Tools", .zip = u"12345"}, {"Acme Tools", "12345"}},
        {{.address = u"1 Main Street", .state = u"Ohio"}, {"1 Main Street, Ohio"}},
        {{.address = u"1 Main Street",
          .city = u"Springfield",
          .state = u"Ohio",
          .zip = u"45501",
          .country = u"USA"},
         {"1 Main Street, Springfield, Ohio", "USA, 45501"}},
        {{.phone = u"555-0100", .fax = u"555-0101"}, {"555-0100, 555-0101"}},
        {{.fax = u"555-0101", .website = u"www.example.org"}, {"555-0101", "www.example.org"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> lines;
        for (const std::u16string& line : GetCompanyBlockLines(row.answers))
            lines.push_back(Zelk::CUString(line).ToUtf8());
        EXPECT_EQ(lines, row.lines);
    }
    // Written into a template, the lines are the text a peer reads there.
    for (const size_t row : {size_t{0}, size_t{2}}) {
        // Two of the rows are enough for the slower trip through a saved file: one with a company
        // name and one with the full address.
        Generated generated("Invoice", rows[row].answers);
        EXPECT_EQ(generated.BlockLines(), rows[row].lines);
    }
}

TEST(FormTemplates, AFormGetsItsButtonsLogoAndDateAndNothingToUndo)
{
    ScratchFolder pictures("form-template-logo");
    const fs::path logo = pictures.Path() / "logo.png";
    // A 200 x 100 picture of our own, written by Python's standard library.
    const std::string writer =
        "import struct, sys, zlib\n"
        "def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + "
        "struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)\n"
        "rows = b''.join(b'\\x00' + b'\\x20\\x60\\xc0' * 200 for _ in range(100))\n"
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', "
        "200, 100, "
        "8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))\n";
    // The logo's path reaches the script as its first argument, so it needs no quoting inside the
    // Python text.
    RunPeer({"python3", "-c", writer, logo.string()});

    FormTemplateAnswers answers;
    answers.companyName = u"Acme Tools";
    answers.addEmailButton = true;
    answers.returnEmail = u"d'accord@example.org";
    answers.addPrintButton = true;
    answers.logoPath = logo.u16string();
    // The times on both sides of the generation bracket the moment it took the date, for the
    // comparison further down.
    const std::time_t before = std::time(nullptr);
    Generated generated("Invoice", answers);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(QpdfCheckFailure(generated.saved), "");
    // Generation runs through the editing code yet must leave no undo step, so a user cannot undo
    // the new form back into the bare template.
    EXPECT_FALSE(generated.undoable);

    const std::string expanded = generated.Expanded();
    // Two borderless links over the buttons, each with its script; the address stays inside its
    // string.
    size_t links = 0;
    for (size_t at = expanded.find("/Subtype /Link"); at != std::string::npos;
         at = expanded.find("/Subtype /Link", at + 1))
        ++links;
    EXPECT_EQ(links, 2u);
    // Parentheses inside a PDF string are written with a backslash. In the Email script the
    // backslash before the apostrophe is itself doubled for PDF, so JavaScript's \' appears in the
    // file as two backslashes and an apostrophe.
    EXPECT_NE(expanded.find("/JS (this.print\\(true\\);)"), std::string::npos);
    EXPECT_NE(expanded.find("/JS (this.mailDoc\\(true, 'd\\\\'accord@example.org'\\);)"), std::string::npos)
        << "the Email script as written";
    const std::string annots = RunPeer({"mutool", "show", generated.saved.string(), "pages/1/Annots"});
    EXPECT_FALSE(annots.empty());
    // The pictures: form XObjects of the buttons' boxes drawing in the buttons' blue, placed at
    // their corners; the logo's unit square scaled to its square.
    EXPECT_NE(expanded.find("/BBox [\n    0\n    0\n    90\n    15\n  ]"), std::string::npos);
    EXPECT_NE(expanded.find("/BBox [\n    0\n    0\n    60\n    15\n  ]"), std::string::npos);
    // The expression accepts numbers with or without the leading zero and with more digits after
    // those given, so the colour check does not depend on how the numbers are rounded or written.
    EXPECT_TRUE(std::regex_search(expanded, std::regex("0?\\.082\\d* 0?\\.3799\\d* 0?\\.7289\\d* rg")))
        << expanded.substr(expanded.find("90\n    15\n  ]"), 600);
    // The first four numbers of a cm matrix scale and turn, the last two move: the buttons keep
    // their size and go to 380, 740 and 510, 740. An image fills a unit square, so the logo is
    // scaled by 58 both ways and covers 43, 702 to 101, 760.
    EXPECT_NE(expanded.find("1 0 0 1 380 740 cm"), std::string::npos);
    EXPECT_NE(expanded.find("1 0 0 1 510 740 cm"), std::string::npos);
    EXPECT_NE(expanded.find("58 0 0 58 43 702 cm"), std::string::npos);

    // Today's date in the date field (either date, should the run pass midnight).
    const auto format = [](std::time_t when) {
        // The date is in local time, as month/day/year with two digits each: eight characters and
        // the closing zero, which fit the buffer.
        std::tm local{};
        localtime_r(&when, &local);
        char text[16];
        std::strftime(text, sizeof text, "%m/%d/%y", &local);
        return std::string(text);
    };
    // The value is read from a fresh load of the saved file, so it shows what was written and not
    // what the generating document still holds in memory.
    Zelk::Document reopened;
    ASSERT_TRUE(reopened.Load(Zelk::CUString::FromUtf8(generated.saved.string()), {}));
    const auto date = reopened.GetAcroForm()->FindField(Zelk::CAString("date"));
    ASSERT_TRUE(date);
    const std::string value = date->GetValue().ToUtf8();
    EXPECT_TRUE(value == format(before) || value == format(after)) << value;
    // The date must also be drawn on the page: a field value alone, without an appearance that
    // shows it, would not be enough here.
    EXPECT_NE(RunPeer({"mutool", "draw", "-q", "-F", "txt", "-o", "-", generated.saved.string()}).find(value),
              std::string::npos);
}

TEST(FormTemplates, ATemplateWithoutFontsOrDateStillGetsItsBlock)
{
    // The empty template has no font and no form: the block is set in Helvetica, and no date.
    FormTemplateAnswers answers;
    answers.companyName = u"Acme Tools";
    Generated generated("Empty", answers);
    EXPECT_EQ(QpdfCheckFailure(generated.saved), "");
    // The whole text is searched instead of the block's area, as only the presence of the line
    // matters here. The font list then shows which font it was set in.
    EXPECT_NE(RunPeer({"pdftotext", generated.saved.string(), "-"}).find("Acme Tools"), std::string::npos);
    EXPECT_NE(RunPeer({"pdffonts", generated.saved.string()}).find("Helvetica"), std::string::npos);
}
