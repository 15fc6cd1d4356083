#pragma once

// The marked-content operators: marked-content points (MP, DP) and sequences (BMC, BDC ... EMC).
// DP and BDC carry their properties either as the name of a property list in the resources or
// as a copy of an inline dictionary.
#include <memory>

#include "engine/content/operators/Operator_Bases.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPOP_MP : public CPOP_Name_Base
{
public:
    explicit CPOP_MP(const CAString& tag) : CPOP_Name_Base(EPOP_MP, "MP", tag) {}
    const CAString& GetTag() const { return GetName(); }
};

class CPOP_BMC : public CPOP_Name_Base
{
public:
    explicit CPOP_BMC(const CAString& tag) : CPOP_Name_Base(EPOP_BMC, "BMC", tag) {}
    const CAString& GetTag() const { return GetName(); }
};

// A tag with properties: a property-list name, or an inline dictionary (the name then empty).
class CPOP_Properties_Base : public PDFOperator
{
public:
    const CAString& GetTag() const { return m_tag; }
    const CAString& GetPropertyName() const { return m_propertyName; }
    // The inline properties (lent); null when the properties are named.
    const PDFObjectDictionary* GetProperties() const { return m_properties.get(); }

protected:
    CPOP_Properties_Base(EPOP type, const CAString& tag, const CAString& propertyName)
        : PDFOperator(type), m_tag(tag), m_propertyName(propertyName)
    {
    }
    CPOP_Properties_Base(EPOP type, const PDFObjectDictionary& properties, const CAString& tag)
        : PDFOperator(type), m_tag(tag), m_properties(CloneAs(properties))
    {
    }
    // The tag, a space, the dictionary or the property-list name, a space and the keyword; an
    // empty name is written as the lone "/".
    void WriteOperands(OutputBuffer& out, const char* keyword) const;

private:
    CAString m_tag;
    CAString m_propertyName;
    std::unique_ptr<PDFObjectDictionary> m_properties;
};

class CPOP_DP : public CPOP_Properties_Base
{
public:
    CPOP_DP(const CAString& tag, const CAString& propertyName) : CPOP_Properties_Base(EPOP_DP, tag, propertyName) {}
    CPOP_DP(const PDFObjectDictionary& properties, const CAString& tag)
        : CPOP_Properties_Base(EPOP_DP, properties, tag)
    {
    }
    // Nothing when the tag is empty: a point without a tag marks nothing.
    void Write(OutputBuffer& out) const override;
};

class CPOP_BDC : public CPOP_Properties_Base
{
public:
    CPOP_BDC(const CAString& tag, const CAString& propertyName) : CPOP_Properties_Base(EPOP_BDC, tag, propertyName)
    {
    }
    CPOP_BDC(const PDFObjectDictionary& properties, const CAString& tag)
        : CPOP_Properties_Base(EPOP_BDC, properties, tag)
    {
    }
    // Always written, so that it stays paired with its EMC.
    void Write(OutputBuffer& out) const override { WriteOperands(out, "BDC"); }
};

ZELK_KEYWORD_OPERATOR(CPOP_EMC, EPOP_EMC, "EMC");

} // namespace Zelk
