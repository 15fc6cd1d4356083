#pragma once

// Text block building: turns the text runs of a page's element tree into the page's text blocks.
// Runs are grouped by orientation; each group is read top to bottom, lines are stacked into
// blocks, and a block is cut into paragraphs where the line spacing, the alignment or the
// wrapping changes. Building changes the page content (empty runs deleted, runs split at spaces,
// runs moved by the final layout); the blocks refer to the page's runs and own nothing of it.
#include <functional>

namespace Zelk {

class PageElementSequence;
class TextBlock;

// Told, after each block built, the share of the page done since its last call, in percent; the
// calls for one page add up to 100.
using TextBuildProgress = std::function<void(float)>;

// Builds the blocks of the element tree's runs in orientation order (upright before mirrored,
// angles ascending), each group top to bottom, handing each block to add as it is made. A page
// without runs makes no block and reports its whole progress at once. Engine errors of the run
// operations pass out; the blocks handed over until then stay with the caller.
void BuildTextBlocksOf(PageElementSequence& elements, const std::function<void(TextBlock)>& add,
                       const TextBuildProgress& progress);

} // namespace Zelk
