#pragma once

// CropAction and ChangeResolutionAction: the undoable crop and resolution change of an image
// XObject. Each keeps a copy of the record the image computed (XObjectImage::Crop, Resample),
// sharing its bitmaps, and swaps the record's new values into the image on Do and its old ones
// on Undo; the image's masks change with it. The crop also moves the element onto the kept area
// and manages its crop clip. The element and the repository are borrowed from the document.
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class Repository;

class CropAction : public RollableAction
{
public:
    CropAction(const CropParams& record, Repository& repository);
    ~CropAction() override;

    // The new values, the element's CTM the new matrix and no crop clip.
    void Do(Document* document) override;
    // The old values, the old matrix, and a crop clip of the old matrix's square.
    void Undo(Document* document) override;

    const CropParams& GetRecord() const { return m_record; }

private:
    CropParams m_record;
    Repository& m_repository;
};

class ChangeResolutionAction : public RollableAction
{
public:
    explicit ChangeResolutionAction(const ResolutionParams& record);
    ~ChangeResolutionAction() override;

    // The new values, the new bitmap at the new resolution.
    void Do(Document* document) override;
    // The old values and the old resolution.
    void Undo(Document* document) override;

    const ResolutionParams& GetRecord() const { return m_record; }

private:
    ResolutionParams m_record;
};

} // namespace Zelk
