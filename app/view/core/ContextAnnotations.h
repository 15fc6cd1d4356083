#pragma once

// The on-page managers as the commands see them: the annotation of one kind that the user opened a
// context menu on (the wrappers' context annotation), whether it is there, and deleting it as a
// step of the view's record. The view gives the deletion, which first drops a selection frame
// that edits the wrapper; the wrappers are borrowed from the view.
#include <cstdint>
#include <functional>
#include <utility>

#include "app/commands/core/services/InteractiveServices.h"
#include "app/view/core/AnnotationCreation.h"

namespace Zelk::Gui {

template <class Manager> class ContextAnnotations : public Manager
{
public:
    using Deletion = std::function<bool(AnnotationWrappers& wrappers, GUIAnnotation& wrapper)>;

    ContextAnnotations(AnnotationWrappers& wrappers, Deletion deletion)
        : m_wrappers(wrappers), m_deletion(std::move(deletion))
    {
    }

    bool DeleteContextAnnotation() override
    {
        GUIAnnotation* context = m_wrappers.GetContextAnnotation();
        return context && m_deletion && m_deletion(m_wrappers, *context);
    }
    bool HasContextAnnotation() const override { return m_wrappers.GetContextAnnotation() != nullptr; }

protected:
    AnnotationWrappers& m_wrappers;

private:
    Deletion m_deletion;
};

// The links as the commands see them: the context link deleted as the other kinds are, or edited
// in the link dialog the view gives.
class ContextLinks final : public ContextAnnotations<App::GUILinkAnnotationManager>
{
public:
    using Edit = std::function<void(GUIAnnotation& wrapper)>;

    ContextLinks(AnnotationWrappers& wrappers, Deletion deletion, Edit edit)
        : ContextAnnotations(wrappers, std::move(deletion)), m_edit(std::move(edit))
    {
    }

    int32_t EditContextLink() override
    {
        GUIAnnotation* context = m_wrappers.GetContextAnnotation();
        if (!context || !m_edit)
            return -1;
        m_edit(*context);
        return 0;
    }

private:
    Edit m_edit;
};

// Hides the wrapper's annotation as a step of the history (null: not recorded), on the page of the
// document that holds it, and drops the wrapper; false when the wrapper is not one of these or its
// page is none of the document's.
bool DeleteWrapperOnItsPage(AnnotationWrappers& wrappers, GUIAnnotation& wrapper, Document& document,
                            UndoHistory* history);

} // namespace Zelk::Gui
