/*
 * Turns a loose list of text runs into one laid-out text block. The runs are first sorted into
 * reading order, and the union of their boxes and the first run's orientation are taken while
 * their matrices are still untouched. One pass then normalizes each run and gathers word parts
 * until a space run closes the word. The finished paragraph goes into a block that places the runs
 * anew.
 */
#include "engine/editing/text/RunListBlock.h"

#include <algorithm>
#include <cmath>

#include "engine/content/text/Phrase.h"

namespace Zelk {

bool RunReadsBefore(const CPhrase& first, const CPhrase& second)
{
    const Rectangle a = first.GetBoundingRect();
    const Rectangle b = second.GetBoundingRect();
    // With box heights 10 and 12 the tolerance is 1.8, so bottoms at 100 and 101 count as one line
    // and the left edges decide.
    const float d = 0.15f * std::max(std::fabs(a.y2 - a.y1), std::fabs(b.y2 - b.y1));
    if (a.y1 > b.y1 - d && a.y1 < b.y1 + d)
        return a.x1 < b.x1;
    return a.y1 > b.y1;
}

TextBlock MakeTextBlockFromRuns(std::vector<CPhrase*> runs)
{
    std::stable_sort(runs.begin(), runs.end(),
                     [](const CPhrase* a, const CPhrase* b) { return RunReadsBefore(*a, *b); });
    Rectangle box = runs.front()->GetBoundingRect();
    for (const CPhrase* run : runs) {
        const Rectangle own = run->GetBoundingRect();
        box.x1 = std::min(box.x1, own.x1);
        box.y1 = std::min(box.y1, own.y1);
        box.x2 = std::max(box.x2, own.x2);
        box.y2 = std::max(box.y2, own.y2);
    }
    // Read before the loop, which rewrites the matrices, so every run is turned to the same
    // target.
    const MatrixDecomposition orientation = runs.front()->GetCtm().Decompose();

    ParagraphAttributes attributes;
    attributes.left = box.x1;
    attributes.top = box.y2;
    Paragraph paragraph(attributes);
    std::vector<WordPart> parts;
    for (CPhrase* run : runs) {
        CText_Params& text = run->TextStateRef();
        text.SetCharacterSpacing(0.0f);
        text.SetWordSpacing(0.0f);
        // The advances held the old spacing.
        run->UpdateSymbolMetrics();
        Matrix& matrix = run->GetState().ctm;
        if (matrix.Decompose().mirrored != orientation.mirrored)
            matrix.Mirror(false, true, true);
        // Decomposed again because mirroring may have changed the rotation; the turn is the
        // difference still left.
        matrix.Rotate(orientation.rotation - matrix.Decompose().rotation, false);
        if (run->GetSymbolCount() == 1 && run->GetSymbol(0).IsSpace()) {
            WordTrailer trailer;
            trailer.InitSimple(run, 0.0f);
            // Runs a, b, space, c give a word of parts a and b closed by the space, then a word of
            // c. A space with no parts gathered makes a word without parts.
            paragraph.GetWords().emplace_back(std::move(parts), std::move(trailer));
            parts.clear();
        } else {
            parts.emplace_back(0.0f, run);
        }
    }
    // Text that does not end in a space run leaves parts over, and their word needs a trailer too.
    if (!parts.empty())
        paragraph.GetWords().emplace_back(std::move(parts), WordTrailer::SyntheticSpace(*runs.back(), 0.0f));

    TextBlock block({box.x1, box.y2}, std::fabs(box.x2 - box.x1), orientation.rotation, orientation.mirrored);
    block.AddParagraph(paragraph);
    block.Layout();
    return block;
}

} // namespace Zelk
