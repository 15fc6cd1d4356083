#pragma once

// The marked-content elements: MP and DP points, and the BMC ... EMC and BDC ... EMC blocks that
// hold the elements between their operators. They keep tags and properties through a load and
// save and let editors recognise tagged blocks (artifacts, optional content, field appearances);
// they draw nothing themselves and have no bounds of their own. Properties come inline (a
// dictionary the element owns) or as the name of an entry of the resources' Properties; a named
// entry is held as a shared property list, which the element enters in the resources it is
// written with, so that content written anew keeps what its blocks refer to.
#include <memory>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class Resource;

// The common face of the two points: never hit, nothing drawn, no bounds.
class MarkedPoint : public PageElement
{
public:
    const CAString& GetTag() const { return m_tag; }
    bool HitTest(const Point&, PageElement*&, int32_t&) override { return false; }
    void Draw(const DrawContext&) override {}
    void DrawHighlight(const DrawContext&) override {}
    Rectangle GetBoundingRect() const override { return Rectangle(); }

protected:
    MarkedPoint(int32_t kind, const CAString& tag) : PageElement(kind), m_tag(tag) {}

private:
    CAString m_tag;
};

class MPElement : public MarkedPoint
{
public:
    explicit MPElement(const CAString& tag) : MarkedPoint(kElementMarkedPoint, tag) {}
    // From an MP operator; COperation_Exception 58 for any other.
    explicit MPElement(const PDFOperator& op);
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
};

class DPElement : public MarkedPoint
{
public:
    // Inline properties (null for none) or, with no dictionary, the properties' name.
    DPElement(const CAString& tag, std::unique_ptr<PDFObjectDictionary> properties,
              const CAString& propertiesName = {});
    // From a DP operator, copying its dictionary; COperation_Exception 58 for any other.
    explicit DPElement(const PDFOperator& op);
    const CAString& GetPropertiesName() const { return m_propertiesName; }
    const PDFObjectDictionary* GetProperties() const { return m_properties.get(); }
    // The property list the name refers to (null when none was found).
    const std::shared_ptr<Resource>& GetPropertyList() const { return m_propertyList; }
    void SetPropertyList(std::shared_ptr<Resource> list) { m_propertyList = std::move(list); }
    // DP with the dictionary when there is one, else with the name, under which the property
    // list is entered in the resources.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;

private:
    CAString m_propertiesName;
    std::unique_ptr<PDFObjectDictionary> m_properties;
    std::shared_ptr<Resource> m_propertyList;
};

class BMCElement : public PageElementSequence
{
public:
    // An empty block of the tag (such as the block around a field's generated appearance).
    explicit BMCElement(const CAString& tag) : PageElementSequence(kElementMarkedBlock), m_tag(tag) {}
    // From a BMC operator; COperation_Exception 58 for any other.
    explicit BMCElement(const PDFOperator& op);
    const CAString& GetTag() const { return m_tag; }
    // BMC, the elements, EMC.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;

private:
    CAString m_tag;
};

class BDCElement : public PageElementSequence
{
public:
    // An empty block of the tag with inline properties (such as a header's artifact block) or,
    // with no dictionary, the properties' name.
    BDCElement(const CAString& tag, std::unique_ptr<PDFObjectDictionary> properties,
               const CAString& propertiesName = {});
    // From a BDC operator, copying its dictionary; COperation_Exception 58 for any other.
    explicit BDCElement(const PDFOperator& op);
    const CAString& GetTag() const { return m_tag; }
    const CAString& GetPropertiesName() const { return m_propertiesName; }
    const PDFObjectDictionary* GetProperties() const { return m_properties.get(); }
    // The property list the name refers to (null when none was found).
    const std::shared_ptr<Resource>& GetPropertyList() const { return m_propertyList; }
    void SetPropertyList(std::shared_ptr<Resource> list) { m_propertyList = std::move(list); }
    // Optional content that the document's configuration hides: the block keeps its elements
    // (they are written back) but draws and hits nothing.
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    void Draw(const DrawContext& context) override;
    void DrawHighlight(const DrawContext& context) override;
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // BDC with the dictionary or the name (the property list entered in the resources under it),
    // the elements, EMC.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;

private:
    bool m_hidden = false;
    CAString m_tag;
    CAString m_propertiesName;
    std::unique_ptr<PDFObjectDictionary> m_properties;
    std::shared_ptr<Resource> m_propertyList;
};

} // namespace Zelk
