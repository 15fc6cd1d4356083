#pragma once

// SignatureFormField: the form field (FT Sig) that carries one digital signature of the
// document. It holds the values of its signature dictionary, knows the object of that
// dictionary (its V) and, when a signing save marks it, writes a new signature dictionary with
// the placeholders the file's signer fills. Held by shared pointer like every field.
#include <memory>
#include <optional>

#include "engine/interactive/forms/FormFieldKinds.h"
#include "engine/interactive/signatures/SignatureData.h"
#include "engine/interactive/signatures/SignatureValidator.h"

namespace Zelk {

class SignatureFormField : public KindFormField<SignatureFormField, FormField::kSignature>
{
public:
    static constexpr const char* kType = "Sig";

    // A kid or a field to be loaded: empty data, not signed.
    SignatureFormField(AcroForm* form, FormField* parent);
    // A new field: the partial name as T, flags 0, the data copied.
    SignatureFormField(const CAString& partialName, FormField* parent, AcroForm* form,
                       const SignatureData& data);
    // Kept for the form's makers of new fields of every kind (partial name, flags).
    SignatureFormField(AcroForm* form, FormField* parent, const CAString& partialName, uint32_t flags);

    // The field's entries (FormField::Load), then its signature: V a dictionary (by reference
    // or direct) whose Contents is a string (hex or literal); ByteRange (integers, 64-bit),
    // Name, Reason, Location (text strings) and M (bytes up to a zero) are read when present.
    // False, with the field entries loaded and no signature, when V is missing or of the wrong
    // kind; errors of the file pass on.
    bool Load(const PDFObjectReference& reference, FieldLoader& loader) override;
    // FT Sig; then V: a new signature dictionary with placeholders when the field is marked for
    // signing, else the reference of the signature dictionary read or written before (never a
    // copy of it), else none.
    void Save(PDFObjectDictionary& dictionary) override;
    // A signature widget for the annotation, loaded (it keeps the appearance it was read with).
    std::shared_ptr<WidgetAnnotation> CreateWidget(const PDFObjectReference& annotation, FieldLoader& loader,
                                                   Document* document) override;

    // A copy of the data.
    SignatureData GetSignatureData() const { return m_data; }
    // Stores the data (after a signing: the signature and the byte range the signer made) and
    // validates it with a new validator.
    void SetSignatureData(const SignatureData& data);
    // The validator of the field's signature (lent); null while the field holds none. Fields
    // read with the same signature dictionary share one, which validates when first asked.
    SignatureValidator* GetSignatureValidator() const { return m_validator.get(); }

    // True when the field holds a finished signature: one read from the file whose Contents
    // holds more than a placeholder's zeros (whatever its ByteRange says: one zeroed after
    // signing is a broken signature), or one made by a signing save.
    bool IsSigned() const
    {
        return (m_signatureObject.has_value() || m_directSignature) && m_data.HoldsSignature();
    }
    // The signature dictionary's object (V): read, or written by the last save; null when none.
    const PDFObjectReference* GetSignatureObject() const
    {
        return m_signatureObject ? &*m_signatureObject : nullptr;
    }

    // Marks the field so that its next save writes a signature dictionary with the file's
    // placeholders (Name, Reason, Location and M from the data); only a marked field does. The
    // mark is the signing call's and stays until it is taken back.
    void MarkForSigning(bool marked);
    bool IsMarkedForSigning() const { return m_markedForSigning; }
    // After a signing save: the data with the signature and byte range made; the mark goes.
    void FinishSigning(const SignatureData& data);
    // After a signing save that failed: the data given back, the signature dictionary the save
    // added forgotten (the next save writes the field without it), the mark gone.
    void CancelSigning(const SignatureData& before);

private:
    // A validator over the data when the field holds a signature, none otherwise: the form's
    // for its signature dictionary when shared (the data as read from the file), else a new one.
    // None validates until asked.
    void MakeValidator(CPDF_File& file, bool shared = false);

    SignatureData m_data;
    std::shared_ptr<SignatureValidator> m_validator;
    std::optional<PDFObjectReference> m_signatureObject;
    // The signature object before the field was marked, and the one a failed signing left.
    std::optional<PDFObjectReference> m_objectBeforeSigning;
    std::optional<PDFObjectReference> m_abandonedObject;
    bool m_markedForSigning = false;
    // The signature dictionary read is V itself, written in the field's dictionary.
    bool m_directSignature = false;
};

} // namespace Zelk
