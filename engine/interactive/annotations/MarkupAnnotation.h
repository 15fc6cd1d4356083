#pragma once

// MarkupAnnotation: the base of the annotations that carry an author, dates, an opacity, a popup
// window and replies (notes, text markup, ink, stamps). It reads and writes the markup keys
// (Popup, CreationDate, IRT, Subj, T, RC, CA), gives every loaded annotation a popup and holds
// the replies the page's store attaches to it.
//
// Ownership: the popup and the replies are shared with the page's store and the GUI; the
// annotation owns the copy of its IRT reference. Used by one thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/interactive/annotations/Annotation.h"

namespace Zelk {

class PopupAnnotation;

class MarkupAnnotation : public Annotation
{
public:
    // CA of an annotation made here; one loaded without CA is drawn opaque, as readers draw it.
    static constexpr float kDefaultOpacity = 0.75f;
    // Replies nested deeper than this are not attached: a file may chain replies without end,
    // and every walk over them recurses.
    static constexpr int32_t kMaxReplyDepth = 64;

    // The creation date is the time of construction; no IRT, no texts, CA 0.75, no popup.
    MarkupAnnotation(int32_t type, Document& document);
    ~MarkupAnnotation() override;

    // The common keys, then: Popup (a dictionary or a reference to one) loaded as the popup, which
    // is a new one on Rect when it is missing, of another kind or does not load; CreationDate,
    // IRT (a reference only), Subj, T, RC (strings) and CA (a number). Keys of another kind are
    // ignored. Unmodified afterwards.
    bool Load(const PDFObjectDictionary& dictionary, const PDFObject* reference) override;
    // The common keys, then CreationDate, T and RC when not empty, IRT when one is held (the
    // given reference, or the held one when none is given), CA when the annotation was made here
    // or loaded with one (a loaded annotation gains no opacity it did not have), and Subj when not
    // empty.
    // Popup is left to the subclass, which writes the popup first. A new dictionary owned by the
    // caller. Raises CAnnotations_Exception 59 "Missing markup annotation Popup" without a popup,
    // before anything is written.
    virtual std::unique_ptr<PDFObjectDictionary> SaveMarkup(const PDFObject* inReplyTo);
    // Colours the popup too.
    void SetColor(uint32_t colorRef) override;

    const CUString& GetTitle() const { return m_title; }
    void SetTitle(const CUString& title);
    const CUString& GetSubject() const { return m_subject; }
    void SetSubject(const CUString& subject);
    const CUString& GetRichContents() const { return m_richContents; }
    float GetOpacity() const { return m_opacity; }
    std::shared_ptr<PDFDate> GetCreationDate() const { return m_creationDate; }
    // Where a new annotation's popup opens: 180 by 120, its left edge 50 right of Rect and its top
    // 50 below Rect's bottom.
    Rectangle GetDefaultPopupRect() const;
    std::shared_ptr<PopupAnnotation> GetPopup() const { return m_popup; }
    // The reference IRT was loaded with; null when the annotation replies to nothing.
    std::shared_ptr<PDFObjectReference> GetInReplyTo() const { return m_inReplyTo; }
    const std::vector<std::shared_ptr<MarkupAnnotation>>& GetReplies() const { return m_replies; }

    // Modified itself, or its popup, or a reply at any depth.
    bool IsModifiedDeep() const;
    // Takes the reply when its IRT names this annotation (same number and generation), else
    // offers it to the replies, depth first; true when one took it. An annotation without a
    // reference takes none, and a reply that would become its own ancestor is refused.
    bool AttachReply(std::shared_ptr<MarkupAnnotation> reply);

protected:
    void SetPopup(std::shared_ptr<PopupAnnotation> popup) { m_popup = std::move(popup); }
    // The common end of the subclasses' saves: writes the dictionary when one is given (over the
    // annotation's object, or as a new one); has the popup save itself with this annotation as
    // its Parent, its reference stored as Popup in the written dictionary; appends this
    // annotation's reference to the array when one is given, after the popup's; saves the replies
    // and clears modified. A copy of the reference.
    std::unique_ptr<PDFObjectReference> WriteWithPopup(std::unique_ptr<PDFObjectDictionary> dictionary,
                                                       PDFObjectArray* annots);
    // Saves every reply through its own SaveSubtype, this annotation's reference as its IRT, so
    // that changes to replies reach the file; each reply appends its references to the array
    // (when one is given) after this annotation's. Deleted replies are passed over, and nothing is
    // saved while this annotation has no reference.
    void SaveReplies(PDFObjectArray* annots);

private:
    bool AttachReplyAt(const std::shared_ptr<MarkupAnnotation>& reply, int32_t depth);
    bool HasInTree(const MarkupAnnotation* annotation, int32_t depth) const;

    std::shared_ptr<PDFDate> m_creationDate;
    std::shared_ptr<PDFObjectReference> m_inReplyTo;
    CUString m_subject;
    CUString m_title;
    CUString m_richContents;
    float m_opacity = kDefaultOpacity;
    // False for an annotation loaded without CA: nothing to write back.
    bool m_writeOpacity = true;
    std::shared_ptr<PopupAnnotation> m_popup;
    std::vector<std::shared_ptr<MarkupAnnotation>> m_replies;
};

} // namespace Zelk
