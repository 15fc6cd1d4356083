#pragma once

// FormTemplates: the form templates new forms are made from (PDF files named <name>.template in the
// data folder's Templates), and the generation that writes the New Form Assistant's answers into a
// template's first page: the company block, the Email and Print buttons, the logo and today's date.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk {
class CCaret;
class Document;
class UndoHistory;
} // namespace Zelk

namespace Zelk::App {

// What the person answered in the assistant; texts empty when not entered.
struct FormTemplateAnswers
{
    std::u16string companyName{};
    std::u16string logoPath{};
    std::u16string address{};
    std::u16string city{};
    std::u16string state{};
    std::u16string zip{};
    std::u16string country{};
    std::u16string phone{};
    std::u16string fax{};
    std::u16string website{};
    // The assistant never asks for these: they stay empty.
    std::u16string conferenceName{};
    std::u16string conferenceDate{};
    std::u16string conferenceLocation{};
    bool addEmailButton = false;
    std::u16string returnEmail{};
    bool addPrintButton = false;
};

struct FormTemplateEntry
{
    int32_t commandId;
    const char* name;
};

// The form templates by the command that opens each; the command's UI text is the display name.
inline constexpr FormTemplateEntry kFormTemplates[] = {
    {8055, "CheckRequest"},          {8056, "ConferenceRegistration"}, {8057, "CustomerSatisfactionSurvey"},
    {8058, "EmploymentApplication"}, {8059, "ExpenseAccount"},         {8060, "Invoice"},
    {8061, "PurchaseOrder"},
};

// The template name of the command; empty for any other command.
std::string_view GetFormTemplateName(int32_t commandId);
// The data folder's Templates/<name>.template; empty when no such file exists.
std::string GetFormTemplatePath(std::string_view name);
// The command of the assistant's template list position (0 to 3); -1 for any other.
int32_t GetTemplateCommandOfListPosition(int32_t position);

// The text as a JavaScript string literal in single quotes: backslash, both quotes, CR, LF,
// U+2028, U+2029 and every other control character escaped, so that no text ends the literal.
std::u16string QuoteJavaScriptString(std::u16string_view text);
// The scripts of the two buttons.
std::u16string MakeEmailButtonScript(std::u16string_view address);
inline constexpr std::u16string_view kPrintButtonScript = u"this.print(true);";

// The company block's lines: the name; address, city and state; country and zip; phone and fax;
// the website, each made of its non-empty parts joined by ", ", a line without any left out.
std::vector<std::u16string> GetCompanyBlockLines(const FormTemplateAnswers& answers);
// The local date as the "date" field gets it, "%m/%d/%y".
std::u16string GetTodayForDateField();

// Where the generation puts things on page 1 (PDF points, origin at the lower left).
inline constexpr float kCompanyBlockX = 112.0f;
inline constexpr float kCompanyBlockY = 760.0f;
inline constexpr float kCompanyBlockWidth = 250.0f;
inline constexpr float kCompanyBlockSize = 10.0f;
inline constexpr float kLogoX = 43.0f;
inline constexpr float kLogoY = 702.0f;
inline constexpr float kLogoSize = 58.0f;
inline constexpr float kEmailButtonX = 380.0f;
inline constexpr float kPrintButtonX = 510.0f;
inline constexpr float kButtonY = 740.0f;

// The steps of the generation; each does nothing on a document without a first page.
// The company block as a text block at its place, in the first font of the document's font map
// (Helvetica when the map is empty), 10 points, black; the caret is reset afterwards.
void AddCompanyBlock(Document& document, CCaret& caret, const FormTemplateAnswers& answers);
// A button: its picture drawn under everything else on the page and a borderless link with its
// script over it.
void AddEmailButton(Document& document, std::u16string_view address);
void AddPrintButton(Document& document);
// The picture file drawn under everything else, filling the logo's square; a file that cannot be
// read adds nothing (false).
bool AddCompanyLogo(Document& document, std::u16string_view path);
// The field "date", when there is one, takes today's date in all its widgets.
void FillDateField(Document& document);
// All of them in order, then the undo history (when given) is emptied, so that nothing of the
// generation can be undone.
void BuildFormFromAnswers(Document& document, CCaret& caret, UndoHistory* history,
                          const FormTemplateAnswers& answers);

} // namespace Zelk::App
