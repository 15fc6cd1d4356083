/*
 * Creates, loads and saves highlights, underlines, squiggly lines and strike-outs, and draws the
 * highlight shape. A new annotation is a highlight built from the quads of the marked text: its
 * rectangle is widened, its fields are set, and a translucent path is made from the quads. Loading
 * finds the kind from Subtype and generates an appearance if there is none. Saving maps the kind
 * back to its name and adds the quads for annotations made here.
 */
#include "engine/interactive/annotations/TextMarkupAnnotation.h"

#include <cmath>
#include <iterator>

#include "engine/content/elements/Vector_Image.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/interactive/annotations/PathAppearance.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/syntax/PDFDate.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// Subtype and Subj of the kinds 1 to 4.
constexpr const char* kKindNames[] = {"Highlight", "Underline", "Squiggly", "StrikeOut"};

float Distance(const Point& a, const Point& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The point moved by length along the direction of v; the point itself for a v of no length.
Point Along(const Point& point, float vx, float vy, float length)
{
    // A zero length would divide by zero and an infinite or NaN one would spread into the path, so
    // such a direction leaves the point where it is.
    const float norm = std::hypot(vx, vy);
    if (norm == 0.0f || !std::isfinite(norm))
        return point;
    return {point.x + length * vx / norm, point.y + length * vy / norm};
}

} // namespace

TextMarkupAnnotation::TextMarkupAnnotation(Document& document)
    : MarkupAnnotation(kTextMarkup, document), m_quad(Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f))
{
}

TextMarkupAnnotation::TextMarkupAnnotation(const Rectangle& textBounds, const CUString& contents,
                                           const CUString& name, const CUString& title, uint32_t color,
                                           std::vector<Quadrangle> quads, Document& document)
    : MarkupAnnotation(kTextMarkup, document), m_quad(textBounds), m_kind(kHighlight),
      m_quads(std::move(quads))
{
    // The bounds grow by a tenth of the first line's height, so that the rounded ends and the
    // glyphs' overshoot stay inside the rectangle.
    Rectangle rect = textBounds;
    // Makes x1, y1 the lower-left corner and x2, y2 the upper-right one, so that the margin below
    // widens the rectangle on all sides.
    rect.Normalize();
    if (!m_quads.empty()) {
        const float margin = 0.1f * Distance(m_quads.front().points[0], m_quads.front().points[1]);
        rect = Rectangle::ConstructFromValues(rect.x1 - margin, rect.y2 + margin, rect.x2 + margin,
                                              rect.y1 - margin);
    }
    SetRect(rect);
    SetPopup(std::make_shared<PopupAnnotation>(document, GetDefaultPopupRect()));
    SetContents(contents);
    SetName(name);
    SetModificationDate(PDFDate());
    SetTitle(title);
    SetColor(color);
    // Comes last because it draws in the colour set just above and needs the widened rectangle as
    // the origin of its coordinates.
    BuildAppearance(m_quads, rect);
}

void TextMarkupAnnotation::SetColor(uint32_t color)
{
    m_colorRef = color;
    MarkupAnnotation::SetColor(color);
}

bool TextMarkupAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!MarkupAnnotation::Load(dictionary, reference))
        return false;
    const ResolvedObject subtype(dictionary.Get("Subtype"), GetDocument().GetFile());
    // A Subtype that matches none of the four names leaves the kind as it was; it does not make
    // the load fail.
    if (const auto* name = subtype.As<PDFObjectName>())
        for (int32_t kind = kHighlight; kind <= kStrikeOut; ++kind)
            if (name->GetName().EqualsText(kKindNames[kind - 1]))
                m_kind = kind;
    // Markup the file gives no appearance is drawn as other readers draw it.
    if (!GetAppearanceStream())
        UseGeneratedAppearance();
    return true;
}

void TextMarkupAnnotation::BuildAppearance(const std::vector<Quadrangle>& quads, const Rectangle& rect)
{
    // Without quads or a repository there is nothing to draw or no place for its resources, so the
    // annotation keeps whatever appearance it has.
    Repository* repository = GetDocument().GetRepository();
    if (quads.empty() || !repository)
        return;
    GraphicsState state = PathAppearanceState(*repository, Annotation::GetColor());
    state.fillAlpha = kHighlightAlpha;
    state.strokeAlpha = kHighlightAlpha;
    auto path = std::make_unique<VectorImage>(state);
    path->SetPaintCode(EPOP_f);
    for (const Quadrangle& quad : quads) {
        // Corners go from page coordinates to the form's, whose origin is the rectangle's
        // lower-left corner: x 100 with rect.x1 at 98.8 becomes 1.2.
        Point p[4];
        for (size_t i = 0; i < 4; ++i)
            p[i] = {quad.points[i].x - rect.x1, quad.points[i].y - rect.y1};
        // Points 0 and 1 form one end of the line, 2 and 3 the other. For a rectangular quad 12
        // high the controls lie 1.2 outside, and a cubic curve reaches three quarters of that,
        // 0.9, which stays within the 1.2 margin around the first line.
        const float bulge = 0.1f * Distance(p[0], p[1]);
        // Each end's controls lie beyond its corners, away from the other end.
        const Point c1 = Along(p[0], p[0].x - p[3].x, p[0].y - p[3].y, bulge);
        const Point c2 = Along(p[1], p[1].x - p[2].x, p[1].y - p[2].y, bulge);
        const Point c3 = Along(p[2], p[2].x - p[1].x, p[2].y - p[1].y, bulge);
        const Point c4 = Along(p[3], p[3].x - p[0].x, p[3].y - p[0].y, bulge);
        // The outline follows the corners in order: a curved end from 0 to 1, a straight side to
        // 2, a curved end to 3 and a straight side back to 0. Each quad is a closed subpath of the
        // one path, so a single fill paints them all.
        path->AddSubpathElement(std::make_unique<CPE_Move>(p[0].x, p[0].y));
        path->AddSubpathElement(std::make_unique<CPE_C_Curve>(c1.x, c1.y, c2.x, c2.y, p[1].x, p[1].y));
        path->AddSubpathElement(std::make_unique<CPE_Line>(p[2].x, p[2].y));
        path->AddSubpathElement(std::make_unique<CPE_C_Curve>(c3.x, c3.y, c4.x, c4.y, p[3].x, p[3].y));
        path->AddSubpathElement(std::make_unique<CPE_Line>(p[0].x, p[0].y));
        path->AddSubpathElement(std::make_unique<CPE_Closer>());
    }
    // The translucency belongs to the path; the form itself is placed opaque.
    state.fillAlpha = 1.0f;
    state.strokeAlpha = 1.0f;
    std::shared_ptr<RasterImage> element = PathAppearanceForm(*repository, std::move(path), rect, state);
    // Shares the element before the next line moves it away.
    SelectAppearance(element);
    GetAppearances().SetNormal(CAString(), std::move(element));
}

std::unique_ptr<PDFObjectReference> TextMarkupAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                      const PDFObject* inReplyTo)
{
    std::unique_ptr<PDFObjectDictionary> dictionary;
    if (!GetReference() || IsModified()) {
        // An unknown kind has no Subtype to write, so saving stops before the popup, the array or
        // the replies are touched, and the caller gets null. An unchanged annotation does not
        // reach this test.
        if (m_kind < kHighlight || m_kind > kStrikeOut)
            return nullptr;
        dictionary = SaveMarkup(inReplyTo);
        // Kinds start at 1 and the table at 0, so kind 1 gives Highlight and kind 4 StrikeOut; the
        // range test above keeps the index inside the table.
        const char* kindName = kKindNames[m_kind - 1];
        dictionary->Set(CAString("Subtype"), std::make_unique<PDFObjectName>(kindName));
        dictionary->Set(CAString("Subj"), std::make_unique<PDFObjectLiteral>(CAString(kindName)));
        // A loaded annotation's QuadPoints stays in its dictionary as the file gave it.
        if (!GetLoadedDictionary()) {
            auto points = std::make_unique<PDFObjectArray>();
            // Stands in when no quads were given, so that QuadPoints still covers the text bounds
            // with one quad of eight numbers.
            const std::vector<Quadrangle> own{m_quad};
            for (const Quadrangle& quad : m_quads.empty() ? own : m_quads)
                for (int corner : {0, 1, 3, 2}) {
                    // The corners run around the quad in memory, but the last two are swapped on
                    // writing, so the pair 3, 2 runs in the same direction as the pair 0, 1.
                    points->Add(std::make_unique<PDFObjectReal>(quad.points[corner].x));
                    points->Add(std::make_unique<PDFObjectReal>(quad.points[corner].y));
                }
            dictionary->Set(CAString("QuadPoints"), std::move(points));
        }
    }
    return WriteWithPopup(std::move(dictionary), annots);
}

} // namespace Zelk
