#pragma once

// JsDoc: the class of the document objects, each the global object of one document's context.
// It declares the document's member vocabulary; the information texts, the file's name and size,
// the page count, the view's page and zoom, getField, newPage, print, mailDoc, mailForm and
// closeDoc work, every other member is a stub. The members reach the document and its first
// view through the holder's slots (JsHost::FindHolder); a holder whose slots are null (a closed
// document) does nothing.
#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App::Scripting {

class JsDoc
{
public:
    // The template inherits from the host's global template.
    static v8::Local<v8::FunctionTemplate> CreateTemplate(v8::Isolate* isolate,
                                                          v8::Local<v8::FunctionTemplate> global);

    static void GetAuthor(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetAuthor(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                          const v8::PropertyCallbackInfo<void>& info);
    static void GetCreationDate(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetCreator(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetDocumentFileName(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetFilesize(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetNumPages(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    // The form's terminal fields, and the full name of the nth of them.
    static void GetNumFields(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetNthFieldName(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void GetPageNum(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetPageNum(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                           const v8::PropertyCallbackInfo<void>& info);
    static void GetSubject(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetSubject(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                           const v8::PropertyCallbackInfo<void>& info);
    static void GetTitle(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetTitle(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                         const v8::PropertyCallbackInfo<void>& info);
    static void GetZoom(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetZoom(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                        const v8::PropertyCallbackInfo<void>& info);

    static void CloseDoc(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void DeletePages(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void GetField(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void NewPage(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void Print(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void MailDoc(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void MailForm(const v8::FunctionCallbackInfo<v8::Value>& info);
};

} // namespace Zelk::App::Scripting
