/*
 * Creates, loads and saves sticky notes and supplies their icons. A new note is filled in by its
 * constructor, a loaded one by Load, and both share one helper that installs the built-in icons.
 * Saving builds a dictionary only for a new or changed note, then lets the base class write it
 * along with the popup and the replies.
 */
#include "engine/interactive/annotations/TextAnnotation.h"

#include "engine/content/xobjects/RasterImage.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

TextAnnotation::TextAnnotation(Document& document, PredefinedAppStreamsMan& predefined)
    : MarkupAnnotation(kText, document), m_predefined(predefined)
{
}

TextAnnotation::TextAnnotation(const Rectangle& rect, const CUString& contents, const CUString& name,
                               const PDFDate& date, const CUString& title, Document& document,
                               PredefinedAppStreamsMan& predefined)
    : TextAnnotation(document, predefined)
{
    SetRect(rect);
    // The popup is placed from Rect, so SetRect comes first; SetColor further down colours this
    // popup too and so must follow.
    SetPopup(std::make_shared<PopupAnnotation>(document, GetDefaultPopupRect()));
    SetContents(contents);
    SetName(name);
    SetModificationDate(date);
    SetTitle(title);
    SetColor(kNoteColor);
    UseBuiltInIcons();
}

void TextAnnotation::UseBuiltInIcons()
{
    GetAppearances().SetDefaultDown(m_predefined.GetIconFormA());
    GetAppearances().SetDefaultNormal(m_predefined.GetIconFormB());
    // The normal icon is the one shown at first; the down icon is just registered.
    SelectAppearance(m_predefined.GetIconFormB());
}

bool TextAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!MarkupAnnotation::Load(dictionary, reference))
        return false;
    if (const auto* open = ObjectCast<PDFObjectBool>(dictionary.Get("Open")))
        m_open = open->GetValue();
    // The base class must have read the note's appearances before this test, or the built-in icons
    // would replace the note's own.
    if (!GetAppearanceStream())
        UseBuiltInIcons();
    return true;
}

std::unique_ptr<PDFObjectReference> TextAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                const PDFObject* inReplyTo)
{
    // SaveMarkup makes a similar check, but it runs just for new or modified notes. This one also
    // covers an unchanged note, whose popup is still saved below.
    if (!GetPopup())
        ThrowDecorated<CAnnotations_Exception>(kErrorPopupMissing, "Missing text annotation Popup");
    std::unique_ptr<PDFObjectDictionary> dictionary;
    if (!GetReference() || IsModified()) {
        dictionary = SaveMarkup(inReplyTo);
        dictionary->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Text"));
        // Replaces any Subj that SaveMarkup wrote from the note's subject, so this must come after
        // it.
        dictionary->Set(CAString("Subj"), std::make_unique<PDFObjectLiteral>(CAString("Sticky Note")));
    }
    return WriteWithPopup(std::move(dictionary), annots);
}

} // namespace Zelk
