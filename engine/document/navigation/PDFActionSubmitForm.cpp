/*
 * Carries a form's values from the action's dictionary to a server and writes the action back. The
 * constructor reads the target, the field entries and the flags, and sending and saving both work
 * from those three members. Submit resolves the address first, then lets the format choose the
 * export call, and hands the finished request to SendFormRequest, whose answer becomes its own.
 * Every early return comes before that call, so a refused submission sends nothing.
 */
#include "engine/document/navigation/PDFActionSubmitForm.h"

#include <string>

#include "engine/document/forms/FdfDocument.h"
#include "engine/document/navigation/FormTransfer.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
PDFActionSubmitForm::PDFActionSubmitForm(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionSubmitForm, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    // Without a dictionary the members keep their defaults: no target, no fields and flags 0,
    // which GetFormat reports as kFdf.
    if (!dictionary)
        return;
    if (dictionary->Get("F"))
        m_target = LoadActionFileSpecification(dictionary->Get("F"), File());
    ReadActionFieldSelection(*dictionary, File(), m_fields, m_flags);
}

PDFActionSubmitForm::~PDFActionSubmitForm() = default;

int32_t PDFActionSubmitForm::GetFormat() const
{
    // The tests run in order of precedence, so mixed bits still give one format: 0x104 holds the
    // PDF and HTML bits and gives kPdf, while 0x9 holds neither and falls through to kFdf.
    if (m_flags & kPdfFormat)
        return kPdf;
    if (m_flags & kXfdfFormat)
        return kXfdf;
    if (m_flags & kHtmlFormat)
        return kHtml;
    return kFdf;
}

CUString PDFActionSubmitForm::GetURL() const
{
    return m_target ? m_target->GetFileName(File()) : CUString();
}

bool PDFActionSubmitForm::Submit(const ActionFormServices& form) const
{
    const CUString url = GetURL();
    if (url.IsEmpty())
        return false;
    const ActionFieldSelection selection = ToFieldSelection(m_fields);
    const bool include = (m_flags & kExclude) == 0;

    FormRequest request;
    request.url = CAString(url.ToUtf8());
    std::string text;
    switch (GetFormat()) {
    case kHtml: {
        text = std::string(form.ExportUrlEncoded(selection, include).View());
        // pop_back on an empty string is undefined, so an export without pairs must skip it.
        if (!text.empty())
            text.pop_back(); // the "&" after the last pair
        // GET puts the pairs into the address and leaves body and contentType unset: the text
        // a=1&b=2 is appended to the target as ?a=1&b=2.
        if (m_flags & kGetMethod) {
            request.get = true;
            request.url = CAString(url.ToUtf8() + "?" + text);
        } else {
            request.body = text;
            request.contentType = "application/x-www-form-urlencoded";
        }
        break;
    }
    case kFdf: {
        // The same writer as an FDF file saved by hand: one form of FDF leaves the program.
        const std::unique_ptr<FdfDocument> document = form.ExportFdf(selection, include);
        if (!document)
            return false;
        text = document->ToBytes();
        request.body = text;
        request.contentType = "application/vnd.fdf";
        break;
    }
    default:
        return false; // XFDF and PDF bodies are not made here: nothing is sent
    }
    return SendFormRequest(request);
}

std::unique_ptr<PDFObjectDictionary> PDFActionSubmitForm::Save(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("SubmitForm"));
    // Saving the target writes it to the file as an object of its own, so F receives a reference,
    // not the specification itself.
    if (m_target)
        dictionary->Set("F", *m_target->Save(File()));
    WriteActionFieldSelection(*dictionary, m_fields, m_flags);
    return dictionary;
}

} // namespace Zelk
