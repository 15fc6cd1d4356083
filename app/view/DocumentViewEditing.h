#pragma once

// What the document window answers and does for its editing operations (ViewEditing): the
// window's document, caret, selection, clipboard, layout and commands.
#include "app/view/core/ViewEditing.h"

namespace Zelk::Gui {

class DocumentView;

class DocumentViewEditing final : public EditingHost
{
public:
    explicit DocumentViewEditing(DocumentView& view);

    ViewEditing& Operations() { return m_editing; }
    const ViewEditing& Operations() const { return m_editing; }

    bool IsDocumentLoaded() const override;
    Document* GetEngineDocument() const override;
    int32_t GetMode() const override;
    int32_t GetClipboardKind() const override;
    bool IsCaretPlaced() const override;
    bool HasCaretSelection() const override;
    // The view edits no field text of its own yet: a field never holds the selection or the step.
    bool FieldHasSelection() const override { return false; }
    uint32_t GetTransformerType() const override;
    bool IsTransformerEditable() const override;
    bool SelectedObjectMayMove(bool front) const override;
    bool FieldUndo(bool) override { return false; }
    void InvalidateAnnotations(bool drop) override;
    void OnRecordStepped() override;
    void SetModified(bool modified) override;
    void RefreshCommand(uint32_t id) override;
    void RefreshGroup(uint32_t group) override;
    void EndCropAndClipping() override;
    void DeleteTransformer() override;
    int32_t GetPageCount() const override;
    std::vector<PagePlacement> GetPlacements() const override;
    std::optional<ClientPoint> PagePointToClient(int32_t pageIndex, const Point& point) const override;
    void InvalidatePage(int32_t pageIndex) override;
    void GoToPage(int32_t pageNumber) override;
    void ScrollToPagePoint(int32_t pageIndex, const Point& point) override;
    void AfterLocationShown() override;

private:
    DocumentView& m_view;
    ViewEditing m_editing;
};

} // namespace Zelk::Gui
