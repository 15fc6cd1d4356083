#pragma once

// PDFPageLabels: the label text of every page, made once from the catalog's PageLabels when the
// document opens, and the two questions the page view asks of it: the label of a page, and the
// page that carries a label. Read only. The document holds it by shared pointer; the file is
// borrowed and must outlive it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

class PDFPageLabels
{
public:
    // The numeric part of a label never grows longer than this: a number whose Roman numeral or
    // letters would (St values in the millions make megabytes per page) is written in decimal.
    static constexpr int32_t kMaxNumberLength = 100;

    // Labels for a document of pageCount pages from its PageLabels entry (a dictionary or a
    // reference to one; null for none). Without a Nums array of pairs at the top (a tree of Kids
    // included) there are no labels. Pairs whose start is no integer from 0 to the page count,
    // or whose range is neither a dictionary nor a reference, are left out; the ranges are taken
    // in the order of their starts, so every page has exactly one label. Raises
    // CObjects_Exception 15 or 16 for a range of the wrong form (see LoadRange).
    PDFPageLabels(int32_t pageCount, CPDF_File& file, const PDFObject* pageLabels);
    // An instance without labels.
    explicit PDFPageLabels(CPDF_File& file) : m_file(&file) {}

    // The labels as the document uses them: an instance without labels when the range errors
    // above (or any other engine error) occur while reading, so that a malformed range removes
    // every label rather than the document.
    static std::shared_ptr<PDFPageLabels> Create(int32_t pageCount, CPDF_File& file,
                                                 const PDFObject* pageLabels);

    bool HasLabels() const { return m_hasLabels; }
    // The label of the page numbered from 1: empty without labels; the page number in decimal
    // beyond the labelled pages.
    CUString GetLabel(int32_t pageNumber) const;
    // The page (numbered from 1) of the first label equal to the text, 0 when none. Without
    // labels, the number the text's leading decimal digits give (0 when there are none).
    int32_t FindPage(const CUString& label) const;

    // The numeric part of a label: the number in the style the name gives (D decimal, R and r
    // Roman numerals, A and a letters); empty for another name or a number that has no Roman
    // numeral or letters (below 1). Raises CObjects_Exception 15 "Page Labels: Object type isn't
    // name" when the style is no name.
    static CUString MakeNumberingStyledString(const PDFObject& style, int64_t number);

private:
    // Appends the labels of the pages from index begin up to end: from the range dictionary
    // (null for plain page numbers) its prefix P, style S and start St. Raises CObjects_Exception
    // 15 "Page Labels: Object type isn't name" for a Type that is no name, 16 "Page Labels:
    // Object value is not PageLabel" for another Type, 15 "Page Labels: Object type isn't Literal
    // or Hex_String" for a prefix that is no string.
    void LoadRange(const PDFObjectDictionary* range, int32_t begin, int32_t end);
    bool Load(int32_t pageCount, const PDFObject* pageLabels);

    CPDF_File* m_file;
    std::vector<CUString> m_labels;
    bool m_hasLabels = false;
};

} // namespace Zelk
