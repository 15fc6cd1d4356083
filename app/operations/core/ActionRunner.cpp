/*
 * Carries out the actions of a chain through the interfaces of its environment: view, documents,
 * prompter, spawner and scripts. Execute passes each action to the handler for its kind, which
 * casts it to the concrete class and quietly returns when the cast or a needed part fails. Targets
 * for the desktop's opener, from Launch and Uri, must pass MayLeave, whose counters in m_chain are
 * shared by the whole chain and reset only by the outermost Execute. PDF files open inside the
 * program instead, and importing or submitting form data asks its own question each time.
 */
#include "app/operations/core/ActionRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "app/commands/core/services/LaunchRules.h"
#include "app/operations/core/AnsiCodePage.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/ScriptHost.h"
#include "app/operations/core/Spawner.h"
#include "app/operations/core/UserPrompter.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/FormTransfer.h"
#include "engine/document/navigation/PDFActionForm.h"
#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionLaunch.h"
#include "engine/document/navigation/PDFActionSubmitForm.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/PDF_Name_Tree.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/objects/startup/PDFZelk.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace fs = std::filesystem;

namespace Zelk::App {

namespace {

constexpr uint32_t kConnectText = 60411;
constexpr uint32_t kTrustText = 60412;
constexpr uint32_t kSubmitFailedText = 65621;
constexpr uint32_t kImportDataText = 60442;
constexpr uint32_t kOpenAddressText = 60443;

// The local path of a "file:" address ("file:///p", "file://localhost/p", "file:/p"), percent-
// decoded; empty when the address names no path.
std::string FileUriPath(std::string_view uri)
{
    std::string_view rest = uri.substr(uri.find(':') + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return {};
        // Whatever host it names, the path is checked as a local one.
        rest.remove_prefix(slash);
    }
    // Query and fragment are cut before decoding, so an escaped "%3F" stays in the path as a
    // question mark of the file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const auto digit = [](char c) {
        // The character functions are undefined for negative values, which a plain char above 127
        // may have; hence the cast.
        const auto byte = static_cast<unsigned char>(c);
        return std::isdigit(byte) ? byte - '0' : std::isxdigit(byte) ? std::tolower(byte) - 'a' + 10 : -1;
    };
    std::string path;
    for (size_t at = 0; at < rest.size(); ++at) {
        // An escape counts only with two hex digits behind it: "%41" gives 4 * 16 + 1 = 65, the
        // letter A. A cut or malformed one such as "%4" at the end or "%zz" is kept as it stands.
        if (rest[at] == '%' && at + 2 < rest.size() && digit(rest[at + 1]) >= 0 && digit(rest[at + 2]) >= 0) {
            path += static_cast<char>(digit(rest[at + 1]) * 16 + digit(rest[at + 2]));
            // Together with the loop's own step this passes all three characters of the escape.
            at += 2;
        } else {
            path += rest[at];
        }
    }
    return path;
}

// The URI's scheme in lower case; empty when it has none.
std::string SchemeOf(std::string_view uri)
{
    // A scheme starts with a letter and goes on with letters, digits, "+", "-" or "." up to the
    // first colon. "MailTo:x" gives "mailto"; "1a:x", ":x" and "a/b:x" give an empty string.
    const size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(uri[0])))
        return {};
    std::string scheme(uri.substr(0, colon));
    for (char& c : scheme) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte) && c != '+' && c != '-' && c != '.')
            return {};
        c = static_cast<char>(std::tolower(byte));
    }
    return scheme;
}

// Compares exactly, so it needs the lower case that SchemeOf delivers.
bool IsWebAddress(const std::string& scheme)
{
    return scheme == "http" || scheme == "https";
}

// The path made absolute and free of "." and ".." and of symbolic links as far as they exist.
} // namespace

void ActionRunner::Execute(const PDFActionTree& tree, bool userInitiated)
{
    // A chain run from inside another (a script's) belongs to it.
    struct Depth
    {
        int& depth;
        // The destructor counts down even when an action throws; otherwise the next chain would
        // pass for a nested one and never get fresh counters.
        ~Depth() { --depth; }
    } depth{++m_depth};
    // Resetting at a deeper level would give a nested chain a new allowance of targets and forget
    // the answer already given.
    if (m_depth == 1)
        m_chain = {};
    for (const std::shared_ptr<PDFAction>& action : tree.GetActions())
        if (action)
            RunAction(*action, userInitiated);
}

// Decides whether one more target may go to the desktop. At kMaxChainTargets started targets it
// refuses without a question. Take a clicked web link followed by three more addresses: the first
// passes on the click, the second asks, and the third and fourth reuse that answer, whether it was
// yes or no.
bool ActionRunner::MayLeave(const std::u16string& question, bool clickCovers)
{
    if (m_chain.started >= kMaxChainTargets)
        return false;
    bool allowed;
    // Counts attempts, not successes: a refused first target uses up the first turn too, so the
    // second one asks once more and settles the rest.
    if (m_chain.leaving++ == 0) {
        allowed = clickCovers || m_env.prompter.AskYesNo(question);
    } else {
        // The click (or the first answer) covered one target only; the rest of the chain asks
        // once, and that answer holds for every later target.
        if (!m_chain.rest)
            m_chain.rest = m_env.prompter.AskYesNo(question);
        allowed = *m_chain.rest;
    }
    // Only allowed targets count towards the limit.
    if (allowed)
        ++m_chain.started;
    return allowed;
}

// Only Uri learns whether the user started the chain; no other kind is treated differently after a
// click. Kinds without a case here do nothing.
void ActionRunner::RunAction(const PDFAction& action, bool userInitiated)
{
    switch (action.GetKind()) {
    case kActionGoTo:
        return GoTo(action);
    case kActionGoToR:
        return GoToR(action);
    case kActionGoToE:
        return GoToE(action);
    case kActionLaunch:
        return Launch(action);
    case kActionURI:
        return Uri(action, userInitiated);
    case kActionResetForm:
        return ResetForm(action);
    case kActionSubmitForm:
        return SubmitForm(action);
    case kActionImportData:
        return ImportData(action);
    case kActionJavaScript:
        return JavaScript(action);
    default:
        return;
    }
}

void ActionRunner::GoTo(const PDFAction& action)
{
    const auto* goTo = dynamic_cast<const PDFActionGoTo*>(&action);
    if (!goTo)
        return;
    const CPDF_Destination* destination = goTo->GetDestination();
    if (!destination)
        return;
    m_env.view.GoToDestination(*destination);
    m_env.view.InvalidateAnnotations(false);
    m_env.view.Update();
    m_env.view.UpdateCaret();
}

bool ActionRunner::IsInDocumentFolder(const std::string& path) const
{
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function.
    return App::IsInDocumentFolder(path, m_env.documentPath);
}

// A file in the document's folder opens without a question, another only after a yes. A refusal
// gives an empty list, so the callers' loops have nothing to navigate. The chain's counters are
// not touched, since the file stays inside the program.
std::vector<ActionView*> ActionRunner::OpenPdf(const std::string& path)
{
    if (!IsInDocumentFolder(path) && !m_env.prompter.AskYesNo(LaunchText(kOpenOutsideFolderText, path)))
        return {};
    return m_env.documents.OpenDocument(path);
}

void ActionRunner::GoToR(const PDFAction& action)
{
    const auto* goTo = dynamic_cast<const PDFActionGoToR*>(&action);
    if (!goTo || !goTo->GetFileSpecification())
        return;
    const std::string path =
        goTo->GetFileSpecification()->GetFileName(CUString::FromUtf8(m_env.documentPath)).ToUtf8();
    if (path.empty())
        return;
    const std::shared_ptr<CPDF_Destination> destination = goTo->GetDestination();
    // Without a destination the file is still opened, just not moved to a place.
    for (ActionView* view : OpenPdf(path))
        if (view && destination)
            view->GoToDestination(*destination);
}

void ActionRunner::GoToE(const PDFAction& action)
{
    const auto* goTo = dynamic_cast<const PDFActionGoToE*>(&action);
    Zelk::Document* document = m_env.document.GetEngineDocument();
    if (!goTo || !document || !m_env.document.IsLoaded())
        return;
    const auto* target = dynamic_cast<const PDFObjectString*>(goTo->GetTargetName());
    EmbeddedFilesManager* files = document->GetEmbeddedFilesManager();
    if (!target || !files)
        return;
    // The same key serves the lookup and the extraction, so both mean the same attachment.
    const CUString key = CPDF_Name_Tree::TextOfKey(target->GetString());
    const std::shared_ptr<PDFFileSpecification> specification = files->Find(key);
    // Only the attachment itself opens, copied under a name of its own making into the private
    // temporary folder: never a disk file that merely shares the name it gives.
    if (!specification || !specification->GetEmbeddedFile())
        return;
    const std::string copy = files->ExtractFile(key, PDFZelk::GetTempDirectory()).ToUtf8();
    if (copy.empty())
        return;
    const std::shared_ptr<CPDF_Destination> destination = goTo->GetDestination();
    // Calls the documents directly and not OpenPdf, whose question concerns files outside the
    // document's folder, while this copy was just written to the temporary one.
    for (ActionView* view : m_env.documents.OpenDocument(copy))
        if (view && destination)
            view->GoToDestination(*destination);
}

void ActionRunner::OpenWithDesktop(const std::string& target)
{
    // The target is an element of its own in the argument list, not part of a command line.
    m_env.spawner.Spawn({kDesktopOpener, target});
}

namespace {
// Atomic because the setting belongs to the whole program and may be read and set on different
// threads. A runner does not look here but at refuseLaunch in its environment, so whoever builds
// it passes the value on.
std::atomic<bool> g_launchRefused{false};
} // namespace

void SetLaunchActionsRefused(bool refused)
{
    g_launchRefused = refused;
}

bool LaunchActionsRefused()
{
    return g_launchRefused;
}

void ActionRunner::Launch(const PDFAction& action)
{
    // Comes before everything else, so a refused Launch does not open a PDF either, and shows no
    // message.
    if (m_env.refuseLaunch)
        return;
    const auto* launch = dynamic_cast<const PDFActionLaunch*>(&action);
    if (!launch || !launch->GetFileSpecification())
        return;
    const std::string path =
        launch->GetFileSpecification()->GetFileName(CUString::FromUtf8(m_env.documentPath)).ToUtf8();
    if (path.empty())
        return;
    // PDF files stay in the program and leave the chain's counters alone. The views are ignored,
    // as a Launch names no destination here.
    if (LowerExtension(path) == "pdf") {
        OpenPdf(path);
        return;
    }
    // The program check and the opener both use this one normalised path, so the file that was
    // judged is the file that is passed on; the user is shown just its name.
    const std::string absolute = NormalisedPath(path);
    const std::string shown = fs::path(absolute).filename().string();
    if (StartsAProgram(absolute)) {
        m_env.prompter.ShowWarning(LaunchText(kProgramRefusedText, shown));
        return;
    }
    // The false means that a click never stands in for the answer: the first Launch of a chain
    // always asks, up to the limit.
    if (MayLeave(LaunchText(kOpenWithDefaultText, shown), false))
        OpenWithDesktop(absolute);
}

void ActionRunner::Uri(const PDFAction& action, bool userInitiated)
{
    const auto* uri = dynamic_cast<const PDFActionURI*>(&action);
    if (!uri)
        return;
    const CAString bytes = uri->GetURI();
    // A negative length would turn into a huge size_t; it is taken as zero and gives an empty
    // address, which ends at the scheme test.
    const std::string address(bytes.GetData(), static_cast<size_t>(std::max(0, bytes.GetLength())));
    const std::string scheme = SchemeOf(address);
    // An address without a scheme, such as "page.html", is dropped without a message.
    if (scheme.empty())
        return;
    // A file address is the file it names: a program there is refused as a Launch of it is.
    if (scheme == "file") {
        // Decoded before the check, so that "/run%2Esh" is judged as "/run.sh": 2 * 16 + 14 = 46
        // is the full stop. An address that names no path is refused with the same warning.
        const std::string path = FileUriPath(address);
        if (path.empty() || StartsAProgram(NormalisedPath(path))) {
            m_env.prompter.ShowWarning(LaunchText(kProgramRefusedText, fs::path(path).filename().string()));
            return;
        }
    }
    // A click answers for web and mail addresses alone. A file address or another scheme asks even
    // when clicked, and so does a web address that the document opens by itself.
    const bool clickedWebOrMail = userInitiated && (IsWebAddress(scheme) || scheme == "mailto");
    if (MayLeave(LaunchText(kOpenAddressText, address), clickedWebOrMail))
        OpenWithDesktop(address);
}

void ActionRunner::ResetForm(const PDFAction& action)
{
    const auto* reset = dynamic_cast<const PDFActionResetForm*>(&action);
    Zelk::Document* document = m_env.document.GetEngineDocument();
    if (!reset || !document)
        return;
    // Resetting needs no consent and does nothing in a document without a form.
    if (AcroForm* form = document->GetAcroForm())
        reset->Reset(*form);
}

void ActionRunner::ImportData(const PDFAction& action)
{
    const auto* import = dynamic_cast<const PDFActionImportData*>(&action);
    Zelk::Document* document = m_env.document.GetEngineDocument();
    if (!import || !document)
        return;
    AcroForm* form = document->GetAcroForm();
    const std::string path = import->GetFileName().ToUtf8();
    // Tested before the question, so the user is not asked about an import that cannot take place.
    if (!form || path.empty())
        return;
    // Reading a file into the form always needs the user's consent; one outside the document's
    // folder is named as such.
    const uint32_t question = IsInDocumentFolder(path) ? kImportDataText : kOpenOutsideFolderText;
    if (m_env.prompter.AskYesNo(LaunchText(question, path)))
        import->Import(*form);
}

// Asks before each submission, whatever was clicked or answered earlier in the chain, and names
// the address. A refusal ends quietly; after a yes, every way of not sending ends in the one
// warning at the bottom.
void ActionRunner::SubmitForm(const PDFAction& action)
{
    const auto* submit = dynamic_cast<const PDFActionSubmitForm*>(&action);
    Zelk::Document* document = m_env.document.GetEngineDocument();
    if (!submit || !document)
        return;
    const std::string url = submit->GetURL().ToUtf8();
    std::u16string question = LoadLocalizedString(kConnectText);
    question += u"\r\n";
    question += CUString::FromUtf8(url).Str();
    question += u"\r\r\n";
    question += LoadLocalizedString(kTrustText);
    if (!m_env.prompter.AskYesNo(question))
        return;

    bool sent = false;
    if (!IsWebAddress(SchemeOf(url))) {
        // Only web servers take a submission: nothing is saved or read for any other address.
        sent = false;
    } else if (submit->GetFormat() == PDFActionSubmitForm::kPdf) {
        const CUString copy = PDFZelk::MakeTempFileName(u"pdf");
        const int32_t saved = document->Save(copy, DocumentInfoDefaults{});
        // A failed reopen after the save is no failure of the copy.
        if ((saved & ~Zelk::Document::kSaveReopenFailed) == Zelk::Document::kSaved) {
            const std::optional<std::string> ansi = Utf8ToAnsi(url);
            // Without an ANSI form of the address nothing is posted, and the submission counts as
            // failed.
            sent = ansi && PdfFilePostFdf(CAString(std::string_view(*ansi)), copy, "application/pdf");
        }
    } else if (AcroForm* form = document->GetAcroForm()) {
        sent = submit->Submit(*form);
    }
    if (!sent)
        m_env.prompter.ShowWarning(LoadLocalizedString(kSubmitFailedText));
}

void ActionRunner::JavaScript(const PDFAction& action)
{
    const auto* script = dynamic_cast<const PDFActionJavaScript*>(&action);
    if (!script || !m_env.document.IsLoaded())
        return;
    // The script is a PDF text string: UTF-16BE after its byte-order mark, PDFDocEncoding else.
    const CAString bytes = script->GetScript();
    const std::u16string source =
        CUString::Create_Text_String(
            std::string_view(bytes.GetData(), static_cast<size_t>(std::max(0, bytes.GetLength()))))
            .Str();
    // A script may run a chain that holds another script. The inner one finds the context entered
    // and leaves both entering and exiting to the outer one, which still needs it after the inner
    // has ended.
    const bool enter = !m_env.scripts.IsContextEntered();
    if (enter)
        m_env.scripts.EnterContext(m_env.document);
    struct Exit
    {
        ScriptHost& scripts;
        DocumentCore& document;
        bool active;
        // Runs on each way out, also when the script call throws, but exits only a context that
        // this call has entered.
        ~Exit()
        {
            if (active)
                scripts.ExitContext(document);
        }
    } exit{m_env.scripts, m_env.document, enter};
    m_env.scripts.RunScript(m_env.document, source);
}

} // namespace Zelk::App
