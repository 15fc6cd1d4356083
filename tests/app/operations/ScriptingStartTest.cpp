// The scripting start of an open and the form's calculations, against a script host and a view
// that write what they are asked into one journal, over a small form made for the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/operations/core/DocumentCore.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/forms/AcroForm.h"
#include "tests/app/operations/DocumentFakes.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Three text fields A (1), B (2) and C (3) calculated in that order, A and C with a Calculate
// script; named scripts stored out of order: b, a, c (a launch) and d (a script whose next
// action is a launch).
std::string FormWithScripts()
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] "
                     "/CO [4 0 R 5 0 R 6 0 R] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 7 0 R >> >> >> "
                     "/Names << /JavaScript 8 0 R >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R] >>");
    const auto field = [](const char* name, const char* value, int y, const char* calculate) {
        std::string body = std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /T (") + name + ") /V (" +
                           value + ") /Rect [10 " + std::to_string(y) + " 200 " + std::to_string(y + 20) +
                           "] /P 3 0 R";
        if (calculate)
            body += std::string(" /AA << /C << /S /JavaScript /JS (") + calculate + ") >> >>";
        return body + " >>";
    };
    pdf.SetObject(4, field("A", "1", 200, "event.value = 10"));
    pdf.SetObject(5, field("B", "2", 150, nullptr));
    pdf.SetObject(6, field("C", "3", 100, "event.rc = false"));
    pdf.SetObject(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.SetObject(8, "<< /Names [(b) 9 0 R (a) 10 0 R (c) 11 0 R (d) 12 0 R] >>");
    pdf.SetObject(9, "<< /S /JavaScript /JS (scriptB) >>");
    pdf.SetObject(10, "<< /S /JavaScript /JS (scriptA) >>");
    pdf.SetObject(11, "<< /S /Launch /F (calc) >>");
    pdf.SetObject(12, "<< /S /JavaScript /JS (scriptD) /Next 13 0 R >>");
    pdf.SetObject(13, "<< /S /Launch /F (other) >>");
    return pdf.Build("/Root 1 0 R");
}

// The start-up script: Windows-1252 text ended by a zero byte (what follows is no part of it).
const uint8_t kStartupScript[] = {'v', 'a', 'r', ' ', 's', '=', '\'', 'c', 'a', 'f', 0xE9, '\'', 0, 'x', 'y'};
const ResourceEntry kEntries[] = {{"JAVASCRIPT", "", 3392, kStartupScript}};
const ResourceModule kStartupResources(kEntries);
const ResourceModule kNoResources{};

struct Opened
{
    std::vector<std::string> journal;
    JournalScriptHost scripts{journal};
    JournalView view{journal};
};

fs::path WriteForm(const ScratchFolder& folder)
{
    const fs::path file = folder / "form.pdf";
    std::ofstream(file, std::ios::binary) << FormWithScripts();
    return file;
}

std::string ValueOf(Zelk::Document& document, const char* name)
{
    const auto field = document.GetAcroForm()->FindField(Zelk::CAString(name));
    return field ? field->GetValue().ToUtf8() : "<no field " + std::string(name) + ">";
}

} // namespace

TEST(ScriptingStart, ContextStartupScriptThenNamedScriptsInNameOrder)
{
    ScratchFolder folder("core-scripts");
    const fs::path file = WriteForm(folder);
    {
        Opened opened;
        ViewedCore core(nullptr, opened.scripts, &kStartupResources, &opened.view);
        ASSERT_TRUE(core.OpenFile(file.string(), MakeDocumentInfoDefaults()));
        // Launches are not run at open, neither named nor chained behind a script.
        EXPECT_EQ(opened.journal,
                  (std::vector<std::string>{"CreateContext with view", "RunScript var s='caf\xC3\xA9'",
                                            "ExecuteAction JavaScript(scriptA)",
                                            "ExecuteAction JavaScript(scriptB)",
                                            "ExecuteAction JavaScript(scriptD)"}));
        opened.journal.clear();
    }
    {
        // Without a start-up script and without a view: the context alone; the named scripts have
        // no view to run in.
        Opened opened;
        ViewedCore core(nullptr, opened.scripts, &kNoResources, nullptr);
        ASSERT_TRUE(core.OpenFile(file.string(), MakeDocumentInfoDefaults()));
        EXPECT_EQ(opened.journal, (std::vector<std::string>{"CreateContext without view"}));
    }
}

TEST(ScriptingStart, TheContextGoesWithTheDocument)
{
    ScratchFolder folder("core-context");
    const fs::path file = WriteForm(folder);
    Opened opened;
    {
        ViewedCore core(nullptr, opened.scripts, &kNoResources, &opened.view);
        ASSERT_TRUE(core.OpenFile(file.string(), MakeDocumentInfoDefaults()));
    }
    EXPECT_EQ(opened.journal.back(), "DisposeContext");
}

TEST(Calculations, EachCalculatedFieldTakesItsEventsValueUnlessRcIsFalse)
{
    ScratchFolder folder("core-calculations");
    const fs::path file = WriteForm(folder);
    Opened opened;
    opened.scripts.results["A"] = {true, Zelk::CUString(u"10"), {}, false};
    opened.scripts.results["C"] = {false, Zelk::CUString(u"99"), {}, false};
    ViewedCore core(nullptr, opened.scripts, &kNoResources, &opened.view);
    ASSERT_TRUE(core.OpenFile(file.string(), MakeDocumentInfoDefaults()));
    opened.journal.clear();

    core.RunCalculations();
    EXPECT_EQ(opened.journal,
              (std::vector<std::string>{"BeginEvent Field Calculate A",
                                        "ExecuteAction JavaScript(event.value = 10)", "EndEvent A",
                                        "BeginEvent Field Calculate C",
                                        "ExecuteAction JavaScript(event.rc = false)", "EndEvent C"}));
    Zelk::Document& document = *core.GetEngineDocument();
    EXPECT_EQ(ValueOf(document, "A"), "10");
    EXPECT_EQ(ValueOf(document, "B"), "2");
    EXPECT_EQ(ValueOf(document, "C"), "3");
}
