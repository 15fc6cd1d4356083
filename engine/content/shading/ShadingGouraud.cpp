/*
 * Decodes the bit streams of Gouraud triangle meshes (shading types 4 and 5) into shared vertex
 * arrays and triangles that refer to their corners by index. Loading reads the common entries,
 * lets the subclass read its own layout entry, then hands the decoded bytes to the subclass's
 * DecodeTriangles. Both decoders pull vertices through ReadVertex, which keeps points and colour
 * values in step, and themselves settle only how vertices join into triangles. A truncated stream
 * ends the mesh early and keeps the triangles already complete.
 */
#include "engine/content/shading/ShadingGouraud.h"

#include <algorithm>
#include <limits>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/shading/ShadingCoonsPatch.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// A field value mapped onto [dmin, dmax] as 0 ... 2^width − 1.
float MapField(uint32_t value, int32_t width, float dmin, float dmax)
{
    // The largest value the width can hold, so the extremes land on dmin and dmax: with 8 bits
    // over -100 ... 100, 0 gives -100, 51 gives -60 and 255 gives 100. The sum is done in double
    // because a float cannot hold every 32-bit value exactly.
    const double top = width >= 32 ? 4294967295.0 : static_cast<double>((uint64_t{1} << width) - 1);
    return static_cast<float>(dmin + static_cast<double>(value) * (static_cast<double>(dmax) - dmin) / top);
}

bool ValidWidth(int32_t width)
{
    return width >= 1 && width <= 32;
}

// An integer entry clamped to [low, high]; 0 when absent or not an integer.
int32_t IntegerEntry(const PDFObject* value, int64_t low, int64_t high)
{
    // Clamping keeps a huge entry from wrapping in the cast. The bit widths are clamped to -1 ...
    // 64, so an entry of 100 becomes 64 and still fails ValidWidth, as does the 0 of an absent
    // one.
    const auto* integer = ObjectCast<PDFObjectInt>(value);
    return integer ? static_cast<int32_t>(std::clamp<int64_t>(integer->GetInteger(), low, high)) : 0;
}

} // namespace

// The arrays are emptied first so that a reload does not append to the old mesh. The order of the
// rest matters: m_components depends on the functions being loaded, and DecodeTriangles depends on
// m_components and on what LoadLayout read.
void ShadingTriangleMesh::DoLoad(PDFObject& object, ResourceContext& context)
{
    Repository& repository = Repository::Of(context);
    Shading::DoLoad(object, repository);
    m_decode.clear();
    m_points.clear();
    m_colours.clear();
    m_triangles.clear();
    std::shared_ptr<PDFObject> holder;
    m_bitsPerCoordinate = IntegerEntry(Entry(object, "BitsPerCoordinate", repository, holder), -1, 64);
    m_bitsPerComponent = IntegerEntry(Entry(object, "BitsPerComponent", repository, holder), -1, 64);
    ReadNumbers(object, "Decode", repository, m_decode);
    LoadFunctions(Entry(object, "Function", repository, holder), repository);
    LoadLayout(object, repository);

    const std::shared_ptr<ColorSpace> space = GetColorSpace();
    // With a function each vertex carries a single value, the function's input t. With neither a
    // function nor a colour space the count is 0: points are still decoded, but DrawShading paints
    // nothing.
    m_components =
        HasFunction() ? 1 : static_cast<size_t>(space ? std::max(space->GetComponentCount(), 0) : 0);
    auto* stream = ObjectCast<PDFObjectStream>(&object);
    CPDF_File* file = repository.GetFile();
    std::string data;
    if (CanDecode() && stream && file && file->Read_Decoded_Data(*stream, data))
        DecodeTriangles(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    m_points.shrink_to_fit();
    m_colours.shrink_to_fit();
    m_triangles.shrink_to_fit();
}

void ShadingTriangleMesh::DoUnload()
{
    Shading::DoUnload();
    m_decode.clear();
    m_points = {};
    m_colours = {};
    m_triangles = {};
}

bool ShadingTriangleMesh::CanDecode() const
{
    // Without colour values no component field is read, so its width does not matter. The four
    // Decode entries are the x and y ranges, which ReadVertex indexes without checking.
    return ValidWidth(m_bitsPerCoordinate) && (m_components == 0 || ValidWidth(m_bitsPerComponent)) &&
           m_decode.size() >= 4;
}

// Reads one vertex, starting after any flag, all or nothing: on false the arrays and bitPosition
// are as they were, so callers undo only the vertices read before it.
bool ShadingTriangleMesh::ReadVertex(std::span<const uint8_t> data, uint64_t& bitPosition)
{
    // A vertex costs two coordinates plus its colour values; the mesh stops growing before the
    // total passes kMaxValues.
    if (m_points.size() * 2 + m_colours.size() + 2 + m_components > kMaxValues)
        return false;
    uint64_t bit = bitPosition;
    uint32_t x = 0, y = 0;
    if (!ShadingCoonsPatch::ReadBits(data, bit, m_bitsPerCoordinate, x) ||
        !ShadingCoonsPatch::ReadBits(data, bit + static_cast<uint64_t>(m_bitsPerCoordinate),
                                     m_bitsPerCoordinate, y))
        return false;
    bit += 2 * static_cast<uint64_t>(m_bitsPerCoordinate);
    const size_t colourStart = m_colours.size();
    for (size_t j = 0; j < m_components; ++j) {
        uint32_t value = 0;
        if (!ShadingCoonsPatch::ReadBits(data, bit, m_bitsPerComponent, value)) {
            // The point is added last, so only the colour values already pushed need taking back.
            m_colours.resize(colourStart);
            return false;
        }
        bit += static_cast<uint64_t>(m_bitsPerComponent);
        // Components the Decode array has no range for take 0 ... 1.
        const size_t low = 4 + 2 * j;
        // The colour ranges follow the four coordinate entries in pairs: component 0 uses entries
        // 4 and 5, component 1 uses 6 and 7.
        m_colours.push_back(MapField(value, m_bitsPerComponent, low < m_decode.size() ? m_decode[low] : 0.0f,
                                     low + 1 < m_decode.size() ? m_decode[low + 1] : 1.0f));
    }
    m_points.push_back({MapField(x, m_bitsPerCoordinate, m_decode[0], m_decode[1]),
                        MapField(y, m_bitsPerCoordinate, m_decode[2], m_decode[3])});
    // Each vertex is padded to a whole byte: a 2-bit flag, two 12-bit coordinates and three 8-bit
    // components end at bit 50, and the next vertex starts at 56.
    bitPosition = (bit + 7) / 8 * 8;
    return true;
}

// Cuts both arrays back to the first count vertices. No triangle may refer to a dropped one, since
// the indices are not adjusted.
void ShadingTriangleMesh::DropVertices(size_t count)
{
    if (count < m_points.size()) {
        m_points.resize(count);
        m_colours.resize(count * m_components);
    }
}

int32_t ShadingTriangleMesh::GetBitsPerCoordinate() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_bitsPerCoordinate;
}

int32_t ShadingTriangleMesh::GetBitsPerComponent() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_bitsPerComponent;
}

std::vector<float> ShadingTriangleMesh::GetDecode() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_decode;
}

int32_t ShadingTriangleMesh::GetTriangleCount() const
{
    const ResourceStateLock lock = LockLoaded();
    return static_cast<int32_t>(m_triangles.size());
}

std::vector<ShadingTriangleMesh::Triangle> ShadingTriangleMesh::GetTriangles() const
{
    const ResourceStateLock lock = LockLoaded();
    std::vector<Triangle> triangles;
    triangles.reserve(m_triangles.size());
    for (const auto& corners : m_triangles) {
        Triangle& triangle = triangles.emplace_back();
        for (size_t k = 0; k < 3; ++k) {
            triangle.points[k] = m_points[corners[k]];
            // A vertex's colour values start at its index times m_components; the copy lists them
            // corner by corner.
            const auto first = m_colours.begin() + static_cast<std::ptrdiff_t>(corners[k] * m_components);
            triangle.colours.insert(triangle.colours.end(), first,
                                    first + static_cast<std::ptrdiff_t>(m_components));
        }
    }
    return triangles;
}

// ---- Type 4 ----

void ShadingFreeGouraud::LoadLayout(PDFObject& object, Repository& repository)
{
    std::shared_ptr<PDFObject> holder;
    m_bitsPerFlag = IntegerEntry(Entry(object, "BitsPerFlag", repository, holder), -1, 64);
}

int32_t ShadingFreeGouraud::GetBitsPerFlag() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_bitsPerFlag;
}

// Flag 0 starts a new triangle; 1 and 2 join one new vertex to a side of the last. Flags 0, 1, 2
// in turn give the triangles (0, 1, 2), (1, 2, 3) and (1, 3, 4).
void ShadingFreeGouraud::DecodeTriangles(std::span<const uint8_t> data)
{
    if (!ValidWidth(m_bitsPerFlag))
        return;
    const uint64_t flagBits = static_cast<uint64_t>(m_bitsPerFlag);
    const uint64_t end = uint64_t{data.size()} * 8;
    uint64_t position = 0;
    while (position < end) {
        uint32_t flag = 0;
        if (!ShadingCoonsPatch::ReadBits(data, position, m_bitsPerFlag, flag) || flag > 2)
            return;
        const std::array<uint32_t, 3>* previous = LastTriangle();
        if (flag != 0 && !previous)
            return;
        const size_t first = VertexCount();
        uint64_t bit = position + flagBits;
        if (!ReadVertex(data, bit))
            return;
        const auto d = static_cast<uint32_t>(first);
        if (flag == 1) {
            AddTriangle((*previous)[1], (*previous)[2], d);
        } else if (flag == 2) {
            AddTriangle((*previous)[0], (*previous)[2], d);
        } else {
            // The next two vertices complete the triangle whatever their flags say.
            for (int k = 0; k < 2; ++k) {
                bit += flagBits;
                if (!ReadVertex(data, bit)) {
                    // The incomplete triangle's earlier vertices go too, as nothing refers to
                    // them.
                    DropVertices(first);
                    return;
                }
            }
            AddTriangle(d, d + 1, d + 2);
        }
        position = bit;
    }
}

// ---- Type 5 ----

void ShadingLatticeGouraud::LoadLayout(PDFObject& object, Repository& repository)
{
    std::shared_ptr<PDFObject> holder;
    m_verticesPerRow = IntegerEntry(Entry(object, "VerticesPerRow", repository, holder), 0,
                                    std::numeric_limits<int32_t>::max());
}

int32_t ShadingLatticeGouraud::GetVerticesPerRow() const
{
    const ResourceStateLock lock = LockLoaded();
    return m_verticesPerRow;
}

// Rows carry no flags; each pair of neighbouring rows makes two triangles per quadrilateral. With
// three vertices per row, rows 0 1 2 and 3 4 5 give (0, 1, 3), (1, 3, 4), (1, 2, 4) and (2, 4, 5).
void ShadingLatticeGouraud::DecodeTriangles(std::span<const uint8_t> data)
{
    if (m_verticesPerRow < 2)
        return;
    const auto perRow = static_cast<size_t>(m_verticesPerRow);
    uint64_t position = 0;
    bool hasPrevious = false;
    uint32_t previous = 0;
    for (;;) {
        const auto start = static_cast<uint32_t>(VertexCount());
        size_t read = 0;
        while (read < perRow && ReadVertex(data, position))
            ++read;
        // Of a row the data ends inside, the quadrilaterals whose corners are all there.
        if (hasPrevious)
            for (uint32_t i = 0; i + 1 < read; ++i) {
                AddTriangle(previous + i, previous + i + 1, start + i);
                AddTriangle(previous + i + 1, start + i, start + i + 1);
            }
        // This is the loop's only way out, taken also when the data ends exactly after a row: the
        // next row then reads no vertices and adds no triangles.
        if (read < perRow) {
            // A first row the data ends inside makes no triangle: its vertices need not be kept.
            if (!hasPrevious)
                DropVertices(start);
            return;
        }
        hasPrevious = true;
        previous = start;
    }
}

} // namespace Zelk
