#pragma once

// StampAnnotation: the rubber stamp (Subtype Stamp). The engine knows the 18 standard stamp names
// and draws each with its built-in artwork; a new stamp is placed by the view at a point or in a
// rectangle, with a popup note beside it; a loaded stamp keeps its own appearance and gets the
// built-in one only when it has none. Held by shared pointer (the page's store, the GUI, undo
// actions); the document and its built-in appearances are borrowed and outlive it, and stamps of
// one kind share one appearance element.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class PredefinedAppStreamsMan;

class StampAnnotation : public MarkupAnnotation
{
public:
    // The standard names, indices 0 to kStampCount - 1; -1 stands for any other name.
    static constexpr int32_t kStampCount = 18;
    static constexpr int32_t kNoStamp = -1;

    // The standard name of the index ("Approved", ...); null for any other index.
    static const char* GetStampName(int32_t index);
    // The index of a standard name, spelled exactly; kNoStamp for any other text.
    static int32_t FindStampIndex(const CAString& name);
    // The packed colour (red in the low byte) of the index: green for Approved and Completed,
    // orange for NotApproved, Expired, TopSecret and Void, blue for every other index.
    static uint32_t GetStampColor(int32_t index);

    // Empty, to be loaded: index kNoStamp.
    StampAnnotation(Document& document, PredefinedAppStreamsMan& predefined);
    // A new stamp whose top-left corner is the point: Rect is the built-in artwork's box there
    // (below and to the right of the point).
    StampAnnotation(const Point& topLeft, const CUString& contents, const CUString& name,
                    const CUString& author, Document& document, int32_t index,
                    PredefinedAppStreamsMan& predefined);
    // A new stamp on the rectangle. Both new ones get the popup beside them
    // (GetDefaultPopupRect), the texts, the modification date (now), the index's colour on both,
    // Subj the standard name, and the built-in artwork as appearance. Modified.
    StampAnnotation(const Rectangle& rect, const CUString& contents, const CUString& name,
                    const CUString& author, Document& document, int32_t index,
                    PredefinedAppStreamsMan& predefined);

    int32_t GetStampIndex() const { return m_index; }

    // The markup keys; false when Subtype (a reference followed) is a name other than Stamp. Name
    // (a name) sets the index. Without an appearance of its own for AS, a standard stamp shows its
    // built-in artwork. Unmodified afterwards.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // When new or modified: the markup dictionary with Subtype Stamp and Name: the standard name,
    // or for a loaded stamp of another name the Name it was loaded with. The popup saves itself
    // every time, with this annotation as its Parent, and is written as Popup; the array (when
    // given) gets the popup's reference, then this one's, then its replies'. Clears modified.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* inReplyTo) override;

private:
    void Create(const Rectangle& rect, const CUString& contents, const CUString& name,
                const CUString& author);

    int32_t m_index = kNoStamp;
    PredefinedAppStreamsMan& m_predefined;
};

} // namespace Zelk
