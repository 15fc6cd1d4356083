/*
 * Lays out, turns and edits a column of paragraphs, and converts between the block's upright frame
 * and the page. Layout places the paragraphs from the stored corner and width and derives the
 * height, while the two conversions depend on the angle and mirroring alone. SetAngle moves the
 * runs itself. Inserting or taking out a paragraph changes just the list, so Layout has to follow
 * before places and height fit the new contents.
 */
#include "engine/editing/text/TextBlock.h"

#include <algorithm>

#include "engine/content/text/Phrase.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

// The result is in the block's own frame, so a turned or mirrored block needs LocalToPage to find
// where it stands on the page.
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

void TextBlock::Layout()
{
    // The width must be settled before the second loop passes it to the paragraphs. With indents
    // of 10 and 5, a first-line indent of 20 and a first word 80 wide, the block becomes at least
    // 115 wide. A negative first-line indent is not subtracted.
    for (const Paragraph& paragraph : m_paragraphs) {
        const ParagraphAttributes& a = paragraph.GetAttributes();
        for (int32_t w = 0; w < paragraph.GetWordCount(); ++w) {
            float wanted = a.leftIndent + paragraph.GetWord(w).GetSize().width + a.rightIndent;
            if (w == 0 && a.firstLineIndent > 0.0f)
                wanted += a.firstLineIndent;
            if (wanted > m_width)
                m_width = wanted;
        }
    }
    m_height = 0.0f;
    float y = m_top;
    for (Paragraph& paragraph : m_paragraphs) {
        paragraph.GetAttributes().left = m_left;
        paragraph.GetAttributes().top = y;
        paragraph.Layout(m_width);
        // With a top of 700 and paragraphs 30 and 20 high, the second with 10 before it, the
        // second is given the top 670 and the height ends at 60.
        m_height += paragraph.GetHeight() + paragraph.GetAttributes().spaceBefore;
        y = m_top - m_height;
    }
}

void TextBlock::SetAngle(float angle)
{
    // The block turns about its own centre, as a person turns a thing on a desk: each run turns
    // about the page's origin, then all move back by what that moved the centre.
    const Point centre = LocalToPage({m_left + m_width / 2.0f, m_top - m_height / 2.0f});
    Matrix rotation;
    rotation.Rotate(angle - m_angle, false);
    Point turnedCentre = centre;
    rotation.TransformPoint(turnedCentre);
    const Point shift{centre.x - turnedCentre.x, centre.y - turnedCentre.y};
    // Taken to the page while m_angle still holds the old angle. An unmirrored block at 0 degrees
    // with corner (0, 20), width 100 and height 20, turned to 180, has its centre at (50, 10), a
    // shift of (100, 20) and its corner at (100, 0) on the page.
    Point corner = LocalToPage({m_left, m_top});
    rotation.TransformPoint(corner);
    const auto turn = [&](CPhrase* run) {
        Matrix& matrix = run->GetState().ctm;
        // The turn is measured from the run's own rotation, not the block's, so a run that was
        // slightly off the block's angle ends exactly on the new one.
        matrix.Rotate(angle - matrix.Decompose().rotation, false);
        matrix.Translate(shift.x, shift.y, false);
    };
    for (Paragraph& paragraph : m_paragraphs)
        for (Word& word : paragraph.GetWords()) {
            for (WordPart& part : word.GetParts())
                turn(part.GetPhrase());
            turn(word.GetTrailer().GetPhrase());
        }
    m_angle = angle;
    // PageToLocal reads m_angle, so the new angle has to be stored first. In the example above the
    // corner becomes (-100, 0) in the new frame.
    const Point topLeft = PageToLocal({corner.x + shift.x, corner.y + shift.y});
    m_left = topLeft.x;
    m_top = topLeft.y;
}

std::vector<CPhrase*> TextBlock::GetRuns() const
{
    std::vector<CPhrase*> runs;
    for (const Paragraph& paragraph : m_paragraphs)
        for (const Word& word : paragraph.GetWords()) {
            for (const WordPart& part : word.GetParts())
                runs.push_back(part.GetPhrase());
            if (!word.GetTrailer().HasOwner())
                runs.push_back(word.GetTrailer().GetPhrase());
        }
    return runs;
}

bool TextBlock::UsesRun(const CPhrase* run) const
{
    for (const Paragraph& paragraph : m_paragraphs)
        for (const Word& word : paragraph.GetWords())
            if (word.UsesRun(run))
                return true;
    return false;
}

Paragraph TextBlock::TakeParagraph(int32_t index)
{
    if (index < 0 || index >= GetParagraphCount())
        throw ZelkListException{index};
    // Copied before the erase, which destroys the element and shifts the later ones, so references
    // to them no longer fit. The block's height stays as it was.
    Paragraph paragraph = m_paragraphs[static_cast<size_t>(index)];
    m_paragraphs.erase(m_paragraphs.begin() + index);
    return paragraph;
}

void TextBlock::InsertParagraph(int32_t index, const Paragraph& paragraph)
{
    if (index < 0 || index > GetParagraphCount())
        throw ZelkListException{index};
    m_paragraphs.insert(m_paragraphs.begin() + index, paragraph);
}

void TextBlock::AddParagraph(const Paragraph& paragraph)
{
    m_paragraphs.push_back(paragraph);
    m_height += paragraph.GetAttributes().spaceBefore + paragraph.GetHeight();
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
        // Without words nothing would be appended, and the replacement below would hit the
        // previous paragraph's line feed or an empty string.
        if (paragraph.GetWordCount() == 0)
            continue;
        for (const Word& word : paragraph.GetWords())
            text += word.GetText().View();
        // Words "one " and "two " give "one two" followed by CR and LF.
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

// The pointers lead into the paragraphs' own word lists, so they hold only until paragraphs or
// words are added, removed or moved.
std::vector<const Word*> TextBlock::GetWords() const
{
    std::vector<const Word*> words;
    for (const Paragraph& paragraph : m_paragraphs)
        for (const Word& word : paragraph.GetWords())
            words.push_back(&word);
    return words;
}

} // namespace Zelk
