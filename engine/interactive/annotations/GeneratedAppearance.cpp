#include "engine/interactive/annotations/GeneratedAppearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// What a file's entries can make is bounded: at most this many coordinates are read, and the
// content stops growing past this many bytes (a squiggle of a huge quadrilateral, many quads).
constexpr size_t kMaxNumbers = 1 << 16;
constexpr size_t kMaxContent = 4 << 20;
// The bezier handle of a quarter ellipse, as a share of its radius.
constexpr float kKappa = 0.5523f;

class Entries
{
public:
    Entries(const PDFObjectDictionary& dictionary, CPDF_File& file) : m_dictionary(dictionary), m_file(file)
    {
    }

    const PDFObject* Get(const char* key)
    {
        const PDFObject* value = m_dictionary.Get(key);
        if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
            m_held.push_back(m_file.LoadObjByRef(*reference));
            value = m_held.back().get();
        }
        return value;
    }

    // The numbers of an array entry (a reference resolved first); empty for anything else.
    std::vector<float> Numbers(const char* key) { return NumbersOf(Get(key)); }

    std::vector<float> NumbersOf(const PDFObject* value)
    {
        std::vector<float> numbers;
        if (const auto* array = ObjectCast<PDFObjectArray>(value))
            for (const std::unique_ptr<PDFObject>& element : *array) {
                const auto* number = dynamic_cast<const PDFObjectNumber*>(element.get());
                if (!number || numbers.size() >= kMaxNumbers || !std::isfinite(number->GetReal()))
                    return {};
                numbers.push_back(static_cast<float>(number->GetReal()));
            }
        return numbers;
    }

    std::optional<float> Number(const PDFObject* value)
    {
        const auto* number = dynamic_cast<const PDFObjectNumber*>(value);
        if (!number || !std::isfinite(number->GetReal()))
            return std::nullopt;
        return static_cast<float>(number->GetReal());
    }

private:
    const PDFObjectDictionary& m_dictionary;
    CPDF_File& m_file;
    std::vector<std::shared_ptr<PDFObject>> m_held;
};

std::string Num(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

// The colour operator of a C or IC array: gray, RGB or CMYK; empty for none (transparent).
std::string ColourOperator(const std::vector<float>& colour, bool stroke)
{
    std::string text;
    for (float component : colour)
        text += Num(component) + " ";
    switch (colour.size()) {
    case 1:
        return text + (stroke ? "G\n" : "g\n");
    case 3:
        return text + (stroke ? "RG\n" : "rg\n");
    case 4:
        return text + (stroke ? "K\n" : "k\n");
    default:
        return {};
    }
}

std::string Point(float x, float y, const char* op)
{
    return Num(x) + " " + Num(y) + " " + op + "\n";
}

std::string Curve(float x1, float y1, float x2, float y2, float x3, float y3)
{
    return Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + Num(x3) + " " + Num(y3) + " c\n";
}

// The paint operator for a closed shape: fill and stroke, fill, stroke, or none.
const char* Paint(bool fill, bool stroke)
{
    return fill && stroke ? "b\n" : fill ? "f\n" : stroke ? "s\n" : "n\n";
}

// The quadrilaterals of QuadPoints, each corner in file order.
std::vector<std::array<float, 8>> Quads(const std::vector<float>& points)
{
    std::vector<std::array<float, 8>> quads;
    for (size_t at = 0; at + 8 <= points.size(); at += 8) {
        std::array<float, 8> quad;
        std::copy(points.begin() + static_cast<std::ptrdiff_t>(at),
                  points.begin() + static_cast<std::ptrdiff_t>(at + 8), quad.begin());
        quads.push_back(quad);
    }
    return quads;
}

// The content of a text markup annotation of the kind over its quadrilaterals. The corners come
// as top left, top right, bottom left, bottom right of the text line.
std::string MarkupContent(const std::string& kind, const std::vector<float>& points,
                          const std::vector<float>& colour)
{
    const std::string stroke = ColourOperator(colour, true);
    const std::string fill = ColourOperator(colour, false);
    if (fill.empty())
        return {};
    std::string content;
    for (const std::array<float, 8>& q : Quads(points)) {
        if (content.size() > kMaxContent)
            break;
        const float topX1 = q[0], topY1 = q[1], topX2 = q[2], topY2 = q[3];
        const float bottomX1 = q[4], bottomY1 = q[5], bottomX2 = q[6], bottomY2 = q[7];
        const float height = std::hypot(topX1 - bottomX1, topY1 - bottomY1);
        if (kind == "Highlight") {
            // Both ends bulge out by about a quarter of the line's height, as readers draw them.
            const float length = std::hypot(topX2 - topX1, topY2 - topY1);
            const float ux = length > 0.0f ? (topX2 - topX1) / length : 1.0f;
            const float uy = length > 0.0f ? (topY2 - topY1) / length : 0.0f;
            const float d = height / 3.0f;
            content +=
                fill + Point(bottomX1, bottomY1, "m") +
                Curve(bottomX1 - ux * d, bottomY1 - uy * d, topX1 - ux * d, topY1 - uy * d, topX1, topY1) +
                Point(topX2, topY2, "l") +
                Curve(topX2 + ux * d, topY2 + uy * d, bottomX2 + ux * d, bottomY2 + uy * d, bottomX2,
                      bottomY2) +
                "h f\n";
            continue;
        }
        const float width = std::max(height / 16.0f, 0.5f);
        // The line's ends, a share of the way from the bottom edge to the top.
        const float share = kind == "StrikeOut" ? 0.5f : 1.0f / 8.0f;
        const float x1 = bottomX1 + (topX1 - bottomX1) * share, y1 = bottomY1 + (topY1 - bottomY1) * share;
        const float x2 = bottomX2 + (topX2 - bottomX2) * share, y2 = bottomY2 + (topY2 - bottomY2) * share;
        content += stroke + Num(width) + " w\n";
        if (kind != "Squiggly") {
            content += Point(x1, y1, "m") + Point(x2, y2, "l") + "S\n";
            continue;
        }
        // A wave of steps a sixth of the height long along the line.
        const float length = std::hypot(x2 - x1, y2 - y1);
        if (length <= 0.0f)
            continue;
        const float step = std::max(height / 6.0f, 1.0f);
        const int steps = static_cast<int>(std::min(length / step, 10000.0f));
        const float ux = (x2 - x1) / length, uy = (y2 - y1) / length;
        const float amplitude = height / 10.0f;
        content += Point(x1, y1, "m");
        for (int i = 1; i <= steps && content.size() <= kMaxContent; ++i) {
            const float along = static_cast<float>(i) * step;
            const float up = (i % 2 == 1) ? amplitude : -amplitude;
            content += Point(x1 + ux * along - uy * up, y1 + uy * along + ux * up, "l");
        }
        content += "S\n";
    }
    return content;
}

// The content of a square, circle, line, polygon or polyline.
std::string ShapeContent(const std::string& kind, Entries& entries, const std::vector<float>& rect,
                         const std::vector<float>& colour)
{
    std::optional<float> width;
    std::vector<float> dash;
    if (const auto* style = ObjectCast<PDFObjectDictionary>(entries.Get("BS"))) {
        width = entries.Number(style->Get("W"));
        const auto* name = ObjectCast<PDFObjectName>(style->Get("S"));
        if (name && name->GetName().EqualsText("D")) {
            dash = entries.NumbersOf(style->Get("D"));
            if (dash.empty())
                dash = {3.0f};
        }
    }
    if (!width) {
        const std::vector<float> border = entries.Numbers("Border");
        width = border.size() >= 3 ? border[2] : 1.0f;
    }
    const float w = std::max(*width, 0.0f);
    const std::string stroke = w > 0.0f ? ColourOperator(colour, true) : std::string();
    const std::string fill =
        kind == "Line" || kind == "PolyLine" ? std::string() : ColourOperator(entries.Numbers("IC"), false);
    if (stroke.empty() && fill.empty())
        return {};
    std::string content = stroke + fill + Num(w) + " w\n";
    if (!dash.empty()) {
        content += "[";
        for (float length : dash)
            content += Num(length) + " ";
        content += "] 0 d\n";
    }
    const float x1 = std::min(rect[0], rect[2]) + w / 2, x2 = std::max(rect[0], rect[2]) - w / 2;
    const float y1 = std::min(rect[1], rect[3]) + w / 2, y2 = std::max(rect[1], rect[3]) - w / 2;
    if (kind == "Square") {
        if (x2 <= x1 || y2 <= y1)
            return {};
        content += Num(x1) + " " + Num(y1) + " " + Num(x2 - x1) + " " + Num(y2 - y1) + " re\n";
        return content + Paint(!fill.empty(), !stroke.empty());
    }
    if (kind == "Circle") {
        if (x2 <= x1 || y2 <= y1)
            return {};
        const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
        const float kx = rx * kKappa, ky = ry * kKappa;
        content += Point(cx + rx, cy, "m") + Curve(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry) +
                   Curve(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy) +
                   Curve(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry) +
                   Curve(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
        return content + Paint(!fill.empty(), !stroke.empty());
    }
    const std::vector<float> points = kind == "Line" ? entries.Numbers("L") : entries.Numbers("Vertices");
    if (points.size() < 4 || (kind == "Line" && points.size() != 4))
        return {};
    content += Point(points[0], points[1], "m");
    for (size_t at = 2; at + 1 < points.size(); at += 2)
        content += Point(points[at], points[at + 1], "l");
    if (kind == "Polygon")
        return content + Paint(!fill.empty(), !stroke.empty());
    return stroke.empty() ? std::string() : content + "S\n";
}

} // namespace

std::shared_ptr<RasterImage> GeneratedAppearance(const PDFObjectDictionary& annotation, Document& document)
{
    Repository* repository = document.GetRepository();
    if (!repository)
        return nullptr;
    Entries entries(annotation, document.GetFile());
    const auto* subtype = ObjectCast<PDFObjectName>(entries.Get("Subtype"));
    const std::vector<float> rect = entries.Numbers("Rect");
    if (!subtype || rect.size() != 4)
        return nullptr;
    const std::string kind(subtype->GetName().View());
    const std::vector<float> colour = entries.Numbers("C");
    std::string content;
    bool multiply = false;
    if (kind == "Highlight" || kind == "Underline" || kind == "StrikeOut" || kind == "Squiggly") {
        content = MarkupContent(kind, entries.Numbers("QuadPoints"), colour);
        multiply = kind == "Highlight";
    } else if (kind == "Square" || kind == "Circle" || kind == "Line" || kind == "Polygon" ||
               kind == "PolyLine") {
        content = ShapeContent(kind, entries, rect, colour);
    }
    if (content.empty())
        return nullptr;

    const float opacity = std::clamp(entries.Number(entries.Get("CA")).value_or(1.0f), 0.0f, 1.0f);
    auto state = std::make_unique<PDFObjectDictionary>();
    state->Set(CAString("CA"), std::make_unique<PDFObjectReal>(opacity));
    state->Set(CAString("ca"), std::make_unique<PDFObjectReal>(opacity));
    if (multiply)
        state->Set(CAString("BM"), std::make_unique<PDFObjectName>(CAString("Multiply")));
    auto states = std::make_unique<PDFObjectDictionary>();
    states->Set(CAString("G0"), std::move(state));
    auto resources = std::make_unique<PDFObjectDictionary>();
    resources->Set(CAString("ExtGState"), std::move(states));

    auto stream = std::make_shared<PDFObjectStream>();
    stream->Set(CAString("Type"), std::make_unique<PDFObjectName>(CAString("XObject")));
    stream->Set(CAString("Subtype"), std::make_unique<PDFObjectName>(CAString("Form")));
    auto box = std::make_unique<PDFObjectArray>();
    for (float value : {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                        std::max(rect[1], rect[3])})
        box->Add(std::make_unique<PDFObjectReal>(value));
    stream->Set(CAString("BBox"), std::move(box));
    stream->Set(CAString("Resources"), std::move(resources));
    stream->SetData("/G0 gs\n" + content);
    stream->SetDataState(StreamDataState::Decoded);
    stream->SetReleasable(false);
    auto xobject = std::dynamic_pointer_cast<XObject>(repository->GetResource(stream.get(), ERK_XObject, 0));
    if (!xobject)
        return nullptr;
    return std::make_shared<RasterImage>(CAString(), std::move(xobject), GraphicsState(*repository));
}

} // namespace Zelk
