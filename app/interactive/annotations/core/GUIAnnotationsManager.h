#pragma once

// GUIAnnotationsManager: the wrappers of one kind of annotation in one view. It wraps the
// annotations of newly laid-out pages (BuildWrappers), shows, hides and places them again as the
// layout changes, paints the visible ones, answers hit tests and records additions and deletions
// as undoable steps of the view's edit record. Deleting never erases: the annotation's deleted
// flag is set, the wrapper stays in the list and is skipped while the flag is set, so that undo
// brings back the same wrapper.
//
// The four markup managers (notes, text markup, stamps, ink) differ only in the type code of the
// annotations they wrap and the kind of GUIMarkupAnnotation they make.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/commands/core/services/InteractiveServices.h"
#include "app/interactive/annotations/core/GUIAnnotation.h"
#include "app/interactive/annotations/core/GUIMarkupAnnotation.h"

namespace Zelk {
class AnnotationsManager;
class Document;
class MarkupAnnotation;
class Page;
} // namespace Zelk

namespace Zelk::Gui {

class GUIAnnotationsManager
{
public:
    explicit GUIAnnotationsManager(WrapperHost& view) : m_view(view) {}
    virtual ~GUIAnnotationsManager();
    GUIAnnotationsManager(const GUIAnnotationsManager&) = delete;
    GUIAnnotationsManager& operator=(const GUIAnnotationsManager&) = delete;

    // Wraps the laid-out pages not wrapped yet and shows those that are; false without a loaded
    // document. A page whose annotation store is not read yet waits for a later build.
    virtual bool BuildWrappers() = 0;
    // Mouse events at a page point of the page of the index: -1 when not handled, else the
    // view's cursor code.
    virtual int32_t OnLButtonDown(const Point& point, int32_t pageIndex) = 0;
    virtual int32_t OnLButtonUp(const Point& point, int32_t pageIndex) = 0;
    virtual int32_t OnMouseMove(const Point& point, int32_t pageIndex, bool buttonDown) = 0;
    // clear: drops every wrapper (the next build wraps the laid-out pages afresh); otherwise
    // marks the visible ones for placing again.
    virtual void ResetWrappers(bool clear);
    // The visible, dirty wrappers of each laid-out page take its placement.
    virtual void UpdatePlacements();
    // Paints the visible wrappers of shown annotations inside the client area, in list order
    // (the last on top).
    virtual void ForEachVisible(Canvas& canvas);
    // Takes a wrapper of an annotation just added to its page's store: appended (drawn on top),
    // the addition recorded in the view's edit record and the page marked modified. The wrapper,
    // borrowed.
    virtual GUIAnnotation* AddAnnotation(std::unique_ptr<GUIAnnotation> wrapper);
    // The wrapper on top at the page point of the page: the last in list order that is visible,
    // shown and hit; null when none.
    virtual GUIAnnotation* HitTest(const Point& point, int32_t pageIndex);
    virtual bool OnWrappersBuilt() { return true; }

    // Repaints the client rectangles of the visible wrappers waiting to be placed again.
    void DrawDirty();
    // The wrapper a context menu was opened on (null: none).
    void SetContextAnnotation(GUIAnnotation* wrapper) { m_context = wrapper; }
    GUIAnnotation* GetContextAnnotation() const { return m_context; }
    // The first visible, shown, selected wrapper; null when none.
    GUIAnnotation* GetSelectedAnnotation() const;
    void DeselectAll();
    // Shows the wrappers of the page; whether it has any.
    bool ShowPageWrappers(int32_t pageIndex);
    void HideAll();
    // Deletes the wrapper's annotation as one step of the view's edit record (the page and the
    // document modified, the view's frame dropped, the view repainted); false when the wrapper is
    // none of this manager's, the document is not loaded or the store refused.
    bool DeleteAnnotation(GUIAnnotation* wrapper);
    bool DeleteSelectedAnnotation();
    // Deletes the context annotation; on success it is forgotten.
    bool DeleteContextAnnotation();
    bool HasContextAnnotation() const;

    const std::vector<std::shared_ptr<GUIAnnotation>>& GetWrappers() const { return m_wrappers; }
    WrapperHost& GetView() const { return m_view; }

protected:
    // Appends a wrapper built from the page's store (recorded nowhere).
    void Append(std::unique_ptr<GUIAnnotation> wrapper);
    // Appends the wrapper `make` builds; an annotation that cannot be shown (the engine refused
    // it) is passed over, so that the others of its page still are.
    void AppendShown(const std::function<std::unique_ptr<GUIAnnotation>()>& make);
    // The frame of BuildWrappers: hides every wrapper, shows those of the laid-out pages already
    // wrapped, calls `wrapPage` with each other page whose annotation store is read (the render
    // thread may still be reading one: the build after its rendering wraps it), then answers
    // OnWrappersBuilt. False without a loaded document.
    bool BuildPageWrappers(const std::function<void(Page* page, const PagePlacement& placement,
                                                    AnnotationsManager& store)>& wrapPage);
    // The document's engine document while loaded; null otherwise.
    Document* LoadedEngineDocument() const;
    // Called before a wrapper is dropped or deleted, so that the subclass forgets it.
    virtual void Forget(GUIAnnotation*) {}

private:
    WrapperHost& m_view;
    std::vector<std::shared_ptr<GUIAnnotation>> m_wrappers;
    GUIAnnotation* m_context = nullptr;
};

class GUIMarkupAnnotationsManager : public GUIAnnotationsManager
{
public:
    // typeCode: the Annotation type code of the annotations wrapped.
    GUIMarkupAnnotationsManager(int32_t typeCode, WrapperHost& view)
        : GUIAnnotationsManager(view), m_typeCode(typeCode)
    {
    }

    bool BuildWrappers() override;
    // Markup wrappers take no mouse events.
    int32_t OnLButtonDown(const Point&, int32_t) override { return -1; }
    int32_t OnLButtonUp(const Point&, int32_t) override { return -1; }
    int32_t OnMouseMove(const Point&, int32_t, bool) override { return -1; }
    // As for every manager; then the wrappers of pages no longer laid out give their popup windows
    // back.
    void UpdatePlacements() override;
    // On every wrapper, visible or not (the view's activation and deactivation); bound windows
    // show or hide at once.
    void SetPopupsShown(bool shown);
    // The connectors of the visible wrappers to their open popups (drawn over the page images).
    void PaintConnectors(Canvas& canvas);
    // The wrapper of the annotation; null when none of this manager's wraps it.
    GUIMarkupAnnotation* FindWrapper(const Annotation* annotation) const;
    int32_t GetTypeCode() const { return m_typeCode; }

private:
    int32_t m_typeCode;
};

// A markup manager as the commands see it.
template <class Commands> class MarkupManagerFor : public GUIMarkupAnnotationsManager, public Commands
{
public:
    MarkupManagerFor(int32_t typeCode, WrapperHost& view) : GUIMarkupAnnotationsManager(typeCode, view) {}
    bool DeleteContextAnnotation() override { return Gui::GUIAnnotationsManager::DeleteContextAnnotation(); }
    bool HasContextAnnotation() const override { return Gui::GUIAnnotationsManager::HasContextAnnotation(); }
};

class GUITextAnnotationsManager final : public MarkupManagerFor<App::GUITextAnnotationsManager>
{
public:
    explicit GUITextAnnotationsManager(WrapperHost& view);
};

class GUITextMarkupAnnotationsManager final : public MarkupManagerFor<App::GUITextMarkupAnnotationsManager>
{
public:
    explicit GUITextMarkupAnnotationsManager(WrapperHost& view);
};

class GUIStampAnnotationsManager final : public MarkupManagerFor<App::GUIStampAnnotationsManager>
{
public:
    explicit GUIStampAnnotationsManager(WrapperHost& view);
};

class GUIInkAnnotationsManager final : public MarkupManagerFor<App::GUIInkAnnotationsManager>
{
public:
    explicit GUIInkAnnotationsManager(WrapperHost& view);
};

} // namespace Zelk::Gui
