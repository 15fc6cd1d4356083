/*
 * Decodes the bit-packed data of a patch mesh into points and corner colours, and computes points
 * on the resulting surfaces. DoLoad reads the field widths, the Decode ranges and the functions
 * before it calls Decode, which needs them to size and scale the fields. Decode then walks the
 * stream with ReadBits and MapField, and a patch with a nonzero flag takes one side from the patch
 * before it, so the patches must be read in order. The queries work on the stored patches under
 * the state lock.
 */
#include "engine/content/shading/ShadingCoonsPatch.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// Which points and colours of the previous patch a patch of flag 1, 2 or 3 starts with.
constexpr std::array<std::array<size_t, 4>, 3> kSharedPoints{{{3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}}};
// Corner colours 0, 1, 2 and 3 belong to points 0, 3, 6 and 9, so these rows match the ends of the
// point rows above: flag 1 shares points 3 to 6 and therefore colours 1 and 2.
constexpr std::array<std::array<size_t, 2>, 3> kSharedColours{{{1, 2}, {2, 3}, {3, 0}}};

// A field value mapped onto [dmin, dmax] as 0 ... 2^width − 1.
float MapField(uint32_t value, int32_t width, float dmin, float dmax)
{
    // Worked in double because a float cannot hold every 32-bit value. An 8-bit 51 on [-100, 100]
    // gives -100 + 51 * 200 / 255 = -60. The width must be at least 1, or top would be 0; Decode
    // checks that first.
    const double top = width >= 32 ? 4294967295.0 : static_cast<double>((uint64_t{1} << width) - 1);
    return static_cast<float>(dmin + static_cast<double>(value) * (static_cast<double>(dmax) - dmin) / top);
}

// Cubic Bézier point by its four weights, which sum to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and
// 1/8. The curve starts at p0 and ends at p3, so the order of the arguments sets its direction.
Point Bezier(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float t)
{
    const float s = 1.0f - t;
    const float a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

} // namespace

// Reads a field with its highest bit first, at any bit offset. The whole range is checked before
// the first byte is touched, and value is left alone on failure.
bool ShadingCoonsPatch::ReadBits(std::span<const uint8_t> data, uint64_t bitPosition, int32_t width,
                                 uint32_t& value)
{
    if (width < 1 || width > 32 || bitPosition + static_cast<uint64_t>(width) > uint64_t{data.size()} * 8)
        return false;
    uint64_t result = 0;
    // Each round takes what the current byte still offers. For bytes A5 C0 (hex), position 6 and
    // width 4, it takes 01 from the first byte and 11 from the second, giving 0111 = 7.
    for (int32_t bit = 0; bit < width;) {
        const uint64_t position = bitPosition + static_cast<uint64_t>(bit);
        const int32_t offset = static_cast<int32_t>(position % 8);
        const int32_t take = std::min(8 - offset, width - bit);
        const uint32_t byte = data[static_cast<size_t>(position / 8)];
        result = result << take | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
        bit += take;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

void ShadingCoonsPatch::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    Shading::DoLoad(object, repository);
    m_patches.clear();
    m_decode.clear();
    m_bitsPerCoordinate = m_bitsPerComponent = m_bitsPerFlag = 0;
    std::shared_ptr<PDFObject> holder;
    // Clamped before narrowing, so that a huge number cannot wrap into a plausible width:
    // 4294967304 would become 8, but is held at 64, which Decode rejects. A missing or non-integer
    // entry gives 0, rejected too where the field is needed.
    auto integer = [&](const char* key) {
        const auto* value = ObjectCast<PDFObjectInt>(Entry(object, key, repository, holder));
        return value ? static_cast<int32_t>(std::clamp<int64_t>(value->GetInteger(), -1, 64)) : 0;
    };
    m_bitsPerCoordinate = integer("BitsPerCoordinate");
    m_bitsPerComponent = integer("BitsPerComponent");
    m_bitsPerFlag = integer("BitsPerFlag");
    // The result can be ignored: an entry that is no array leaves m_decode empty, and Decode stops
    // on fewer than four numbers.
    ReadNumbers(object, "Decode", repository, m_decode);
    // Has to come before Decode, where HasFunction settles how many values each corner carries.
    LoadFunctions(Entry(object, "Function", repository, holder), repository);

    auto* stream = ObjectCast<PDFObjectStream>(&object);
    CPDF_File* file = repository.GetFile();
    std::string data;
    // Decode copies what it needs into the patches, so the span may refer to this local buffer.
    // Without a stream or readable data the shading loads with no patches.
    if (stream && file && file->Read_Decoded_Data(*stream, data))
        Decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

void ShadingCoonsPatch::DoUnload()
{
    Shading::DoUnload();
    m_decode.clear();
    m_patches.clear();
    // clear() keeps the capacity, and a large mesh would go on holding its memory after the
    // unload.
    m_patches.shrink_to_fit();
}

// Appends patches until the data or the limit is reached. Bad widths or too short a Decode array
// give no patches, and a bad flag or a cut-off patch ends the reading but keeps those already
// stored.
void ShadingCoonsPatch::Decode(std::span<const uint8_t> data)
{
    const std::shared_ptr<ColorSpace> space = GetColorSpace();
    // With a function each corner has one value, its input; otherwise one per component of the
    // space. With neither, n is 0 and the patches get points but no colours, which is why the
    // component width is checked only for n > 0.
    const size_t n = HasFunction() ? 1 : static_cast<size_t>(space ? space->GetComponentCount() : 0);
    const size_t pointCount = PointsPerPatch();
    if (m_bitsPerFlag < 1 || m_bitsPerFlag > 32 || m_bitsPerCoordinate < 1 || m_bitsPerCoordinate > 32 ||
        (n > 0 && (m_bitsPerComponent < 1 || m_bitsPerComponent > 32)) || m_decode.size() < 4)
        return;
    // Colour components the Decode array has no range for take 0 ... 1.
    auto range = [&](size_t index, float fallback) {
        return index < m_decode.size() ? m_decode[index] : fallback;
    };

    uint64_t position = 0;
    const uint64_t end = uint64_t{data.size()} * 8;
    while (position < end && m_patches.size() < kMaxPatches) {
        uint32_t flag = 0;
        if (!ReadBits(data, position, m_bitsPerFlag, flag) || flag > 3)
            return;
        // A separate cursor runs through the patch; position moves on only once the patch is
        // complete.
        uint64_t bit = position + static_cast<uint64_t>(m_bitsPerFlag);
        Patch patch;
        patch.points.resize(pointCount);
        patch.colours.resize(4 * n);
        size_t firstPoint = 0, firstColour = 0;
        if (flag != 0) {
            // A shared side needs a patch to take it from, so a mesh that starts with a nonzero
            // flag raises instead of loading.
            if (m_patches.empty())
                throw ZelkList<Patch>::ZelkListException{};
            // This reference must not be used past the push_back below, which may move the stored
            // patches.
            const Patch& previous = m_patches.back();
            for (size_t i = 0; i < 4; ++i)
                patch.points[i] = previous.points[kSharedPoints[flag - 1][i]];
            for (size_t k = 0; k < 2; ++k)
                std::copy_n(previous.colours.begin() +
                                static_cast<std::ptrdiff_t>(kSharedColours[flag - 1][k] * n),
                            n, patch.colours.begin() + static_cast<std::ptrdiff_t>(k * n));
            // The copied side fills points 0 to 3 and colours 0 and 1, so the stream holds just
            // the rest: for 12 points, 8 points and 2 colours.
            firstPoint = 4;
            firstColour = 2;
        }
        bool complete = true;
        for (size_t i = firstPoint; i < pointCount && complete; ++i) {
            uint32_t x = 0, y = 0;
            complete =
                ReadBits(data, bit, m_bitsPerCoordinate, x) &&
                ReadBits(data, bit + static_cast<uint64_t>(m_bitsPerCoordinate), m_bitsPerCoordinate, y);
            bit += 2 * static_cast<uint64_t>(m_bitsPerCoordinate);
            patch.points[i] = {MapField(x, m_bitsPerCoordinate, m_decode[0], m_decode[1]),
                               MapField(y, m_bitsPerCoordinate, m_decode[2], m_decode[3])};
        }
        for (size_t k = firstColour; k < 4 && complete; ++k)
            for (size_t j = 0; j < n && complete; ++j) {
                uint32_t value = 0;
                complete = ReadBits(data, bit, m_bitsPerComponent, value);
                bit += static_cast<uint64_t>(m_bitsPerComponent);
                // The first four Decode numbers are the x and y ranges, and component j has the
                // pair after them at 4 + 2j: component 2 uses entries 8 and 9.
                patch.colours[k * n + j] =
                    MapField(value, m_bitsPerComponent, range(4 + 2 * j, 0.0f), range(5 + 2 * j, 1.0f));
            }
        // A patch the data ends inside is dropped: what came before it stays.
        if (!complete)
            return;
        m_patches.push_back(std::move(patch));
        // Every patch starts on a byte boundary; the bits after its last field are padding.
        position = (bit + 7) / 8 * 8;
    }
    // Data that ends exactly with the last allowed patch logs nothing.
    if (position < end && m_patches.size() >= kMaxPatches)
        WriteExecutionLog(CAString("Mesh shading of more than ") + CAString(std::to_string(kMaxPatches)) +
                          " patches: the patches past them are not drawn");
}

// The width as clamped on loading, from -1 to 64 and 0 when missing, so not necessarily one that
// Decode accepts.
int32_t ShadingCoonsPatch::GetBitsPerCoordinate() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_bitsPerCoordinate;
}

int32_t ShadingCoonsPatch::GetBitsPerComponent() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_bitsPerComponent;
}

int32_t ShadingCoonsPatch::GetBitsPerFlag() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_bitsPerFlag;
}

std::vector<float> ShadingCoonsPatch::GetDecode() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_decode;
}

// Copies the whole mesh under the lock; GetPatchCount avoids that when only the number is wanted.
std::vector<ShadingCoonsPatch::Patch> ShadingCoonsPatch::GetPatches() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_patches;
}

int32_t ShadingCoonsPatch::GetPatchCount() const
{
    const ResourceStateLock lock = LockLoaded();
    return static_cast<int32_t>(m_patches.size());
}

std::shared_ptr<Color> ShadingCoonsPatch::ColorAt(float t) const
{
    const ResourceStateLock lock = LockLoaded();
    return ColorOfInputs(std::span<const float>(&t, 1));
}

// Adds the surface between the two u curves to the one between the two v curves and subtracts the
// bilinear surface of the corners, which both contain. At u = v = 0 that is p0 + p0 - p0 = p0.
// Only the outline, points 0 to 11, takes part.
Point ShadingCoonsPatch::SurfacePoint(int32_t k, float u, float v) const
{
    const ResourceStateLock lock = LockLoaded();
    if (k < 0 || static_cast<size_t>(k) >= m_patches.size())
        throw ZelkList<Patch>::ZelkListException{};
    const std::vector<Point>& p = m_patches[static_cast<size_t>(k)].points;
    // The outline runs round the patch, so the sides from 0 to 9 and from 9 to 6 are listed
    // backwards to make opposite curves run the same way.
    const Point c1 = Bezier(p[0], p[11], p[10], p[9], u), c2 = Bezier(p[3], p[4], p[5], p[6], u);
    const Point d1 = Bezier(p[0], p[1], p[2], p[3], v), d2 = Bezier(p[9], p[8], p[7], p[6], v);
    auto blend = [&](auto coordinate) {
        const float bilinear = (1 - v) * ((1 - u) * coordinate(p[0]) + u * coordinate(p[9])) +
                               v * ((1 - u) * coordinate(p[3]) + u * coordinate(p[6]));
        return (1 - v) * coordinate(c1) + v * coordinate(c2) + (1 - u) * coordinate(d1) + u * coordinate(d2) -
               bilinear;
    };
    return {blend([](const Point& q) { return q.x; }), blend([](const Point& q) { return q.y; })};
}

} // namespace Zelk
