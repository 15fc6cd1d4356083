#include "app/operations/core/DocumentCore.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "app/commands/core/services/DocumentView.h"
#include "app/operations/core/AnsiCodePage.h"
#include "app/operations/core/PasswordBytes.h"
#include "app/operations/core/PasswordPrompt.h"
#include "app/operations/core/ScriptHost.h"
#include "app/shell/core/ModulePath.h"
#include "app/shell/core/UserIdentity.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/TextWidgetAnnotation.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/security/DocumentSecurity.h"

namespace Zelk::App {

std::string OneLine(std::string_view text)
{
    constexpr std::string_view kMessage = "Message: ";
    if (const size_t message = text.find(kMessage); message != std::string_view::npos)
        text.remove_prefix(message + kMessage.size());
    return std::string(text.substr(0, text.find('\n')));
}

namespace {

std::atomic<int32_t> g_createdCount{0};

constexpr uint32_t kPasswordPromptText = 3204;
constexpr uint32_t kWrongPasswordText = 60470;
constexpr uint16_t kStartupScriptResource = 3392;

void Log(const std::string& text)
{
    WriteExecutionLog(CAString(text));
}

// Tries one password as the user's, then as the owner's; a text the preparation of revision 5
// refuses opens nothing, as a wrong one.
bool CheckPassword(DocumentSecurity& security, const CAString& password)
{
    try {
        return security.CheckUserPassword(password) || security.CheckOwnerPassword(password);
    } catch (const CFile_Exception& error) {
        if (error.GetCode() != kErrorPasswordRejected)
            throw;
        return false;
    }
}

// What an error escaping the open means to the user: the engine refusing what the file holds (its
// syntax, its structure) is a damaged file; a file that could not be read, or any other failure,
// is told as the failed open of a file held elsewhere.
OpenFailure FailureOf(const std::exception& error)
{
    const auto* file = dynamic_cast<const CFile_Exception*>(&error);
    if (file && file->GetCode() == kErrorUnsupportedEncryption)
        return OpenFailure::UnsupportedEncryption;
    if (dynamic_cast<const CBuffer_Exception*>(&error) ||
        (file && (file->GetCode() == kErrorFileBlocked || file->GetCode() == kErrorNoEngineFolder)))
        return OpenFailure::Failed;
    if (dynamic_cast<const CFile_Level_Exception*>(&error) ||
        dynamic_cast<const CDocument_Structure_Exception*>(&error))
        return OpenFailure::Damaged;
    return OpenFailure::Failed;
}

} // namespace

// The engine document of a DocumentCore: its open password comes from the core.
class DocumentCore::EngineDocument final : public Zelk::Document
{
public:
    // Every document the program opens has its header and footer manager: the header and footer
    // artifacts of its pages become blocks as the pages load, drawn and saved on every page they
    // cover, and page and object edits are recorded through it.
    explicit EngineDocument(DocumentCore& owner) : m_owner(owner)
    {
        SetColontitleManager(std::make_unique<Zelk::ZelkColontitleMng>(*this));
    }
    bool RequestPassword() override { return m_owner.RequestPassword(); }

private:
    DocumentCore& m_owner;
};

DocumentCore::DocumentCore(PasswordPrompt* prompt, ScriptHost& scripts, const ResourceModule* resources)
    : m_prompt(prompt), m_scripts(scripts), m_resources(resources)
{
    ++g_createdCount;
}

DocumentCore::~DocumentCore()
{
    if (m_hasContext)
        m_scripts.DisposeContext(*this);
}

Zelk::Document* DocumentCore::GetEngineDocument() const
{
    return m_loaded ? m_engine.get() : nullptr;
}

int32_t DocumentCore::GetCreatedCount()
{
    return g_createdCount.load();
}

bool DocumentCore::OpenFile(std::string_view path, const DocumentInfoDefaults& defaults)
{
    m_loaded = false;
    m_failure = OpenFailure::None;
    m_failureReason.clear();
    const std::string file(path);
    // A file that cannot be read costs no engine work.
    const int descriptor = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const bool missing = file.empty() || errno == ENOENT || errno == ENOTDIR;
        m_failure = missing ? OpenFailure::FileNotFound : OpenFailure::CannotRead;
        Log("Opening failed: cannot read " + file);
        return false;
    }
    ::close(descriptor);

    m_engine = std::make_unique<EngineDocument>(*this);
    try {
        m_loaded = m_engine->Load(CUString::FromUtf8(path), defaults);
        InitJavaScript();
    } catch (const std::exception& error) {
        Log(std::string("Opening failed: ") + error.what());
        m_loaded = false;
        m_failure = FailureOf(error);
        if (m_failure == OpenFailure::Damaged)
            m_failureReason = OneLine(error.what());
    }
    if (!m_loaded)
        m_engine.reset();
    return m_loaded;
}

bool DocumentCore::RequestPassword()
{
    DocumentSecurity& security = m_engine->GetSecurity();
    if (CheckPassword(security, CAString()))
        return true;
    if (!m_prompt)
        return false;
    const std::u16string prompt = LoadLocalizedCaption(kPasswordPromptText);
    std::u16string notice;
    std::string typed;
    for (;;) {
        const std::optional<std::string> answer = m_prompt->AskPassword(prompt, notice);
        if (!answer)
            return false;
        // OK without typing tries the text typed before.
        if (!answer->empty())
            typed = *answer;
        for (const std::string& bytes : PasswordCandidatesForRevision(typed, security.GetRevision()))
            if (CheckPassword(security, CAString(bytes)))
                return true;
        notice = LoadLocalizedString(kWrongPasswordText);
    }
}

void DocumentCore::InitJavaScript()
{
    DocumentView* view = GetFirstView();
    m_scripts.CreateContext(*this, view);
    m_hasContext = true;
    if (const auto script =
            FindResource(m_resources, ResourceName::FromId(kStartupScriptResource), "JavaScript")) {
        // A text ended by a zero byte, in the ANSI code page.
        std::string_view text(reinterpret_cast<const char*>(script->data()), script->size());
        text = text.substr(0, text.find('\0'));
        m_scripts.RunScript(*this, CUString::FromUtf8(AnsiToUtf8(text)).View());
    }
    if (!view || !m_engine)
        return;
    for (const auto& [name, actions] : m_engine->GetNamedScripts()) {
        if (!actions)
            continue;
        // At open only scripts run: a named script's other actions (a launch, a submission)
        // would act on the user's system or send data before the user did anything.
        PDFActionTree scripts(actions->GetCatalog());
        for (const std::shared_ptr<PDFAction>& action : actions->GetActions()) {
            if (action && action->GetKind() == kActionJavaScript)
                PDFActionTree::AppendChild(action, scripts.Root());
            else
                Log("Named script " + std::string(name.GetData()) + ": an action of kind " +
                    std::to_string(action ? action->GetKind() : -1) + " is not run at open");
        }
        if (scripts.GetFirstAction())
            view->ExecuteAction(scripts);
    }
}

ScriptEventResult DocumentCore::DispatchFieldEvent(const FormEvent& event, const PDFActionTree& actions)
{
    DocumentView* view = GetFirstView();
    m_scripts.BeginEvent(*this, event);
    try {
        if (view)
            view->ExecuteAction(actions);
    } catch (...) {
        m_scripts.EndEvent(*this);
        throw;
    }
    return m_scripts.EndEvent(*this);
}

void DocumentCore::RunCalculations()
{
    Zelk::Document* engine = GetEngineDocument();
    if (!engine)
        return;
    const std::vector<std::shared_ptr<FormField>> order = engine->GetAcroForm()->GetCalculationOrder();
    // One time bound for the whole pass: once it runs out, the fields after keep their values.
    struct Batch
    {
        ScriptHost& scripts;
        DocumentCore& document;
        ~Batch() { scripts.EndBatch(document); }
    } batch{m_scripts, *this};
    m_scripts.BeginBatch(*this);
    for (const std::shared_ptr<FormField>& field : order) {
        const std::shared_ptr<PDFActionTree>& calculate =
            field ? field->GetAdditionalActions().calculate : nullptr;
        if (!calculate || !calculate->GetFirstAction())
            continue;
        // The event starts from the field's value, so that a script that sets it only under a
        // condition leaves it as it was otherwise.
        FormEvent event;
        event.name = u"Calculate";
        event.target = field.get();
        event.value = field->GetValue();
        const ScriptEventResult result = DispatchFieldEvent(event, *calculate);
        if (result.stopped)
            break;
        if (!result.rc)
            continue;
        // A computed value passes the field's own check, as a typed one does, and is shown
        // formatted at once.
        bool stopped = false;
        if (RunValidate(*field, result.value, &stopped)) {
            field->SetValueFrom(result.value, nullptr);
            RunFormat(*field);
        }
        if (stopped)
            break;
    }
}

bool DocumentCore::RunValidate(FormField& field, const CUString& value, bool* stopped)
{
    const std::shared_ptr<PDFActionTree>& validate = field.GetAdditionalActions().validate;
    if (!validate || !validate->GetFirstAction())
        return true;
    FormEvent event;
    event.name = u"Validate";
    event.target = &field;
    event.value = value;
    const ScriptEventResult result = DispatchFieldEvent(event, *validate);
    if (stopped)
        *stopped = result.stopped;
    return result.rc && !result.stopped;
}

void DocumentCore::RunFormat(FormField& field)
{
    const std::shared_ptr<PDFActionTree>& format = field.GetAdditionalActions().format;
    const bool scripted = format && format->GetFirstAction();
    // The widgets in hand: a script may change the field's widgets while it runs.
    const std::vector<std::shared_ptr<WidgetAnnotation>> widgets = field.GetWidgets();
    for (const std::shared_ptr<WidgetAnnotation>& widget : widgets) {
        auto* text = dynamic_cast<TextWidgetAnnotation*>(widget.get());
        if (!text)
            continue;
        CUString shown = field.GetValue();
        if (scripted) {
            FormEvent event;
            event.name = u"Format";
            event.target = &field;
            event.value = shown;
            const ScriptEventResult result = DispatchFieldEvent(event, *format);
            if (result.rc && !result.stopped)
                shown = result.value;
        }
        text->SetText(shown);
        text->SetFormatPending(false);
    }
}

DocumentInfoDefaults MakeDocumentInfoDefaults()
{
    return DocumentInfoDefaults{GetCurrentUserName(), CUString(u"Zelk PDF"), CUString()};
}

bool ResaveConvertedPdf(std::string_view path)
{
    const std::string shown(path);
    const auto fail = [&shown](const std::string& why) {
        Log("Re-save failed: " + shown + ": " + why);
        std::cerr << "zelkpdf: cannot re-save " << shown << ": " << why << "\n";
        return false;
    };
    try {
        // Without a prompt an encrypted file is tried with the empty password only.
        DocumentCore core(nullptr, LoggingScriptHost::Shared());
        core.m_engine = std::make_unique<DocumentCore::EngineDocument>(core);
        if (!core.m_engine->Load(CUString::FromUtf8(path), MakeDocumentInfoDefaults()))
            return fail("the file is encrypted");
        const int32_t result = core.m_engine->Save(CUString::FromUtf8(path), DocumentInfoDefaults{});
        if ((result & ~Zelk::Document::kSaveReopenFailed) != Zelk::Document::kSaved)
            return fail("the save ended with result " + std::to_string(result));
        return true;
    } catch (const std::exception& error) {
        return fail(OneLine(error.what()));
    }
}

std::string GetEmptyTemplatePath()
{
    const std::string folder = GetDataFolder();
    if (folder.empty())
        return {};
    const std::string path = (std::filesystem::path(folder) / "Templates" / "Empty.template").string();
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

} // namespace Zelk::App
