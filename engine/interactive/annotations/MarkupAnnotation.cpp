/*
 * Keeps what markup annotations have in common: a popup, author texts, opacity, and a tree of
 * replies. Loading reads these after the base entries and makes sure a popup exists, which saving
 * requires. Saving has two steps: SaveMarkup builds the dictionary, a subclass adds its own keys,
 * and WriteWithPopup writes it, then the popup, then the replies, since both of these point back
 * to this annotation's reference. Replies are attached by matching their IRT against the
 * references in the tree, and are saved recursively through their own SaveSubtype.
 */
#include "engine/interactive/annotations/MarkupAnnotation.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PdfTextString.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The keys this class reads and writes; a rewrite replaces them and keeps every other key.
constexpr const char* kMarkupKeys[] = {"Popup", "CreationDate", "IRT", "Subj", "T", "RC", "CA"};

// A null object gives null, so callers can pass the result of a dictionary lookup straight in.
const PDFObjectString* AsString(const PDFObject* object)
{
    return dynamic_cast<const PDFObjectString*>(object);
}

void ReadText(const PDFObject* value, CUString& text)
{
    // A missing value or one of another kind leaves the text as it was.
    if (const PDFObjectString* string = AsString(value))
        text = CUString::Create_Text_String(*string);
}

void WriteText(PDFObjectDictionary& dictionary, const char* key, const CUString& text)
{
    // Empty text writes no key. As SaveMarkup has detached the old one, clearing a title or
    // subject removes it from the file.
    if (!text.IsEmpty())
        dictionary.Set(CAString(key), std::make_unique<PDFObjectLiteral>(EncodePdfTextString(text)));
}

bool SameReference(const PDFObjectReference& a, const PDFObjectReference& b)
{
    // The object number alone is not enough: a PDF may reuse a freed number under a higher
    // generation.
    return a.GetObjectNumber() == b.GetObjectNumber() && a.GetGeneration() == b.GetGeneration();
}

} // namespace

MarkupAnnotation::MarkupAnnotation(int32_t type, Document& document)
    : Annotation(type, document), m_creationDate(std::make_shared<PDFDate>())
{
}

MarkupAnnotation::~MarkupAnnotation() = default;

bool MarkupAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!Annotation::Load(dictionary, reference))
        return false;

    m_popup.reset();
    if (const PDFObject* value = dictionary.Get("Popup")) {
        auto popup = std::make_shared<PopupAnnotation>(GetDocument());
        try {
            bool loaded = false;
            // The popup is told its reference so that it can be saved over its own object; an
            // inline popup has none and is loaded with null.
            if (const auto* popupReference = ObjectCast<PDFObjectReference>(value)) {
                const std::shared_ptr<PDFObject> held = GetDocument().GetFile().LoadObjByRef(*popupReference);
                if (const auto* popupDictionary = ObjectCast<PDFObjectDictionary>(held.get()))
                    loaded = popup->Load(*popupDictionary, popupReference);
            } else if (const auto* popupDictionary = ObjectCast<PDFObjectDictionary>(value)) {
                loaded = popup->Load(*popupDictionary, nullptr);
            }
            if (loaded)
                m_popup = std::move(popup);
        } catch (const CZelk_Exception&) {
            // A popup that cannot be read (a malformed Rect, an unreadable object) costs the
            // annotation nothing: it gets a new one below.
        }
    }
    // Relies on the base Load above having read Rect already, because the replacement popup is
    // given that rectangle.
    if (!m_popup)
        m_popup = std::make_shared<PopupAnnotation>(GetDocument(), GetRect());

    if (const PDFObjectString* date = AsString(dictionary.Get("CreationDate")))
        m_creationDate =
            std::make_shared<PDFDate>(CAString::ConstructFromWide(CUString::Create_Text_String(*date)));
    if (const auto* inReplyTo = ObjectCast<PDFObjectReference>(dictionary.Get("IRT")))
        m_inReplyTo = CloneAs(*inReplyTo);
    ReadText(dictionary.Get("Subj"), m_subject);
    ReadText(dictionary.Get("T"), m_title);
    ReadText(dictionary.Get("RC"), m_richContents);
    const auto* opacity = dynamic_cast<const PDFObjectNumber*>(dictionary.Get("CA"));
    // Remembers whether CA was present, so that rewriting a file without it does not add one; the
    // opacity itself then counts as 1.
    m_writeOpacity = opacity != nullptr;
    m_opacity = opacity ? static_cast<float>(opacity->GetReal()) : 1.0f;
    return true;
}

std::unique_ptr<PDFObjectDictionary> MarkupAnnotation::SaveMarkup(const PDFObject* inReplyTo)
{
    // Checked before anything is built, so a failed call leaves no half-made dictionary behind.
    if (!m_popup)
        ThrowDecorated<CAnnotations_Exception>(kErrorPopupMissing, "Missing markup annotation Popup");
    std::unique_ptr<PDFObjectDictionary> saved = Save();
    // Popup is removed here and not set again in this method: its reference is only known once the
    // popup is saved, and WriteWithPopup adds it then.
    for (const char* key : kMarkupKeys)
        saved->Detach(key);
    if (m_creationDate)
        saved->Set(CAString("CreationDate"), *m_creationDate->ToPDFLiteral());
    WriteText(*saved, "T", m_title);
    WriteText(*saved, "RC", m_richContents);
    // The caller's reference wins over the one read from the file, so a reply follows its parent's
    // current object. An annotation that is no reply gets no IRT, whatever is passed.
    if (m_inReplyTo)
        saved->Set(CAString("IRT"), inReplyTo ? *inReplyTo : static_cast<const PDFObject&>(*m_inReplyTo));
    if (m_writeOpacity)
        saved->Set(CAString("CA"), std::make_unique<PDFObjectReal>(m_opacity));
    WriteText(*saved, "Subj", m_subject);
    return saved;
}

void MarkupAnnotation::SetColor(uint32_t colorRef)
{
    Annotation::SetColor(colorRef);
    if (m_popup)
        m_popup->SetColor(colorRef);
}

void MarkupAnnotation::SetTitle(const CUString& title)
{
    m_title = title;
    SetModified(true);
}

void MarkupAnnotation::SetSubject(const CUString& subject)
{
    m_subject = subject;
    SetModified(true);
}

Rectangle MarkupAnnotation::GetDefaultPopupRect() const
{
    // With x2 at 200 and y1 at 700 the popup gets left 250, top 650, right 430 and bottom 530, a
    // box 180 wide and 120 high.
    const Rectangle& rect = GetRect();
    // Left, top, right, bottom.
    return Rectangle::ConstructFromValues(rect.x2 + 50.0f, rect.y1 - 50.0f, rect.x2 + 230.0f,
                                          rect.y1 - 170.0f);
}

bool MarkupAnnotation::IsModifiedDeep() const
{
    if (IsModified() || (m_popup && m_popup->IsModified()))
        return true;
    // Recurses without a depth limit of its own. AttachReply refuses a reply whose tree is found
    // to hold this annotation, which would make the recursion circular.
    for (const auto& reply : m_replies)
        if (reply->IsModifiedDeep())
            return true;
    return false;
}

bool MarkupAnnotation::AttachReply(std::shared_ptr<MarkupAnnotation> reply)
{
    // The IRT must be present because AttachReplyAt dereferences it unchecked. False also comes
    // back when the parent is not in this tree yet, so parents have to be attached before their
    // replies.
    if (!reply || !reply->m_inReplyTo || reply->HasInTree(this, 0))
        return false;
    return AttachReplyAt(reply, 0);
}

bool MarkupAnnotation::AttachReplyAt(const std::shared_ptr<MarkupAnnotation>& reply, int32_t depth)
{
    if (depth >= kMaxReplyDepth)
        return false;
    // Depth-first search for the parent: if C answers B and B is a reply of A, A does not match,
    // the loop asks B at depth 1, and C joins B's replies.
    if (GetReference() && SameReference(*GetReference(), *reply->m_inReplyTo)) {
        m_replies.push_back(reply);
        return true;
    }
    for (const auto& held : m_replies)
        if (held->AttachReplyAt(reply, depth + 1))
            return true;
    return false;
}

bool MarkupAnnotation::HasInTree(const MarkupAnnotation* annotation, int32_t depth) const
{
    // An annotation counts as part of its own tree, so one that is offered as a reply to itself is
    // refused as well.
    if (this == annotation)
        return true;
    if (depth >= kMaxReplyDepth)
        return false;
    for (const auto& reply : m_replies)
        if (reply->HasInTree(annotation, depth + 1))
            return true;
    return false;
}

std::unique_ptr<PDFObjectReference>
MarkupAnnotation::WriteWithPopup(std::unique_ptr<PDFObjectDictionary> dictionary, PDFObjectArray* annots)
{
    if (dictionary) {
        // The file holds this very dictionary, so Popup set once the popup has its reference
        // reaches the file.
        PDFObjectDictionary* written = dictionary.get();
        // The annotation is written before its popup so that GetReference has a value to hand to
        // the popup. The raw pointer was taken first because the move empties dictionary.
        WriteDictionary(std::move(dictionary));
        if (m_popup)
            if (std::unique_ptr<PDFObjectReference> popupReference =
                    m_popup->SaveSubtype(annots, GetReference()))
                written->Set(CAString("Popup"), std::move(popupReference));
    } else if (m_popup) {
        // A null dictionary means this annotation is unchanged, but its popup may not be, so it is
        // saved all the same.
        m_popup->SaveSubtype(annots, GetReference());
    }
    if (annots && GetReference())
        annots->AddClone(*GetReference());
    // Comes after the write because a reply needs this annotation's reference as its IRT; without
    // a reference SaveReplies does nothing.
    SaveReplies(annots);
    SetModified(false);
    return GetReference() ? CloneAs(*GetReference()) : nullptr;
}

void MarkupAnnotation::SaveReplies(PDFObjectArray* annots)
{
    if (!GetReference())
        return;
    for (const auto& reply : m_replies)
        if (!reply->IsDeleted())
            reply->SaveSubtype(annots, GetReference());
}

} // namespace Zelk
