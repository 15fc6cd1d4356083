#pragma once

// CPOP_BI: an inline image, the whole of BI, its dictionary, ID, the data and EI, as one
// operator. The entries keep what the content wrote, abbreviations included (/G, /Fl, /DCT):
// expanding them is the inline image element's work. The operator owns its objects and data.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPOP_BI : public PDFOperator
{
public:
    CPOP_BI() : PDFOperator(EPOP_BI) {}

    int32_t GetBitsPerComponent() const { return m_bitsPerComponent; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsImageMask() const { return m_imageMask; }
    bool IsInterpolate() const { return m_interpolate; }
    const CAString& GetIntent() const { return m_intent; }
    // The entries held as objects (lent; null when absent). A colour space, filter or decode
    // parameters entry may be held in both forms; the array form is the one written, except
    // for the decode parameters, where the dictionary is.
    const PDFObjectName* GetColorSpaceName() const { return m_colorSpaceName.get(); }
    const PDFObjectArray* GetColorSpaceArray() const { return m_colorSpaceArray.get(); }
    const PDFObject* GetDecode() const { return m_decode.get(); }
    const PDFObjectDictionary* GetDecodeParms() const { return m_decodeParms.get(); }
    const PDFObjectArray* GetDecodeParmsArray() const { return m_decodeParmsArray.get(); }
    const PDFObjectName* GetFilterName() const { return m_filterName.get(); }
    const PDFObjectArray* GetFilterArray() const { return m_filterArray.get(); }
    // The image data as the content holds it (still encoded when a filter is given).
    const std::string& GetData() const { return m_data; }
    int32_t GetDataLength() const { return static_cast<int32_t>(m_data.size()); }

    void SetBitsPerComponent(int32_t bits) { m_bitsPerComponent = bits; }
    void SetWidth(int32_t width) { m_width = width; }
    void SetHeight(int32_t height) { m_height = height; }
    void SetImageMask(bool mask) { m_imageMask = mask; }
    void SetInterpolate(bool interpolate) { m_interpolate = interpolate; }
    void SetIntent(const CAString& intent) { m_intent = intent; }
    void SetColorSpaceName(std::unique_ptr<PDFObjectName> name) { m_colorSpaceName = std::move(name); }
    void SetColorSpaceArray(std::unique_ptr<PDFObjectArray> array) { m_colorSpaceArray = std::move(array); }
    void SetDecode(std::unique_ptr<PDFObject> decode) { m_decode = std::move(decode); }
    void SetDecodeParms(std::unique_ptr<PDFObjectDictionary> parms) { m_decodeParms = std::move(parms); }
    void SetDecodeParmsArray(std::unique_ptr<PDFObjectArray> parms) { m_decodeParmsArray = std::move(parms); }
    void SetFilterName(std::unique_ptr<PDFObjectName> name) { m_filterName = std::move(name); }
    void SetFilterArray(std::unique_ptr<PDFObjectArray> array) { m_filterArray = std::move(array); }
    void SetData(std::string data) { m_data = std::move(data); }

    // "BI", the entries in their abbreviated keys (W, H and BPC always, BPC 1 for a mask that
    // gave none; the others when held), "ID", the data unchanged and "EI", each of the three
    // keywords on a line of its own.
    void Write(OutputBuffer& out) const override;

private:
    int32_t m_bitsPerComponent = 0;
    std::unique_ptr<PDFObjectName> m_colorSpaceName;
    std::unique_ptr<PDFObjectArray> m_colorSpaceArray;
    std::unique_ptr<PDFObject> m_decode;
    std::unique_ptr<PDFObjectDictionary> m_decodeParms;
    std::unique_ptr<PDFObjectArray> m_decodeParmsArray;
    std::unique_ptr<PDFObjectName> m_filterName;
    std::unique_ptr<PDFObjectArray> m_filterArray;
    int32_t m_height = 0;
    bool m_imageMask = false;
    CAString m_intent;
    bool m_interpolate = false;
    int32_t m_width = 0;
    std::string m_data;
};

} // namespace Zelk
