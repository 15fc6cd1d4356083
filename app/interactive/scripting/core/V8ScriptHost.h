#pragma once

// V8ScriptHost: the documents' script host on V8. It keeps one context per open document (see
// JsHost), runs the scripting start and the actions' scripts there, and dispatches form events.
// Each outermost entry into script (a script, an action run outside an event, one form event,
// one batch of events such as a calculation pass) runs within the time bound of ScriptBudget and
// the heap bound of JsHost; a stopped script counts as an uncaught exception and is logged. After
// three stopped scripts a document's scripts no longer run. UI thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/core/services/InteractiveServices.h"
#include "app/operations/core/ScriptHost.h"

namespace Zelk::App {

class ScriptUi;

namespace Scripting {
class FieldBindings;
}

class V8ScriptHost final : public ScriptHost, public JsHost
{
public:
    // A document whose scripts were stopped this often runs no more of them.
    static constexpr int32_t kStopsBeforeDisabling = 3;

    V8ScriptHost();
    ~V8ScriptHost() override;
    V8ScriptHost(const V8ScriptHost&) = delete;
    V8ScriptHost& operator=(const V8ScriptHost&) = delete;

    // JsHost: starts the engine once per process, and ends it.
    void Initialize() override;
    void Shutdown() override;

    // ScriptHost
    void CreateContext(DocumentCore& document, DocumentView* view) override;
    void RunScript(DocumentCore& document, std::u16string_view script) override;
    void BeginEvent(DocumentCore& document, const FormEvent& event) override;
    ScriptEventResult EndEvent(DocumentCore& document) override;
    void DisposeContext(DocumentCore& document) override;
    void BeginBatch(DocumentCore& document) override;
    void EndBatch(DocumentCore& document) override;
    bool IsContextEntered() const override;
    void EnterContext(DocumentCore& document) override;
    void ExitContext(DocumentCore& document) override;

    // Runs the text in the document's context as RunScript does and answers the completion
    // value's text (a syntax error gives "undefined"); nothing after a throw or a stop, or when
    // the document's scripts do not run.
    std::optional<std::u16string> Evaluate(DocumentCore& document, std::u16string_view script);
    // How many of the document's scripts the bounds stopped.
    int32_t GetStoppedCount(const DocumentCore& document) const;
    // The time bound of each entry (ScriptBudget::DefaultBudget until set).
    void SetBudget(std::chrono::milliseconds budget);
    // The dialogs scripts may cause (borrowed); null: none.
    void SetScriptUi(ScriptUi* ui);

private:
    struct Document;
    struct Entry;
    Document* Find(const DocumentCore& document) const;
    void BeginEntry(Document& document);
    void EndEntry();
    void NoteStop(const DocumentCore* document, bool memory);

    std::map<const DocumentCore*, std::unique_ptr<Document>> m_documents;
    // Bindings of closed documents, expired: Field objects kept past their document point here.
    std::vector<std::unique_ptr<Scripting::FieldBindings>> m_expired;
    // Per open EnterContext and BeginBatch: the document entered, null when it had no context.
    std::vector<Document*> m_entered;
    std::vector<Document*> m_batches;
    int32_t m_entryDepth = 0;
    const DocumentCore* m_entryDocument = nullptr;
};

} // namespace Zelk::App
