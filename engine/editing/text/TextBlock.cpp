#include "engine/editing/text/TextBlock.h"

#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

Rectangle TextBlock::GetRect() const
{
    // The default rectangle has both flags set; assigning the coordinates keeps them.
    Rectangle rectangle;
    rectangle.x1 = m_left;
    rectangle.y1 = m_top - m_height;
    rectangle.x2 = m_left + m_width;
    rectangle.y2 = m_top;
    return rectangle;
}

Point TextBlock::PageToLocal(const Point& point) const
{
    // As a run's upright frame is made: mirrored first, then turned back.
    Matrix toLocal;
    if (m_mirrored)
        toLocal.Mirror(false, true, false);
    toLocal.Rotate(-m_angle, false);
    Point local = point;
    toLocal.TransformPoint(local);
    return local;
}

Point TextBlock::LocalToPage(const Point& point) const
{
    // The inverse of PageToLocal: turned first, then mirrored. (Mirroring first would turn a
    // mirrored block by twice its angle on the way back.)
    Matrix toPage;
    toPage.Rotate(m_angle, false);
    if (m_mirrored)
        toPage.Mirror(false, true, false);
    Point page = point;
    toPage.TransformPoint(page);
    return page;
}

Quadrangle TextBlock::LocalToPage(const Rectangle& rectangle) const
{
    Quadrangle corners(rectangle);
    for (Point& corner : corners.points)
        corner = LocalToPage(corner);
    return corners;
}

CUString TextBlock::GetText() const
{
    std::u16string text;
    for (const Paragraph& paragraph : m_paragraphs) {
        if (paragraph.GetWordCount() == 0)
            continue;
        for (const Word& word : paragraph.GetWords())
            text += word.GetText().View();
        text.back() = u'\r';
        text.push_back(u'\n');
    }
    return CUString(text);
}

std::vector<Quadrangle> TextBlock::GetSymbolQuads() const
{
    std::vector<Quadrangle> quads;
    for (const Word* word : GetWords()) {
        std::vector<Quadrangle> own = word->GetSymbolQuads();
        quads.insert(quads.end(), own.begin(), own.end());
    }
    return quads;
}

std::vector<const Word*> TextBlock::GetWords() const
{
    std::vector<const Word*> words;
    for (const Paragraph& paragraph : m_paragraphs)
        for (const Word& word : paragraph.GetWords())
            words.push_back(&word);
    return words;
}

} // namespace Zelk
