// Real forms filled as a user fills them: every check box on, every radio group set to the
// on-state of its last widget. The saved file is sound to qpdf, which reads the value of every
// such field and the state of each of its widgets as the engine set them. A check box without
// appearances has no state to set and says so.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/interactive/widgets/ButtonFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

const char* const kForms[] = {
    "mikehaertl_php-pdftk/form.pdf",          "tcocca_active_pdftk/spec.pdf",
    "Hopding_pdf-lib/form_to_flatten.pdf",    "Hopding_pdf-lib/sample_form.pdf",
    "mozilla_pdf.js/issue12706.pdf",          "mozilla_pdf.js/issue13003.pdf",
    "mozilla_pdf.js/issue15096.pdf",          "py-pdf_sample-files/libreoffice-form.pdf",
    "py-pdf_sample-files/pdflatex-forms.pdf",
};

std::optional<CorpusFile> Entry(const std::string& name)
{
    for (const CorpusFile& file : CorpusFiles())
        if (file.file == name)
            return file;
    return std::nullopt;
}

// Every button field below the field (itself included).
void ButtonFields(const std::shared_ptr<FormField>& field,
                  std::vector<std::shared_ptr<ButtonFormField>>& found)
{
    if (auto button = std::dynamic_pointer_cast<ButtonFormField>(field))
        found.push_back(button);
    for (const std::shared_ptr<FormField>& kid : field->GetKids())
        ButtonFields(kid, found);
}

std::string QpdfButtons(const std::filesystem::path& path)
{
    const ProcessResult result = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/engine/interactive/widgets/qpdf_buttons.py",
         path.string()},
        120);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    return result.output;
}

} // namespace

TEST(ButtonCorpus, FilledButtonsReadBackAsSet)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("button-corpus");
    for (const char* name : kForms) {
        SCOPED_TRACE(name);
        const std::optional<CorpusFile> entry = Entry(name);
        ASSERT_TRUE(entry) << "not in the manifest";
        CountingDocument document;
        ASSERT_TRUE(document.Open(CorpusPath(*entry)));
        // The pages' stores attach the widgets to their fields.
        for (int32_t index = 0; index < document.GetPageCount(); ++index)
            document.GetPage(index);
        std::vector<std::shared_ptr<ButtonFormField>> buttons;
        for (const std::shared_ptr<FormField>& root : document.GetAcroForm()->GetRootFields())
            ButtonFields(root, buttons);

        // What qpdf is to read: full name, value and state of each widget.
        std::multimap<std::string, std::string> expected;
        int32_t set = 0;
        for (const std::shared_ptr<ButtonFormField>& field : buttons) {
            if (field->IsPushButton() || field->GetWidgets().empty())
                continue;
            CAString state;
            for (const std::shared_ptr<WidgetAnnotation>& held : field->GetWidgets())
                if (const auto* widget = dynamic_cast<const ButtonWidgetAnnotation*>(held.get());
                    widget && !widget->GetOnStateName().IsEmpty())
                    state = widget->GetOnStateName();
            if (state.IsEmpty())
                continue;
            const CUString value = ButtonFormField::StateNameText(state);
            ASSERT_EQ(field->SetValueByStateName(value), std::nullopt);
            ++set;
            for (const std::shared_ptr<WidgetAnnotation>& held : field->GetWidgets()) {
                const auto* widget = dynamic_cast<const ButtonWidgetAnnotation*>(held.get());
                ASSERT_NE(widget, nullptr);
                const bool on = widget->GetOnStateName() == state;
                EXPECT_EQ(widget->GetAppearanceState(), on ? state : CAString("Off"));
                expected.emplace(field->GetDisplayName().ToUtf8(),
                                 "/" + value.ToUtf8() + "\t/" + (on ? value.ToUtf8() : std::string("Off")));
            }
        }
        // The check box of pdflatex-forms names its Yes appearance by an empty dictionary, no
        // stream: it has no state to set. Every other file has some.
        if (std::string(name) != "py-pdf_sample-files/pdflatex-forms.pdf") {
            EXPECT_GT(set, 0);
        }

        const auto saved = folder / (std::filesystem::path(name).stem().string() + "-filled.pdf");
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        EXPECT_EQ(QpdfCheckFailure(saved), "");
        std::multimap<std::string, std::string> read;
        std::istringstream lines(QpdfButtons(saved));
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t');
            if (expected.count(line.substr(0, tab)))
                read.emplace(line.substr(0, tab), line.substr(tab + 1));
        }
        EXPECT_EQ(read, expected);
    }
}

// A check box whose widget has no appearances has no state a user could choose.
TEST(ButtonCorpus, ACheckBoxWithoutAppearancesRefusesEveryState)
{
    const std::optional<CorpusFile> entry = Entry("mozilla_pdf.js/checkbox_no_appearance.pdf");
    if (!entry)
        GTEST_SKIP() << "no corpus";
    CountingDocument document;
    ASSERT_TRUE(document.Open(CorpusPath(*entry)));
    for (int32_t index = 0; index < document.GetPageCount(); ++index)
        document.GetPage(index);
    std::vector<std::shared_ptr<ButtonFormField>> buttons;
    for (const std::shared_ptr<FormField>& root : document.GetAcroForm()->GetRootFields())
        ButtonFields(root, buttons);
    ASSERT_FALSE(buttons.empty());
    for (const std::shared_ptr<ButtonFormField>& field : buttons) {
        const std::optional<std::string> refusal = field->SetValueByStateName(CUString(u"Yes"));
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("has no state \"Yes\" (states: none)"), std::string::npos) << *refusal;
    }
}
