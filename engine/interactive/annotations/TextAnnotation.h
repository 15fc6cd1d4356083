#pragma once

// TextAnnotation: the sticky note (Subtype Text). A note without an appearance of its own for its
// state, and every new note, shows the document's two built-in note icons (the normal and the
// down appearance); the note writes itself together with its popup. The built-in appearances are
// borrowed from the document, which outlives its notes.
#include <memory>

#include "engine/interactive/annotations/MarkupAnnotation.h"

namespace Zelk {

class PredefinedAppStreamsMan;

class TextAnnotation : public MarkupAnnotation
{
public:
    // The colour of a new note and its popup, packed RGB (255, 199, 104).
    static constexpr uint32_t kNoteColor = 6866943;

    // An empty note, to be loaded.
    TextAnnotation(Document& document, PredefinedAppStreamsMan& predefined);
    // A new note on the rectangle, with its popup beside it (GetDefaultPopupRect), the texts, the
    // modification date, the note colour on both, and the built-in icons. Modified.
    TextAnnotation(const Rectangle& rect, const CUString& contents, const CUString& name, const PDFDate& date,
                   const CUString& title, Document& document, PredefinedAppStreamsMan& predefined);

    // Open as loaded; not written back by the note (its popup writes its own).
    bool IsOpen() const { return m_open; }

    // The markup keys, then Open when a boolean. When AP has no normal appearance for AS, the
    // built-in icons become the note's appearances (the note stays unmodified).
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // When new or modified, writes the markup dictionary with Subtype Text and Subj "Sticky Note";
    // the popup saves itself every time, with the note as its Parent, and is written as Popup. The
    // array (when given) gets the popup's reference, then the note's, then its replies'. Clears
    // modified. Raises CAnnotations_Exception 59 "Missing text annotation Popup" without a popup.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* inReplyTo) override;

private:
    void UseBuiltInIcons();

    bool m_open = false;
    PredefinedAppStreamsMan& m_predefined;
};

} // namespace Zelk
