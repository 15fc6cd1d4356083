#pragma once

// HeaderArtifact: a header or footer as a page's content stores it, a marked-content sequence
// "/Artifact <</Type /Pagination /Subtype /Header>> BDC" whose one element draws a form XObject.
// Read from a loaded page, it holds copies of the form's text objects and images placed in page
// space (through the form's matrix and the placing element's), so that artifacts of different
// pages and a block's own content compare as they show. It borrows the artifact element of the
// page and owns the copies, which a block built from it takes over.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/elements/PageElementSequence.h"

namespace Zelk {

class BDCElement;
class Colontitle;
class CPDF_File;
class Page;

class HeaderArtifact
{
public:
    // The header artifacts among the page's top-level elements, in content order. An artifact
    // whose form holds anything but text objects and images, or one placed other than where its
    // form content stands while that content clips, is none: it stays page content.
    static std::vector<std::unique_ptr<HeaderArtifact>> FindOnPage(Page& page);
    // The artifact the element is; null when it is none.
    static std::unique_ptr<HeaderArtifact> Read(PageElement& element, CPDF_File* file);

    // The page's element; only while it is on the page (Forget lets it go).
    BDCElement& GetElement() const { return *m_element; }
    // The copies stay; the page's element is no longer the artifact's to name.
    void Forget() { m_element = nullptr; }
    // The form's text objects and images in form order, copied into page space.
    const std::vector<std::unique_ptr<PageElement>>& GetContent() const { return m_content; }
    // Nothing to show: no element, or one text object without runs.
    bool IsEmpty() const;
    // The same number of elements, each of this one finding an unused equal element of the other
    // of the same kind (text objects by TextObjectsEqual, images by ImageElementsEqual).
    bool Equals(const HeaderArtifact& other) const;
    // Whether the artifact shows the block: one element more than the block has images, every
    // text object equal to the block's text object and every image equal to one of the block's.
    bool Shows(Colontitle& block) const;
    // Hands the copies to the block: the runs of the text objects to its text, the images to the
    // end of its image list.
    void MoveInto(Colontitle& block);

private:
    explicit HeaderArtifact(BDCElement& element) : m_element(&element) {}

    BDCElement* m_element;
    std::vector<std::unique_ptr<PageElement>> m_content;
};

} // namespace Zelk
