// Typing into real documents' fonts: a letter the run's font has stays in that font, a letter a
// simple TrueType subset lacks switches the run to the installed font proposed for it, and a
// letter a Type 1 subset lacks is refused with nothing changed. Saved files are read by peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "engine/content/text/Phrase.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/Word.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/engine/editing/text/TextDump.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The names pdffonts lists for the file's first page.
std::set<std::string> FontNames(const fs::path& pdf)
{
    const ProcessResult listed = RunProcess({"pdffonts", "-f", "1", "-l", "1", pdf.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    std::set<std::string> names;
    std::istringstream in(listed.output);
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {
    }
    for (std::string name; in >> name && std::getline(in, line);)
        names.insert(name);
    return names;
}

std::string PageOneText(const fs::path& pdf)
{
    const ProcessResult text = RunProcess({"pdftotext", "-f", "1", "-l", "1", pdf.string(), "-"}, 60);
    EXPECT_EQ(text.exitCode, 0) << text.errorOutput;
    return text.output;
}

// A corpus file opened with its history and caret, the caret in front of a text of page 1.
struct CorpusTyping
{
    explicit CorpusTyping(const std::string& file) : path(fs::path(CorpusFolder()) / file) {}
    bool Open(const std::u16string& at)
    {
        if (!fs::exists(path) || !document.Open(path))
            return false;
        list = &document.GetPageList();
        caret.SetPageList(list);
        const TextIterator found = FindOnPage(*list, 0, at);
        if (found.IsAtEnd())
            return false;
        caret.MoveTo(found);
        return true;
    }
    // The run the caret's symbol (or the one before it) is in.
    const CPhrase& RunBeforeCaret() const { return *caret.GetCaret().Previous().GetPhrase(); }

    fs::path path;
    CountingDocument document;
    DocumentEditing editing{document};
    CCaret& caret = editing.GetCaret();
    UndoHistory& history = editing.GetUndoHistory();
    PageList* list = nullptr;
};

TEST(CaretTypingFonts, ALetterTheFontHasStaysInTheDocumentsFont)
{
    // Times-Roman, not embedded: the letter is typed at the start of a word, in the format of the
    // space before it.
    CorpusTyping t("mozilla_pdf.js/TAMReview.pdf");
    if (!t.Open(u"Although"))
        GTEST_SKIP() << "corpus not present";
    const CAString font = t.caret.GetCaret().GetPhrase()->GetTextState().GetFont().GetName();
    t.caret.OnChar(u'x');
    EXPECT_EQ(t.RunBeforeCaret().GetTextState().GetFont().GetName().Str(), font.Str());
    ScratchFolder folder("typing-fonts-kept");
    const fs::path out = folder / "typed.pdf";
    ASSERT_EQ(t.document.Save(CUString::FromUtf8(out.string()), DocumentInfoDefaults{}), Document::kSaved);
    // No font is added (a save leaves out the fonts no content uses).
    const std::set<std::string> before = FontNames(t.path);
    const std::set<std::string> after = FontNames(out);
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
    EXPECT_NE(PageOneText(out).find("now. xAlthough many"), std::string::npos);
}

TEST(CaretTypingFonts, ALetterATrueTypeSubsetLacksSwitchesToTheProposedFont)
{
    // Arial is not installed here: the catalogue of the application is stood in for by one that
    // proposes Nimbus Sans for every name.
    struct Proposal
    {
        Proposal()
        {
            PDFZelk::SetFontCallbacks(PDFZelk::FindSystemFontPath, [](const CAString&, int32_t& number) {
                return PDFZelk::FindSystemFontFile(CAString("Nimbus Sans"), number);
            });
        }
        ~Proposal() { PDFZelk::SetFontCallbacks(PDFZelk::FindSystemFontPath, PDFZelk::FindSystemFontFile); }
    } proposal;
    int32_t number = 0;
    if (PDFZelk::FindSystemFontFile(CAString("Nimbus Sans"), number).IsEmpty())
        GTEST_SKIP() << "Nimbus Sans is not installed";
    CorpusTyping t("mozilla_pdf.js/160F-2019.pdf");
    if (!t.Open(u"mod\u00E8le"))
        GTEST_SKIP() << "corpus not present";
    // The subset has no Q (its width is 0); it has an m.
    TextIterator inside = t.caret.GetCaret();
    inside.NextSymbol(); // after "m"
    t.caret.MoveTo(inside);
    const std::string subset = t.caret.GetCaret().GetPhrase()->GetTextState().GetFont().GetName().Str();
    t.caret.OnChar(u'Q');
    const CPhrase& run = t.RunBeforeCaret();
    EXPECT_NE(run.GetTextState().GetFont().GetName().Str(), subset);
    EXPECT_TRUE(run.CanShowChar(u'Q'));
    EXPECT_EQ(t.history.Count(), 1);

    ScratchFolder folder("typing-fonts-proposed");
    const fs::path out = folder / "typed.pdf";
    ASSERT_EQ(t.document.Save(CUString::FromUtf8(out.string()), DocumentInfoDefaults{}), Document::kSaved);
    const std::set<std::string> before = FontNames(t.path);
    const std::set<std::string> after = FontNames(out);
    EXPECT_GT(after.size(), before.size());
    EXPECT_NE(PageOneText(out).find("mQod\u00E8le"), std::string::npos);
    EXPECT_EQ(QpdfCheckFailure(out), "");
}

// The title's Type 1 subset lacks Q: it comes from an installed font. A character no installed
// font has (half of a pair beyond the basic plane) is refused with nothing changed.
TEST(CaretTypingFonts, ALetterAType1SubsetLacksComesFromAnInstalledFontOrIsRefused)
{
    CorpusTyping t("mozilla_pdf.js/tracemonkey_with_annotations.pdf");
    if (!t.Open(u"Trace-based"))
        GTEST_SKIP() << "corpus not present";
    Page& page = *t.list->GetPage(0);
    // One letter the title's subset has, then one it lacks.
    t.caret.OnChar(u'e');
    ASSERT_EQ(t.history.Count(), 1);
    t.caret.OnChar(u'Q');
    ASSERT_EQ(t.history.Count(), 2);
    EXPECT_NE(Dump(page).find("eQ"), std::string::npos) << Dump(page);
    const std::string before = Dump(page);
    const CaretState state = t.caret.GetState();
    try {
        t.caret.OnChar(u'\xD83D');
        ADD_FAILURE() << "no exception";
    } catch (const AbsentProperSystemFontException& error) {
        EXPECT_EQ(error.GetCode(), 87);
        const std::string text = error.GetText().Str();
        EXPECT_NE(text.find("Message: \nIn file: Caret\nIn function: Zelk::CCaret::InsertSymbol\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(Dump(page), before);
    EXPECT_EQ(t.caret.GetState(), state);
    EXPECT_EQ(t.history.Count(), 2);
    EXPECT_EQ(t.history.GetCurrent(), 1);
    // A control character is inserted all the same.
    t.caret.OnChar(u'\t');
    EXPECT_EQ(t.history.Count(), 3);
    EXPECT_NE(Dump(page), before);
}

} // namespace
