// The host: the shared globals of every document, how script text runs, the holder rule and what
// document scripts cannot reach.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "app/interactive/scripting/core/JsField.h"
#include "app/interactive/scripting/core/JsHost.h"
#include "tests/app/interactive/scripting/ScriptEval.h"
#include "tests/support/ScriptedDocument.h"

using namespace ZelkTest;

namespace js = Zelk::App::Scripting;

// Sharing goes one way only: properties put on app or util by one document are seen by another,
// while a variable declared in a document's script stays in that document's context.
TEST(ScriptHost, EveryDocumentSharesTheGlobalsOfTheStartupContext)
{
    // Both documents must be open together, so that the second reads what the first left while
    // both contexts live.
    ScriptedDocument first(ScriptHostForTests(), FormPath("fields"));
    ScriptedDocument second(ScriptHostForTests(), FormPath("calc"));
    EXPECT_EQ(Eval(first, "app.left = 'from the first'; util.mark = 5; 1"), "1");
    EXPECT_EQ(Eval(second, "app.left + ' ' + util.mark"), "from the first 5");
    for (ScriptedDocument* document : {&first, &second}) {
        EXPECT_EQ(Eval(*document, "xfa_installed === true"), "true");
        // Adding 1 tells a number from a text: the number 7 gives 8, while the text "7" would give
        // "71".
        EXPECT_EQ(Eval(*document, "typeof xfa_version + ' ' + (xfa_version + 1)"), "number 8");
        EXPECT_EQ(Eval(*document, "Object.getPrototypeOf(app).constructor.name"), "App");
    }
    // A document's own globals stay its own.
    EXPECT_EQ(Eval(first, "var mine = 3; mine"), "3");
    EXPECT_EQ(Eval(second, "typeof mine"), "undefined");
    // rfind with position 0 matches only at the start, so this accepts any V8 build of the 10.2
    // line.
    EXPECT_EQ(js::JsHost::GetVersion().rfind("10.2.", 0), 0u) << js::JsHost::GetVersion();
}

// The rows run in order in one document, and the fourth reads a variable the third set before it
// threw. The two kinds of failure differ: a syntax error gives "undefined" and a throw gives no
// value.
TEST(ScriptHost, ErrorsAreDroppedAndTheNextScriptRuns)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("fields"));
    struct Case
    {
        const char* script;
        const char* result;
    } const cases[] = {
        {"var a = 1; a + 1", "2"},                                  // the completion value
        {"this is not javascript (", "undefined"},                  // a syntax error
        {"var before = 'kept'; throw new Error('x')", "<nothing>"}, // a throw: no value...
        {"before", "kept"},                                         // ...but what ran before it stays
        {"null.property", "<nothing>"},
        {"'still ' + 'running'", "still running"},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(Eval(document, entry.script), entry.result) << entry.script;
}

// FindHolder starts from an object and follows its prototypes to the one that carries the
// document, so anything a script derives from its global still leads to the right document, and
// other objects lead to none.
TEST(ScriptHost, TheHolderRuleFindsOnlyTheDocument)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("fields"));
    auto& host = ScriptHostForTests();
    v8::Isolate* isolate = js::JsHost::GetIsolate();
    v8::HandleScope scope(isolate);
    // The scripts below run in whatever context is current, so the document's must be entered
    // first; the ExitContext at the end pairs with it.
    host.EnterContext(document.Core());
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    auto run = [&](const char16_t* script) {
        v8::Local<v8::Value> value;
        EXPECT_TRUE(js::JsHost::RunJavaScript(script).ToLocal(&value)) << Zelk::CUString(script).ToUtf8();
        return value;
    };
    // Through this, through an object made from it, and from the global object itself.
    for (const char16_t* script : {u"this", u"Object.create(Object.create(this))"}) {
        v8::Local<v8::Object> holder = js::JsHost::FindHolder(run(script));
        ASSERT_FALSE(holder.IsEmpty()) << Zelk::CUString(script).ToUtf8();
        // The holder's slots carry the engine's own document and view pointers, so comparing
        // addresses shows it is this very document.
        EXPECT_EQ(js::JsHost::GetSlot(holder, js::JsHost::kDocumentSlot), &document.Core());
        EXPECT_EQ(js::JsHost::GetSlot(holder, js::JsHost::kViewSlot), document.Core().GetFirstView());
    }
    EXPECT_TRUE(js::JsHost::FindHolder(run(u"({})")).IsEmpty());
    EXPECT_TRUE(js::JsHost::FindHolder(run(u"Object.create(app)")).IsEmpty());
    // A Field's internal field is no document.
    v8::Local<v8::Object> field;
    // A Field object has an internal field as well, so having one is not enough to count as a
    // holder. The child puts the Field on the prototype chain, where the search would meet it.
    ASSERT_TRUE(js::JsField::NewInstance(context, &document.Field("multi")).ToLocal(&field));
    v8::Local<v8::Object> child = v8::Object::New(isolate);
    ASSERT_TRUE(child->SetPrototype(context, field).FromMaybe(false));
    EXPECT_TRUE(js::JsHost::FindHolder(child).IsEmpty());
    host.ExitContext(document.Core());
}

// typeof turns a missing name into "undefined" without a throw. Atomics.wait would block the
// thread the scripts run on, so it must throw a TypeError; where waiting is allowed, the row would
// give "waited" after 10 ms.
TEST(ScriptHost, DocumentScriptsReachNothingOutside)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("fields"));
    struct Case
    {
        const char* script;
        const char* result;
    } const cases[] = {
        {"typeof require", "undefined"},
        {"typeof process", "undefined"},
        {"typeof WebAssembly", "undefined"},
        {"typeof module + typeof exports + typeof global", "undefinedundefinedundefined"},
        {"try { Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 10); 'waited' }"
         " catch (e) { e.constructor.name }",
         "TypeError"},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(Eval(document, entry.script), entry.result) << entry.script;
    // A dynamic import ends rejected: there is no module loader.
    EXPECT_EQ(Eval(document, "var outcome = 'pending'; import('./x.js').then(() => outcome = 'loaded', "
                             "e => outcome = 'rejected: ' + e.message); 0"),
              "0");
    // Read by a second script, because promise reactions run only after the script that made the
    // import has ended.
    EXPECT_EQ(Eval(document, "outcome"), "rejected: Not supported");
}

TEST(ScriptHost, ContextsComeAndGoWithTheirDocuments)
{
    auto& host = ScriptHostForTests();
    {
        ScriptedDocument document(host, FormPath("fields"));
        // A new context replaces the document's old one: its globals are gone.
        EXPECT_EQ(Eval(document, "var old = 1; old"), "1");
        // The time is printed for information and not checked, so a slow machine cannot fail the
        // test.
        constexpr int kContexts = 50;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kContexts; ++i)
            host.CreateContext(document.Core(), document.Core().GetFirstView());
        const double each =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
            kContexts;
        std::cout << "[scripting] a document context, made and the one before dropped: " << each << " ms\n";
        // "old" is gone with the context that held it, while the shared app is there again in the
        // newest one.
        EXPECT_EQ(Eval(document, "typeof old + ' ' + typeof app"), "undefined object");
    }
    // A Field kept on the shared app object outlives its document and is then bound to nothing.
    {
        ScriptedDocument document(host, FormPath("fields"));
        // The event gives the script a Field object through event.target; the EndEvent below
        // closes it while the document is still open.
        host.BeginEvent(document.Core(), MakeEvent(u"Focus", &document.Field("multi")));
        EXPECT_EQ(Eval(document, "app.kept = event.target; app.kept.name"), "multi");
        host.EndEvent(document.Core());
    }
    ScriptedDocument other(host, FormPath("fields"));
    // The first document has closed by now, but its Field object is still reachable through app.
    // Its properties must read as undefined and not touch the field that is gone.
    EXPECT_EQ(Eval(other, "String(app.kept.name) + ' ' + String(app.kept.value)"), "undefined undefined");
    // A throw from the assignment would leave Eval without the final 1. The delete matters beyond
    // this test, since app is shared and would carry the stale Field into later documents.
    EXPECT_EQ(Eval(other, "app.kept.value = 'x'; delete app.kept; 1"), "1");
}
