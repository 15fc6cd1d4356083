#pragma once

// CropAction and ChangeResolutionAction: the undoable crop and resolution change of an image
// XObject. Each keeps a copy of the record the image computed (XObjectImage::Crop, Resample),
// sharing its bitmaps, and swaps the record's new values into the image on Do and its old ones
// on Undo; the image's masks change with it. The crop also moves the element onto the kept area
// and manages its crop clip. The element and the repository are borrowed from the document.
#include <cstdint>
#include <memory>

#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class Repository;

class CropAction : public RollableAction
{
public:
    CropAction(const CropParams& record, Repository& repository, int32_t pageIndex);
    ~CropAction() override;
    // The action for the record, or null when the crop changed nothing (no new bitmap): such a
    // crop is not recorded.
    static std::unique_ptr<CropAction> ConstructIfChanged(const CropParams& record, Repository& repository,
                                                          int32_t pageIndex);

    // The new values, the element's CTM the new matrix, no crop clip and the identity crop
    // matrix. The page's rendering is held off meanwhile, as in Undo.
    void Do(Document* document) override;
    // The old values, the old matrix, and a crop clip of the old matrix's square.
    void Undo(Document* document) override;
    // The page and the element's centre, (0.5, 0.5) through the old or the new matrix.
    ActionLocation GetLocationAfterUndo() const override;
    ActionLocation GetLocationAfterRedo() const override;

    const CropParams& GetRecord() const { return m_record; }

private:
    CropParams m_record;
    Repository& m_repository;
};

class ChangeResolutionAction : public RollableAction
{
public:
    ChangeResolutionAction(const ResolutionParams& record, int32_t pageIndex);
    ~ChangeResolutionAction() override;
    // The action for the record, or null when the resampling changed nothing (no new bitmap):
    // such a change is not recorded.
    static std::unique_ptr<ChangeResolutionAction> ConstructIfChanged(const ResolutionParams& record,
                                                                      int32_t pageIndex);

    // The new values, the new bitmap at the new resolution, the page's rendering held off.
    void Do(Document* document) override;
    // The old values and the old resolution.
    void Undo(Document* document) override;

    const ResolutionParams& GetRecord() const { return m_record; }

private:
    ResolutionParams m_record;
};

} // namespace Zelk
