#pragma once

// What the engine's caches may keep, each figure with the reason for it, so that they are read
// and tuned together. Every cache takes its bound from here; the bounds on what drawing a page
// may cost (nesting, clips, pictures) are in
// engine/content/canvas/DrawingBudgets.h, and the bound on one stream's decoded size in
// engine/objects/filters/DecodeLimit.h.
#include <cstddef>
#include <cstdint>

namespace Zelk {

// Object streams of one file whose decoded bytes are kept (ObjectStreamCache), and those bytes
// together: reading a member never decodes its stream again while the stream is among the few
// used last. The stream used last is kept whatever its size. Drawing a page reads from a few
// streams at a time: a 236-page manual at 150 dpi decodes 45 streams with 4 kept and 28 with
// 16, for 0.2 % more instructions and 0.3 MB less peak heap (7.16 -> 6.85 MB); the first 200
// pages of a 2,415-page reference decode 120 instead of 95 (0.4 % more instructions, peak heap
// 11.41 -> 11.12 MB). A save lifts the count (KeepAnyNumber).
inline constexpr size_t kBudgetObjectStreams = 4;
inline constexpr size_t kBudgetObjectStreamBytes = size_t{64} << 20;

// Sets of image attributes (colour keys, remap table, colour matrix) whose prepared pixels one
// image keeps (AttributedPixelsCache), and the bytes all images of the process keep together: an
// image redrawn or placed many times is not prepared again, and zooming keeps a few reductions.
inline constexpr size_t kBudgetAttributedPixelSets = 4;
inline constexpr size_t kBudgetAttributedPixelBytes = size_t{256} << 20;

// Bytes that every bitmap kept for reuse holds together in the process (BitmapLedger): forms
// rendered at a scale, the soft masks made from them, tiling pattern cells and glyph masks. When
// one more would pass it, the ones used least recently go first, whichever cache keeps them.
// Room for two of the largest form bitmaps, or a few full pages at print resolution, beside the
// glyph masks' own share: what is drawn now is worth keeping, and a file of hundreds of soft
// masks or patterns, each a page-sized bitmap, is drawn with the oldest of them dropped. One
// budget for all, not one each: the caches of one page are used together, so a cache that is
// not used now gives its room to the one that is. (The prepared pixels of images have their own
// budget, kBudgetAttributedPixelBytes: one scanned page alone needs more than this.)
inline constexpr size_t kBudgetKeptBitmapBytes = size_t{72} << 20;

// Pixels of one bitmap a form keeps (32 MB of ARGB; a bigger form is drawn directly every time),
// and the bitmaps one form keeps, for as many scales. Together they count against
// kBudgetKeptBitmapBytes.
inline constexpr int64_t kBudgetFormBitmapPixels = 8388608;
inline constexpr size_t kBudgetFormBitmaps = 4;

// The bitmaps one tiling pattern keeps, for as many scales and colours.
inline constexpr size_t kBudgetPatternBitmaps = 4;

// Bytes of glyph masks shared by every thread (GlyphMaskCache), their records and index counted,
// a share of kBudgetKeptBitmapBytes that text never passes however little else is kept: enough
// for the glyphs a page of text uses at screen and print sizes. With a run's glyphs placed at
// four places along a line at most, a 236-page manual at 150 dpi makes 2,800 masks (1.3 MB) in
// all; with this budget 20 of its pages at 600 dpi make 4 masks more than with 8 MiB (with half
// of it, 90 more), and a book of 117 pages with maps draws 0.3 % more instructions at 150 dpi
// (0.4 % with half). Small beside a page's own pixels: pages are drawn one after another, and
// masks of pages already drawn only add to the peak of the next.
inline constexpr size_t kBudgetGlyphMaskBytes = size_t{1} << 20;
static_assert(kBudgetGlyphMaskBytes < kBudgetKeptBitmapBytes);

} // namespace Zelk
