/*
 * Reads ResetForm and ImportData actions from small PDF files and runs them against a form that
 * only records the calls it gets. Each case writes the action as object 20, opens the file, builds
 * the typed action through a PDFActionTree and hands it the recording form. The checks then
 * compare what reached the form with what the dictionary asked for, so no real field is needed.
 * Every case has its own file and form, so nothing recorded carries over to the next.
 */
#include "engine/document/navigation/PDFActionForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/document/navigation/ActionFiles.h"

using namespace Zelk;
using ZelkTest::ActionDocument;
using ZelkTest::StructureFile;

namespace {

// A form that records what the actions ask of it.
class RecordingForm : public ActionFormServices
{
public:
    int32_t ResetFields(const ActionFieldSelection& fields, bool include) override
    {
        ++resets;
        // The names are replaced on each call, whereas ImportFdf appends to values, so a second
        // import would show up as extra entries.
        names.clear();
        for (const CUString& name : fields.names)
            names.push_back(name.ToUtf8());
        numbers = fields.objectNumbers;
        included = include;
        return 1;
    }
    FdfImportReport ImportFdf(const FdfDocument& data) override
    {
        ++imports;
        // Only a field's first value is kept, as "name=value"; a field without values gives
        // "name=".
        for (const FdfField& field : data.GetFields())
            values.push_back(field.name.ToUtf8() + "=" +
                             (field.values.empty() ? "" : field.values[0].ToUtf8()));
        return {};
    }
    CAString ExportUrlEncoded(const ActionFieldSelection&, bool) const override { return CAString(); }
    std::unique_ptr<FdfDocument> ExportFdf(const ActionFieldSelection&, bool) const override
    {
        return nullptr;
    }

    int resets = 0;
    int imports = 0;
    std::vector<std::string> names;
    std::vector<uint32_t> numbers;
    bool included = false;
    std::vector<std::string> values;
};

// Gives null when object 20 is read as another action type, which is why callers assert the result
// first. The tree is local, so the returned pointer has to keep the action alive by itself.
template <class Action> std::shared_ptr<Action> ReadAction(ActionDocument& document)
{
    PDFActionTree tree(document.catalogRecord);
    return std::dynamic_pointer_cast<Action>(tree.CreateAction(CPDF_Dictionary(PDFObjectReference(20, 0))));
}

} // namespace

TEST(PDFActionResetForm, TheFieldListReachesTheFormAsNamesAndObjectNumbers)
{
    struct Case
    {
        std::string dictionary;
        std::vector<std::string> names;
        std::vector<uint32_t> numbers;
        bool include;
    };
    // The third name is UTF-16BE in octal escapes: the byte order mark 376 377, then "d", "." and
    // "e" with a zero byte before each, so it must arrive as "d.e". Flags 1 turns the list into
    // the fields to leave out, hence include is false.
    const std::vector<Case> cases = {
        {"<< /S /ResetForm /Fields [(a.b) 12 0 R (\\376\\377\\000d\\000.\\000e)] >>",
         {"a.b", "d.e"},
         {12},
         true},
        {"<< /S /ResetForm /Fields [7 0 R] /Flags 1 >>", {}, {7}, false},
        {"<< /S /ResetForm >>", {}, {}, false}, // every field: none left alone
    };
    for (const Case& c : cases) {
        StructureFile pdf;
        pdf.SetObject(20, c.dictionary);
        CPDF_File& file = pdf.Open();
        ActionDocument document(file);
        auto action = ReadAction<PDFActionResetForm>(document);
        ASSERT_TRUE(action) << c.dictionary;
        RecordingForm form;
        // The 1 is the count RecordingForm returns, handed on by Reset.
        EXPECT_EQ(action->Reset(form), 1);
        EXPECT_EQ(form.resets, 1);
        EXPECT_EQ(form.names, c.names) << c.dictionary;
        EXPECT_EQ(form.numbers, c.numbers) << c.dictionary;
        EXPECT_EQ(form.included, c.include) << c.dictionary;
    }
}

TEST(PDFActionImportData, OnlyAnFdfFileIsImported)
{
    struct Case
    {
        std::string f;
        bool imported;
    };
    const std::vector<Case> cases = {
        {"/F (data.fdf)", true},
        {"/F << /UF (sub/../data.fdf) >>", true},
        {"/F (in.pdf)", false},      // the document itself: a PDF file, not FDF
        {"/F (missing.fdf)", false}, // no such file
        {"/F (sub)", false},         // a folder
        {"", false},                 // no file named
    };
    for (const Case& c : cases) {
        StructureFile pdf;
        pdf.SetObject(20, "<< /S /ImportData " + c.f + " >>");
        CPDF_File& file = pdf.Open();
        ZelkTest::WriteFile(pdf.Folder() / "data.fdf",
                            "%FDF-1.2\n1 0 obj << /FDF << /Fields [<< /T (name) /V (Ada) >> "
                            "<< /T (agree) /V /Yes >>] >> >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
        // The folder serves two cases: "sub/../data.fdf" passes through it, and "(sub)" names
        // something that exists but is no file.
        std::filesystem::create_directories(pdf.Folder() / "sub");
        ActionDocument document(file);
        auto action = ReadAction<PDFActionImportData>(document);
        ASSERT_TRUE(action) << c.f;
        RecordingForm form;
        EXPECT_EQ(action->Import(form), c.imported) << c.f;
        if (c.imported) {
            // The name object /Yes arrives as the plain text "Yes", without its slash.
            EXPECT_EQ(form.values, (std::vector<std::string>{"name=Ada", "agree=Yes"}));
            // The path the user is asked about before the import.
            EXPECT_EQ(std::filesystem::path(action->GetFileName().ToUtf8()).lexically_normal(),
                      pdf.Folder() / "data.fdf");
        } else {
            // A refused file must not reach the form at all, not even as an empty import.
            EXPECT_EQ(form.imports, 0) << c.f;
        }
    }
}
