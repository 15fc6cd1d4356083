#include "engine/interactive/annotations/GeneratedAppearance.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/fonts/resources/Font_Resource.h"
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

    // The object a reference names, held by the caller.
    std::shared_ptr<PDFObject> Load(const PDFObjectReference& reference)
    {
        return m_file.LoadObjByRef(reference);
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

// The border's width (BS W, else the Border array's third number, else 1) and dash (BS S /D: its D,
// else 3 on 3).
struct Border
{
    float width = 1.0f;
    std::vector<float> dash;

    // The line width and dash operators.
    std::string Operators() const
    {
        std::string text = Num(width) + " w\n";
        if (!dash.empty()) {
            text += "[";
            for (float length : dash)
                text += Num(length) + " ";
            text += "] 0 d\n";
        }
        return text;
    }
};

Border BorderOf(Entries& entries)
{
    Border border;
    std::optional<float> width;
    if (const auto* style = ObjectCast<PDFObjectDictionary>(entries.Get("BS"))) {
        width = entries.Number(style->Get("W"));
        const auto* name = ObjectCast<PDFObjectName>(style->Get("S"));
        if (name && name->GetName().EqualsText("D")) {
            border.dash = entries.NumbersOf(style->Get("D"));
            if (border.dash.empty())
                border.dash = {3.0f};
        }
    }
    if (!width) {
        const std::vector<float> numbers = entries.Numbers("Border");
        width = numbers.size() >= 3 ? numbers[2] : 1.0f;
    }
    border.width = std::max(*width, 0.0f);
    return border;
}

// The content of a square, circle, line, polygon or polyline.
std::string ShapeContent(const std::string& kind, Entries& entries, const std::vector<float>& rect,
                         const std::vector<float>& colour)
{
    const Border border = BorderOf(entries);
    const float w = border.width;
    const std::string stroke = w > 0.0f ? ColourOperator(colour, true) : std::string();
    const std::string fill =
        kind == "Line" || kind == "PolyLine" ? std::string() : ColourOperator(entries.Numbers("IC"), false);
    if (stroke.empty() && fill.empty())
        return {};
    std::string content = stroke + fill + border.Operators();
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

// The content of an ink annotation: each InkList path stroked in C with round caps and joins.
std::string InkContent(Entries& entries, const std::vector<float>& colour)
{
    const Border border = BorderOf(entries);
    const std::string stroke = ColourOperator(colour, true);
    const auto* paths = ObjectCast<PDFObjectArray>(entries.Get("InkList"));
    if (stroke.empty() || border.width <= 0.0f || !paths)
        return {};
    std::string content = stroke + border.Operators() + "1 J 1 j\n";
    size_t numbers = 0;
    for (const std::unique_ptr<PDFObject>& element : *paths) {
        const PDFObject* path = element.get();
        std::shared_ptr<PDFObject> held;
        if (const auto* reference = ObjectCast<PDFObjectReference>(path)) {
            held = entries.Load(*reference);
            path = held.get();
        }
        const std::vector<float> points = entries.NumbersOf(path);
        numbers += points.size();
        if (numbers > kMaxNumbers || content.size() > kMaxContent)
            break;
        if (points.size() < 2)
            continue;
        content += Point(points[0], points[1], "m");
        // A path of one point is a dot: a line of no length, which the round caps draw.
        if (points.size() < 4)
            content += Point(points[0], points[1], "l");
        for (size_t at = 2; at + 1 < points.size(); at += 2)
            content += Point(points[at], points[at + 1], "l");
    }
    return content + "S\n";
}

// What a free text annotation's DA gives its text: the font's name and size and the fill colour.
struct TextStyle
{
    std::string font;
    float size = 0.0f;
    std::vector<float> colour{0.0f};
};

// Reads the last "/Name size Tf" and the last fill colour (g, rg, k) of the string; every other
// operator is passed over.
TextStyle ReadTextStyle(std::string_view da)
{
    constexpr size_t kMaxTokens = 1024;
    TextStyle style;
    std::vector<std::string> operands;
    const auto number = [](const std::string& token) -> std::optional<float> {
        char* end = nullptr;
        const float value = std::strtof(token.c_str(), &end);
        if (token.empty() || end != token.c_str() + token.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    };
    // The last count operands as numbers; empty unless all of them are.
    const auto last = [&](size_t count) {
        std::vector<float> values;
        if (operands.size() < count)
            return values;
        for (size_t at = operands.size() - count; at < operands.size(); ++at)
            if (const std::optional<float> value = number(operands[at]))
                values.push_back(*value);
        return values.size() == count ? values : std::vector<float>();
    };
    size_t at = 0;
    for (size_t tokens = 0; at < da.size() && tokens < kMaxTokens; ++tokens) {
        while (at < da.size() && std::isspace(static_cast<unsigned char>(da[at])))
            ++at;
        size_t end = at + 1;
        while (end < da.size() && !std::isspace(static_cast<unsigned char>(da[end])) && da[end] != '/')
            ++end;
        if (at >= da.size())
            break;
        const std::string token(da.substr(at, end - at));
        at = end;
        const unsigned char first = static_cast<unsigned char>(token[0]);
        if (!std::isalpha(first) && first != '\'' && first != '"') {
            operands.push_back(token);
            continue;
        }
        if (token == "Tf" && operands.size() >= 2 && operands[operands.size() - 2][0] == '/') {
            if (const std::optional<float> size = number(operands.back())) {
                style.font = operands[operands.size() - 2].substr(1);
                style.size = std::fabs(*size);
            }
        } else if (token == "g" || token == "rg" || token == "k") {
            const std::vector<float> colour = last(token == "g" ? 1 : token == "rg" ? 3 : 4);
            if (!colour.empty())
                style.colour = colour;
        }
        operands.clear();
    }
    return style;
}

// The standard font readers draw a DA font name with: Courier for "Cour", Times for "TiRo",
// Helvetica for any other.
const char* StandardFontFor(const std::string& name)
{
    if (name == "Cour")
        return "Courier";
    if (name == "TiRo")
        return "Times-Roman";
    return "Helvetica";
}

// A string operand of the one-byte codes.
std::string StringOperand(const std::string& codes)
{
    std::string text = "(";
    for (const char code : codes) {
        const auto byte = static_cast<unsigned char>(code);
        if (code == '(' || code == ')' || code == '\\') {
            text += '\\';
            text += code;
        } else if (byte < 0x20 || byte > 0x7E) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            text += octal;
        } else {
            text += code;
        }
    }
    return text + ")";
}

// One laid out line: its codes and its width.
struct TextLine
{
    std::string codes;
    float width = 0.0f;
};

// The text in lines no wider than the width: a line breaks at each line end of the text, and at
// its last space (or before the character that would overflow, when it has none) where the text
// runs past the width. Each character is the font's code for it, "?" where the font has none.
std::vector<TextLine> WrapText(std::u16string_view text, FontResource& font, float size, float width,
                               size_t maxLines)
{
    std::array<uint8_t, 0x10000> codes{};
    for (uint32_t code = 255; code > 0x20; --code) {
        const uint32_t unicode = font.GetUnicode(code);
        if (unicode < codes.size())
            codes[unicode] = static_cast<uint8_t>(code);
    }
    codes[0x20] = 0x20;
    std::vector<TextLine> lines(1);
    // The character after the last space of the line, and the line's width up to that space.
    size_t afterSpace = std::string::npos;
    float widthToSpace = 0.0f;
    for (size_t at = 0; at < text.size() && lines.size() <= maxLines; ++at) {
        const char16_t unit = text[at];
        if (unit == u'\r' || unit == u'\n') {
            if (unit == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
                ++at;
            lines.emplace_back();
            afterSpace = std::string::npos;
            continue;
        }
        // A surrogate pair is one character the font cannot show.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF)
            ++at;
        const uint8_t code = unit < 0x20 ? 0x20 : codes[unit] ? codes[unit] : '?';
        const float advance = font.GetCharWidth(code) * size;
        TextLine& line = lines.back();
        if (code != ' ' && !line.codes.empty() && line.width + advance > width) {
            TextLine next;
            if (afterSpace != std::string::npos) {
                next.codes = line.codes.substr(afterSpace);
                next.width = line.width - widthToSpace - font.GetCharWidth(' ') * size;
                line.codes.resize(afterSpace - 1);
                line.width = widthToSpace;
            }
            lines.push_back(std::move(next));
            afterSpace = std::string::npos;
        }
        TextLine& current = lines.back();
        if (code == ' ') {
            widthToSpace = current.width;
            afterSpace = current.codes.size() + 1;
        }
        current.codes += static_cast<char>(code);
        current.width += advance;
    }
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    return lines;
}

// The content of a free text annotation, as readers draw it without an appearance: the box
// filled with C, framed in the text's colour by the border width, and inside it Contents in the
// font, size (12 for none) and colour DA gives, wrapped to the box and aligned by Q. The font
// goes into the resources.
std::string FreeTextContent(Entries& entries, const std::vector<float>& rect, Repository& repository,
                            PDFObjectDictionary& resources)
{
    const auto* contents = dynamic_cast<const PDFObjectString*>(entries.Get("Contents"));
    const auto* da = dynamic_cast<const PDFObjectString*>(entries.Get("DA"));
    TextStyle style = da ? ReadTextStyle(da->GetString().View()) : TextStyle();
    if (style.size <= 0.0f)
        style.size = 12.0f;
    const std::string colour = ColourOperator(style.colour, false);
    const Border border = BorderOf(entries);
    const float x0 = std::min(rect[0], rect[2]), y0 = std::min(rect[1], rect[3]);
    const float w = std::fabs(rect[2] - rect[0]), h = std::fabs(rect[3] - rect[1]);
    const float b = std::min(border.width, std::min(w, h) / 2);

    std::string content;
    const std::string fill = ColourOperator(entries.Numbers("C"), false);
    if (!fill.empty())
        content += fill + Num(x0) + " " + Num(y0) + " " + Num(w) + " " + Num(h) + " re f\n";
    if (b > 0.0f && !colour.empty())
        content += ColourOperator(style.colour, true) + border.Operators() + Num(x0 + b / 2) + " " +
                   Num(y0 + b / 2) + " " + Num(w - b) + " " + Num(h - b) + " re S\n";
    const CUString text = contents ? CUString::Create_Text_String(*contents) : CUString();
    if (text.IsEmpty() || colour.empty())
        return content;

    auto font = std::make_unique<PDFObjectDictionary>();
    font->Set(CAString("Type"), std::make_unique<PDFObjectName>(CAString("Font")));
    font->Set(CAString("Subtype"), std::make_unique<PDFObjectName>(CAString("Type1")));
    font->Set(CAString("BaseFont"), std::make_unique<PDFObjectName>(CAString(StandardFontFor(style.font))));
    font->Set(CAString("Encoding"), std::make_unique<PDFObjectName>(CAString("WinAnsiEncoding")));
    auto resource = std::dynamic_pointer_cast<FontResource>(repository.GetResource(font.get(), ERK_Font, 0));
    if (!resource)
        return content;
    auto fonts = std::make_unique<PDFObjectDictionary>();
    fonts->Set(CAString("F0"), std::move(font));
    resources.Set(CAString("Font"), std::move(fonts));

    // The text keeps twice the border's width from the frame; lines are 1.2 sizes apart, the
    // first one's baseline 0.8 sizes below the top.
    const float padding = 2 * b;
    const float width = std::max(w - 2 * padding, 0.0f);
    const float leading = 1.2f * style.size;
    const size_t fitting = static_cast<size_t>(std::max(h, 0.0f) / leading) + 2;
    const auto* quadding = dynamic_cast<const PDFObjectNumber*>(entries.Get("Q"));
    const int q = quadding ? static_cast<int>(quadding->GetInteger()) : 0;
    content += "q " + Num(x0 + b) + " " + Num(y0 + b) + " " + Num(std::max(w - 2 * b, 0.0f)) + " " +
               Num(std::max(h - 2 * b, 0.0f)) + " re W n\nBT\n/F0 " + Num(style.size) + " Tf\n" + colour;
    float baseline = y0 + h - padding - 0.8f * style.size;
    for (const TextLine& line : WrapText(text.View(), *resource, style.size, width, fitting)) {
        const float shift = q == 1 ? (width - line.width) / 2 : q == 2 ? width - line.width : 0.0f;
        content += "1 0 0 1 " + Num(x0 + padding + shift) + " " + Num(baseline) + " Tm " +
                   StringOperand(line.codes) + " Tj\n";
        baseline -= leading;
    }
    return content + "ET\nQ\n";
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
    auto resources = std::make_unique<PDFObjectDictionary>();
    bool multiply = false;
    if (kind == "Highlight" || kind == "Underline" || kind == "StrikeOut" || kind == "Squiggly") {
        content = MarkupContent(kind, entries.Numbers("QuadPoints"), colour);
        multiply = kind == "Highlight";
    } else if (kind == "Square" || kind == "Circle" || kind == "Line" || kind == "Polygon" ||
               kind == "PolyLine") {
        content = ShapeContent(kind, entries, rect, colour);
    } else if (kind == "Ink") {
        content = InkContent(entries, colour);
    } else if (kind == "FreeText") {
        content = FreeTextContent(entries, rect, *repository, *resources);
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
