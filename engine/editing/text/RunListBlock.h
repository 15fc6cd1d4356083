#pragma once

// A text block made of a list of runs, whatever their former layout (merging several blocks into
// one): the runs in reading order are turned to the first run's orientation and cut into words at
// their space runs, which become one left-aligned paragraph that the block layout places anew.
// The runs stay the page's; the block owns only a synthetic space at its end.
#include <vector>

#include "engine/editing/text/TextBlock.h"

namespace Zelk {

class CPhrase;

// Whether the first run reads before the second: on one line (bottoms within 0.15 of the taller
// box's height) the one further left, else the higher one.
bool RunReadsBefore(const CPhrase& first, const CPhrase& second);

// The runs (each space alone in a run, as page building leaves them) sorted stably by
// RunReadsBefore, their character and word spacing set to 0, mirrored and turned to the first
// run's orientation, made one paragraph and laid out. The runs are changed in place, in the page
// content too; the list must not be empty.
TextBlock MakeTextBlockFromRuns(std::vector<CPhrase*> runs);

} // namespace Zelk
