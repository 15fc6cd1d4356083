#pragma once

// CPDF_Destination: one explicit destination, a page and the way to show it, read from a PDF
// destination array and written back as one. Immutable once read; actions, outline items and
// links share it. It owns a copy of the page reference.
#include <cstdint>
#include <memory>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_Array;
class CPDF_File;

class CPDF_Destination
{
public:
    // The ways to show the page, as stored.
    enum Fit : int32_t
    {
        kXYZ = 0,
        kFit = 1,
        kFitH = 2,
        kFitV = 3,
        kFitR = 4,
        kFitB = 5,
        kFitBH = 6,
        kFitBV = 7,
    };

    // Reads the array the wrapper holds or leads to. The first element is the page, a reference
    // or a zero-based page number; anything else leaves the destination without a page (page
    // index -1, XYZ) and ends reading. Within XYZ, FitH, FitV, FitBH and FitBV a null reads as 0.
    // Raises COutline_Hierarchy_Exception 38: "Destination array is broken" for fewer than two
    // elements (or no array), "Destination type not Name" when the second is no name, "Unknown
    // Destination format" for a two- or three-element array of another fit, "Wrong Destination
    // Array Count" for a count other than 2, 3, 5 or 6. Five or six elements of another fit
    // than XYZ or FitR read as XYZ without values. Raises what the wrapper raises for a
    // reference to something other than an array.
    CPDF_Destination(const CPDF_Array& array, CPDF_File& file);

    // An XYZ destination to the page object at the point (left, top) with the zoom (1 is 100 %).
    static std::unique_ptr<CPDF_Destination> NewXYZ(const PDFObjectReference& page, float left, float top,
                                                    float zoom);
    // The same to the zero-based page index, as a destination in another file names its page.
    static std::unique_ptr<CPDF_Destination> NewRemoteXYZ(int32_t pageIndex, float left, float top,
                                                          float zoom);

    // A new array of the destination: the page (reference, else index), the fit's name and its
    // values as reals; in XYZ, FitH, FitV, FitBH and FitBV a value of 0 is written as null.
    std::unique_ptr<PDFObjectArray> ToArray() const;

    const PDFObjectReference* GetPageReference() const { return m_pageReference.get(); }
    int32_t GetPageIndex() const { return m_pageIndex; }
    bool IsPageByIndex() const { return m_pageByIndex; }
    int32_t GetFit() const { return m_fit; }
    float GetZoom() const { return m_zoom; }
    float GetLeft() const { return m_left; }
    float GetTop() const { return m_top; }
    float GetRight() const { return m_right; }
    float GetBottom() const { return m_bottom; }
    // Whether the array gave the left or the top as a number: a null (or a value left out) keeps
    // the reader's current one, which GetLeft and GetTop cannot tell from 0.
    bool HasLeft() const { return m_hasLeft; }
    bool HasTop() const { return m_hasTop; }

private:
    // Only the factories above make a destination from its values.
    struct FromValues
    {
    };

public:
    explicit CPDF_Destination(FromValues) {}

private:
    std::unique_ptr<PDFObjectReference> m_pageReference;
    int32_t m_pageIndex = -1;
    int32_t m_fit = kXYZ;
    bool m_pageByIndex = false;
    float m_zoom = 0.0f;
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    bool m_hasLeft = false;
    bool m_hasTop = false;
};

} // namespace Zelk
