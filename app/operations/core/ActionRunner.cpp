#include "app/operations/core/ActionRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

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
constexpr uint32_t kOpenWithDefaultText = 60440;
constexpr uint32_t kOpenOutsideFolderText = 60441;
constexpr uint32_t kImportDataText = 60442;
constexpr uint32_t kOpenAddressText = 60443;
constexpr uint32_t kProgramRefusedText = 60444;

// The desktop's opener of files and addresses.
constexpr const char* kDesktopOpener = "xdg-open";

// Names that start programs when opened: a desktop's launcher, scripts and executables.
constexpr std::array<std::string_view, 24> kProgramExtensions = {
    "desktop", "sh",  "bash", "zsh", "csh", "ksh",      "fish", "py",  "pl",  "rb",  "php", "js",
    "jar",     "exe", "com",  "bat", "cmd", "appimage", "run",  "bin", "msi", "ps1", "vbs", "out"};

std::u16string Text(uint32_t id, std::string_view argument)
{
    const std::u16string pattern = LoadLocalizedString(id);
    const std::u16string inserted = CUString::FromUtf8(argument).Str();
    return FormatPrintfText(pattern, std::u16string_view(inserted));
}

std::string LowerExtension(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Whether opening the file would start a program: a launcher or script by its name, a file the
// user may execute, or one beginning as a script ("#!") or an ELF program does.
bool StartsAProgram(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    if (std::find(kProgramExtensions.begin(), kProgramExtensions.end(), extension) !=
        kProgramExtensions.end())
        return true;
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return true;
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    file.read(head, sizeof head);
    return std::string_view(head, 2) == "#!" || std::string_view(head, 4) == "\x7f"
                                                                             "ELF";
}

// The URI's scheme in lower case; empty when it has none.
std::string SchemeOf(std::string_view uri)
{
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

bool IsWebAddress(const std::string& scheme)
{
    return scheme == "http" || scheme == "https";
}

// The path made absolute and free of "." and ".." and of symbolic links as far as they exist.
fs::path Normalised(const std::string& path)
{
    std::error_code error;
    fs::path normal = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path(path).lexically_normal() : normal;
}

} // namespace

void ActionRunner::Execute(const PDFActionTree& tree, bool userInitiated)
{
    for (const std::shared_ptr<PDFAction>& action : tree.GetActions())
        if (action)
            RunAction(*action, userInitiated);
}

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
    const fs::path folder = Normalised(m_env.documentPath).parent_path();
    const fs::path target = Normalised(path);
    const fs::path relative = target.lexically_relative(folder);
    return !folder.empty() && !relative.empty() && *relative.begin() != "..";
}

std::vector<ActionView*> ActionRunner::OpenPdf(const std::string& path)
{
    if (!IsInDocumentFolder(path) && !m_env.prompter.AskYesNo(Text(kOpenOutsideFolderText, path)))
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
    for (ActionView* view : m_env.documents.OpenDocument(copy))
        if (view && destination)
            view->GoToDestination(*destination);
}

void ActionRunner::OpenWithDesktop(const std::string& target)
{
    m_env.spawner.Spawn({kDesktopOpener, target});
}

void ActionRunner::Launch(const PDFAction& action)
{
    const auto* launch = dynamic_cast<const PDFActionLaunch*>(&action);
    if (!launch || !launch->GetFileSpecification())
        return;
    const std::string path =
        launch->GetFileSpecification()->GetFileName(CUString::FromUtf8(m_env.documentPath)).ToUtf8();
    if (path.empty())
        return;
    if (LowerExtension(path) == "pdf") {
        OpenPdf(path);
        return;
    }
    const std::string absolute = Normalised(path).string();
    const std::string shown = fs::path(absolute).filename().string();
    if (StartsAProgram(absolute)) {
        m_env.prompter.ShowWarning(Text(kProgramRefusedText, shown));
        return;
    }
    if (m_env.prompter.AskYesNo(Text(kOpenWithDefaultText, shown)))
        OpenWithDesktop(absolute);
}

void ActionRunner::Uri(const PDFAction& action, bool userInitiated)
{
    const auto* uri = dynamic_cast<const PDFActionURI*>(&action);
    if (!uri)
        return;
    const CAString bytes = uri->GetURI();
    const std::string address(bytes.GetData(), static_cast<size_t>(std::max(0, bytes.GetLength())));
    const std::string scheme = SchemeOf(address);
    if (scheme.empty())
        return;
    const bool clickedWebOrMail = userInitiated && (IsWebAddress(scheme) || scheme == "mailto");
    if (clickedWebOrMail || m_env.prompter.AskYesNo(Text(kOpenAddressText, address)))
        OpenWithDesktop(address);
}

void ActionRunner::ResetForm(const PDFAction& action)
{
    const auto* reset = dynamic_cast<const PDFActionResetForm*>(&action);
    Zelk::Document* document = m_env.document.GetEngineDocument();
    if (!reset || !document)
        return;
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
    if (!form || path.empty())
        return;
    // Reading a file into the form always needs the user's consent; one outside the document's
    // folder is named as such.
    const uint32_t question = IsInDocumentFolder(path) ? kImportDataText : kOpenOutsideFolderText;
    if (m_env.prompter.AskYesNo(Text(question, path)))
        import->Import(*form);
}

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
    const bool enter = !m_env.scripts.IsContextEntered();
    if (enter)
        m_env.scripts.EnterContext(m_env.document);
    struct Exit
    {
        ScriptHost& scripts;
        DocumentCore& document;
        bool active;
        ~Exit()
        {
            if (active)
                scripts.ExitContext(document);
        }
    } exit{m_env.scripts, m_env.document, enter};
    m_env.scripts.RunScript(m_env.document, source);
}

} // namespace Zelk::App
