#pragma once

// ContentLoadContext: the interpreter's state while a content stream is loaded into page
// elements, made by PageElementSequence::LoadContent and shared by the nested loads of its
// marked-content blocks: the two text matrices, the current graphics and text states, the open
// text object and the open path (both owned here until they are appended), the q/Q save stack
// and how deep marked content is nested.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/text/FontCodeMemo.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

class PageRepository;
class Repository;

struct ContentLoadContext
{
    // Marked-content blocks nest no deeper than this, so that a crafted stream cannot exhaust
    // the stack: a deeper BMC or BDC makes no block (what it holds loads into the deepest one)
    // and the load ends with CContent_Stream_Exception 50 once everything is loaded.
    static constexpr int32_t kMaxMarkedContentNesting = 256;

    // Identity text matrices, the default graphics state of the document's repository, the
    // default text state, nothing open, a stack of its one bottom entry.
    explicit ContentLoadContext(Repository& repository) : state(std::make_unique<GraphicsState>(repository))
    {
    }

    // Starts from the state a placer's content is shown in: its colours, line and text
    // parameters and font. The placement (CTM and clip) and the compositing (opacities, blend
    // mode, soft mask) stay the defaults: the placing element applies them to the content as a
    // whole.
    void Inherit(const GraphicsState& placing, const CText_Params* placingText)
    {
        GraphicsState inherited(placing);
        inherited.ctm = Matrix();
        inherited.clipList.reset();
        inherited.softMask.reset();
        inherited.blendMode = 0;
        inherited.fillAlpha = 1.0f;
        inherited.strokeAlpha = 1.0f;
        *state = inherited;
        if (placingText)
            *textState = *placingText;
    }

    Matrix textLineMatrix;
    Matrix textMatrix;
    std::unique_ptr<GraphicsState> state;
    std::unique_ptr<CText_Params> textState = std::make_unique<CText_Params>();
    // The text object between BT and ET; null outside one.
    std::unique_ptr<TextObject> currentText;
    // Set while currentText was opened by text shown outside BT ... ET, as if a BT stood before
    // it: it ends at the next BT or ET, or at the end of the content.
    bool implicitText = false;
    // The path since its first construction operator; null when none is open.
    std::unique_ptr<VectorImage> currentPath;
    // Points and subpaths the open path named so far; past kBudgetPathPoints or
    // kBudgetPathSubpaths it is refused: dropped at once, its further construction operators
    // ignored, and its painting operator (and clip) paints nothing.
    size_t pathPoints = 0;
    size_t pathSubpaths = 0;
    bool pathRefused = false;
    // Whether any path of the content was refused: the elements then lack it, so the content
    // they would write is not the content read.
    bool pathDropped = false;
    // The transform from the content's space to the device it is drawn on; none when not known
    // (content placed by a form, or read for no particular device).
    std::optional<Matrix> device;
    GraphicsStateStack stack;
    // The q past kBudgetSavedStates levels not yet closed by their Q: counted, not saved; and
    // whether any was met (the elements after their Q then hold states the content did not set).
    size_t unsavedLevels = 0;
    bool statesUnsaved = false;
    // How many BMC or BDC blocks are open around the operator being loaded.
    int32_t markedContentDepth = 0;
    // The BMC and BDC beyond the nesting limit still open, whose EMC closes no block; and
    // whether any was met.
    int32_t flattenedMarkedContent = 0;
    bool markedContentFlattened = false;
    // What the load's one-byte fonts told of the codes shown so far.
    FontCodeMemo fontCodes;
    // The setting the load's last run was given, for the next run shown in the same.
    PhraseSharing phraseSharing;
    // The runs of the TJ being loaded, the vector reused from one TJ to the next.
    std::vector<std::unique_ptr<CPhrase>> tjRuns;
    // The fonts Tf selected so far by name, kept when selecting a font counts no use (asked once:
    // fontUsesCounted), so that a name is looked up under the document's lock once per load.
    std::map<CAString, std::shared_ptr<FontResource>> selectedFonts;
    std::optional<bool> fontUsesCounted;
    // The list being loaded when the loader was given it to drop from: each operator goes as soon
    // as it is loaded, so that a content's operators and its elements are never all held at once.
    // Null when the operators stay the caller's.
    OperatorList* spentOperators = nullptr;
};

// The path budgets loading holds paths to: kBudgetPathPoints and kBudgetPathSubpaths, unless a
// test lowered them (to check the bound without a content stream of millions of operators);
// SetPathBudgets(0, 0) restores them. Process-wide.
void SetPathBudgets(size_t points, size_t subpaths);

// The font text shows in when the content selected none: TimesRoman from the document's
// repository, entered in the resource dictionary under a name of its own, at size 0. An empty
// record (no name, no font) when the font cannot be made.
CZelk_Font LoadDefaultFont(PageRepository& resources);

} // namespace Zelk
