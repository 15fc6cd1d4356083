#pragma once

// PDFUtilities: the class of quaddix.so behind IPDFUtilities. Every object uses the process's one
// settings link (an IPDFSettings of velmora.so, made on first use; a failed first creation is
// kept and given again on every later use). Print runs the job on the calling thread; AsyncPrint
// runs it on a thread the library keeps and joins before it goes. The class may be aggregated.
#include "printcom/settings/IPDFSettings.h"
#include "printcom/utilities/IPDFUtilities.h"
#include "printcom/utilities/PrintJob.h"

namespace Zelk::Quaddix {

// The process's settings link: S_OK and the object, or the first creation's failure.
HRESULT GetPDFSettings(Com::ComPtr<Velmora::IPDFSettings>& settings);

// Makes an object as the class factory does, after the settings link: the object asked for by
// interface, or the failure with no object left (the settings link's failure, 0x80070002 when no
// print server runs; CLASS_E_NOAGGREGATION; E_NOINTERFACE).
HRESULT CreatePDFUtilities(Com::IUnknown* outer, const Com::IID& iid, void** object);
// The same on a given settings object and job options (the tests' fakes and shorter limits).
HRESULT CreatePDFUtilities(Com::IUnknown* outer, const Com::IID& iid, void** object,
                           Com::ComPtr<Velmora::IPDFSettings> settings, const PrintJobOptions& options);

// Waits for every asynchronous job of the library to end.
void JoinAsyncJobs();

} // namespace Zelk::Quaddix
