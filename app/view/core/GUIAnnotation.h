#pragma once

// The view's wrapper of one engine annotation: what the transformers and the on-page managers
// need of it. It shares the annotation with the page's store, borrows the page it lies on and the
// view that shows it, and carries the view's selected and being-transformed flags. The widget
// wrapper sets a form widget's rectangle and builds its appearance again when the size changed.
#include <memory>

#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Annotation;
class BasePage;
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::App {
class DocumentView;
class PDFDocument;
} // namespace Zelk::App

namespace Zelk::Gui {

class GUIAnnotation
{
public:
    // The page and the view may be null (an annotation of no page, or shown by no view).
    GUIAnnotation(std::shared_ptr<Annotation> annotation, BasePage* page, App::DocumentView* view);
    virtual ~GUIAnnotation();
    GUIAnnotation(const GUIAnnotation&) = delete;
    GUIAnnotation& operator=(const GUIAnnotation&) = delete;

    Annotation* GetAnnotation() const { return m_annotation.get(); }
    BasePage* GetPage() const { return m_page; }
    App::DocumentView* GetView() const { return m_view; }
    // The view's document while it is loaded; null without a view or a loaded document.
    App::PDFDocument* GetLoadedDocument() const;

    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    bool IsTransforming() const { return m_transforming; }
    void SetTransforming(bool transforming) { m_transforming = transforming; }

private:
    std::shared_ptr<Annotation> m_annotation;
    BasePage* m_page;
    App::DocumentView* m_view;
    bool m_selected = false;
    bool m_transforming = false;
};

class GUIWidgetAnnotation : public GUIAnnotation
{
public:
    // A change of width or height this large or larger builds the appearance again; smaller ones
    // only stretch the appearance there is.
    static constexpr float kRebuildStep = 0.05f;

    GUIWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget, BasePage* page, App::DocumentView* view);

    WidgetAnnotation& GetWidget() const { return *m_widget; }
    // Sets the widget's Rect; builds its appearance again when the width or the height differs by
    // kRebuildStep or more from the size the appearance was last built for (the Rect's size when
    // the wrapper was made), so that a drag in many small steps still ends with a fitting one.
    virtual void SetRect(const Rectangle& rect);

private:
    std::shared_ptr<WidgetAnnotation> m_widget;
    Extent m_builtSize;
};

} // namespace Zelk::Gui
