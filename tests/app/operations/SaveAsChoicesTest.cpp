// Save As proposes "<title> Copy", lists its types in the file dialog's form and runs the chosen
// type; an optimized save switches optimization on only while it runs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/operations/core/SaveAsChoices.h"
#include "engine/objects/file/OptimizeSettings.h"

using namespace Zelk::App;
using Zelk::ImageOptimizeSettings;
using Zelk::MetadataOptimizeSettings;
using Zelk::OptimizeSettingsBase;

namespace {

// The three optimization switches as one value, all off by default, so that a test can compare
// them in one step and a row written as {} means "nothing on".
struct OptimizeFlags
{
    bool optimize = false;
    bool images = false;
    bool metadata = false;
    friend bool operator==(const OptimizeFlags&, const OptimizeFlags&) = default;
};

// Reads the settings the whole process shares, which is why a save that left one on would also
// affect later tests. The values are given by position and must follow the order of the fields.
OptimizeFlags CurrentFlags()
{
    return {OptimizeSettingsBase::IsOptimizeEnabled(), ImageOptimizeSettings::Instance().IsEnabled(),
            MetadataOptimizeSettings::Instance().IsEnabled()};
}

// Stands in for the writers and notes each call as one line of text. The switches have to be read
// inside SaveAs, as they are off again once RunSaveAsChoice has ended.
class RecordingTargets final : public SaveAsTargets
{
public:
    bool SaveAs(const std::string& path) override
    {
        // Noted before the failure is played out, so that a save that answers false or throws is
        // in the list as well.
        calls.push_back("save " + path);
        duringSave = CurrentFlags();
        if (failure == 2)
            throw std::runtime_error("engine");
        return failure == 0;
    }
    bool ExportImages(const std::string& path, const std::string& fileName, int32_t typeIndex) override
    {
        calls.push_back("export " + path + " " + fileName + " " + std::to_string(typeIndex));
        return true;
    }
    void ExportToWord(const std::string& path) override { calls.push_back("word " + path); }

    int failure = 0; // 1 answers false, 2 throws
    std::vector<std::string> calls;
    OptimizeFlags duringSave;
};

} // namespace

TEST(SaveAsChoices, ProposedName)
{
    // Only the last extension goes: "a.b.pdf" keeps "a.b". An empty title still gets the suffix,
    // with its leading space.
    const std::pair<const char*, const char*> cases[] = {
        {"Report.pdf", "Report Copy"}, {"Report", "Report Copy"}, {"a.b.pdf", "a.b Copy"}, {"", " Copy"}};
    for (const auto& [title, proposed] : cases)
        EXPECT_EQ(ProposeCopyName(title), proposed) << title;
}

TEST(SaveAsChoices, FilterListsTheTypesInOrder)
{
    // Description and pattern alternate between bars, and a semicolon joins the patterns of one
    // type. A type's number is its place counted from 1, so PNG is 6 and Word, present only when
    // asked for, is 7. The first two share *.pdf, and only the number tells them apart.
    const std::string six = "Zelk PDF Files (*.pdf)|*.pdf|Zelk PDF Files, Optimized (*.pdf)|*.pdf|"
                            "BITMAP image (*.bmp)|*.bmp|JPEG image (*.jpeg, *.jpg)|*.jpeg;*.jpg|"
                            "GIF image (*.gif)|*.gif|PNG image (*.png)|*.png";
    EXPECT_EQ(BuildSaveAsFilter(false), six);
    EXPECT_EQ(BuildSaveAsFilter(true), six + "|MS Word Files (*.doc, *.docx)|*.doc;*.docx");
}

TEST(SaveAsChoices, PdfAndWordTypesGetTheExtensionTheirWritersAdd)
{
    const struct
    {
        // The extension counts only at the end of the path and in any case: "R.PDF" stays,
        // "R.pdf.txt" gets ".pdf" added. Type 7 accepts .doc and .docx, but "out.pdf" becomes
        // "out.pdf.doc". An image type such as 6 leaves the path alone.
        const char* path;
        int32_t type;
        const char* completed;
    } cases[] = {
        {"/d/Report Copy", 1, "/d/Report Copy.pdf"},
        {"/d/Report Copy", 2, "/d/Report Copy.pdf"},
        {"/d/R.pdf", 1, "/d/R.pdf"},
        {"/d/R.PDF", 2, "/d/R.PDF"},
        {"/d/R.pdf.txt", 1, "/d/R.pdf.txt.pdf"},
        {"/d/Report Copy", 6, "/d/Report Copy"},
        {"/d/out", 7, "/d/out.doc"},
        {"/d/out.docx", 7, "/d/out.docx"},
        {"/d/out.doc", 7, "/d/out.doc"},
        {"/d/out.pdf", 7, "/d/out.pdf.doc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteSaveAsPath(c.path, c.type), c.completed) << c.path << " " << c.type;
}

TEST(SaveAsChoices, DispatchByType)
{
    const struct
    {
        // Type 2 comes three times, for a save that succeeds, answers false and throws, because
        // the switches must go off again on each of these ways out.
        int32_t type;
        int failure;
        const char* call;
        OptimizeFlags during;
    } cases[] = {
        {1, 0, "save /d/R.pdf", {false, false, false}},
        {2, 0, "save /d/R.pdf", {true, true, true}},
        {2, 1, "save /d/R.pdf", {true, true, true}},
        {2, 2, "save /d/R.pdf", {true, true, true}},
        {3, 0, "export /d/R.pdf R.pdf 3", {}},
        {6, 0, "export /d/R.pdf R.pdf 6", {}},
        {7, 0, "word /d/R.pdf", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.failure);
        RecordingTargets targets;
        targets.failure = c.failure;
        // The writer's exception has to reach the caller and not be turned into false.
        if (c.failure == 2)
            EXPECT_THROW(RunSaveAsChoice(targets, "/d/R.pdf", c.type), std::runtime_error);
        else
            EXPECT_EQ(RunSaveAsChoice(targets, "/d/R.pdf", c.type), c.failure == 0);
        EXPECT_EQ(targets.calls, std::vector<std::string>{c.call});
        // For images and Word, SaveAs is not called and duringSave keeps its default, so those
        // rows say nothing about the switches during an export.
        EXPECT_EQ(targets.duringSave, c.during);
        // Whatever the save's end, the three are off afterwards.
        EXPECT_EQ(CurrentFlags(), OptimizeFlags{});
    }
}
