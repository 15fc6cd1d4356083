/*
 * Keeps the state common to all annotations in step with their PDF dictionaries and draws their
 * appearances. Load turns the common keys into members and ends by copying the dictionary; Save
 * starts from that copy and replaces just those keys, and WriteDictionary puts a dictionary into
 * the file. The element in m_appearance is what gets drawn: it is chosen from the appearance
 * dictionary by mode and state, or set directly by a subclass or by UseGeneratedAppearance. Draw
 * computes the matrix that places this element on the rectangle, and DrawPlacedAppearance then
 * paints it. Most setters mark the annotation modified, but none of them writes to the file.
 */
#include "engine/interactive/annotations/Annotation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PdfTextString.h"
#include "engine/interactive/annotations/GeneratedAppearance.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The keys this class reads and writes; a rewrite replaces them and keeps every other key.
constexpr const char* kModelledKeys[] = {"Rect", "Contents", "NM", "M", "F", "C", "AS", "AP", "Border"};
// The H names by code.
constexpr const char* kHighlightNames[] = {"N", "I", "O", "P", "T"};

// Literal and hexadecimal strings are both read as PDFObjectString, so the type is tested before
// the cast. Anything else, a reference included, gives null and is not followed.
const PDFObjectString* AsString(const PDFObject* object)
{
    if (!object || (object->GetType() != EPOT_Literal && object->GetType() != EPOT_Hex_String))
        return nullptr;
    return static_cast<const PDFObjectString*>(object);
}

// A number of a Border array, or none for anything else.
bool ReadNumber(const PDFObject* object, float& value)
{
    if (const auto* integer = ObjectCast<PDFObjectInt>(object)) {
        value = static_cast<float>(integer->GetInteger());
        return true;
    }
    if (const auto* real = ObjectCast<PDFObjectReal>(object)) {
        value = real->GetReal();
        return true;
    }
    return false;
}

// Border lengths are written as whole numbers, truncated toward zero (1.5 gives 1, 0.5 gives 0);
// what no integer holds gives 0 or the nearest bound.
std::unique_ptr<PDFObjectInt> TruncatedInteger(float value)
{
    // Infinity ends here as well as NaN, so it gives 0 and not a bound.
    if (!std::isfinite(value))
        return std::make_unique<PDFObjectInt>(int64_t{0});
    constexpr float kBound = 2147483647.0f;
    // The clamp comes before the cast because converting a float beyond the integer's range is
    // undefined.
    return std::make_unique<PDFObjectInt>(
        static_cast<int64_t>(std::trunc(std::clamp(value, -kBound, kBound))));
}

// The finite tests keep NaN and infinity out of the divisions in Draw, and the positive sizes keep
// out a zero divisor.
bool HasArea(const Rectangle& box)
{
    const float width = box.Width();
    const float height = box.Height();
    return std::isfinite(box.x1) && std::isfinite(box.y1) && std::isfinite(width) && std::isfinite(height) &&
           width > 0.0f && height > 0.0f;
}

} // namespace

Annotation::Annotation(int32_t type, Document& document) : m_document(document), m_type(type) {}

// Defined here because the header only declares the classes that its unique pointers delete.
Annotation::~Annotation() = default;

void Annotation::SetReference(const PDFObjectReference& reference)
{
    // A clone, so the annotation does not depend on the lifetime of the caller's reference.
    m_reference = CloneAs(reference);
}

void Annotation::UpdateMatrix()
{
    // For a rectangle from (100, 200) to (150, 220) the values are 50, 0, 0, 20, 100, 200, which
    // take (0, 0) to (100, 200) and (1, 1) to (150, 220). Every change of m_rect must be followed
    // by this call.
    m_matrix.SetValues(std::fabs(m_rect.x2 - m_rect.x1), 0.0f, 0.0f, std::fabs(m_rect.y2 - m_rect.y1),
                       m_rect.x1, m_rect.y1);
}

bool Annotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    // Stored before Rect is checked, so the reference is set even when the load then returns
    // false.
    if (const auto* own = ObjectCast<PDFObjectReference>(reference))
        SetReference(*own);
    const auto* rect = ObjectCast<PDFObjectArray>(dictionary.Get("Rect"));
    if (!rect)
        return false;
    m_rect.Set(*rect);
    UpdateMatrix();

    if (const PDFObjectString* contents = AsString(dictionary.Get("Contents")))
        m_contents = CUString::Create_Text_String(*contents);
    if (const PDFObjectString* name = AsString(dictionary.Get("NM")))
        m_name = CUString::Create_Text_String(*name);
    // Three cases: no M gives a fresh date, a string is parsed, and an M of another type leaves
    // the date as it was, which is null for a new annotation.
    const PDFObject* date = dictionary.Get("M");
    if (!date)
        m_modificationDate = std::make_shared<PDFDate>();
    else if (const PDFObjectString* text = AsString(date))
        m_modificationDate =
            std::make_shared<PDFDate>(CAString::ConstructFromWide(CUString::Create_Text_String(*text)));
    // The step through uint32_t keeps the low 32 bits, so bit 31 of F survives as the sign bit.
    if (const auto* flags = ObjectCast<PDFObjectInt>(dictionary.Get("F")))
        m_flags = static_cast<int32_t>(static_cast<uint32_t>(flags->GetInteger()));
    if (const Repository* repository = m_document.GetRepository())
        m_offByOptionalContent = repository->IsOptionalContentHidden(dictionary.Get("OC"));
    // Read before AP, because the state picks the normal appearance below.
    if (const auto* state = ObjectCast<PDFObjectName>(dictionary.Get("AS")))
        m_appearanceState = state->GetName();
    if (const PDFObject* appearances = dictionary.Get("AP")) {
        m_appearances.Load(*appearances, m_document);
        m_appearance = m_appearances.GetNormal(m_appearanceState);
    }
    if (const PDFObject* border = dictionary.Get("Border"))
        LoadBorder(*border);
    if (PDFObject* color = dictionary.Get("C"))
        if (Repository* repository = m_document.GetRepository())
            m_color = Color::FromArray(color, *repository);
    // Copied last: a load that returns false or throws on the way does not set m_loaded, on which
    // Save and UseGeneratedAppearance depend.
    m_loaded = CloneAs(dictionary);
    return true;
}

void Annotation::LoadBorder(const PDFObject& value)
{
    // A new object replaces the old one first, so a malformed value leaves the default border and
    // not the previous one. Pointers handed out earlier by GetBorder keep the old object.
    m_border = std::make_shared<BorderProps>();
    // Keeps the loaded object alive while the raw pointer to it is in use.
    std::shared_ptr<PDFObject> holder;
    const PDFObject* resolved = &value;
    if (const auto* reference = ObjectCast<PDFObjectReference>(&value)) {
        holder = m_document.GetFile().LoadObjByRef(*reference);
        resolved = holder.get();
    }
    // The first two entries, the corner radii, are not kept. [0 0 2 [3 2]] gives width 2 and
    // dashes 3 and 2; with five entries the width is still read but the dashes are not.
    const auto* array = ObjectCast<PDFObjectArray>(resolved);
    if (!array || array->Count() < 3)
        return;
    // A width or dash length that is no number is passed over.
    ReadNumber(array->At(2), m_border->width);
    if (array->Count() != 4)
        return;
    if (const auto* dashes = ObjectCast<PDFObjectArray>(array->At(3)))
        for (const auto& element : *dashes) {
            float length = 0.0f;
            if (ReadNumber(element.get(), length))
                m_border->dash.push_back(length);
        }
}

int32_t Annotation::ReadHighlightMode(const PDFObject* value, int32_t last)
{
    // With last at kHighlightPush, "P" gives 3 while "T" gives -1, since the search stops before
    // it. The second bound keeps a larger last inside the table.
    if (const auto* name = ObjectCast<PDFObjectName>(value))
        for (int32_t mode = 0; mode <= last && mode < static_cast<int32_t>(std::size(kHighlightNames));
             ++mode)
            if (name->GetName().EqualsText(kHighlightNames[mode]))
                return mode;
    return -1;
}

const char* Annotation::HighlightModeName(int32_t mode, int32_t last)
{
    if (mode < 0 || mode > last || mode >= static_cast<int32_t>(std::size(kHighlightNames)))
        return nullptr;
    return kHighlightNames[mode];
}

bool Annotation::UseGeneratedAppearance()
{
    if (m_appearance)
        return true;
    // The appearance is made from the dictionary as loaded, so a new annotation has no source for
    // one, and changes made through the setters since loading do not show in it.
    if (!m_loaded)
        return false;
    std::shared_ptr<RasterImage> element = GeneratedAppearance(*m_loaded, m_document);
    if (!element)
        return false;
    m_appearance = std::move(element);
    return true;
}

std::unique_ptr<PDFObject> Annotation::ReadAppearanceWithNormal() const
{
    const PDFObject* read = m_loaded ? m_loaded->Get("AP") : nullptr;
    if (!read)
        return nullptr;
    std::shared_ptr<PDFObject> held;
    const PDFObject* value = read;
    if (const auto* reference = ObjectCast<PDFObjectReference>(read)) {
        held = m_document.GetFile().LoadObjByRef(*reference);
        value = held.get();
    }
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(value);
    // What is cloned is the entry itself, not the dictionary it leads to: an AP that was a
    // reference is written back as the same reference.
    return dictionary && dictionary->Get("N") ? read->Clone() : nullptr;
}

std::unique_ptr<PDFObjectDictionary> Annotation::Save()
{
    // The loaded copy stays untouched, so each Save starts from the keys as read, and what a
    // subclass adds to the result does not come back in the next one.
    auto saved = m_loaded ? CloneAs(*m_loaded) : std::make_unique<PDFObjectDictionary>();
    // Removing the keys first lets each condition below simply skip a key: a cleared text or a
    // flag value of 0 then leaves no old entry behind.
    for (const char* key : kModelledKeys)
        saved->Detach(key);

    saved->Set(CAString("Rect"), *m_rect.ToPDFArray());
    if (!m_contents.IsEmpty())
        saved->Set(CAString("Contents"), std::make_unique<PDFObjectLiteral>(m_contents));
    if (!m_name.IsEmpty())
        saved->Set(CAString("NM"), std::make_unique<PDFObjectLiteral>(EncodePdfTextString(m_name)));
    if (m_modificationDate)
        saved->Set(CAString("M"), *m_modificationDate->ToPDFLiteral());
    if (m_flags != 0)
        saved->Set(CAString("F"), std::make_unique<PDFObjectInt>(int64_t{m_flags}));
    if (m_color)
        saved->Set(CAString("C"), m_color->ToPDFArray());
    if (!m_appearanceState.IsEmpty())
        saved->Set(CAString("AS"), std::make_unique<PDFObjectName>(m_appearanceState));
    // An appearance dictionary without N is no appearance: readers reject it, so none is written.
    // One read with an N that holds nothing this program draws (states that are no streams) is
    // written back as it was read.
    std::unique_ptr<PDFObjectDictionary> appearances = m_appearances.Save(m_document);
    if (appearances->Get("N"))
        saved->Set(CAString("AP"), std::move(appearances));
    else if (std::unique_ptr<PDFObject> read = ReadAppearanceWithNormal())
        saved->Set(CAString("AP"), std::move(read));

    // Written for every annotation, even one loaded without a Border. The radii are always 0; a
    // width of 1.5 with dashes 3.7 and 2 becomes [0 0 1 [3 2]].
    auto border = std::make_unique<PDFObjectArray>();
    border->Add(std::make_unique<PDFObjectInt>(int64_t{0}));
    border->Add(std::make_unique<PDFObjectInt>(int64_t{0}));
    border->Add(TruncatedInteger(m_border->width));
    if (!m_border->dash.empty()) {
        auto dashes = std::make_unique<PDFObjectArray>();
        for (float length : m_border->dash)
            dashes->Add(TruncatedInteger(length));
        border->Add(std::move(dashes));
    }
    saved->Set(CAString("Border"), std::move(border));
    return saved;
}

void Annotation::WriteDictionary(std::unique_ptr<PDFObjectDictionary> dictionary)
{
    // The modified flag is not reset here; that is left to the calling subclass.
    CPDF_File& file = m_document.GetFile();
    std::shared_ptr<PDFObject> shared(std::move(dictionary));
    if (m_reference) {
        file.Replace_Object(m_reference->GetObjectNumber(), std::move(shared));
        return;
    }
    // When no reference comes back the annotation stays without one, so a later call adds an
    // object again instead of replacing one.
    const std::shared_ptr<PDFObjectReference> added = file.Add_Object(std::move(shared));
    if (added)
        SetReference(*added);
}

void Annotation::SetAppearanceMode(int32_t mode)
{
    // Modes 0 to 2 choose from m_appearances alone. An element set by SelectAppearance or
    // UseGeneratedAppearance is therefore replaced, by null if the dictionary has nothing for the
    // state.
    m_appearanceMode = mode;
    switch (mode) {
    case kModeNormal:
        m_appearance = m_appearances.GetNormal(m_appearanceState);
        break;
    case kModeRollover:
        m_appearance = m_appearances.GetRollover(m_appearanceState);
        if (!m_appearance)
            m_appearance = m_appearances.GetNormal(m_appearanceState);
        break;
    case kModeDown:
        m_appearance = m_appearances.GetDown(m_appearanceState);
        if (!m_appearance)
            m_appearance = m_appearances.GetNormal(m_appearanceState);
        break;
    default:
        break;
    }
}

void Annotation::SetRect(const Rectangle& rect)
{
    m_rect = rect;
    UpdateMatrix();
    m_modified = true;
}

void Annotation::SetColor(uint32_t colorRef)
{
    Repository* repository = m_document.GetRepository();
    if (!repository)
        return;
    // 0xFF8000 gives red 0, green 128 / 255 and blue 1; the top byte is ignored.
    const float components[] = {static_cast<float>(colorRef & 0xFFu) / 255.0f,
                                static_cast<float>((colorRef >> 8) & 0xFFu) / 255.0f,
                                static_cast<float>((colorRef >> 16) & 0xFFu) / 255.0f};
    // Without a repository this point is not reached, and both the old colour and the modified
    // flag stay as they were.
    m_color = repository->GetColorSpaces().GetDeviceRGB()->MakeColorFromComponents(components);
    m_modified = true;
}

void Annotation::SetFlags(int32_t flags)
{
    if (flags == m_flags)
        return;
    m_flags = flags;
    m_modified = true;
}

void Annotation::SetVisible(bool visible)
{
    // Flags of 4 become 6 when hidden and 4 again when shown. Showing does not override optional
    // content, so IsVisible can still be false afterwards.
    if (visible)
        m_flags &= ~(kFlagHidden | kFlagNoView);
    else
        m_flags |= kFlagHidden;
}

void Annotation::SetContents(const CUString& contents)
{
    m_contents = contents;
    m_modified = true;
}

void Annotation::SetName(const CUString& name)
{
    m_name = name;
    m_modified = true;
}

void Annotation::SetModificationDate(const PDFDate& date)
{
    // The held date is overwritten in place, so everyone who got it from GetModificationDate sees
    // the new value.
    if (m_modificationDate)
        *m_modificationDate = date;
    else
        m_modificationDate = std::make_shared<PDFDate>(date);
    m_modified = true;
}

void Annotation::DrawIfVisible(Canvas& canvas, bool showHidden)
{
    // The test covers optional content as well as the flags. Draw is virtual, so a subclass's own
    // drawing sits behind the same test.
    if (!showHidden && !IsVisible())
        return;
    Draw(canvas, showHidden);
}

void Annotation::Draw(Canvas& canvas, bool showHidden)
{
    if (!m_appearance || !m_appearance->GetXObject())
        return;
    // The form's box after its own matrix, fitted onto the rectangle taken in ascending order.
    const Rectangle box = m_appearance->GetXObject()->GetBBox();
    // Only this copy is put in order; m_rect keeps its corners as they were given.
    Rectangle rect = m_rect;
    rect.Normalize();
    if (!HasArea(box) || !HasArea(rect))
        return;
    const float left = std::min(box.x1, box.x2);
    const float bottom = std::min(box.y1, box.y2);
    const float scaleX = rect.Width() / box.Width();
    const float scaleY = rect.Height() / box.Height();
    // Two finite sizes can still divide to infinity or to zero, as 1e30 by 1e-30 or the reverse
    // does in float.
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || scaleX <= 0.0f || scaleY <= 0.0f)
        return;

    // This matrix belongs to the element, which others may share, so it is reset on every draw and
    // earlier placements do not add up.
    Matrix& placement = m_appearance->GetState().ctm;
    placement.SetIdentity();
    // The outermost step comes first: a point is moved by (-left, -bottom), scaled, then moved to
    // the rectangle. With a box from (10, 10) to (30, 20) and a rectangle from (100, 200) to (140,
    // 220) both scales are 2, and (30, 20) goes to (20, 10), (40, 20) and then (140, 220).
    placement.Translate(rect.x1, rect.y1, true);
    placement.ScalePercentXY(scaleX * 100.0f, scaleY * 100.0f, true);
    placement.Translate(-left, -bottom, true);
    DrawPlacedAppearance(canvas, showHidden);
}

void Annotation::DrawPlacedAppearance(Canvas& canvas, bool showHidden)
{
    // Tested again because subclasses can call this without going through Draw.
    if (!m_appearance || !m_appearance->GetXObject())
        return;
    DrawContext context;
    context.canvas = &canvas;
    context.stop = canvas.GetStopFlag();
    // The box is carried through the placement matrix, so that matrix must be final before this
    // call.
    context.cull = m_appearance->GetXObject()->GetBBox();
    m_appearance->GetState().ctm.TransformRect(context.cull);

    canvas.SaveState();
    // Pairs with SaveState, so the halved opacity does not carry over to what is drawn next.
    CanvasStateGuard restore(&canvas);
    if (showHidden && !IsVisible()) {
        // Multiplied, not set, so opacity already on the canvas counts: 0.8 becomes 0.4.
        canvas.strokeAlpha *= 0.5f;
        canvas.fillAlpha *= 0.5f;
    }
    m_appearance->Draw(context);
}

} // namespace Zelk
