/*
 * Builds marked-content points and blocks from operators and writes them back as operators. The
 * constructors that take an operator check its type through ExpectOperator before reading the tag,
 * name or dictionary from it. When writing, a point adds one operator, while a block adds its
 * opening operator, its elements and EMC, closing the graphics-state levels opened inside before
 * the EMC. For DP and BDC an inline dictionary takes precedence, and only without one is the name
 * obtained from the resources. A hidden BDC block is skipped by drawing, highlighting and hit
 * testing, yet still written.
 */
#include "engine/content/elements/Marked_Content.h"

#include "engine/content/elements/ExpectOperator.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/Marked_Content_Operators.h"
#include "engine/content/resources/PageRepository.h"

namespace Zelk {

namespace {

constexpr const char* kSourceFile = "Marked_Content";

std::unique_ptr<PDFObjectDictionary> CopyOf(const PDFObjectDictionary* properties)
{
    return properties ? CloneAs(*properties) : nullptr;
}

// The operator with the dictionary when there is one, else with the name.
template <class Operator>
std::unique_ptr<PDFOperator> WithProperties(const CAString& tag, const PDFObjectDictionary* properties,
                                            const CAString& name)
{
    // With both a dictionary and a name such as P1, the operator gets the dictionary and P1 is not
    // written.
    if (properties)
        return std::make_unique<Operator>(*properties, tag);
    return std::make_unique<Operator>(tag, name);
}

} // namespace

MPElement::MPElement(const PDFOperator& op)
    : MarkedPoint(
          kElementMarkedPoint,
          ExpectOperator<CPOP_MP>(op, EPOP_MP, kSourceFile, "Operation type mismatch MPElement").GetTag())
{
}

void MPElement::WriteContent(OperatorList& operators, PageRepository&, GraphicsStateStack&, CPDF_File&)
{
    operators.Add(std::make_unique<CPOP_MP>(GetTag()));
}

DPElement::DPElement(const CAString& tag, std::unique_ptr<PDFObjectDictionary> properties,
                     const CAString& propertiesName)
    : MarkedPoint(kElementMarkedPointWithProperties, tag), m_propertiesName(propertiesName),
      m_properties(std::move(properties))
{
}

// The base class is initialised first, so ExpectOperator has already thrown for a wrong type
// before the static_casts below run.
DPElement::DPElement(const PDFOperator& op)
    : MarkedPoint(
          kElementMarkedPointWithProperties,
          ExpectOperator<CPOP_DP>(op, EPOP_DP, kSourceFile, "Operation type mismatch DPElement").GetTag()),
      m_propertiesName(static_cast<const CPOP_DP&>(op).GetPropertyName()),
      m_properties(CopyOf(static_cast<const CPOP_DP&>(op).GetProperties()))
{
}

void DPElement::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack&,
                             CPDF_File&)
{
    // NamePropertyList is called only without a dictionary; the name it returns, not
    // m_propertiesName, is then the one written.
    const CAString name =
        m_properties ? m_propertiesName : resources.NamePropertyList(m_propertyList, m_propertiesName);
    operators.Add(WithProperties<CPOP_DP>(GetTag(), m_properties.get(), name));
}

BMCElement::BMCElement(const PDFOperator& op)
    : PageElementSequence(kElementMarkedBlock),
      m_tag(ExpectOperator<CPOP_BMC>(op, EPOP_BMC, kSourceFile, "Operation type is not EPOP_BMC").GetTag())
{
}

void BMCElement::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                              CPDF_File& file)
{
    // The depth is taken before the elements are written, so that CloseLevels can tell the levels
    // they opened from those already open around the block, and close them ahead of EMC.
    const size_t depth = stack.GetCount();
    operators.Add(std::make_unique<CPOP_BMC>(m_tag));
    WriteElements(operators, resources, stack, file);
    GraphicsState::CloseLevels(operators, stack, depth);
    operators.Add(std::make_unique<CPOP_EMC>());
}

BDCElement::BDCElement(const CAString& tag, std::unique_ptr<PDFObjectDictionary> properties,
                       const CAString& propertiesName)
    : PageElementSequence(kElementMarkedBlockWithProperties), m_tag(tag), m_propertiesName(propertiesName),
      m_properties(std::move(properties))
{
}

// Members are initialised in the order the class declares them: m_tag must stay declared before
// m_propertiesName and m_properties, because its ExpectOperator check is what makes their
// static_casts valid.
BDCElement::BDCElement(const PDFOperator& op)
    : PageElementSequence(kElementMarkedBlockWithProperties),
      m_tag(ExpectOperator<CPOP_BDC>(op, EPOP_BDC, kSourceFile, "Operation type is not EPOP_BDC").GetTag()),
      m_propertiesName(static_cast<const CPOP_BDC&>(op).GetPropertyName()),
      m_properties(CopyOf(static_cast<const CPOP_BDC&>(op).GetProperties()))
{
}

void BDCElement::Draw(const DrawContext& context)
{
    if (!m_hidden)
        PageElementSequence::Draw(context);
}

void BDCElement::DrawHighlight(const DrawContext& context)
{
    if (!m_hidden)
        PageElementSequence::DrawHighlight(context);
}

bool BDCElement::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    // A hidden block returns before the sequence is asked, leaving hit and stamp as they were.
    return !m_hidden && PageElementSequence::HitTest(point, hit, stamp);
}

void BDCElement::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                              CPDF_File& file)
{
    const CAString name =
        m_properties ? m_propertiesName : resources.NamePropertyList(m_propertyList, m_propertiesName);
    const size_t depth = stack.GetCount();
    operators.Add(WithProperties<CPOP_BDC>(m_tag, m_properties.get(), name));
    WriteElements(operators, resources, stack, file);
    GraphicsState::CloseLevels(operators, stack, depth);
    operators.Add(std::make_unique<CPOP_EMC>());
}

} // namespace Zelk
