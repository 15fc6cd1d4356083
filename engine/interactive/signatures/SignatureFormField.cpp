/*
 * Ties a form field to its signature dictionary through loading, signing and saving. Load reads
 * the data and remembers whether V was a reference or a direct dictionary. To sign, the field is
 * marked, Save writes a new dictionary with placeholders and points V at it, and then
 * FinishSigning takes the real data or CancelSigning returns to the earlier object. The mark
 * decides which half of Save runs, and a change of data after construction goes with a rebuilt
 * validator.
 */
#include "engine/interactive/signatures/SignatureFormField.h"

#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"

#include <string>

#include "engine/document/structure/PdfTextString.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/FileSignatures.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

std::unique_ptr<PDFObject> TextString(const CUString& text)
{
    return std::make_unique<PDFObjectLiteral>(EncodePdfTextString(text));
}

} // namespace

SignatureFormField::SignatureFormField(AcroForm* form, FormField* parent) : KindFormField(form, parent) {}

// Stores the data without making a validator; SetSignatureData and FinishSigning do that.
SignatureFormField::SignatureFormField(const CAString& partialName, FormField* parent, AcroForm* form,
                                       const SignatureData& data)
    : KindFormField(form, parent, partialName, 0), m_data(data)
{
}

SignatureFormField::SignatureFormField(AcroForm* form, FormField* parent, const CAString& partialName,
                                       uint32_t flags)
    : KindFormField(form, parent, partialName, flags)
{
}

bool SignatureFormField::Load(const PDFObjectReference& reference, FieldLoader& loader)
{
    if (!FormField::Load(reference, loader))
        return false;
    CPDF_File& file = *loader.catalog.file;
    const std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        return false;
    // The signature pointer may point into an object that keep holds, so keep must stay in scope
    // until the values have been read.
    std::shared_ptr<PDFObject> keep;
    const PDFObjectDictionary* signature = SignatureDictionaryOf(*dictionary, file, keep);
    SignatureData data;
    if (!signature || !ReadSignatureData(*signature, file, data))
        return false;
    m_data = std::move(data);
    if (const auto* value = ObjectCast<PDFObjectReference>(dictionary->Get("V")))
        m_signatureObject = PDFObjectReference(value->GetObjectNumber(), value->GetGeneration());
    else
        m_directSignature = true;
    MakeValidator(file, true);
    return true;
}

void SignatureFormField::Save(PDFObjectDictionary& dictionary)
{
    KindFormField::Save(dictionary);
    if (!m_markedForSigning) {
        // A signature read from the file stays the object it was: rewriting it would change the
        // bytes its own ByteRange covers, or the data it signs.
        if (m_signatureObject) {
            dictionary.Set(CAString("V"), *m_signatureObject);
        } else if (m_abandonedObject) {
            // V is removed only while it still refers to the object a cancelled signing left
            // behind; a reference to another object or a direct dictionary stays.
            const auto* value = ObjectCast<PDFObjectReference>(dictionary.Get("V"));
            if (value && value->GetObjectNumber() == m_abandonedObject->GetObjectNumber())
                dictionary.Detach("V");
        }
        return;
    }

    CPDF_File& file = File();
    auto signature = std::make_shared<PDFObjectDictionary>();
    signature->Set(CAString("Type"), std::make_unique<PDFObjectName>("Sig"));
    signature->Set(CAString("Filter"), std::make_unique<PDFObjectName>("Adobe.PPKLite"));
    signature->Set(CAString("SubFilter"), std::make_unique<PDFObjectName>("adbe.pkcs7.detached"));
    signature->Set(CAString("Name"), TextString(m_data.GetName()));
    signature->Set(CAString("Reason"), TextString(m_data.GetReason()));
    if (!m_data.GetLocation().IsEmpty())
        signature->Set(CAString("Location"), TextString(m_data.GetLocation()));
    // The time is written as m_data holds it, so it must be set before the save.
    signature->Set(CAString("M"), std::make_unique<PDFObjectLiteral>(m_data.GetM()));

    // The placeholders are the file's: it learns where they land and hands them to its signer.
    const SignatureData placeholder = SignatureData::Placeholder();
    const CAString& zeros = placeholder.GetContents();
    std::shared_ptr<PDFObjectHexSignature> contents =
        file.Create_Signature_Contents(zeros.GetData(), zeros.GetLength());
    std::shared_ptr<PDFObjectArraySignature> byteRange = file.Create_Signature_ByteRange();
    for (int64_t number : placeholder.GetByteRange())
        byteRange->Add(std::make_unique<PDFObjectInt>(number));
    signature->Set(CAString("Contents"), *contents);
    signature->Set(CAString("ByteRange"), *byteRange);

    const std::shared_ptr<PDFObjectReference> written = file.Add_Object(signature);
    // From here m_signatureObject names the new dictionary; the previous reference survives in
    // m_objectBeforeSigning for CancelSigning.
    m_signatureObject = PDFObjectReference(written->GetObjectNumber(), written->GetGeneration());
    dictionary.Set(CAString("V"), *written);
}

void SignatureFormField::SetSignatureData(const SignatureData& data)
{
    m_data = data;
    MakeValidator(File());
}

void SignatureFormField::MakeValidator(CPDF_File& file, bool shared)
{
    // A new validator for new data: one keeps the data it was made with, and a field given
    // another signature must not be judged by the one it held before.
    m_validator.reset();
    // An unsigned field ends up with no validator.
    if (!IsSigned())
        return;
    // A signature dictionary written directly in the field lies in the field's own object. Fields
    // of one signature dictionary share one validator, made when the form is read.
    const PDFObjectReference* holder = m_directSignature ? GetObject() : GetSignatureObject();
    // Load asks for the shared validator. Later callers get one of their own, as their data need
    // not match what the other fields of that dictionary were read with.
    if (shared && GetForm() && holder) {
        m_validator = GetForm()->SharedValidator(*holder, m_data, file);
        return;
    }
    m_validator = std::make_shared<SignatureValidator>(m_data, file, holder);
}

void SignatureFormField::MarkForSigning(bool marked)
{
    // Recorded on the first marking only. If V was object 12 and a save has since written object
    // 40, marking again must not replace 12 with 40, or CancelSigning would return to the
    // unfinished signature.
    if (marked && !m_markedForSigning)
        m_objectBeforeSigning = m_signatureObject;
    m_markedForSigning = marked;
    if (marked)
        MarkModified();
}

void SignatureFormField::FinishSigning(const SignatureData& data)
{
    m_data = data;
    // Clearing the mark makes the next Save keep the reference to the object just signed instead
    // of writing another placeholder dictionary.
    m_markedForSigning = false;
    MakeValidator(File());
}

void SignatureFormField::CancelSigning(const SignatureData& before)
{
    // True when a save during this signing produced a new object: before 12 and now 40, or before
    // none and now 40. Cancelling before any save finds both the same and abandons nothing. This
    // must be worked out before m_signatureObject is restored below, since the number of the
    // abandoned object is lost then.
    const bool wroteOne = m_signatureObject &&
                          (!m_objectBeforeSigning ||
                           m_objectBeforeSigning->GetObjectNumber() != m_signatureObject->GetObjectNumber());
    if (m_markedForSigning && wroteOne)
        m_abandonedObject = m_signatureObject;
    m_signatureObject = m_objectBeforeSigning;
    m_data = before;
    m_markedForSigning = false;
    MakeValidator(File());
    MarkModified();
}

std::shared_ptr<WidgetAnnotation> SignatureFormField::CreateWidget(const PDFObjectReference& annotation,
                                                                   FieldLoader&, Document* document)
{
    return CreatePlainWidget(annotation, document, [](Document& owner, CPDF_Root& catalog) {
        return std::shared_ptr<WidgetAnnotation>(std::make_shared<SignatureWidgetAnnotation>(owner, catalog));
    });
}

} // namespace Zelk
