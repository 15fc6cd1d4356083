#pragma once

// TextBlock: one block of a page's editable text, a column of paragraphs read top to bottom, with
// its place in its own frame: page space with the block's mirroring and rotation taken away
// (about the page origin, no translation), in which its text reads left to right and y grows
// upwards, so that its top is its largest y. The block owns its paragraphs; their references
// point into the page's runs.
#include <cstdint>
#include <vector>

#include "engine/editing/text/Paragraph.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class TextBlock
{
public:
    using ZelkListException = ZelkList<Paragraph>::ZelkListException;

    // Left and top from the origin; height 0, no paragraphs.
    TextBlock(const Point& origin, float width, float angle, bool mirrored)
        : m_left(origin.x), m_top(origin.y), m_width(width), m_angle(angle), m_mirrored(mirrored)
    {
    }

    // (left, top − height) to (left + width, top), both flags set.
    Rectangle GetRect() const;
    Extent GetSize() const { return {m_width, m_height}; }
    Point GetOrigin() const { return {m_left, m_top}; }
    // Degrees.
    float GetAngle() const { return m_angle; }
    bool IsMirrored() const { return m_mirrored; }
    // Stores the left and top; no run moves until the block is laid out again.
    void SetOrigin(const Point& origin)
    {
        m_left = origin.x;
        m_top = origin.y;
    }
    // Stores the width; nothing is laid out again.
    void SetWidth(float width) { m_width = width; }
    void SetHeight(float height) { m_height = height; }

    int32_t GetParagraphCount() const { return static_cast<int32_t>(m_paragraphs.size()); }
    // The index must be below the count.
    Paragraph& GetParagraph(int32_t index) { return m_paragraphs[static_cast<size_t>(index)]; }
    const Paragraph& GetParagraph(int32_t index) const { return m_paragraphs[static_cast<size_t>(index)]; }
    std::vector<Paragraph>& GetParagraphs() { return m_paragraphs; }
    const std::vector<Paragraph>& GetParagraphs() const { return m_paragraphs; }

    // Widens the block to its widest word with its paragraph's indents (it never narrows), lays
    // out every paragraph at the width one below the other from the top (their lefts the
    // block's), and makes the height the sum of their heights and spaces before.
    void Layout();
    // Turns every run of the block (the words' synthetic spaces too) about the block's centre so
    // that its rotation becomes the angle, which becomes the block's; the centre stays where it
    // is on the page and the block's corner follows the turn.
    void SetAngle(float angle);
    // The runs of every part and the page's trailing spaces, in order; synthetic spaces are not
    // among them.
    std::vector<CPhrase*> GetRuns() const;
    bool UsesRun(const CPhrase* run) const;
    // A copy of the paragraph at the index, taken out; ZelkListException for a bad index.
    Paragraph TakeParagraph(int32_t index);
    // A copy before the paragraph at the index; the count appends.
    void InsertParagraph(int32_t index, const Paragraph& paragraph);
    // A copy at the end; the block grows by its space before and height.
    void AddParagraph(const Paragraph& paragraph);

    // Page space to the block's frame: y mirrored (when the block is), then turned by minus the
    // angle. LocalToPage: mirrored, then turned by the angle. The origin stays where it is.
    Point PageToLocal(const Point& point) const;
    Point LocalToPage(const Point& point) const;
    // The corners (x1, y1), (x1, y2), (x2, y2), (x2, y1), each mapped as a point.
    Quadrangle LocalToPage(const Rectangle& rectangle) const;

    // The words' texts in order, the last space of each paragraph replaced by CR and followed by LF.
    CUString GetText() const;
    // The symbol quadrilaterals of all its words in order.
    std::vector<Quadrangle> GetSymbolQuads() const;
    // All words of all paragraphs in order.
    std::vector<const Word*> GetWords() const;

private:
    float m_left;
    float m_top;
    float m_width;
    float m_height = 0.0f;
    float m_angle;
    bool m_mirrored;
    std::vector<Paragraph> m_paragraphs;
};

} // namespace Zelk
