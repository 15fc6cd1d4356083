/*
 * Moves an image between the two sides of a crop or a resampling, using the record copied in at
 * construction. Do and Undo of both classes take the same path: they hold a page pause for the
 * whole call, hand the record to the image with true for the new side or false for the old, then
 * settle what is kept outside the image. For a crop that is the element's matrix and crop clip,
 * for a resampling the bitmap's resolution.
 */
#include "engine/editing/images/CropAction.h"

#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

namespace {

// Null for a null element, an element without an XObject, or an XObject of another kind. Callers
// then skip the image step alone; a crop still sets the matrix of an element that exists.
XObjectImage* ImageOf(RasterImage* element)
{
    return element ? dynamic_cast<XObjectImage*>(element->GetXObject().get()) : nullptr;
}

} // namespace

CropAction::CropAction(const CropParams& record, Repository& repository, int32_t pageIndex)
    : RollableAction(false, pageIndex), m_record(record), m_repository(repository)
{
}

CropAction::~CropAction() = default;

std::unique_ptr<CropAction> CropAction::ConstructIfChanged(const CropParams& record, Repository& repository,
                                                           int32_t pageIndex)
{
    if (!record.newBitmap)
        return nullptr;
    return std::make_unique<CropAction>(record, repository, pageIndex);
}

void CropAction::Do(Document* document)
{
    // Named, so that it lasts to the end of the function; an unnamed temporary would end on this
    // line, before the changes are made.
    const PageEditPause pause(document, pageIndex);
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, true);
    if (m_record.element) {
        m_record.element->GetState().ctm = m_record.newMatrix;
        m_record.element->SetCropClip(nullptr);
        // The crop is in the samples now: the crop matrix goes back to the identity.
        m_record.element->CropMatrixRef().SetIdentity();
    }
}

void CropAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, false);
    if (m_record.element) {
        m_record.element->GetState().ctm = m_record.oldMatrix;
        // Do dropped the clip, so it is made anew here from the matrix the element has just been
        // given back.
        SetElementCropClip(*m_record.element, m_record.oldMatrix, m_repository);
    }
}

ActionLocation CropAction::GetLocationAfterUndo() const
{
    // The middle of the unit square an image is drawn in. A matrix that scales by 200 and 100 and
    // shifts by 50 and 30 takes it to (150, 80).
    Point centre{0.5f, 0.5f};
    m_record.oldMatrix.TransformPoint(centre);
    return {pageIndex, centre};
}

ActionLocation CropAction::GetLocationAfterRedo() const
{
    // The new matrix is used because a crop can shift the centre: with the right half of a 200
    // wide image at x 50 cut away, it goes from x 150 to x 100.
    Point centre{0.5f, 0.5f};
    m_record.newMatrix.TransformPoint(centre);
    return {pageIndex, centre};
}

ChangeResolutionAction::ChangeResolutionAction(const ResolutionParams& record, int32_t pageIndex)
    : RollableAction(false, pageIndex), m_record(record)
{
}

ChangeResolutionAction::~ChangeResolutionAction() = default;

std::unique_ptr<ChangeResolutionAction>
ChangeResolutionAction::ConstructIfChanged(const ResolutionParams& record, int32_t pageIndex)
{
    if (!record.newBitmap)
        return nullptr;
    return std::make_unique<ChangeResolutionAction>(record, pageIndex);
}

void ChangeResolutionAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, true);
    // The resolution is set on the bitmap itself, so this does not depend on the element still
    // having an image.
    if (m_record.newBitmap)
        m_record.newBitmap->SetResolution(static_cast<float>(m_record.newResolutionX),
                                          static_cast<float>(m_record.newResolutionY));
}

void ChangeResolutionAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    if (XObjectImage* image = ImageOf(m_record.element))
        image->ApplyEdit(m_record, false);
    if (m_record.oldBitmap)
        m_record.oldBitmap->SetResolution(static_cast<float>(m_record.oldResolutionX),
                                          static_cast<float>(m_record.oldResolutionY));
}

} // namespace Zelk
