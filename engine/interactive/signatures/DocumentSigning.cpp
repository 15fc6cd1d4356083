#include "engine/interactive/signatures/DocumentSigning.h"

#include <memory>
#include <optional>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/DigitalId.h"
#include "engine/interactive/signatures/Pkcs7Signer.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

namespace {

constexpr int32_t kSignaturesExist = 1;
constexpr int32_t kAppendOnly = 2;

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

// A new root signature field on the page with one widget at the rectangle showing the signature
// emblem, entered in the page's Annots; the field writes itself into the widget's dictionary. Withdraw takes
// both out again when the signing fails, so that the document holds what it held before.
class NewFieldOnPage
{
public:
    // Empty (null field) with the error when the page does not exist or the field cannot be made.
    // The widget shows who signs and when from the data shown.
    NewFieldOnPage(Document& document, AcroForm& form, const SigningRequest& request,
                   const SignatureData& shown, std::string& error);
    const std::shared_ptr<SignatureFormField>& GetField() const { return m_field; }
    void Withdraw();

private:
    AcroForm& m_form;
    CPDF_Page* m_page = nullptr;
    std::shared_ptr<SignatureFormField> m_field;
    // The page's Annots before the widget joined them; null when the page had none.
    std::unique_ptr<CPDF_Array> m_annotsBefore;
    // The page's annotation store when the widget joined it too (lent by the page).
    AnnotationsManager* m_store = nullptr;
    std::shared_ptr<WidgetAnnotation> m_widget;
};

NewFieldOnPage::NewFieldOnPage(Document& document, AcroForm& form, const SigningRequest& request,
                               const SignatureData& shown, std::string& error)
    : m_form(form)
{
    const int32_t index = request.pageIndex;
    Page* page = index >= 0 && index < document.GetPageCount() ? document.GetPage(index) : nullptr;
    CPDF_Page* pageDictionary = page ? page->GetPageDictionary() : nullptr;
    if (!pageDictionary) {
        error = "no page " + std::to_string(static_cast<int64_t>(index) + 1);
        return;
    }
    CPDF_Root* catalog = document.GetPDFDocument() ? document.GetPDFDocument()->GetRoot() : nullptr;
    if (!catalog) {
        error = "the signature field cannot be made";
        return;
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
        return;
    }
    const Rectangle placed =
        Rectangle::ConstructFromValues(request.rect[0], request.rect[1], request.rect[2], request.rect[3]);
    auto annotation = std::make_shared<SignatureWidgetAnnotation>(document, *catalog, placed,
                                                                  document.GetPredefinedAppStreams());
    if (!annotation->Load(*widget, widgetReference.get())) {
        form.RemoveRootField(field);
        error = "the signature field cannot be made";
        return;
    }
    annotation->SetField(field);
    field->SetSignatureData(shown);
    // The new widget shows the signature emblem. Its dictionary is written now, appearance and
    // border colour included: the field writes itself into that dictionary when the document saves.
    annotation->BuildAppearance();
    annotation->SaveSubtype(nullptr, nullptr);
    field->AddWidget(annotation);

    auto annots = std::make_unique<PDFObjectArray>();
    if (const CPDF_Array* current = pageDictionary->GetAnnotations()) {
        if (const PDFObjectReference* reference = current->GetReference())
            m_annotsBefore = std::make_unique<CPDF_Array>(reference, 0, "Annots");
        try {
            if (std::shared_ptr<PDFObjectArray> existing = current->Get_Array(file)) {
                if (!m_annotsBefore)
                    m_annotsBefore = std::make_unique<CPDF_Array>(existing.get(), 0, "Annots");
                for (const auto& entry : *existing)
                    annots->AddClone(*entry);
            }
        } catch (const CZelk_Exception&) {
            // An Annots entry that leads to no array holds no annotation to keep.
        }
    }
    annots->AddClone(*widgetReference);
    pageDictionary->SetAnnotations(std::make_unique<CPDF_Array>(annots.get(), 0, "Annots"));
    pageDictionary->Save();
    // A page whose annotations are loaded writes its Annots from its store when the document
    // saves (into the array's own object when it has one): the widget joins the store as well.
    if (page->GetAnnotationsManager().IsLoaded() &&
        page->GetAnnotationsManager().AddWidgetAnnotation(annotation)) {
        m_store = &page->GetAnnotationsManager();
        m_widget = annotation;
    }
    m_page = pageDictionary;
    m_field = std::move(field);
}

void NewFieldOnPage::Withdraw()
{
    if (!m_field)
        return;
    m_form.RemoveRootField(m_field);
    if (m_store)
        m_store->RemoveWidgetAnnotation(m_widget);
    m_page->SetAnnotations(std::move(m_annotsBefore));
    m_page->Save();
    m_field.reset();
}

} // namespace

SigningResult SignDocument(Document& document, const DigitalId& id, const SigningRequest& request,
                           const CUString& target)
{
    SigningResult result;
    AcroForm* form = document.GetAcroForm();
    if (!form) {
        result.error = "the document has no form";
        return result;
    }
    SignatureData data = SignatureData::Placeholder();
    data.SetM(PdfDateNow());
    data.SetName(request.name.IsEmpty() ? id.GetDisplayName() : request.name);
    data.SetReason(request.reason);
    data.SetLocation(request.location);

    std::shared_ptr<SignatureFormField> field;
    std::optional<NewFieldOnPage> newField;
    if (request.fieldName.IsEmpty()) {
        // The new widget names the signer as the certificate does, whatever name is written.
        SignatureData shown = data;
        if (!id.GetDisplayName().IsEmpty())
            shown.SetName(id.GetDisplayName());
        newField.emplace(document, *form, request, shown, result.error);
        field = newField->GetField();
        if (!field)
            return result;
    } else {
        const std::string shownName = request.fieldName.Str();
        field = std::dynamic_pointer_cast<SignatureFormField>(form->FindField(request.fieldName));
        if (!field) {
            result.error = "no signature field " + shownName;
            return result;
        }
        if (field->IsSigned()) {
            result.error = "the field " + shownName + " is already signed";
            return result;
        }
    }

    const SignatureData before = field->GetSignatureData();
    const int32_t flagsBefore = form->GetSignatureFlags();
    // A failed signing leaves the document as it found it: the field unsigned (a new one gone
    // again), the form's flags as they were.
    auto cancel = [&] {
        field->CancelSigning(before);
        form->SetSignatureFlags(flagsBefore);
        if (newField)
            newField->Withdraw();
    };
    field->SetSignatureData(data);
    field->MarkForSigning(true);
    // The document holds a signature now, and a change that does not append would break it.
    form->SetSignatureFlags(flagsBefore | kSignaturesExist | kAppendOnly);

    auto owned = std::make_unique<Pkcs7Signer>();
    Pkcs7Signer& signer = *owned;
    signer.SetSigningKey(id.GetCertificate(), id.GetKey());
    int32_t saved = Document::kSaveWriteFailed;
    {
        SignerInstalled installed(document.GetFile(), std::move(owned));
        try {
            saved = document.Save(target, DocumentInfoDefaults{});
        } catch (...) {
            cancel();
            throw;
        }
        result.saveResult = saved;
        // A signed file that could not be opened again by its name is signed all the same.
        if ((saved & 0x7fffffff) != Document::kSaved) {
            cancel();
            result.error = signer.GetError().empty() ? SaveFailure(document, saved) : signer.GetError();
            return result;
        }
        data.SetContents(signer.GetSignature());
        data.SetByteRange(signer.GetByteRange());
    }
    field->FinishSigning(data);
    form->ValidateSignatures();
    result.isSigned = true;
    result.fieldName = field->GetDisplayName();
    result.byteRange = data.GetByteRange();
    return result;
}

} // namespace Zelk
