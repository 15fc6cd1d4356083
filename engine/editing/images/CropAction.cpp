#include "engine/editing/images/CropAction.h"

#include "engine/content/elements/VectorClip.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/xobjects/RasterImage.h"

namespace Zelk {

namespace {

XObjectImage* ImageOf(RasterImage* element)
{
    return element ? dynamic_cast<XObjectImage*>(element->GetXObject().get()) : nullptr;
}

} // namespace

CropAction::CropAction(const CropParams& record, Repository& repository)
    : RollableAction(true, -1), m_record(record), m_repository(repository)
{
}

CropAction::~CropAction() = default;

void CropAction::Do(Document*)
{
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, true);
    if (m_record.element) {
        m_record.element->GetState().ctm = m_record.newMatrix;
        m_record.element->SetCropClip(nullptr);
    }
}

void CropAction::Undo(Document*)
{
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, false);
    if (m_record.element) {
        m_record.element->GetState().ctm = m_record.oldMatrix;
        SetElementCropClip(*m_record.element, m_record.oldMatrix, m_repository);
    }
}

ChangeResolutionAction::ChangeResolutionAction(const ResolutionParams& record)
    : RollableAction(true, -1), m_record(record)
{
}

ChangeResolutionAction::~ChangeResolutionAction() = default;

void ChangeResolutionAction::Do(Document*)
{
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, true);
    if (m_record.newBitmap)
        m_record.newBitmap->SetResolution(static_cast<float>(m_record.newResolutionX),
                                          static_cast<float>(m_record.newResolutionY));
}

void ChangeResolutionAction::Undo(Document*)
{
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, false);
    if (m_record.oldBitmap)
        m_record.oldBitmap->SetResolution(static_cast<float>(m_record.oldResolutionX),
                                          static_cast<float>(m_record.oldResolutionY));
}

} // namespace Zelk
