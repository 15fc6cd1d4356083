#pragma once

// PopupAnnotation: the pop-up window of a markup annotation: its rectangle on the page and
// whether it is shown open. Owned (by shared pointer) by its markup annotation, which loads it
// from its Popup entry or makes a new one and has it written when it is saved itself.
#include <memory>

#include "engine/interactive/annotations/Annotation.h"

namespace Zelk {

class PopupAnnotation : public Annotation
{
public:
    // Closed, with an empty rectangle; to be loaded.
    explicit PopupAnnotation(Document& document);
    // Closed, with the rectangle (a new popup of a new markup annotation).
    PopupAnnotation(Document& document, const Rectangle& rect);

    bool IsOpen() const { return m_open; }
    // Marks modified, also when the value stays.
    void SetOpen(bool open);

    // The common keys, then Open when it is a boolean.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // When the popup is new or modified: its dictionary with Subtype Popup, Open (always) and
    // Parent the given object is written into the file (over its object, or as a new one). A null
    // parent keeps the Parent the popup was loaded with. Unmodified afterwards either way; the
    // reference is appended to the array when one is given, and a copy of it returned.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots, const PDFObject* parent) override;

private:
    bool m_open = false;
};

} // namespace Zelk
