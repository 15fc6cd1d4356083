#pragma once

// DocumentCore: the window-free part of the application's document. It owns the engine document
// of one open file, opens it (asking a PasswordPrompt for the open password of an encrypted
// file), starts the document's scripting through a ScriptHost and runs the form's calculations.
// The framework document of the windows holds one and adds the modified flag, the frames and the
// saves. The prompt and the script host are borrowed and outlive the document.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/operations/core/ScriptHost.h"
#include "app/shell/core/Resources.h"
#include "engine/document/structure/PDF_File_Info.h"

namespace Zelk {
class Document;
class FormField;
class PDFActionTree;
} // namespace Zelk

namespace Zelk::App {

class DocumentView;
class PasswordPrompt;
class ScriptHost;

// Why the last open failed.
enum class OpenFailure
{
    None,                  // opened, or the user cancelled the password prompt: nothing to tell
    FileNotFound,          // no file at the path
    CannotRead,            // a file that cannot be opened for reading: the framework's own message
    UnsupportedEncryption, // an encryption the engine cannot read
    Damaged,               // the engine refused what the file holds; GetOpenFailureReason tells what
    Failed,                // the file could not be read (held elsewhere), or a failure outside the file
};

class DocumentCore
{
public:
    // resources: where the start-up script is looked for; null for the program's own table.
    DocumentCore(PasswordPrompt* prompt, ScriptHost& scripts, const ResourceModule* resources = nullptr);
    virtual ~DocumentCore();
    DocumentCore(const DocumentCore&) = delete;
    DocumentCore& operator=(const DocumentCore&) = delete;

    // The number of documents made in the process so far; it only grows.
    static int32_t GetCreatedCount();

    // The outcome of the last open; false before one.
    bool IsLoaded() const { return m_loaded; }
    // The engine document while loaded; null otherwise.
    Zelk::Document* GetEngineDocument() const;

    // Opens the file (UTF-8): first for reading only (a failure does no engine work), then, in
    // one guard, the engine's load with the defaults and the scripting start, whatever the load
    // answered. Whether it was loaded; GetOpenFailure tells why not. Called once.
    bool OpenFile(std::string_view path, const DocumentInfoDefaults& defaults);
    OpenFailure GetOpenFailure() const { return m_failure; }
    // The engine's reason for a failed open, on one line; empty when it gave none.
    const std::string& GetOpenFailureReason() const { return m_failureReason; }

    // The engine's open-password callback: the empty password first, silently; then the prompt,
    // again and again (each answer in the bytes of the handler's revision, an answer left empty
    // meaning the text before; every prompt after a refused answer says the password was wrong)
    // until a user or owner password opens the file, or the user cancels (false).
    bool RequestPassword();

    // The scripting start of an open: the document's context, the program's start-up script
    // (resource 3392 of type "JavaScript") when it carries one, then the document's named scripts
    // in ascending order of their names through the first view. Only JavaScript actions run
    // there; any other action of a named script is skipped and logged.
    void InitJavaScript();
    // Runs the Calculate action of each field of the form's calculation order, in an event of
    // type "Field", name "Calculate" targeting the field, whose value starts as the field's. When
    // no script set rc to false, the field's Validate action judges the computed value
    // (RunValidate); a value it takes becomes the field's, and its widgets show it formatted
    // (RunFormat). The pass shares one time bound: when it runs out, the fields after keep their
    // values. Nothing while not loaded.
    void RunCalculations();
    // The field's Validate action run on a value it is about to take, in an event named
    // "Validate" whose value is that value: false when a script set rc to false. True without a
    // Validate action. stopped (optional): set when the time bound ran out.
    bool RunValidate(FormField& field, const CUString& value, bool* stopped = nullptr);
    // Each text widget of the field shows the field's value as its Format action gives it (an
    // event named "Format" whose value is the field's value), or the value itself without a
    // Format action or when a script set rc to false; the widgets' formatting is then no longer
    // pending.
    void RunFormat(FormField& field);
    // Publishes the form event, runs the action tree through the first view and answers what
    // its scripts left in the event.
    ScriptEventResult DispatchFieldEvent(const FormEvent& event, const PDFActionTree& actions);

    // The script engine the document's context lives in (the form events of its views run there).
    ScriptHost& GetScriptHost() const { return m_scripts; }

    // The document's first view; null without one. The framework document answers its own.
    virtual DocumentView* GetFirstView() const { return nullptr; }

private:
    class EngineDocument;

    friend bool ResaveConvertedPdf(std::string_view path);

    PasswordPrompt* m_prompt;
    ScriptHost& m_scripts;
    const ResourceModule* m_resources;
    std::unique_ptr<EngineDocument> m_engine;
    bool m_loaded = false;
    bool m_hasContext = false;
    OpenFailure m_failure = OpenFailure::None;
    std::string m_failureReason;
};

// The defaults an open writes into a document's information: the login name, "Zelk PDF" and an
// empty title.
DocumentInfoDefaults MakeDocumentInfoDefaults();

// Opens the PDF file in an engine document and saves it back in place, without any window or
// prompt: loaded with MakeDocumentInfoDefaults, saved with empty defaults. An encrypted file is
// tried with the empty password only. A failure is logged and told on standard error in one line;
// the file is then left byte for byte as it was. Whether it was saved.
bool ResaveConvertedPdf(std::string_view path);
// The engine's message of an error alone, on one line (its first).
std::string OneLine(std::string_view text);

// The file new blank documents are made from: "Templates/Empty.template" of the data folder;
// empty when no file is there.
std::string GetEmptyTemplatePath();

} // namespace Zelk::App
