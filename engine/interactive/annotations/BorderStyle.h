#pragma once

// BorderStyle: the border style dictionary (BS) of links, ink annotations and widgets: the width,
// the style (solid, dashed, beveled, inset, underline) and the dash lengths. A plain value, shared
// by the annotation that owns it and whoever edits the border.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zelk {

class PDFObjectDictionary;

class BorderStyle
{
public:
    // The S codes.
    enum Style : int32_t
    {
        kSolid = 0,
        kDashed = 1,
        kBeveled = 2,
        kInset = 3,
        kUnderline = 4,
    };

    // Width 1, solid, dash [3].
    BorderStyle() = default;
    // The given width, solid, dash [3].
    explicit BorderStyle(float width) : m_width(width) {}

    float GetWidth() const { return m_width; }
    // A negative width is ignored.
    void SetWidth(float width);
    int32_t GetStyle() const { return m_style; }
    void SetStyle(int32_t style) { m_style = style; }
    std::vector<float>& GetDashArray() { return m_dash; }
    const std::vector<float>& GetDashArray() const { return m_dash; }

    // Reads W (a number), S (one of the names S D B I U; another name keeps the style) and, when
    // the style is then dashed and D is an array, the dash lengths of D (its numbers, in order).
    // Keys of another kind are ignored. Returns true.
    bool Load(const PDFObjectDictionary& dictionary);
    // A new dictionary: W as a real, S when the style is one of the five, D always.
    std::unique_ptr<PDFObjectDictionary> ToPDFDictionary() const;

private:
    float m_width = 1.0f;
    int32_t m_style = kSolid;
    std::vector<float> m_dash{3.0f};
};

} // namespace Zelk
