#pragma once

// LinkAnnotation: the hyperlink area of a page (Subtype Link): an action chain (A) or a
// destination (Dest), the highlighting mode, the URI action of PA, QuadPoints and a border style.
// The catalog is borrowed (it resolves named destinations and is handed to the action chain);
// the document and its catalog outlive the link. The actions, destination and border style are
// shared with whoever runs or edits them.
#include <cstdint>
#include <memory>

#include "engine/interactive/annotations/Annotation.h"

namespace Zelk {

class BorderStyle;
class CPDF_Array;
class CPDF_Destination;
class CPDF_Dictionary;
class CPDF_Root;
class PDFActionTree;

class LinkAnnotation : public Annotation
{
public:
    // No actions, no destination, mode none, no PA, QuadPoints or border style.
    LinkAnnotation(Document& document, CPDF_Root& catalog);
    ~LinkAnnotation() override;

    // The common keys, then: A (a dictionary, also by reference) with its Next chain; only
    // without A, Dest: an array, a name of the catalog's Dests, or a string key of the Dests name
    // tree (whose dictionary value must have an array as D: CDocument_Exception 61 "Link
    // annotations: Dest not an array" otherwise). Then H, PA (a dictionary, a reference kept as
    // such), QuadPoints and BS. Keys of another kind are ignored; errors of reading destinations
    // and actions pass on. Unmodified afterwards.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // Writes nothing when the link has a reference and is not modified. Otherwise the common keys,
    // Subtype Link, A (the chain written as new objects every time), Dest, H (always), PA,
    // QuadPoints and BS, over the link's object or as a new one. Appends the reference to the
    // array when one is given and returns a copy of it. The modified flag stays as it is.
    std::unique_ptr<PDFObjectReference> SaveSubtype(PDFObjectArray* annots,
                                                    const PDFObject* related) override;

    // The border style's width when there is one, else the Border width.
    float GetBorderWidth() const override;
    // Without a border style, makes one of the width (a negative width makes none); with one, sets
    // its width unless negative. Marks modified either way.
    void SetBorderWidth(float width);
    int32_t GetHighlightMode() const { return m_highlightMode; }
    void SetHighlightMode(int32_t mode);
    std::shared_ptr<PDFActionTree> GetActions() const { return m_actions; }
    // Replaces the action chain (an editor's copy taken over); null keeps the current one. Marks
    // modified.
    void SetActions(std::shared_ptr<PDFActionTree> actions);
    std::shared_ptr<CPDF_Destination> GetDestination() const { return m_destination; }
    std::shared_ptr<BorderStyle> GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(std::shared_ptr<BorderStyle> style);

private:
    std::unique_ptr<CPDF_Destination> LoadDestination(const PDFObject& value) const;

    CPDF_Root& m_catalog;
    std::shared_ptr<PDFActionTree> m_actions;
    std::shared_ptr<CPDF_Destination> m_destination;
    int32_t m_highlightMode = kHighlightNone;
    std::shared_ptr<CPDF_Dictionary> m_uriAction;
    std::shared_ptr<CPDF_Array> m_quadPoints;
    std::shared_ptr<BorderStyle> m_borderStyle;
};

} // namespace Zelk
