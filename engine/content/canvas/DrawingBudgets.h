#pragma once

// The bounds on what drawing a page may cost, whatever its file asks for: each is a count a file
// chooses (nesting, clips, remembered results) and the reason for its value. What the bitmaps
// kept for reuse hold together is bounded with the caches, in CacheBudgets.h. Every part of the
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

// Straight edges of a clip shape that a canvas walks to tell whether an element lies wholly
// inside it (and so can be drawn without cairo intersecting it with the clip). The walk costs a
// pass over the edges per element; a shape of more is intersected by cairo as before.
inline constexpr size_t kBudgetClipOutlineEdges = 65'536;

// Clips a canvas remembers as combined (by the list of clips and the clip and transform they
// started from), so that the elements that share a list of clips combine it once, not each
// again. Each may hold a coverage mask of the page, so they are few; elements come in order and
// the nearest lists are the ones reused.
inline constexpr size_t kBudgetRememberedClips = 8;

// Pixels of one image picture held decoded. A page scanned at 600 dpi has some 35 million; a
// picture of more is decoded reduced by a power of two in each direction until it fits (JPEG
// through the library's scaled decoding, Flate samples averaged block by block as they are
// inflated, 1-bit samples counted into levels from their packed bits), never held whole: a file
// of a few kilobytes may name a picture of billions of pixels. Drawing reduces further when the picture is
// drawn smaller still.
inline constexpr size_t kBudgetImagePixels = size_t{36} << 20;

// Patches of one mesh shading, and points and subpaths of one path (or clip), that a page draws.
// Real meshes hold thousands of patches and real paths hundreds of thousands of points; a few
// kilobytes of compressed content can name tens of millions, which cost minutes to draw and,
// handed whole to cairo's scan converter, gigabytes. A mesh keeps its first patches; a path past
// either count is dropped whole (painted nothing, clipping nothing); both say so in the
// execution log.
inline constexpr size_t kBudgetMeshPatches = 200'000;
inline constexpr size_t kBudgetPathPoints = 2'000'000;
inline constexpr size_t kBudgetPathSubpaths = 250'000;

// How many times over a mesh's patches may span the device area they are drawn on (the sum of
// each patch's bounds, within the area) before the mesh is painted by our own scan conversion
// instead of cairo's. cairo's cost follows what a patch spans, not what it covers: a real mesh
// tiles the area about once, while a few kilobytes can name a hundred thousand patches folded
// across the whole page, each costing cairo as much as a page.
inline constexpr size_t kBudgetMeshSpans = 8;
// Pixels that the triangles of a mesh painted by our own scan conversion cover together, counted
// with overlaps: a page at 300 dpi covered eight times over. A mesh covering more is painted into
// a bitmap reduced until it fits, then drawn scaled up.
inline constexpr size_t kBudgetMeshPixels = size_t{64} << 20;

} // namespace Zelk
