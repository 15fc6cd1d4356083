#pragma once

// Whether two page elements drawn on different pages look the same and stand at the same place:
// clip lists, image elements, text runs and text objects. Header and footer recognition and the
// document comparison decide with these which content repeats. ImageComparison is one comparison
// pass over images: it serialises each picture once and compares the pictures of two elements
// that draw the same image XObject without looking at their pixels. It borrows the elements it
// is shown and must not outlive them.
#include <cstdint>
#include <map>
#include <vector>

namespace Zelk {

class ClipList;
class CPhrase;
class ImageSamples;
class PageElement;
class TextObject;

// An absent list counts as an empty one; otherwise the same number of clips, path clips pairwise
// of equal paths, and any two clips that are not path clips equal.
bool ClipListsEqual(const ClipList* first, const ClipList* second);

// The same font size on the page (exactly), the same font display name (byte for byte) and the
// same fill colour in red, green and blue with each run's own fill opacity (alpha not compared).
bool RunFontsEqual(const CPhrase& first, const CPhrase& second);

// The same text, exactly the same bounding rectangle, RunFontsEqual, and the same mirroring and
// exactly the same rotation of their matrices.
bool RunsEqual(const CPhrase& first, const CPhrase& second);

// Equal clip lists and the same runs in any order: each run of the second takes the first run of
// the first that equals it and is not taken yet, so a duplicated run needs a duplicate.
bool TextObjectsEqual(const TextObject& first, const TextObject& second);

// ImageComparison::ImageElementsEqual in a pass of its own.
bool ImageElementsEqual(const PageElement& first, const PageElement& second);

class ImageComparison
{
public:
    // Both inline images, or both drawing image XObjects; matrices within 0.01 in every value;
    // the same picture; equal clip lists.
    bool ImageElementsEqual(const PageElement& first, const PageElement& second);
    // Whether both elements are images (inline, or of an image XObject) of the same picture,
    // wherever they stand: the same image XObject, or the same bytes of their bitmaps as 24-bit
    // BMP files. A picture that cannot be serialised equals none.
    bool SamePicture(const PageElement& first, const PageElement& second);

private:
    // The picture's BMP bytes, made once per pass; null when it cannot be serialised.
    const std::vector<uint8_t>* BmpBytes(ImageSamples* samples);

    // Keyed by the samples, so that elements drawing one image XObject share an entry.
    std::map<const ImageSamples*, std::vector<uint8_t>> m_bytes;
};

} // namespace Zelk
