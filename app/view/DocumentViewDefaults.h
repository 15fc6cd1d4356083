/*
 * Supplies a complete set of do-nothing answers to the document view interface, so that a derived
 * view overrides just the operations it supports. Queries return fixed values, commands have empty
 * bodies, and the comments-hidden flag is the one value a setter here changes. The manager getters
 * hand out references to private members, so callers always receive a real object and need no null
 * check. Those members are instances of small nested types whose own overrides also do nothing.
 */
#pragma once

// What a document window answers before the tools, selections, annotations, clipboard and page
// edits come to the view: no selection, nothing to copy, undo or paste, no annotations, and every
// operation on them doing nothing. The view window derives from it and answers the pages part
// itself. The managers and the pencil here are the view's own (empty) objects.
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/InteractiveServices.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/commands/core/services/SidePanes.h"

namespace Zelk::Gui {

// Overriding one method does not change its partners, because each answer here is a separate
// constant. A derived view that implements Copy, for example, must also override CanCopy, or the
// query still answers false.
class DocumentViewDefaults : public App::DocumentView
{
public:
    int32_t GetMode() const override { return App::kModeSelect; }
    // The requested mode is dropped, so GetMode still answers kModeSelect after any call.
    int32_t SetMode(int32_t) override { return 0; }
    void SetTool(bool, int32_t) override {}
    uint32_t GetTransformerType() const override { return App::kNoTransformer; }
    bool IsTransformerEditable() const override { return false; }
    // The reference is not const and refers to the view's own member, so a change made through it
    // is seen by the next caller. It must not be kept beyond the life of the view.
    App::PermissionGate& GetPermissionGate() override { return m_gate; }
    App::Pencil& GetPencil() override { return m_pencil; }
    bool AreCommentsHidden() const override { return m_commentsHidden; }
    // Only stores the flag for AreCommentsHidden to return; no redraw is requested here.
    void SetCommentsHidden(bool hidden) override { m_commentsHidden = hidden; }
    bool HasTextSelection() const override { return false; }
    // Null stands for no selected object, so callers must test the pointer before using it. The
    // image getters and GetTextCaret follow the same rule.
    Zelk::GraphicsObject* GetSelectedGraphicObject() const override { return nullptr; }
    Zelk::GraphicsObject* GetSelectedImageObject() const override { return nullptr; }
    const Zelk::Image* GetSelectedImage() const override { return nullptr; }
    void InvalidateAnnotations(bool) override {}
    void UpdateCaret() override {}
    bool ScrollCaretIntoView() override { return false; }
    void ClearSelection() override {}
    void CreateTextBlockTransformer(Zelk::Document&, int32_t*, bool) override {}
    Zelk::CCaret* GetTextCaret() const override { return nullptr; }
    bool IsClipboardKind(int32_t) const override { return false; }

    bool CanCopy() const override { return false; }
    bool CanCut() const override { return false; }
    bool CanPaste() const override { return false; }
    bool CanUndo() const override { return false; }
    bool CanRedo() const override { return false; }
    void Copy() override {}
    void Cut() override {}
    // The false result agrees with CanPaste, so a caller that skips the query still learns that
    // nothing was pasted.
    bool Paste(bool) override { return false; }
    void Undo() override {}
    void Redo() override {}
    // Without a record of where the last save stood, an undo or redo counts as a change.
    bool HasEditsSinceSave() const override { return true; }
    // True holds for an empty selection: with no objects in it, there are no images either.
    bool MultiSelectionHasNoImages() const override { return true; }

    bool CanChangeObjectOrder(bool) const override { return true; }
    void MoveObjectToFront() override {}
    void MoveObjectToBack() override {}
    void ApplyTextStyle(const Zelk::TextAttributes&) override {}
    void CopyTextAsTable() override {}
    void InsertImageFromFile(std::string_view) override {}
    void CopySelectedImage(bool) override {}
    void ChangeImageResolution(int32_t) override {}
    void CommitCrop() override {}

    void HighlightSelection() override {}
    void SetHighlightColor(uint32_t) override {}
    void SetAnnotationWidth(float) override {}
    void SetAnnotationColor(uint32_t) override {}
    void ToggleNotePopup() override {}
    void ToggleHighlightPopup() override {}
    void ToggleStampPopup() override {}
    void LinkFromText() override {}
    void LinkFromGraphic() override {}
    void LinkFromMultiSelection() override {}
    // This getter and the manager getters after it return the same object on each call, since the
    // managers are members built together with the view.
    App::GUITextAnnotationsManager& GetTextAnnotationsManager() override { return m_textNotes; }
    App::GUITextMarkupAnnotationsManager& GetTextMarkupAnnotationsManager() override { return m_markups; }
    App::GUIStampAnnotationsManager& GetStampAnnotationsManager() override { return m_stamps; }
    App::GUIInkAnnotationsManager& GetInkAnnotationsManager() override { return m_inks; }
    App::GUILinkAnnotationManager& GetLinkAnnotationManager() override { return m_links; }
    App::GUIWidgetAnnotationsManager& GetWidgetAnnotationsManager() override { return m_widgets; }
    App::BookmarkManager& GetBookmarkManager() override { return m_bookmarks; }

    bool QuickFind(std::u16string_view) override { return false; }
    // No search yet: the quick find field stays disabled rather than find nothing silently.
    bool CanQuickFind() const override { return false; }

    void InsertPages(const std::shared_ptr<Zelk::Document>&, int32_t, int32_t,
                     std::span<const App::PageRange>) override
    {
    }
    void DeletePages(std::span<const App::PageRange>) override {}
    void MovePages(std::span<const App::PageRange>, int32_t) override {}
    // False reports that no page was turned, whatever ranges and angle are passed.
    bool RotatePages(std::span<const App::PageRange>, int32_t) override { return false; }
    void SetPageBackground(std::span<const App::PageRange>, const App::PageBackgroundChoice&) override {}

    // ---- The selection as the image, crop and header commands change it ----
    int32_t GetTransformerPage() const override { return -1; }
    bool IsCropFrameChanged() const override { return false; }
    void BeginCrop() override {}
    void EndCrop() override {}
    void DeleteTransformer() override {}
    // Returns a freshly value-initialized result by value; no state of the view is touched.
    App::MultiSelectionContents TakeMultiSelection() override { return {}; }

private:
    struct NoPencil final : App::Pencil
    {
        void Clear() override {}
        void SetWidth(float) override {}
        void SetColor(uint32_t) override {}
    };
    // One template serves the four managers that need just this override. Base must declare a
    // virtual DeleteContextAnnotation with this signature, or the override fails to compile.
    template <typename Base> struct NoAnnotations final : Base
    {
        bool DeleteContextAnnotation() override { return false; }
    };
    // Written apart from NoAnnotations because the link manager also needs EditContextLink, which
    // answers -1 when there is no link to edit.
    struct NoLinks final : App::GUILinkAnnotationManager
    {
        bool DeleteContextAnnotation() override { return false; }
        int32_t EditContextLink() override { return -1; }
    };
    struct NoWidgets final : App::GUIWidgetAnnotationsManager
    {
        bool IsFieldHighlightOn() const override { return false; }
        void ToggleFieldHighlight() override {}
    };
    struct NoBookmarks final : App::BookmarkManager
    {
        bool HasBookmarks() const override { return false; }
    };

    // Private, so a derived view reaches these objects through the getters. If it overrides a
    // getter to return its own manager, the member here is still constructed but that getter no
    // longer exposes it.
    App::PermissionGate m_gate;
    NoPencil m_pencil;
    NoAnnotations<App::GUITextAnnotationsManager> m_textNotes;
    NoAnnotations<App::GUITextMarkupAnnotationsManager> m_markups;
    NoAnnotations<App::GUIStampAnnotationsManager> m_stamps;
    NoAnnotations<App::GUIInkAnnotationsManager> m_inks;
    NoLinks m_links;
    NoWidgets m_widgets;
    NoBookmarks m_bookmarks;
    // Comments start out visible.
    bool m_commentsHidden = false;
};

} // namespace Zelk::Gui
