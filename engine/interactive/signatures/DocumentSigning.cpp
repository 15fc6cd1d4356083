#include "engine/interactive/signatures/DocumentSigning.h"

#include <memory>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/DigitalId.h"
#include "engine/interactive/signatures/Pkcs7Signer.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

namespace {

// The reason a save result gives, for people.
std::string SaveFailure(const Document& document, int32_t result)
{
    switch (result & 0x7fffffff) {
    case Document::kSaveTargetNotWritable:
        return "the target is not writable";
    case Document::kSaveCannotCreate:
        return "the new file cannot be made";
    case Document::kSaveStopped:
        return "the save was stopped";
    case Document::kSaveRenameFailed:
        return "the new file cannot be renamed over the target";
    case Document::kSaveFolderNotWritable:
        return "the folder of the target is not writable";
    case Document::kSaveFailed:
        if (const CZelk_Exception* error = document.GetSaveError())
            return error->GetText().Str();
        return "the save failed";
    default:
        return "the write failed";
    }
}

// Takes the file's signer back to the one that signs nothing when the call ends, however it ends.
class SignerInstalled
{
public:
    SignerInstalled(CPDF_File& file, std::unique_ptr<DigitalSigner> signer) : m_file(file)
    {
        m_file.Set_Signer(std::move(signer));
    }
    ~SignerInstalled() { m_file.Set_Signer(nullptr); }
    SignerInstalled(const SignerInstalled&) = delete;
    SignerInstalled& operator=(const SignerInstalled&) = delete;

private:
    CPDF_File& m_file;
};

// A new root signature field on the page with one widget at the rectangle. Until the widget
// classes come, the widget is the least annotation dictionary (no appearance) entered in the
// page's Annots directly; the field writes itself into it. Null with the error when the page
// does not exist.
std::shared_ptr<SignatureFormField> NewFieldOnPage(Document& document, AcroForm& form,
                                                   const SigningRequest& request, std::string& error)
{
    const int32_t index = request.pageIndex;
    Page* page = index >= 0 && index < document.GetPageCount() ? document.GetPage(index) : nullptr;
    CPDF_Page* pageDictionary = page ? page->GetPageDictionary() : nullptr;
    if (!pageDictionary) {
        error = "no page " + std::to_string(static_cast<int64_t>(index) + 1);
        return nullptr;
    }
    CPDF_File& file = document.GetFile();
    auto widget = std::make_shared<PDFObjectDictionary>();
    widget->Set(CAString("Type"), std::make_unique<PDFObjectName>("Annot"));
    widget->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Widget"));
    auto rect = std::make_unique<PDFObjectArray>();
    for (float value : request.rect)
        rect->Add(std::make_unique<PDFObjectReal>(value));
    widget->Set(CAString("Rect"), std::move(rect));
    widget->Set(CAString("F"), std::make_unique<PDFObjectInt>(4)); // printed
    widget->Set(CAString("P"), pageDictionary->GetOwnReference());
    const std::shared_ptr<PDFObjectReference> widgetReference = file.Add_Object(widget);

    auto field = std::dynamic_pointer_cast<SignatureFormField>(form.CreateSignatureField(nullptr));
    if (!field) {
        error = "the signature field cannot be made";
        return nullptr;
    }
    CPDF_Root* catalog = document.GetPDFDocument() ? document.GetPDFDocument()->GetRoot() : nullptr;
    if (!catalog) {
        error = "the signature field cannot be made";
        return nullptr;
    }
    auto annotation = std::make_shared<WidgetAnnotation>(document, *catalog);
    annotation->SetField(field);
    if (!annotation->Load(*widget, widgetReference.get())) {
        error = "the signature field cannot be made";
        return nullptr;
    }
    field->AddWidget(annotation);

    auto annots = std::make_unique<PDFObjectArray>();
    if (const CPDF_Array* current = pageDictionary->GetAnnotations()) {
        try {
            if (std::shared_ptr<PDFObjectArray> existing = current->Get_Array(file))
                for (const auto& entry : *existing)
                    annots->AddClone(*entry);
        } catch (const CZelk_Exception&) {
            // An Annots entry that leads to no array holds no annotation to keep.
        }
    }
    annots->AddClone(*widgetReference);
    pageDictionary->SetAnnotations(std::make_unique<CPDF_Array>(annots.get(), 0, "Annots"));
    pageDictionary->Save();
    return field;
}

} // namespace

SigningResult SignDocument(Document& document, const DigitalId& id, const SigningRequest& request,
                           const CUString& target)
{
    SigningResult result;
    AcroForm* form = document.GetAcroForm();
    std::shared_ptr<SignatureFormField> field;
    const bool newField = request.fieldName.IsEmpty();
    if (newField) {
        field = form ? NewFieldOnPage(document, *form, request, result.error) : nullptr;
        if (!field)
            return result;
    } else {
        const std::string shownName = request.fieldName.Str();
        field = std::dynamic_pointer_cast<SignatureFormField>(form ? form->FindField(request.fieldName)
                                                                   : nullptr);
        if (!field) {
            result.error = "no signature field " + shownName;
            return result;
        }
        if (field->IsSigned()) {
            result.error = "the field " + shownName + " is already signed";
            return result;
        }
    }

    SignatureData data = SignatureData::Placeholder();
    data.SetM(PdfDateNow());
    data.SetName(request.name.IsEmpty() ? id.GetDisplayName() : request.name);
    data.SetReason(request.reason);
    data.SetLocation(request.location);
    const SignatureData before = field->GetSignatureData();
    field->SetSignatureData(data);
    field->MarkForSigning(true);

    auto owned = std::make_unique<Pkcs7Signer>();
    Pkcs7Signer& signer = *owned;
    signer.SetSigningKey(id.GetCertificate(), id.GetKey());
    int32_t saved = Document::kSaveWriteFailed;
    {
        SignerInstalled installed(document.GetFile(), std::move(owned));
        try {
            saved = document.Save(target, DocumentInfoDefaults{});
        } catch (...) {
            field->CancelSigning(before);
            throw;
        }
        // A signed file that could not be opened again by its name is signed all the same.
        if ((saved & 0x7fffffff) != Document::kSaved) {
            field->CancelSigning(before);
            result.error = signer.GetError().empty() ? SaveFailure(document, saved) : signer.GetError();
            return result;
        }
        data.SetContents(signer.GetSignature());
        data.SetByteRange(signer.GetByteRange());
    }
    field->FinishSigning(data);
    if (form)
        form->ValidateSignatures();
    result.isSigned = true;
    result.fieldName = field->GetDisplayName();
    result.byteRange = data.GetByteRange();
    return result;
}

} // namespace Zelk
