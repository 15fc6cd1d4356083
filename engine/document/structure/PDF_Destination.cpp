/*
 * Converts a PDF destination between its array form, a page followed by a fit name and its
 * numbers, and plain fields. The constructor reads and checks an array, the two factories build
 * XYZ destinations from values, and ToArray writes the array back. The page is held either as a
 * reference or as an index. The flags m_hasLeft and m_hasTop record whether a coordinate was
 * really given, so that a null read in can be written out as null rather than 0.
 */
#include "engine/document/structure/PDF_Destination.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

CPDF_Destination::CPDF_Destination(const CPDF_Array& wrapper, CPDF_File& file)
{
    const std::shared_ptr<PDFObjectArray> array = wrapper.Get_Array(file);
    // The page and the fit name are both read by position below, so fewer than two elements cannot
    // be handled.
    if (!array || array->Count() < 2)
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedDestination,
                                                     "Destination array is broken");
    // The values after the fit name; anything but a number counts as 0 (null among them).
    std::vector<float> numbers;
    // Runs parallel to numbers, with array element n at index n - 2. For [page /XYZ null 700 0]
    // numbers holds 0, 700, 0 and given holds false, true, true.
    std::vector<bool> given;
    for (int32_t at = 2; at < array->Count(); ++at) {
        const PDFObject* element = array->At(at);
        const PDFObjectNumber* number = ObjectCast<PDFObjectInt>(element);
        if (!number)
            number = ObjectCast<PDFObjectReal>(element);
        numbers.push_back(number ? number->GetReal() : 0.0f);
        given.push_back(number != nullptr);
    }

    const PDFObject* page = array->At(0);
    if (const auto* reference = ObjectCast<PDFObjectReference>(page)) {
        // The reference is cloned, so the destination does not depend on the array staying alive.
        m_pageReference = CloneAs(*reference);
    } else if (const auto* index = ObjectCast<PDFObjectInt>(page)) {
        // Clamped, because a plain cast would wrap: 3000000000 becomes 2147483647 and not a
        // negative index.
        m_pageIndex = static_cast<int32_t>(std::clamp<int64_t>(
            index->GetInteger(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        m_pageByIndex = true;
    } else {
        // Any other kind of page ends the reading without an error; the fit name is not checked
        // and the remaining fields keep their initial values.
        return;
    }

    const auto* name = ObjectCast<PDFObjectName>(array->At(1));
    if (!name)
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedDestination, "Destination type not Name");
    const CAString& fit = name->GetName();
    // The element count limits which names are accepted and also guards the indexing: numbers
    // holds Count - 2 values, so three elements allow numbers[0], five allow up to numbers[2] and
    // six up to numbers[3].
    switch (array->Count()) {
    case 2:
        if (fit.EqualsText("Fit"))
            m_fit = kFit;
        else if (fit.EqualsText("FitB"))
            m_fit = kFitB;
        else
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedDestination,
                                                         "Unknown Destination format");
        break;
    case 3:
        if (fit.EqualsText("FitH") || fit.EqualsText("FitBH")) {
            m_fit = fit.EqualsText("FitH") ? kFitH : kFitBH;
            m_top = numbers[0];
            m_hasTop = given[0];
        } else if (fit.EqualsText("FitV") || fit.EqualsText("FitBV")) {
            m_fit = fit.EqualsText("FitV") ? kFitV : kFitBV;
            m_left = numbers[0];
            m_hasLeft = given[0];
        } else {
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedDestination,
                                                         "Unknown Destination format");
        }
        break;
    case 5:
        // m_fit is not assigned here and keeps its initial value. With five elements, a name other
        // than XYZ changes no field and raises nothing.
        if (fit.EqualsText("XYZ")) {
            m_left = numbers[0];
            m_top = numbers[1];
            m_zoom = numbers[2];
            m_hasLeft = given[0];
            m_hasTop = given[1];
        }
        break;
    case 6:
        if (fit.EqualsText("FitR")) {
            m_fit = kFitR;
            // The numbers come as left, bottom, right, top, so the flag for top is the fourth one.
            // Bottom and right have no flag, and a missing one stays 0.
            m_hasLeft = given[0];
            m_hasTop = given[3];
            m_left = numbers[0];
            m_bottom = numbers[1];
            m_right = numbers[2];
            m_top = numbers[3];
        }
        break;
    default:
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedDestination,
                                                     "Wrong Destination Array Count");
    }
}

std::unique_ptr<CPDF_Destination> CPDF_Destination::NewRemoteXYZ(int32_t pageIndex, float left, float top,
                                                                 float zoom)
{
    auto destination = std::make_unique<CPDF_Destination>(FromValues{});
    destination->m_pageIndex = pageIndex;
    // The page is given by number, without a reference, so ToArray writes an integer as the first
    // element.
    destination->m_pageByIndex = true;
    destination->m_left = left;
    destination->m_top = top;
    destination->m_zoom = zoom;
    // Both coordinates count as given even when they are 0. Zoom has no flag, as 0 itself stands
    // for no zoom.
    destination->m_hasLeft = true;
    destination->m_hasTop = true;
    return destination;
}

std::unique_ptr<CPDF_Destination> CPDF_Destination::NewXYZ(const PDFObjectReference& page, float left,
                                                           float top, float zoom)
{
    // The index -1 is only a filler: the reference set below takes its place, and ToArray looks at
    // the reference first.
    std::unique_ptr<CPDF_Destination> destination = NewRemoteXYZ(-1, left, top, zoom);
    destination->m_pageByIndex = false;
    destination->m_pageReference = CloneAs(page);
    return destination;
}

// Builds a new array owned by the caller. Numbers are written as reals even if they were read as
// integers, and [page /XYZ null 700 0] comes back as [page /XYZ null 700 null].
std::unique_ptr<PDFObjectArray> CPDF_Destination::ToArray() const
{
    auto array = std::make_unique<PDFObjectArray>();
    // A reference wins over the index, whatever m_pageByIndex says.
    if (m_pageReference)
        array->AddClone(*m_pageReference);
    else
        array->Add(std::make_unique<PDFObjectInt>(m_pageIndex));
    // A left or top the destination was not given, and a zoom of 0, are written as null.
    auto optional = [&](float value, bool given) {
        // The flag decides and not the value, so a coordinate given as 0 is written as 0.
        if (!given)
            array->Add(std::make_unique<PDFObjectNull>());
        else
            array->Add(std::make_unique<PDFObjectReal>(value));
    };
    auto real = [&](float value) { array->Add(std::make_unique<PDFObjectReal>(value)); };
    auto name = [&](const char* text) { array->Add(std::make_unique<PDFObjectName>(text)); };
    switch (m_fit) {
    case kFit:
        name("Fit");
        break;
    case kFitH:
        name("FitH");
        optional(m_top, m_hasTop);
        break;
    case kFitV:
        name("FitV");
        optional(m_left, m_hasLeft);
        break;
    case kFitR:
        name("FitR");
        // All four sides are written as numbers, whatever the flags say: a rectangle read as null
        // 10 200 300 comes back as 0 10 200 300.
        real(m_left);
        real(m_bottom);
        real(m_right);
        real(m_top);
        break;
    case kFitB:
        name("FitB");
        break;
    case kFitBH:
        name("FitBH");
        optional(m_top, m_hasTop);
        break;
    case kFitBV:
        name("FitBV");
        optional(m_left, m_hasLeft);
        break;
    // Takes in each fit value not listed above, which is how destinations that never had m_fit
    // assigned are written.
    default:
        name("XYZ");
        optional(m_left, m_hasLeft);
        optional(m_top, m_hasTop);
        // The comparison takes the place of a flag: a zoom of 1.5 is written as 1.5, one of 0 as
        // null.
        optional(m_zoom, m_zoom != 0.0f);
        break;
    }
    return array;
}

} // namespace Zelk
