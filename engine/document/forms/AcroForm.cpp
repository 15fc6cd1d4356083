#include "engine/document/forms/AcroForm.h"

#include "engine/objects/file/PDF_File.h"

namespace Zelk {

void AcroForm::Load(const CPDF_Dictionary& acroForm, CPDF_File& file)
{
    m_file = &file;
    if (acroForm.GetReference() || acroForm.Get_Dictionary(file))
        m_acroForm = std::make_unique<CPDF_Dictionary>(acroForm);
    else
        m_acroForm.reset();
}

std::shared_ptr<PDFObjectReference> AcroForm::Save()
{
    if (!m_acroForm || !m_file)
        return nullptr;
    const PDFObjectReference* reference = m_acroForm->MakeIndirect(*m_file);
    if (!reference)
        return nullptr;
    return std::make_shared<PDFObjectReference>(reference->GetObjectNumber(), reference->GetGeneration());
}

CAString AcroForm::ExportUrlEncoded(const FormFieldList&, bool) const
{
    return CAString();
}

FormFieldValues AcroForm::ExportFdf(const FormFieldList&, bool) const
{
    return {};
}

int32_t AcroForm::ImportFdf(const FormFieldValues&)
{
    return 0;
}

int32_t AcroForm::ResetFields(const FormFieldList&, bool)
{
    return 0;
}

} // namespace Zelk
