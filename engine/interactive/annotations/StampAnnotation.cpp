/*
 * Creates, loads and saves rubber stamps, with an index into a fixed name table linking each stamp
 * to its name, colour and built-in artwork. The constructors for new stamps set the index first
 * and then run one shared setup that depends on it. Loading recovers the index from the Name entry
 * and borrows the artwork if the stamp has no appearance. Saving turns the index back into a name
 * and leaves the popup, the replies and the actual write to the base class.
 */
#include "engine/interactive/annotations/StampAnnotation.h"

#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The position in this table is the stamp index, which GetStampColor and the built-in artwork also
// use. Reordering the names would give stamps the wrong colour and artwork, so a change here has
// to be matched there.
constexpr const char* kStampNames[StampAnnotation::kStampCount] = {"Approved",
                                                                   "Experimental",
                                                                   "NotApproved",
                                                                   "AsIs",
                                                                   "Expired",
                                                                   "NotForPublicRelease",
                                                                   "Confidential",
                                                                   "Final",
                                                                   "Sold",
                                                                   "Departmental",
                                                                   "ForComment",
                                                                   "TopSecret",
                                                                   "Draft",
                                                                   "ForPublicRelease",
                                                                   "Completed",
                                                                   "InformationOnly",
                                                                   "PreliminaryResults",
                                                                   "Void"};

// Packed RGB, red in the low byte.
constexpr uint32_t Packed(uint32_t red, uint32_t green, uint32_t blue)
{
    // Green moves up 8 bits and blue 16. Packed(255, 126, 0) is 255 + 126 * 256 = 32511, or
    // 0x007EFF. Each component must stay within 0 to 255, or it spills into the next one.
    return red | green << 8 | blue << 16;
}

constexpr uint32_t kGreen = Packed(112, 159, 131);
constexpr uint32_t kOrange = Packed(255, 126, 0);
constexpr uint32_t kBlue = Packed(108, 140, 199);

} // namespace

const char* StampAnnotation::GetStampName(int32_t index)
{
    // The range check lets callers pass kNoStamp directly: they get null and leave out the
    // standard name.
    return index >= 0 && index < kStampCount ? kStampNames[index] : nullptr;
}

int32_t StampAnnotation::FindStampIndex(const CAString& name)
{
    for (int32_t index = 0; index < kStampCount; ++index)
        if (name.EqualsText(kStampNames[index]))
            return index;
    return kNoStamp;
}

uint32_t StampAnnotation::GetStampColor(int32_t index)
{
    // The case numbers are positions in kStampNames, for example 14 for Completed and 17 for Void.
    // kNoStamp falls to the default as well.
    switch (index) {
    case 0:
    case 14:
        return kGreen;
    case 2:
    case 4:
    case 11:
    case 17:
        return kOrange;
    default:
        return kBlue;
    }
}

StampAnnotation::StampAnnotation(Document& document, PredefinedAppStreamsMan& predefined)
    : MarkupAnnotation(kStamp, document), m_predefined(predefined)
{
}

StampAnnotation::StampAnnotation(const Point& topLeft, const CUString& contents, const CUString& name,
                                 const CUString& author, Document& document, int32_t index,
                                 PredefinedAppStreamsMan& predefined)
    : StampAnnotation(document, predefined)
{
    // Create reads m_index for the colour, the subject and the artwork, so it has to be set before
    // that call.
    m_index = index;
    // The artwork's own size is used unscaled. Page y grows upwards, so the height is subtracted:
    // a box of 150 by 40 at the point (100, 700) gives a rectangle from x 100 to 250 and from y
    // 700 down to 660.
    const Rectangle box = PredefinedAppStreamsMan::GetStampStreamBBox(index);
    Create(Rectangle::ConstructFromValues(topLeft.x, topLeft.y, topLeft.x + box.Width(),
                                          topLeft.y - box.Height()),
           contents, name, author);
}

StampAnnotation::StampAnnotation(const Rectangle& rect, const CUString& contents, const CUString& name,
                                 const CUString& author, Document& document, int32_t index,
                                 PredefinedAppStreamsMan& predefined)
    : StampAnnotation(document, predefined)
{
    m_index = index;
    Create(rect, contents, name, author);
}

// Shared setup of both kinds of new stamp. The order matters: the default popup rectangle is
// measured from Rect, so Rect comes first, and SetColor also colours the popup, so the popup must
// exist by then.
void StampAnnotation::Create(const Rectangle& rect, const CUString& contents, const CUString& name,
                             const CUString& author)
{
    SetRect(rect);
    SetPopup(std::make_shared<PopupAnnotation>(GetDocument(), GetDefaultPopupRect()));
    SetContents(contents);
    SetName(name);
    SetModificationDate(PDFDate());
    SetTitle(author);
    SetColor(GetStampColor(m_index));
    if (const char* standard = GetStampName(m_index))
        SetSubject(CUString::FromUtf8(standard));
    std::shared_ptr<RasterImage> artwork = m_predefined.GetStampForm(m_index);
    // The artwork is shared here before it is moved into the default appearance below; swapping
    // the two steps would select an empty pointer.
    SelectAppearance(artwork);
    if (artwork)
        GetAppearances().SetDefaultNormal(std::move(artwork));
}

bool StampAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!MarkupAnnotation::Load(dictionary, reference))
        return false;
    CPDF_File& file = GetDocument().GetFile();
    const ResolvedObject subtype(dictionary.Get("Subtype"), file);
    // A Subtype that is absent or not a name passes; a name other than Stamp is what rejects the
    // dictionary. The markup keys have been read by then, so after false the object is partly
    // filled.
    if (const auto* name = subtype.As<PDFObjectName>(); name && !name->GetName().EqualsText("Stamp"))
        return false;
    // Without a Name entry the index keeps its value and no built-in artwork is looked up, even if
    // the stamp has no appearance.
    if (const PDFObject* value = dictionary.Get("Name")) {
        const auto* name = ObjectCast<PDFObjectName>(value);
        // A Name of another kind and an unknown name both end as kNoStamp.
        m_index = name ? FindStampIndex(name->GetName()) : kNoStamp;
        if (!GetAppearanceStream())
            if (std::shared_ptr<RasterImage> artwork = m_predefined.GetStampForm(m_index)) {
                SelectAppearance(artwork);
                GetAppearances().SetDefaultNormal(std::move(artwork));
            }
    }
    return true;
}

std::unique_ptr<PDFObjectReference> StampAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                 const PDFObject* inReplyTo)
{
    std::unique_ptr<PDFObjectDictionary> dictionary;
    // For an unchanged stamp the dictionary stays null. WriteWithPopup is still called, because
    // the popup or a reply may have changes of its own to save.
    if (!GetReference() || IsModified()) {
        // This raises an error if there is no popup, and it runs before WriteWithPopup, so nothing
        // has reached the file at that point.
        dictionary = SaveMarkup(inReplyTo);
        dictionary->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Stamp"));
        // A Name of no standard stamp stays in the loaded dictionary as the file gave it.
        if (const char* standard = GetStampName(m_index))
            dictionary->Set(CAString("Name"), std::make_unique<PDFObjectName>(standard));
    }
    return WriteWithPopup(std::move(dictionary), annots);
}

} // namespace Zelk
