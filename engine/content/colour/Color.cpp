/*
 * Turns colour values into what their users need: packed ARGB, brushes and pens for drawing, and
 * operators or arrays for writing back. The base class builds these from two virtual calls,
 * GetComponents for writing and ToARGB for painting, so a subclass overrides a step where its
 * colour differs. Channel arithmetic is left to ColorConversion, and anything that depends on the
 * space's parameters or palette is asked of the shared space object. Indexed, Separation and
 * DeviceN values hand painting to a second colour, while patterns replace both the writing and the
 * painting defaults.
 */
#include "engine/content/colour/Color.h"

#include <typeinfo>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/colour/ColorConversion.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/operators/Color_Operators.h"
#include "engine/content/resources/Repository.h"

namespace Zelk {

namespace CC = ColorConversion;

// ---- Color ----

Color::~Color() = default;

void Color::WriteComponents(OperatorList& list, bool stroke, std::span<const float> values)
{
    if (stroke)
        list.Add(std::make_unique<CPOP_SC>(values));
    else
        list.Add(std::make_unique<CPOP_sc>(values));
}

// The vector from GetComponents is a temporary that lives until WriteComponents returns, which
// covers the span taken over it.
void Color::WriteOperators(OperatorList& list, bool stroke) const
{
    WriteComponents(list, stroke, GetComponents());
}

// The call is virtual, so a class with its own operator form, such as a pattern with scn, keeps
// that form here too.
void Color::WriteDeviceOperators(OperatorList& list, bool stroke) const
{
    WriteOperators(list, stroke);
}

std::unique_ptr<PDFObjectArray> Color::ToPDFArray() const
{
    auto array = std::make_unique<PDFObjectArray>();
    for (float component : GetComponents())
        array->Add(std::make_unique<PDFObjectReal>(component));
    return array;
}

// The tests run in a needed order: null first, since typeid of a null pointer's target throws, and
// the component vectors, which cost an allocation each, last. Spaces are compared by address, so
// two separately built spaces with the same content make unequal colours.
bool Color::IsEqual(const std::shared_ptr<Color>& other) const
{
    // Values of one space may be of different classes (a space whose parts are missing makes
    // DeviceGray values): those are different colours, never read as this class.
    return other && other->m_space == m_space && typeid(*other) == typeid(*this) &&
           other->GetComponents() == GetComponents();
}

bool Color::SetFromRGB(uint32_t)
{
    return false;
}

std::shared_ptr<Brush> Color::CreateBrush(float alpha) const
{
    return std::make_shared<Brush>(ToARGB(alpha));
}

std::shared_ptr<Pen> Color::CreatePen(float alpha) const
{
    return std::make_shared<Pen>(ToARGB(alpha), 1.0f);
}

std::shared_ptr<Color> Color::FromArray(PDFObject* object, Repository& repository)
{
    // Keeps a loaded object alive to the end of the function, because object and array are raw
    // pointers into it.
    std::shared_ptr<PDFObject> held;
    if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        held = repository.LoadObject(*reference);
        object = held.get();
    }
    const auto* array = ObjectCast<PDFObjectArray>(object);
    if (!array)
        return nullptr;
    // Gathers the numbers before choosing a space, as their count alone decides it: [1 0 0] gives
    // DeviceRGB, while an empty array reaches the default case and gives null. A fifth number ends
    // the loop at once.
    std::vector<float> numbers;
    for (const auto& element : *array) {
        if (element->GetType() == EPOT_Int || element->GetType() == EPOT_Real)
            numbers.push_back(static_cast<const PDFObjectNumber*>(element.get())->GetReal());
        if (numbers.size() > 4)
            return nullptr;
    }
    ColorSpaceRepository& spaces = repository.GetColorSpaces();
    // Points at the repository's own shared pointer, so choosing a space makes no extra reference
    // to it.
    const std::shared_ptr<ColorSpace>* space = nullptr;
    switch (numbers.size()) {
    case 1:
        space = &spaces.GetDeviceGray();
        break;
    case 3:
        space = &spaces.GetDeviceRGB();
        break;
    case 4:
        space = &spaces.GetDeviceCMYK();
        break;
    default:
        return nullptr;
    }
    // The operator is a local carrier for the operands MakeColor reads; it joins no operator list.
    const CPOP_SC op(numbers);
    return (*space)->MakeColor(op);
}

// ---- Device and calibrated colours ----

uint32_t ColorGrayBase::ToARGB(float alpha) const
{
    return CC::GrayToARGB(CC::AlphaBits(alpha), m_gray);
}

// Changes the value in place and keeps its space, so every holder of the shared pointer sees the
// new gray.
bool ColorGrayBase::SetFromRGB(uint32_t rgb)
{
    m_gray = CC::GrayOfRGB(rgb);
    return true;
}

uint32_t ColorRGBBase::ToARGB(float alpha) const
{
    // For example 1, 0.5, 0 with alpha 1 gives 0xFFFF7F00, as 0.5 times 255 is 127.5 and is cut to
    // 127.
    return CC::RGBToARGB(CC::AlphaBits(alpha), m_r, m_g, m_b);
}

bool ColorRGBBase::SetFromRGB(uint32_t rgb)
{
    const std::array<float, 3> c = CC::RGBOfRGB(rgb);
    m_r = c[0];
    m_g = c[1];
    m_b = c[2];
    return true;
}

std::shared_ptr<ColorDeviceGray> ColorDeviceGray::FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb)
{
    return std::make_shared<ColorDeviceGray>(std::move(space), CC::GrayOfRGB(rgb));
}

// Writes the stored gray, not GetComponents. ColorAsRead overrides this because its stored gray is
// a fixed 0 and its operands are kept elsewhere.
void ColorDeviceGray::WriteDeviceOperators(OperatorList& list, bool stroke) const
{
    if (stroke)
        list.Add(std::make_unique<CPOP_G>(GetGray()));
    else
        list.Add(std::make_unique<CPOP_g>(GetGray()));
}

std::shared_ptr<ColorDeviceRGB> ColorDeviceRGB::FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb)
{
    const std::array<float, 3> c = CC::RGBOfRGB(rgb);
    return std::make_shared<ColorDeviceRGB>(std::move(space), c[0], c[1], c[2]);
}

void ColorDeviceRGB::WriteDeviceOperators(OperatorList& list, bool stroke) const
{
    if (stroke)
        list.Add(std::make_unique<CPOP_RG>(GetRed(), GetGreen(), GetBlue()));
    else
        list.Add(std::make_unique<CPOP_rg>(GetRed(), GetGreen(), GetBlue()));
}

std::shared_ptr<ColorDeviceCMYK> ColorDeviceCMYK::FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb)
{
    const std::array<float, 4> c = CC::CMYKOfRGB(rgb);
    return std::make_shared<ColorDeviceCMYK>(std::move(space), c[0], c[1], c[2], c[3]);
}

// Not virtual, so a caller holding a CMYK value gets k or K whatever a subclass does with
// WriteDeviceOperators.
void ColorDeviceCMYK::WriteCMYKOperators(OperatorList& list, bool stroke) const
{
    if (stroke)
        list.Add(std::make_unique<CPOP_K>(m_c, m_m, m_y, m_k));
    else
        list.Add(std::make_unique<CPOP_k>(m_c, m_m, m_y, m_k));
}

void ColorDeviceCMYK::WriteDeviceOperators(OperatorList& list, bool stroke) const
{
    WriteCMYKOperators(list, stroke);
}

uint32_t ColorDeviceCMYK::ToARGB(float alpha) const
{
    return CC::CMYKToARGB(CC::AlphaBits(alpha), m_c, m_m, m_y, m_k);
}

bool ColorDeviceCMYK::SetFromRGB(uint32_t rgb)
{
    const std::array<float, 4> c = CC::CMYKOfRGB(rgb);
    m_c = c[0];
    m_m = c[1];
    m_y = c[2];
    m_k = c[3];
    return true;
}

std::shared_ptr<ColorCalGray> ColorCalGray::FromRGB(std::shared_ptr<ColorSpace> space, uint32_t rgb)
{
    return std::make_shared<ColorCalGray>(std::move(space), CC::GrayOfRGB(rgb));
}

// ---- Lab ----

ColorLab::ColorLab(std::shared_ptr<ColorSpace> space, float l, float a, float b)
    : Color(std::move(space)), m_l(l), m_a(a), m_b(b)
{
    // Clamps the members in place. The base class is built first, so the space can already be read
    // here; a later SetColorSpace does not clamp again.
    CC::ClampLab(ColorSpaceLab::ParametersOf(GetColorSpace().get()), m_l, m_a, m_b);
}

uint32_t ColorLab::ToARGB(float alpha) const
{
    return CC::LabToARGB(CC::AlphaBits(alpha), ColorSpaceLab::ParametersOf(GetColorSpace().get()), m_l, m_a,
                         m_b);
}

// ---- Indexed, Separation, DeviceN: through the base or alternate colour ----

uint32_t ColorShownAsOther::ToARGB(float alpha) const
{
    // Without a shown colour the result is black that keeps the alpha: alpha 0.5 gives 0x7F000000.
    return m_shown ? m_shown->ToARGB(alpha) : CC::GrayToARGB(CC::AlphaBits(alpha), 0.0f);
}

// Asks the shown colour for the brush itself rather than its ARGB, so an override there takes
// effect. The fallback calls the virtual ToARGB above and so ends in the same black.
std::shared_ptr<Brush> ColorShownAsOther::CreateBrush(float alpha) const
{
    return m_shown ? m_shown->CreateBrush(alpha) : Color::CreateBrush(alpha);
}

std::shared_ptr<Pen> ColorShownAsOther::CreatePen(float alpha) const
{
    return m_shown ? m_shown->CreatePen(alpha) : Color::CreatePen(alpha);
}

bool ColorIndexed::SetFromRGB(uint32_t rgb)
{
    // The cast fails when the value is bound to a space of another class, and the index then
    // becomes 0. The result is true in either case, so it does not tell whether the palette held
    // the colour.
    const auto* space = dynamic_cast<const ColorSpaceIndexed*>(GetColorSpace().get());
    m_index = space ? space->FindPaletteIndex(rgb) : 0;
    return true;
}

// ---- Pattern ----

std::vector<float> ColorPattern::GetComponents() const
{
    // With no underlying colour the list is empty, and WriteOperators then writes the name alone.
    return m_underlying ? m_underlying->GetComponents() : std::vector<float>();
}

void ColorPattern::WriteOperators(OperatorList& list, bool stroke) const
{
    const std::vector<float> components = GetComponents();
    if (stroke)
        list.Add(std::make_unique<CPOP_SCN>(components, m_name));
    else
        list.Add(std::make_unique<CPOP_scn>(components, m_name));
}

// The underlying components are left out. Color::FromArray gives null for such an array, since it
// holds no number.
std::unique_ptr<PDFObjectArray> ColorPattern::ToPDFArray() const
{
    auto array = std::make_unique<PDFObjectArray>();
    array->Add(std::make_unique<PDFObjectLiteral>(m_name));
    return array;
}

bool ColorPattern::IsEqual(const std::shared_ptr<Color>& other) const
{
    // Casting a null pointer gives null, so this one test also guards the use of other below.
    const auto* pattern = dynamic_cast<const ColorPattern*>(other.get());
    if (!pattern || other->GetColorSpace() != GetColorSpace())
        return false;
    // The underlying colour's own IsEqual returns false for null, which covers another pattern
    // that has no underlying colour.
    if (m_underlying && !m_underlying->IsEqual(pattern->m_underlying))
        return false;
    return pattern->m_pattern == m_pattern && pattern->m_name == m_name;
}

uint32_t ColorPattern::ToARGB(float) const
{
    return 0xFFFFFFFFu;
}

// Replaces the base version, which would paint the opaque white of ToARGB; here the alpha byte is
// zero.
std::shared_ptr<Brush> ColorPattern::CreateBrush(float) const
{
    return std::make_shared<Brush>(0x00000000u);
}

// Goes through CreateBrush so that strokes stay as transparent as fills; the base version would
// make a white pen from ToARGB.
std::shared_ptr<Pen> ColorPattern::CreatePen(float alpha) const
{
    return Pen::PenFromBrush(CreateBrush(alpha), 1.0f);
}

} // namespace Zelk
