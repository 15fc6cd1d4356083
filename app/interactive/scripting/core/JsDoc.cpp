/*
 * Gives document scripts their Doc object: the information record, pages, zoom, form fields,
 * printing, mailing and closing. A callback first turns the script object into a Target, which
 * finds the native document and view behind it, and gives up quietly when what it needs is gone.
 * Arguments are converted next, since that can run script code and throw, and then the native work
 * runs inside Guarded. Work that would destroy or rebuild windows under the running script goes
 * through AfterScript, which puts it off and drops it if the document has ended by then.
 */
#include "app/interactive/scripting/core/JsDoc.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/scripting/core/JsField.h"
#include "app/interactive/scripting/core/JsHost.h"
#include "app/interactive/scripting/core/JsObject.h"
#include "app/interactive/scripting/core/ScriptBudget.h"
#include "app/interactive/scripting/core/ScriptUi.h"
#include "app/operations/core/DocumentCore.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_File_Info.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/io/Disk_File.h"

namespace Zelk::App::Scripting {

namespace {

// The getters and setters here follow one pattern: without a usable target they return without
// setting a result, so the script reads undefined and its assignments have no effect.
const JsObject::Property kProperties[] = {
    {"alternatePresentations", nullptr, nullptr, true},
    {"author", &JsDoc::GetAuthor, &JsDoc::SetAuthor, false},
    {"baseURL", nullptr, nullptr, false},
    {"bookmarkRoot", nullptr, nullptr, true},
    {"calculate", nullptr, nullptr, false},
    {"creationDate", &JsDoc::GetCreationDate, nullptr, true},
    {"creator", &JsDoc::GetCreator, nullptr, true},
    {"dataObjects", nullptr, nullptr, true},
    {"delay", nullptr, nullptr, false},
    {"dirty", nullptr, nullptr, false},
    {"disclosed", nullptr, nullptr, false},
    {"docID", nullptr, nullptr, true},
    {"documentFileName", &JsDoc::GetDocumentFileName, nullptr, true},
    {"dynamicXFAForm", nullptr, nullptr, true},
    {"external", nullptr, nullptr, true},
    {"filesize", &JsDoc::GetFilesize, nullptr, true},
    {"hidden", nullptr, nullptr, true},
    {"hostContainer", nullptr, nullptr, false},
    {"icons", nullptr, nullptr, true},
    {"info", nullptr, nullptr, false},
    {"innerAppWindowRect", nullptr, nullptr, true},
    {"innerDocWindowRect", nullptr, nullptr, true},
    {"isModal", nullptr, nullptr, true},
    {"keywords", nullptr, nullptr, false},
    {"layout", nullptr, nullptr, false},
    {"media", nullptr, nullptr, false},
    {"metadata", nullptr, nullptr, false},
    {"modDate", nullptr, nullptr, true},
    {"mouseX", nullptr, nullptr, true},
    {"mouseY", nullptr, nullptr, true},
    {"noautocomplete", nullptr, nullptr, false},
    {"nocache", nullptr, nullptr, false},
    {"numFields", &JsDoc::GetNumFields, nullptr, true},
    {"numPages", &JsDoc::GetNumPages, nullptr, true},
    {"numTemplates", nullptr, nullptr, true},
    {"path", nullptr, nullptr, true},
    {"outerAppWindowRect", nullptr, nullptr, true},
    {"outerDocWindowRect", nullptr, nullptr, true},
    {"pageNum", &JsDoc::GetPageNum, &JsDoc::SetPageNum, false},
    {"pageWindowRect", nullptr, nullptr, true},
    {"permStatusReady", nullptr, nullptr, true},
    {"producer", nullptr, nullptr, true},
    {"requiresFullSave", nullptr, nullptr, true},
    {"securityHandler", nullptr, nullptr, true},
    {"selectedAnnots", nullptr, nullptr, true},
    {"sounds", nullptr, nullptr, true},
    {"spellDictionaryOrder", nullptr, nullptr, false},
    {"spellLanguageOrder", nullptr, nullptr, false},
    {"subject", &JsDoc::GetSubject, &JsDoc::SetSubject, false},
    {"templates", nullptr, nullptr, true},
    {"title", &JsDoc::GetTitle, &JsDoc::SetTitle, false},
    {"URL", nullptr, nullptr, true},
    {"viewState", nullptr, nullptr, false},
    {"xfa", nullptr, nullptr, true},
    {"XFAForeground", nullptr, nullptr, true},
    {"zoom", &JsDoc::GetZoom, &JsDoc::SetZoom, false},
    {"zoomType", nullptr, nullptr, false},
};

const JsObject::Method kMethods[] = {
    {"addAnnot", nullptr},
    {"addField", nullptr},
    {"addIcon", nullptr},
    {"addLink", nullptr},
    {"addRecipientListCryptFilter", nullptr},
    {"addRequirement", nullptr},
    {"addScript", nullptr},
    {"addThumbnails", nullptr},
    {"addWatermarkFromFile", nullptr},
    {"addWatermarkFromText", nullptr},
    {"addWeblinks", nullptr},
    {"bringToFront", nullptr},
    {"calculateNow", nullptr},
    {"closeDoc", &JsDoc::CloseDoc},
    {"colorConvertPage", nullptr},
    {"createTemplate", nullptr},
    {"deletePages", &JsDoc::DeletePages},
    {"deleteSound", nullptr},
    {"embedDocAsDataObject", nullptr},
    {"embedOutputIntent", nullptr},
    {"encryptForRecipients", nullptr},
    {"encryptUsingPolicy", nullptr},
    {"exportAsFDF", nullptr},
    {"exportAsFDFStr", nullptr},
    {"exportAsText", nullptr},
    {"exportAsXFDF", nullptr},
    {"exportAsXFDFStr", nullptr},
    {"exportDataObject", nullptr},
    {"exportXFAData", nullptr},
    {"extractPages", nullptr},
    {"flattenPages", nullptr},
    {"getAnnot", nullptr},
    {"getAnnot3D", nullptr},
    {"getAnnots", nullptr},
    {"getAnnots3D", nullptr},
    {"getColorConvertAction", nullptr},
    {"getDataObject", nullptr},
    {"getDataObjectContents", nullptr},
    {"getField", &JsDoc::GetField},
    {"getIcon", nullptr},
    {"getLegalWarnings", nullptr},
    {"getLinks", nullptr},
    {"getNthFieldName", &JsDoc::GetNthFieldName},
    {"getNthTemplate", nullptr},
    {"getOCGs", nullptr},
    {"getOCGOrder", nullptr},
    {"getPageBox", nullptr},
    {"getPageLabel", nullptr},
    {"getPageNthWord", nullptr},
    {"getPageNthWordQuads", nullptr},
    {"getPageNumWords", nullptr},
    {"getPageRotation", nullptr},
    {"getPageTransition", nullptr},
    {"getPrintParams", nullptr},
    {"getSound", nullptr},
    {"getTemplate", nullptr},
    {"getURL", nullptr},
    {"gotoNameDest", nullptr},
    {"importAnFDF", nullptr},
    {"importAnXFDF", nullptr},
    {"importDataObject", nullptr},
    {"importIcon", nullptr},
    {"importSound", nullptr},
    {"importTextData", nullptr},
    {"importXFAData", nullptr},
    {"insertPages", nullptr},
    {"mailDoc", &JsDoc::MailDoc},
    {"mailForm", &JsDoc::MailForm},
    {"movePage", nullptr},
    {"newPage", &JsDoc::NewPage},
    {"openDataObject", nullptr},
    {"print", &JsDoc::Print},
    {"removeDataObject", nullptr},
    {"removeField", nullptr},
    {"removeIcon", nullptr},
    {"removeLinks", nullptr},
    {"removeRequirements", nullptr},
    {"removeScript", nullptr},
    {"removeTemplate", nullptr},
    {"removeThumbnails", nullptr},
    {"removeWeblinks", nullptr},
    {"replacePages", nullptr},
    {"resetForm", nullptr},
    {"saveAs", nullptr},
    {"scroll", nullptr},
    {"selectPageNthWord", nullptr},
    {"setAction", nullptr},
    {"setDataObjectContents", nullptr},
    {"setOCGOrder", nullptr},
    {"setPageAction", nullptr},
    {"setPageBoxes", nullptr},
    {"setPageLabels", nullptr},
    {"setPageRotations", nullptr},
    {"setPageTabOrder", nullptr},
    {"setPageTransitions", nullptr},
    {"spawnPageFromTemplate", nullptr},
    {"submitForm", nullptr},
    {"syncAnnotScan", nullptr},
};

// What a Doc member works on: the holder's document and view, either null once the document is
// closed or when it has no view.
struct Target
{
    // A V8 local handle, good only within the handle scope of the current callback. Put-off work
    // must therefore not capture a Target; the callers of AfterScript capture the plain view
    // pointer instead.
    v8::Local<v8::Object> holder;
    DocumentCore* core = nullptr;
    DocumentView* view = nullptr;

    // Null also for a document that exists but is not loaded, so one test of the result covers no
    // holder, no core and no loaded file.
    Zelk::Document* Engine() const { return core && core->IsLoaded() ? core->GetEngineDocument() : nullptr; }
    // Reached through the view, unlike Engine(): a document without a view can have an engine
    // document and still give null here. A non-null result thus also proves that view is set.
    PDFDocument* Document() const
    {
        PDFDocument* document = view ? view->GetDocument() : nullptr;
        return document && document->IsLoaded() ? document : nullptr;
    }
};

// Finds the object that carries the native pointers and reads them from its slots. When there is
// no such object, all three members stay empty, and Engine() and Document() then give null.
Target TargetOf(v8::Local<v8::Value> self)
{
    Target target;
    target.holder = JsHost::FindHolder(self);
    if (target.holder.IsEmpty())
        return target;
    // The casts are unchecked, so the pointers stored in these slots must have been put there as
    // exactly DocumentCore and DocumentView.
    target.core = static_cast<DocumentCore*>(JsHost::GetSlot(target.holder, JsHost::kDocumentSlot));
    target.view = static_cast<DocumentView*>(JsHost::GetSlot(target.holder, JsHost::kViewSlot));
    return target;
}

// Gives the members of this file one common label for JsObject::Guarded. The work may capture
// locals by reference, since callers read the results as soon as this returns.
void Guarded(const std::function<void()>& work)
{
    JsObject::Guarded("document", work);
}

// The document's context, where its Field objects are made and its bindings kept.
v8::Local<v8::Context> ContextOf(const Target& target)
{
    // Needs a holder that is not empty. The callers have tested Engine() or Document() before, and
    // neither is non-null without a holder.
    v8::Local<v8::Context> context;
    if (!target.holder->GetCreationContext().ToLocal(&context))
        return target.holder->GetIsolate()->GetCurrentContext();
    return context;
}

// Runs the work once the running script and its event have returned (see ScriptUi::Later), when
// the document is still open then; at once when no UI loop takes it.
void AfterScript(const Target& target, std::function<void()> work)
{
    ScriptUi* ui = JsHost::GetScriptUi();
    if (!ui) {
        Guarded(work);
        return;
    }
    // Starts out empty, which counts as expired. A context without the bindings slot, a slot that
    // holds null and a lifetime that has ended therefore all lead to the same early return below.
    std::weak_ptr<const bool> alive;
    v8::Local<v8::Context> context = ContextOf(target);
    // V8 treats reading an embedder slot that the context does not have as a fatal error, so the
    // number of slots is tested first.
    if (context->GetNumberOfEmbedderDataFields() > static_cast<uint32_t>(JsField::kBindingsSlot)) {
        if (const auto* bindings = static_cast<const FieldBindings*>(
                context->GetAlignedPointerFromEmbedderData(JsField::kBindingsSlot)))
            alive = bindings->Lifetime();
    }
    if (alive.expired())
        return;
    // The weak pointer does not keep the document alive; it only tells whether the document is
    // still there. It must be tested again when the work runs, because the document may have
    // closed between queueing and running, and raw pointers captured by the work would then
    // dangle.
    ui->Later([alive, work = std::move(work)] {
        if (!alive.expired())
            Guarded(work);
    });
}

// The value's text; empty when converting it throws (the exception stays pending).
std::optional<std::u16string> TextOf(v8::Isolate* isolate, v8::Local<v8::Value> value)
{
    v8::Local<v8::String> text;
    if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text))
        return std::nullopt;
    return JsObject::Text(isolate, text);
}

// Null without a loaded document, and also when the document hands out no record, so callers test
// the result and not just the target.
std::shared_ptr<FileInfo> InfoOf(const Target& target)
{
    Zelk::Document* engine = target.Engine();
    return engine ? engine->GetFileInfo() : nullptr;
}

// Shared by the text properties of the information record; the member pointer selects which text
// is read. The string read is a temporary that lives to the end of the statement, long enough for
// the script string to be made from its view.
void ReturnInfo(const v8::PropertyCallbackInfo<v8::Value>& info, CUString (FileInfo::*read)() const)
{
    const Target target = TargetOf(info.Holder());
    Guarded([&] {
        if (const std::shared_ptr<FileInfo> record = InfoOf(target))
            info.GetReturnValue().Set(JsObject::String(info.GetIsolate(), ((*record).*read)().View()));
    });
}

// The counterpart of ReturnInfo for assignments. The value may be of any type and is stored as its
// text, so assigning 5 stores "5". The conversion comes before the record is touched: if it
// throws, the record and the modified flag stay as they were.
void StoreInfo(v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info,
               void (FileInfo::*write)(const CUString&))
{
    const Target target = TargetOf(info.Holder());
    if (!target.Engine())
        return;
    const std::optional<std::u16string> text = TextOf(info.GetIsolate(), value);
    if (!text)
        return;
    Guarded([&] {
        if (const std::shared_ptr<FileInfo> record = InfoOf(target)) {
            ((*record).*write)(CUString(*text));
            // The change is the user's to save: closing asks about it.
            if (PDFDocument* document = target.Document())
                document->SetModifiedFlag(true);
        }
    });
}

// mailDoc and mailForm alike: arguments 2 to 6 as recipients, copies, blind copies, subject and
// message (absent ones empty); the first is not used.
void Mail(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.This());
    PDFDocument* document = target.Document();
    if (!document)
        return;
    // Slot i takes argument i + 1, which skips the unused first one. With three arguments, slots 0
    // and 1 are filled and the loop stops at i = 2, leaving the other three empty. A conversion
    // that throws gives up the whole mail, not just that part.
    std::u16string texts[5];
    for (int i = 0; i < 5; ++i) {
        if (info.Length() <= i + 1)
            break;
        const std::optional<std::u16string> text = TextOf(info.GetIsolate(), info[i + 1]);
        if (!text)
            return;
        texts[i] = *text;
    }
    Guarded([&] {
        // The save question and the mail client are a person's doing: the clock stands still.
        const ScriptBudget::Pause pause(JsHost::GetBudget());
        document->SendMail(texts[0], texts[1], texts[2], texts[3], texts[4]);
    });
}

// The form's terminal fields (those without kids) in the order of the field tree.
std::vector<FormField*> TerminalFields(Zelk::Document& engine)
{
    std::vector<FormField*> found;
    AcroForm* form = engine.GetAcroForm();
    if (!form)
        return found;
    // Walks the tree depth first with its own stack, so deep nesting does not use up the call
    // stack. Roots and kids are pushed in reverse because the last one pushed is taken first. For
    // roots A and B, where A has the kids A1 and A2, the stack goes from B, A to B, A2, A1, and
    // the result is A1, A2, B.
    std::vector<FormField*> pending;
    for (auto root = form->GetRootFields().rbegin(); root != form->GetRootFields().rend(); ++root)
        if (*root)
            pending.push_back(root->get());
    while (!pending.empty()) {
        FormField* field = pending.back();
        pending.pop_back();
        // Fields with kids only lead on to them and are not counted themselves. The pointers
        // collected are borrowed from the form, so the list is for use at once and not for keeping
        // across changes to the fields.
        if (field->GetKids().empty()) {
            found.push_back(field);
            continue;
        }
        for (auto kid = field->GetKids().rbegin(); kid != field->GetKids().rend(); ++kid)
            if (*kid)
                pending.push_back(kid->get());
    }
    return found;
}

} // namespace

v8::Local<v8::FunctionTemplate> JsDoc::CreateTemplate(v8::Isolate* isolate,
                                                      v8::Local<v8::FunctionTemplate> global)
{
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::FunctionTemplate> type = v8::FunctionTemplate::New(isolate);
    type->SetClassName(JsObject::Latin1(isolate, "Doc"));
    // Puts the global template's prototype on the prototype chain of Doc objects, so members
    // defined there are found on a Doc too. It has to be set before the first object is made from
    // the template.
    type->Inherit(global);
    v8::Local<v8::ObjectTemplate> instance = type->InstanceTemplate();
    // V8 fixes the number of internal fields when it creates an object, so the room has to be
    // reserved on the template.
    instance->SetInternalFieldCount(2);
    JsObject::InstallProperties(isolate, instance, kProperties);
    JsObject::InstallMethods(isolate, type->PrototypeTemplate(), kMethods);
    return scope.Escape(type);
}

void JsDoc::GetAuthor(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    ReturnInfo(info, &FileInfo::GetAuthor);
}

void JsDoc::SetAuthor(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                      const v8::PropertyCallbackInfo<void>& info)
{
    StoreInfo(value, info, &FileInfo::SetAuthor);
}

void JsDoc::GetSubject(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    ReturnInfo(info, &FileInfo::GetSubject);
}

void JsDoc::SetSubject(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                       const v8::PropertyCallbackInfo<void>& info)
{
    StoreInfo(value, info, &FileInfo::SetSubject);
}

void JsDoc::GetTitle(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    ReturnInfo(info, &FileInfo::GetTitle);
}

void JsDoc::SetTitle(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                     const v8::PropertyCallbackInfo<void>& info)
{
    StoreInfo(value, info, &FileInfo::SetTitle);
}

void JsDoc::GetCreator(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    ReturnInfo(info, &FileInfo::GetCreator);
}

void JsDoc::GetCreationDate(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    if (!TargetOf(info.Holder()).core)
        return;
    v8::Local<v8::Value> date;
    if (v8::Date::New(info.GetIsolate()->GetCurrentContext(), 0).ToLocal(&date))
        info.GetReturnValue().Set(date);
}

// Needs a view as well as a document, because the path is asked of Document(). The path is UTF-8
// and is converted to the UTF-16 that script strings are made from.
void JsDoc::GetDocumentFileName(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.Holder());
    if (PDFDocument* document = target.Document())
        Guarded([&] {
            info.GetReturnValue().Set(
                JsObject::String(info.GetIsolate(), CUString::FromUtf8(document->GetPathName()).View()));
        });
}

// Passed as a double, which holds whole numbers exactly up to 2^53; a 32-bit integer would end at
// 2 GB. The size is asked of the disk file behind the engine document.
void JsDoc::GetFilesize(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.Holder());
    if (Zelk::Document* engine = target.Engine())
        Guarded([&] {
            info.GetReturnValue().Set(static_cast<double>(engine->GetFile().GetDiskFile().GetSize()));
        });
}

void JsDoc::GetNumPages(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.Holder());
    if (Zelk::Document* engine = target.Engine())
        Guarded([&] { info.GetReturnValue().Set(engine->GetPageCount()); });
}

// Counts by walking the whole field tree at each read, so the number follows fields as they come
// and go.
void JsDoc::GetNumFields(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.Holder());
    if (Zelk::Document* engine = target.Engine())
        Guarded([&] { info.GetReturnValue().Set(static_cast<double>(TerminalFields(*engine).size())); });
}

// The index runs from 0 to numFields - 1 over the same list that numFields counts, so the two must
// go on sharing TerminalFields. A negative index or one past the end gives undefined and no error.
void JsDoc::GetNthFieldName(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.This());
    Zelk::Document* engine = target.Engine();
    if (!engine || info.Length() < 1)
        return;
    const v8::Maybe<int32_t> index = info[0]->Int32Value(info.GetIsolate()->GetCurrentContext());
    if (index.IsNothing() || index.FromJust() < 0)
        return;
    Guarded([&] {
        // Built anew at each call: an index stays good only while the form's fields do not change,
        // and a script that asks for every name walks the tree once per name.
        const std::vector<FormField*> fields = TerminalFields(*engine);
        if (static_cast<size_t>(index.FromJust()) < fields.size())
            info.GetReturnValue().Set(JsObject::String(
                info.GetIsolate(), fields[static_cast<size_t>(index.FromJust())]->GetDisplayName().View()));
    });
}

// Scripts count pages from 0 and the view from 1, so the view's page 1 is read as 0. SetPageNum
// makes the opposite shift.
void JsDoc::GetPageNum(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.Holder());
    if (target.view && target.Engine())
        Guarded([&] { info.GetReturnValue().Set(target.view->GetCurrentPage() - 1); });
}

void JsDoc::SetPageNum(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                       const v8::PropertyCallbackInfo<void>& info)
{
    const Target target = TargetOf(info.Holder());
    Zelk::Document* engine = target.Engine();
    if (!target.view || !engine)
        return;
    const v8::Maybe<int32_t> page = value->Int32Value(info.GetIsolate()->GetCurrentContext());
    if (page.IsNothing())
        return;
    // Widened before adding 1, because 2147483647 + 1 would overflow 32 bits. In 64 bits it
    // becomes 2147483648 and fails the range test below, as does -1, which becomes 0. The cast
    // back to 32 bits is exact, since a page that passes is no greater than the page count.
    const int64_t shown = int64_t{page.FromJust()} + 1;
    Guarded([&] {
        if (shown >= 1 && shown <= engine->GetPageCount())
            target.view->GoToPage(static_cast<int32_t>(shown));
    });
}

void JsDoc::GetZoom(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.Holder());
    if (target.view && target.Engine())
        Guarded([&] { info.GetReturnValue().Set(static_cast<double>(target.view->GetZoom())); });
}

void JsDoc::SetZoom(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                    const v8::PropertyCallbackInfo<void>& info)
{
    const Target target = TargetOf(info.Holder());
    if (!target.view || !target.Engine())
        return;
    const v8::Maybe<double> zoom = value->NumberValue(info.GetIsolate()->GetCurrentContext());
    // undefined and text that is no number convert to NaN. It must be stopped here because
    // std::clamp lets NaN through, its comparisons all being false.
    if (zoom.IsNothing() || std::isnan(zoom.FromJust()))
        return;
    // The view bounds the zoom; an infinite one is only the bound.
    const float percent = static_cast<float>(std::clamp(zoom.FromJust(), -1e9, 1e9));
    Guarded([&] { target.view->SetZoom(percent); });
}

// Does nothing without a script UI: AfterScript would then run the work at once and close the
// document under the script that asked for it.
void JsDoc::CloseDoc(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.This());
    if (!target.Document() || !JsHost::GetScriptUi())
        return;
    // Closing frees the document's context, view and annotation windows: not under the script
    // and the event that use them.
    DocumentView* view = target.view;
    // The document is fetched again when the work runs. If a script calls closeDoc twice, two
    // pieces of work are queued, and the second either finds the lifetime ended or a document that
    // is no longer loaded.
    AfterScript(target, [view] {
        PDFDocument* document = view->GetDocument();
        if (document && document->IsLoaded())
            document->Close();
    });
}

void JsDoc::DeletePages(const v8::FunctionCallbackInfo<v8::Value>&) {}

void JsDoc::GetField(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    const Target target = TargetOf(info.This());
    Zelk::Document* engine = target.Engine();
    if (!engine)
        return;
    // A call without arguments looks for a field named "undefined", since that is the text a
    // missing argument converts to.
    const std::optional<std::u16string> name = TextOf(isolate, info[0]);
    if (!name)
        return;
    // Keeps a share in the field until the callback ends, because NewInstance below is given only
    // the raw pointer. It stays null when the form is missing or the name is not found, and null
    // is then what NewInstance gets.
    std::shared_ptr<FormField> field;
    Guarded([&] {
        if (AcroForm* form = engine->GetAcroForm())
            field = form->FindShownField(CUString(*name));
    });
    v8::Local<v8::Object> object;
    // Made in the document's own context, which need not be the one the calling script runs in. If
    // no object can be made, no result is set.
    if (JsField::NewInstance(ContextOf(target), field.get()).ToLocal(&object))
        info.GetReturnValue().Set(object);
}

// Inserts one page from the empty template file after the given page, or at the end. The insertion
// happens at once, so the script can use the new page count straight away, while the view is
// brought up to date only after the script.
void JsDoc::NewPage(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.This());
    Zelk::Document* engine = target.Engine();
    if (!engine)
        return;
    int32_t requested = 0;
    if (info.Length() > 0) {
        const v8::Maybe<int32_t> page = info[0]->Int32Value(info.GetIsolate()->GetCurrentContext());
        if (page.IsNothing())
            return;
        requested = page.FromJust();
    }
    // Declared outside the work because they are read after it. inserted stays false on each early
    // return, and the document is then neither marked as modified nor redrawn.
    bool inserted = false;
    int32_t after = 0;
    Guarded([&] {
        const std::string path = GetEmptyTemplatePath();
        if (path.empty())
            return;
        Zelk::Document blank;
        if (!blank.Load(CUString::FromUtf8(path), DocumentInfoDefaults{}))
            return;
        // after counts pages from 1 and after - 1 passes the same page counted from 0. In a
        // document of 5 pages, newPage(2) gives after = 2 and passes 1, and the new page is shown
        // as page 3. Without an argument, or with 0, a negative number or 9, after stays 5 and the
        // new page is page 6.
        after = engine->GetPageCount();
        if (requested > 0 && requested <= after)
            after = requested;
        inserted = engine->InsertPagesFrom(blank, after - 1, 0, 1);
    });
    if (!inserted)
        return;
    if (PDFDocument* document = target.Document())
        document->SetModifiedFlag(true);
    // The annotation windows of the pages that moved go; the widget that runs an event may be
    // one of them.
    DocumentView* view = target.view;
    if (!view)
        return;
    // Both values are copied, since the callback's locals are gone when this runs. The annotation
    // windows are invalidated before the view moves, so that the move does not start from windows
    // of the old page order.
    AfterScript(target, [view, after] {
        view->InvalidateAnnotations(true);
        view->GoToPage(after + 1);
    });
}

void JsDoc::Print(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    const Target target = TargetOf(info.This());
    PDFDocument* document = target.Document();
    if (!document)
        return;
    Guarded([&] {
        // The print dialog is a person's doing: the clock stands still.
        const ScriptBudget::Pause pause(JsHost::GetBudget());
        // The view can be dereferenced without a test of its own: Document() gives a document only
        // by way of a view.
        document->Print(*target.view);
    });
}

void JsDoc::MailDoc(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    Mail(info);
}

void JsDoc::MailForm(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    Mail(info);
}

} // namespace Zelk::App::Scripting
