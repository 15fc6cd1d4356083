/*
 * The page's index is found by comparing page pointers from the first page on, since
 * DeleteAnnotation takes an index; with no match nothing is deleted.
 */
#include "app/view/core/ContextAnnotations.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::Gui {

bool DeleteWrapperOnItsPage(AnnotationWrappers& wrappers, GUIAnnotation& wrapper, Document& document,
                            UndoHistory* history)
{
    for (int32_t index = 0; index < document.GetPageCount(); ++index)
        if (document.GetPage(index) == wrapper.GetPage())
            return wrappers.DeleteAnnotation(&document, &wrapper, index, history);
    return false;
}

} // namespace Zelk::Gui
