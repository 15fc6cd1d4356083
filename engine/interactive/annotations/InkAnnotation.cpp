/*
 * Turns ink drawings into PDF entries and back, and makes the stroked picture that shows them.
 * Points stay in page space throughout; only the appearance is drawn relative to Rect. Loading
 * fills the border style and strokes first, then builds an appearance if the file supplied none,
 * because the build reads both. Saving assembles the dictionary from the same fields and leaves
 * the write, the popup and the replies to the base class. Changing the width or the rectangle does
 * not redraw, so a caller that wants the picture to follow must call BuildAppearance afterwards.
 */
#include "engine/interactive/annotations/InkAnnotation.h"

#include <algorithm>
#include <cmath>

#include "engine/content/elements/Vector_Image.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/annotations/PathAppearance.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The points of one InkList entry; false for an entry that is no array or holds anything but
// numbers.
bool ReadStroke(const PDFObject* entry, CPDF_File& file, InkAnnotation::Stroke& stroke)
{
    const ResolvedObject held(entry, file);
    const auto* numbers = held.As<PDFObjectArray>();
    if (!numbers)
        return false;
    // The numbers are gathered before any point is made, so a false return leaves the caller's
    // stroke untouched. An entry [1 2 3] gives the single point (1, 2).
    std::vector<float> values;
    for (const auto& element : *numbers) {
        const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get());
        if (!number)
            return false;
        values.push_back(number->GetReal());
    }
    // A last number without its partner is dropped.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        stroke.push_back({values[i], values[i + 1]});
    return true;
}

// The factor that takes a size onto another; 1 for a size of none, whose axis is only moved.
float Scale(float from, float to)
{
    // Dividing by a size of 0 gives infinity or NaN, and a very small size can overflow; isfinite
    // catches these and the axis keeps factor 1.
    const float factor = std::fabs(to) / std::fabs(from);
    return std::isfinite(factor) && from != 0.0f ? factor : 1.0f;
}

} // namespace

InkAnnotation::InkAnnotation(Document& document) : MarkupAnnotation(kInk, document) {}

// The order of the calls matters. The popup's place is derived from Rect, so the rectangle is
// fitted first; SetColor passes the colour on to the popup, so the popup must exist by then;
// BuildAppearance reads strokes, Rect, colour and border style, so it comes last.
InkAnnotation::InkAnnotation(Document& document, const Strokes& strokes, const CUString& title,
                             uint32_t color, float width)
    : MarkupAnnotation(kInk, document), m_borderStyle(std::make_shared<BorderStyle>(width))
{
    // A null entry becomes an empty stroke, so that m_strokes holds no null pointer: the loops
    // below dereference each stroke without a check.
    for (const auto& stroke : strokes)
        m_strokes.push_back(std::make_shared<Stroke>(stroke ? *stroke : Stroke()));
    FitRectToInk();
    SetPopup(std::make_shared<PopupAnnotation>(document, GetDefaultPopupRect()));
    SetContents(CUString());
    SetName(CUString());
    SetModificationDate(PDFDate());
    SetTitle(title);
    SetSubject(CUString(u"Pencil"));
    SetColor(color);
    BuildAppearance();
}

InkAnnotation::~InkAnnotation() = default;

float InkAnnotation::GetInkBorderWidth() const
{
    return m_borderStyle ? m_borderStyle->GetWidth() : Annotation::GetBorderWidth();
}

void InkAnnotation::SetBorderStyleWidth(float width)
{
    // A new object replaces the old one instead of being changed in place: whoever still holds the
    // earlier style keeps its old width, and dashes of that style are gone from this drawing.
    m_borderStyle = std::make_shared<BorderStyle>(width);
    SetModified(true);
}

bool InkAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!MarkupAnnotation::Load(dictionary, reference))
        return false;
    CPDF_File& file = GetDocument().GetFile();
    // Cleared before reading, as the strokes are below, so that loading again does not mix in what
    // an earlier load left.
    m_borderStyle.reset();
    if (const PDFObject* style = dictionary.Get("BS")) {
        const ResolvedObject held(style, file);
        if (const auto* styleDictionary = held.As<PDFObjectDictionary>()) {
            m_borderStyle = std::make_shared<BorderStyle>();
            m_borderStyle->Load(*styleDictionary);
        }
    }
    m_strokes.clear();
    const ResolvedObject inkList(dictionary.Get("InkList"), file);
    const auto* strokes = inkList.As<PDFObjectArray>();
    if (!strokes)
        return false;
    for (const auto& entry : *strokes) {
        auto stroke = std::make_shared<Stroke>();
        if (!ReadStroke(entry.get(), file, *stroke))
            return false;
        m_strokes.push_back(std::move(stroke));
    }
    // Comes last because BuildAppearance needs the strokes and the border style. An empty InkList
    // therefore loads when the file has an appearance and fails when it has none.
    return GetAppearanceStream() ? true : BuildAppearance();
}

std::unique_ptr<PDFObjectReference> InkAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                               const PDFObject* inReplyTo)
{
    std::unique_ptr<PDFObjectDictionary> dictionary;
    // For an unchanged drawing the dictionary stays null, which tells WriteWithPopup to leave this
    // object alone and still save the popup and the replies.
    if (!GetReference() || IsModified()) {
        dictionary = SaveMarkup(inReplyTo);
        dictionary->Set(CAString("Subtype"), std::make_unique<PDFObjectName>("Ink"));
        auto inkList = std::make_unique<PDFObjectArray>();
        // Points (1, 2) and (3, 4) are written as [1 2 3 4], the form ReadStroke takes apart
        // again. An empty stroke becomes an empty array, which loads as an empty stroke.
        for (const auto& stroke : m_strokes) {
            auto numbers = std::make_unique<PDFObjectArray>();
            for (const Point& point : *stroke) {
                numbers->Add(std::make_unique<PDFObjectReal>(point.x));
                numbers->Add(std::make_unique<PDFObjectReal>(point.y));
            }
            inkList->Add(std::move(numbers));
        }
        dictionary->Set(CAString("InkList"), std::move(inkList));
        if (m_borderStyle)
            dictionary->Set(CAString("BS"), m_borderStyle->ToPDFDictionary());
    }
    return WriteWithPopup(std::move(dictionary), annots);
}

void InkAnnotation::SetRect(const Rectangle& rect)
{
    const Rectangle old = GetRect();
    if (rect == old)
        return;
    // With x1 going from 100 to 300 and x2 from 200 to 500, the factor is 200 / 100 = 2, and a
    // point at x 150 lands at (150 - 100) * 2 + 300 = 400. The points are changed in place, so
    // everyone sharing a stroke sees them move.
    const float scaleX = Scale(old.x2 - old.x1, rect.x2 - rect.x1);
    const float scaleY = Scale(old.y2 - old.y1, rect.y2 - rect.y1);
    for (const auto& stroke : m_strokes)
        for (Point& point : *stroke)
            point = {(point.x - old.x1) * scaleX + rect.x1, (point.y - old.y1) * scaleY + rect.y1};
    Annotation::SetRect(rect);
}

bool InkAnnotation::FitRectToInk()
{
    // The search starts from the first point of the first stroke, so that one must exist; later
    // strokes may be empty and add nothing.
    if (m_strokes.empty() || m_strokes.front()->empty())
        return false;
    Point low = m_strokes.front()->front();
    Point high = low;
    for (const auto& stroke : m_strokes)
        for (const Point& point : *stroke) {
            low = {std::min(low.x, point.x), std::min(low.y, point.y)};
            high = {std::max(high.x, point.x), std::max(high.y, point.y)};
        }
    // Calls the base version on purpose: this class's SetRect would scale the strokes to the new
    // rectangle. Points (10, 20) and (30, 50) give left -2, top 62, right 42, bottom 8.
    Annotation::SetRect(Rectangle::ConstructFromValues(low.x - kInkMargin, high.y + kInkMargin,
                                                       high.x + kInkMargin, low.y - kInkMargin));
    return true;
}

bool InkAnnotation::BuildAppearance()
{
    Repository* repository = GetDocument().GetRepository();
    if (m_strokes.empty() || !repository)
        return false;
    GraphicsState state = PathAppearanceState(*repository, GetColor());
    // Round ends and corners, as readers draw ink; a file's ink drawn at the opacity it was read
    // with.
    state.lineCap = 1;
    state.lineJoin = 1;
    if (GetLoadedDictionary())
        state.strokeAlpha = GetOpacity();
    if (m_borderStyle) {
        state.lineWidth = m_borderStyle->GetWidth();
        if (m_borderStyle->GetStyle() == BorderStyle::kDashed)
            state.dashArray = m_borderStyle->GetDashArray();
    }
    auto path = std::make_unique<VectorImage>(state);
    path->SetPaintCode(EPOP_S);
    const Rectangle& rect = GetRect();
    for (const auto& stroke : m_strokes)
        for (size_t i = 0; i < stroke->size(); ++i) {
            // The form has its origin at the (x1, y1) corner of Rect, so that corner is
            // subtracted: with x1 at 100, a page x of 130 becomes 30. Each stroke starts with its
            // own move, which keeps separate strokes from being joined by a line.
            const float x = (*stroke)[i].x - rect.x1;
            const float y = (*stroke)[i].y - rect.y1;
            if (i == 0)
                path->AddSubpathElement(std::make_unique<CPE_Move>(x, y));
            else
                path->AddSubpathElement(std::make_unique<CPE_Line>(x, y));
        }
    // The opacity is the path's alone: placed at full opacity, so that it is not applied twice.
    GraphicsState placement = state;
    placement.strokeAlpha = 1.0f;
    std::shared_ptr<RasterImage> element = PathAppearanceForm(*repository, std::move(path), rect, placement);
    // Must precede SetNormal, which is given the pointer by move and leaves element empty.
    SelectAppearance(element);
    GetAppearances().SetNormal(CAString(), std::move(element));
    return true;
}

} // namespace Zelk
