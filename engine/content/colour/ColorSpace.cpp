/*
 * Turns the operands of PDF colour operators into colour values, and rows of image samples into
 * ARGB, for the gray, RGB, CMYK and CIE-based spaces, along with the behaviour shared by other
 * families. A single colour goes from ColorOperands into a space's MakeColor, which binds the
 * result to that space. An image row goes through the converter from CreateRowConverter, whose
 * lambda carries its own alpha bits and parameters, so converting never reads the space again.
 * CIE-based spaces reset their parameters on each load before reading the dictionary, and Lab
 * copies them under the state lock before converting.
 */
#include "engine/content/colour/ColorSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorConversion.h"
#include "engine/content/colour/RowConverters.h"
#include "engine/content/operators/Color_Operators.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/NestingGuard.h"

namespace Zelk {

namespace CC = ColorConversion;

// ---- Operands and converters ----

std::span<const float> ColorOperands(const PDFOperator& op)
{
    // The type code alone justifies each static_cast, so a new colour operator has to be listed
    // with the class that really carries its operands. An unlisted type gives an empty span, which
    // MakeColor then reads as zeros.
    switch (op.GetType()) {
    case EPOP_sc:
    case EPOP_SC:
    case EPOP_scn:
    case EPOP_SCN:
        return static_cast<const CPOP_Color_Base&>(op).GetComponents();
    case EPOP_g:
    case EPOP_G:
        return static_cast<const CPOP_Float_Base&>(op).GetValues();
    case EPOP_rg:
    case EPOP_RG:
        return static_cast<const CPOP_Numbers_Base<3>&>(op).GetValues();
    case EPOP_k:
    case EPOP_K:
        return static_cast<const CPOP_Numbers_Base<4>&>(op).GetValues();
    default:
        return {};
    }
}

size_t ColorRowConverter::Convert(std::span<const float> components, std::span<uint32_t> argb) const
{
    size_t count = argb.size();
    // A space of no components would divide by zero here, so argb alone sets its count. With 3
    // components, 10 floats and room for 5 pixels, the count is min(5, 10 / 3) = 3 and the tenth
    // float is left unread.
    if (m_componentCount > 0)
        count = std::min(count, components.size() / static_cast<size_t>(m_componentCount));
    if (count > 0)
        ConvertPixels(components.data(), argb.data(), count);
    return count;
}

bool ColorRowConverter::PrepareLevels(std::span<const float> levels)
{
    // The limit of 256 is what an 8-bit sample code can address. A refused call returns before
    // m_levels is touched, so a table from an earlier call stays in use.
    if (m_componentCount != 1 || levels.empty() || levels.size() > 256)
        return false;
    // The table must have its full size before the conversion, because ConvertPixels writes
    // through the raw pointer and cannot grow it.
    m_levels.assign(levels.size(), 0);
    ConvertPixels(levels.data(), m_levels.data(), levels.size());
    return true;
}

size_t ColorRowConverter::ConvertLevels(std::span<const uint8_t> codes, std::span<uint32_t> argb) const
{
    // This check also keeps size() - 1 below from wrapping round. With 4 levels prepared, code 9
    // reads entry 3.
    if (m_levels.empty())
        return 0;
    const size_t count = std::min(codes.size(), argb.size());
    const size_t last = m_levels.size() - 1;
    for (size_t i = 0; i < count; ++i)
        argb[i] = m_levels[std::min(static_cast<size_t>(codes[i]), last)];
    return count;
}

// ---- ColorSpace ----

namespace {

// How deep the sub-space loads of this thread are nested.
thread_local DepthStack t_subSpaces(ColorSpace::kMaxNesting);

} // namespace

std::shared_ptr<ColorSpace> ColorSpace::LoadSubSpace(PDFObject* object, Repository& repository)
{
    // The guard has to live until GetResource returns: loading the sub-space may come back here
    // for its own sub-space, and the count of those open calls is what ends a space that names
    // itself. A resource of another type becomes null through the cast.
    const NestingGuard level(t_subSpaces);
    if (!object || !level.Entered())
        return nullptr;
    return std::dynamic_pointer_cast<ColorSpace>(repository.GetResource(object, ERK_ColorSpace, 0));
}

std::shared_ptr<Color> ColorSpace::MakeColorAsRead(const PDFOperator& op)
{
    const std::span<const float> operands = ColorOperands(op);
    // The operands are copied, so the colour does not depend on the operator's lifetime. Of 40
    // operands the first 32 are kept.
    std::vector<float> components(
        operands.begin(), operands.begin() + std::min<ptrdiff_t>(std::ssize(operands), kMaxComponents));
    return std::make_shared<ColorAsRead>(Self(), std::move(components));
}

std::shared_ptr<Color> ColorSpace::MakeInitialColor()
{
    if (m_family == kFamilyPattern)
        return std::make_shared<ColorPattern>(Self(), CAString(), nullptr, nullptr);
    // An ICCBased or DeviceN space starts with a count of 0 until it is loaded; the lower bound of
    // 1 still gives the operator one operand.
    std::vector<float> components(static_cast<size_t>(std::clamp(GetComponentCount(), 1, kMaxComponents)),
                                  0.0f);
    // The size is tested as well as the family because SetComponentCount can change the count
    // independently, and index 3 must exist.
    if (m_family == kFamilyDeviceCMYK && components.size() == 4)
        components[3] = 1.0f;
    else if (m_family == kFamilySeparation || m_family == kFamilyDeviceN)
        std::fill(components.begin(), components.end(), 1.0f);
    else if (const auto* lab = dynamic_cast<const ColorSpaceLab*>(this); lab && components.size() == 3) {
        const std::array<int32_t, 4>& range = lab->GetRange();
        // std::clamp is undefined when its low bound exceeds its high one, and the range comes
        // from the document, so the upper bound is raised to at least the lower. A range of 10 to
        // 50 starts a* at 10; a reversed 20 to -20 gives 20.
        components[1] =
            std::clamp(0.0f, static_cast<float>(range[0]), static_cast<float>(std::max(range[0], range[1])));
        components[2] =
            std::clamp(0.0f, static_cast<float>(range[2]), static_cast<float>(std::max(range[2], range[3])));
    }
    const CPOP_sc op(components);
    // A tint transform that does not fit its alternate space raises from MakeColor. Selecting a
    // space must still yield a colour, so the same operands are then kept unconverted.
    try {
        return MakeColor(op);
    } catch (const ZelkList<float>::ZelkListException&) {
        return MakeColorAsRead(op);
    }
}

std::shared_ptr<Color> ColorSpace::MakeColorFromComponents(std::span<const float> components)
{
    const CPOP_sc op(components);
    return MakeColor(op);
}

std::shared_ptr<CPOP_sc> ColorSpace::MakeColorOperator(uint32_t) const
{
    return nullptr;
}

void ColorSpace::KeepArray(const PDFObject& object)
{
    // Only a space without a reference needs the copy, since SavedArray writes the reference
    // whenever there is one. Assigning null also drops an array kept by an earlier load.
    m_array = GetReference() ? nullptr : object.Clone();
}

std::unique_ptr<PDFObject> ColorSpace::SavedArray() const
{
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    // A load replaces m_array through KeepArray, so the clone is taken while the lock is held.
    const ResourceStateLock lock = LockLoaded();
    return m_array ? m_array->Clone() : nullptr;
}

// ---- Device spaces ----

namespace {

// The gray and RGB families share their operators and conversions with their calibrated kin.
std::shared_ptr<CPOP_sc> GrayOperator(uint32_t rgb)
{
    // The gray is the plain mean of the three bytes: 0xFF0000 gives 255 / 3 / 255, about 0.333.
    const float gray = CC::GrayOfRGB(rgb);
    return std::make_shared<CPOP_sc>(std::span<const float>(&gray, 1));
}

std::unique_ptr<ColorRowConverter> GrayConverter(float alpha)
{
    // The alpha byte is worked out once here, not per pixel. Alpha 0.5 truncates to 127, so a gray
    // of 0.5 comes out as 0x7F7F7F7F.
    return MakePixelRowConverter(
        1, [a = CC::AlphaBits(alpha)](const float* c) { return CC::GrayToARGB(a, c[0]); });
}

std::unique_ptr<ColorRowConverter> RGBConverter(float alpha)
{
    return MakePixelRowConverter(
        3, [a = CC::AlphaBits(alpha)](const float* c) { return CC::RGBToARGB(a, c[0], c[1], c[2]); });
}

template <class C> std::shared_ptr<Color> MakeRGB(std::shared_ptr<ColorSpace> space, const PDFOperator& op)
{
    // C selects only the colour class; DeviceRGB and CalRGB read their operands identically, with
    // missing ones as 0.
    const std::span<const float> v = ColorOperands(op);
    return std::make_shared<C>(std::move(space), OperandAt(v, 0), OperandAt(v, 1), OperandAt(v, 2));
}

} // namespace

std::unique_ptr<PDFObject> ColorSpaceDevice::DoSave(ResourceContext&)
{
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    return std::make_unique<PDFObjectName>(m_familyName);
}

std::shared_ptr<CPOP_sc> ColorSpaceDeviceGray::MakeColorOperator(uint32_t rgb) const
{
    return GrayOperator(rgb);
}

std::shared_ptr<Color> ColorSpaceDeviceGray::MakeColor(const PDFOperator& op)
{
    return std::make_shared<ColorDeviceGray>(Self(), OperandAt(ColorOperands(op), 0));
}

std::unique_ptr<ColorRowConverter> ColorSpaceDeviceGray::CreateRowConverter(float alpha)
{
    return GrayConverter(alpha);
}

std::shared_ptr<CPOP_sc> ColorSpaceDeviceRGB::MakeColorOperator(uint32_t rgb) const
{
    const std::array<float, 3> components = CC::RGBOfRGB(rgb);
    return std::make_shared<CPOP_sc>(components);
}

std::shared_ptr<Color> ColorSpaceDeviceRGB::MakeColor(const PDFOperator& op)
{
    return MakeRGB<ColorDeviceRGB>(Self(), op);
}

std::unique_ptr<ColorRowConverter> ColorSpaceDeviceRGB::CreateRowConverter(float alpha)
{
    return RGBConverter(alpha);
}

std::shared_ptr<CPOP_sc> ColorSpaceDeviceCMYK::MakeColorOperator(uint32_t rgb) const
{
    // Pure red, 0xFF0000, becomes C 0, M 1, Y 1 and K 0, K being the smallest of the other three.
    const std::array<float, 4> components = CC::CMYKOfRGB(rgb);
    return std::make_shared<CPOP_sc>(components);
}

std::shared_ptr<Color> ColorSpaceDeviceCMYK::MakeColor(const PDFOperator& op)
{
    const std::span<const float> v = ColorOperands(op);
    return std::make_shared<ColorDeviceCMYK>(Self(), OperandAt(v, 0), OperandAt(v, 1), OperandAt(v, 2),
                                             OperandAt(v, 3));
}

std::unique_ptr<ColorRowConverter> ColorSpaceDeviceCMYK::CreateRowConverter(float alpha)
{
    return MakePixelRowConverter(
        4, [a = CC::AlphaBits(alpha)](const float* c) { return CC::CMYKToARGB(a, c[0], c[1], c[2], c[3]); });
}

// ---- CIE-based spaces ----

namespace {

// The numbers of the dictionary's array entry into values, element by element: an entry that is
// absent or no array, and an element that is no number, keep their defaults.
template <class T, size_t N>
void ReadNumbers(const PDFObjectDictionary& dictionary, const char* key, std::array<T, N>& values)
{
    const auto* array = ObjectCast<PDFObjectArray>(dictionary.Get(key));
    if (!array)
        return;
    // Entries past N are ignored, and a short array leaves the remaining defaults, so callers must
    // set the defaults before calling.
    for (int32_t i = 0; i < array->Count() && i < static_cast<int32_t>(N); ++i) {
        const PDFObject* element = array->At(i);
        // The type test has to come before the static_cast to PDFObjectNumber, which checks
        // nothing itself.
        if (!element || (element->GetType() != EPOT_Int && element->GetType() != EPOT_Real))
            continue;
        const float value = static_cast<const PDFObjectNumber*>(element)->GetReal();
        if constexpr (std::is_integral_v<T>) {
            // Dropping the fraction toward zero, within what the integer holds.
            constexpr float kLimit = 2147483520.0f;
            // The limit is the largest float below 2^31; the next one up would not fit a 32-bit
            // integer and the cast would be undefined. NaN becomes the lower limit, and -100.7
            // becomes -100.
            values[static_cast<size_t>(i)] = static_cast<T>(std::trunc(CC::Clamp(value, -kLimit, kLimit)));
        } else {
            values[static_cast<size_t>(i)] = value;
        }
    }
}

} // namespace

const PDFObjectDictionary* ColorSpaceCIE::LoadCommon(PDFObject& object)
{
    KeepArray(object);
    // The defaults are restored first because a space can be loaded again, and a key now absent
    // would otherwise keep its former value. The dictionary returned belongs to the object passed
    // in, so callers use it only during the load.
    m_whitePoint = {0.9505f, 1.0f, 1.089f};
    m_blackPoint = {0.0f, 0.0f, 0.0f};
    const auto* array = ObjectCast<PDFObjectArray>(&object);
    // Only a direct dictionary: a reference leaves every default.
    const auto* dictionary = array ? ObjectCast<PDFObjectDictionary>(array->At(1)) : nullptr;
    if (dictionary) {
        ReadNumbers(*dictionary, "WhitePoint", m_whitePoint);
        ReadNumbers(*dictionary, "BlackPoint", m_blackPoint);
    }
    return dictionary;
}

std::unique_ptr<PDFObject> ColorSpaceCIE::DoSave(ResourceContext&)
{
    return SavedArray();
}

void ColorSpaceCalGray::DoLoad(PDFObject& object, ResourceContext&)
{
    // LoadCommon resets just the shared parameters, so each family restores its own before
    // reading, even when there is no dictionary.
    m_gamma = 1.0f;
    if (const PDFObjectDictionary* dictionary = LoadCommon(object)) {
        const PDFObject* gamma = dictionary->Get("Gamma");
        if (gamma && (gamma->GetType() == EPOT_Int || gamma->GetType() == EPOT_Real))
            m_gamma = static_cast<const PDFObjectNumber*>(gamma)->GetReal();
    }
}

std::shared_ptr<CPOP_sc> ColorSpaceCalGray::MakeColorOperator(uint32_t rgb) const
{
    return GrayOperator(rgb);
}

std::shared_ptr<Color> ColorSpaceCalGray::MakeColor(const PDFOperator& op)
{
    return std::make_shared<ColorCalGray>(Self(), OperandAt(ColorOperands(op), 0));
}

std::unique_ptr<ColorRowConverter> ColorSpaceCalGray::CreateRowConverter(float alpha)
{
    return GrayConverter(alpha);
}

void ColorSpaceCalRGB::DoLoad(PDFObject& object, ResourceContext&)
{
    m_gamma = {1.0f, 1.0f, 1.0f};
    m_matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (const PDFObjectDictionary* dictionary = LoadCommon(object)) {
        ReadNumbers(*dictionary, "Gamma", m_gamma);
        ReadNumbers(*dictionary, "Matrix", m_matrix);
    }
}

std::shared_ptr<Color> ColorSpaceCalRGB::MakeColor(const PDFOperator& op)
{
    return MakeRGB<ColorCalRGB>(Self(), op);
}

std::unique_ptr<ColorRowConverter> ColorSpaceCalRGB::CreateRowConverter(float alpha)
{
    return RGBConverter(alpha);
}

void ColorSpaceLab::DoLoad(PDFObject& object, ResourceContext&)
{
    m_range = kDefaultRange;
    if (const PDFObjectDictionary* dictionary = LoadCommon(object))
        ReadNumbers(*dictionary, "Range", m_range);
}

std::shared_ptr<Color> ColorSpaceLab::MakeColor(const PDFOperator& op)
{
    const std::span<const float> v = ColorOperands(op);
    return std::make_shared<ColorLab>(Self(), OperandAt(v, 0), OperandAt(v, 1), OperandAt(v, 2));
}

CC::LabParameters ColorSpaceLab::GetParameters() const
{
    // Both members are copied under one lock, so a reload cannot pair the white point of one load
    // with the range of another.
    const ResourceStateLock lock = LockLoaded();
    CC::LabParameters parameters;
    parameters.whitePoint = m_whitePoint;
    parameters.range = m_range;
    return parameters;
}

CC::LabParameters ColorSpaceLab::ParametersOf(const ColorSpace* space)
{
    // An ICCBased space over another is followed as far as spaces may nest.
    std::shared_ptr<ColorSpace> held;
    for (int32_t depth = 0; space && depth <= kMaxNesting; ++depth) {
        if (const auto* lab = dynamic_cast<const ColorSpaceLab*>(space))
            return lab->GetParameters();
        const auto* iccBased = dynamic_cast<const ColorSpaceICCBased*>(space);
        if (!iccBased)
            break;
        // held keeps the alternate alive while space points to it. GetAlternate runs on the old
        // space before the assignment releases that one. A null alternate ends the loop and gives
        // the defaults.
        held = iccBased->GetAlternate();
        space = held.get();
    }
    return CC::LabParameters();
}

std::unique_ptr<ColorRowConverter> ColorSpaceLab::CreateRowConverter(float alpha)
{
    const CC::LabParameters parameters = GetParameters();
    // The matrix depends only on the white point, so it is computed once and stored in the lambda
    // with a copy of the parameters.
    return MakePixelRowConverter(
        3, [a = CC::AlphaBits(alpha), parameters, matrix = CC::LabXyzToLinearRgb(parameters)](const float* c) {
            // ClampLab changes its arguments and the input row is const, hence the local copies.
            // LabToARGB expects clamped values: with the default range, L 120 and a -150 become
            // 100 and -100.
            float l = c[0], la = c[1], lb = c[2];
            CC::ClampLab(parameters, l, la, lb);
            return CC::LabToARGB(a, parameters, matrix, l, la, lb);
        });
}

} // namespace Zelk
