#pragma once

// The bounds on what drawing a page may cost, whatever its file asks for: each is a count a file
// chooses (nesting, clips, remembered results) and the reason for its value. Every part of the
// renderer that bounds such a count takes its figure from here, so that the bounds are read and
// tuned together.
#include <cstddef>

namespace Zelk {

// Graphics states saved by q and not yet restored by Q that the content loader keeps. Real files
// nest a few dozen levels; past this, further q are counted (so that each Q still finds its
// level) but save nothing, and their Q restore nothing: a file of a hundred thousand nested q
// would otherwise hold a hundred thousand saved states.
inline constexpr size_t kBudgetSavedStates = 4096;

// Intersected clips a canvas keeps as shapes before it turns them into one coverage mask of the
// page: cairo intersects every shape again for each drawing, so a file that adds clip after clip
// would make every later element cost all of them.
inline constexpr size_t kBudgetClipShapes = 32;

// Clips a canvas remembers as combined (by the list of clips and the clip and transform they
// started from), so that the elements that share a list of clips combine it once, not each
// again. Each may hold a coverage mask of the page, so they are few; elements come in order and
// the nearest lists are the ones reused.
inline constexpr size_t kBudgetRememberedClips = 8;

} // namespace Zelk
