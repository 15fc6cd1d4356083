#pragma once

// SoftMask: the soft mask of an ExtGState (its SMask dictionary), as the graphics states painted
// under it carry it. What was loaded (the dictionary, the reference it came through, whether it
// masks by luminosity or by alpha) is shared by every copy; each copy has its own matrix, the
// CTM in force where the ExtGState was applied, so that elements drawn under different CTMs keep
// their own placement of the mask. Held by shared pointer.
#include <memory>
#include <mutex>

#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;
class Repository;

class SoftMask
{
public:
    // A mask from an SMask dictionary or a reference to one (resolved through the repository's
    // file), with the identity matrix; null for anything else. S Luminosity masks by
    // luminosity, any other S by alpha.
    static std::shared_ptr<SoftMask> Load(const PDFObject& object, Repository& repository);

    // A copy sharing what was loaded, with the given matrix.
    std::shared_ptr<SoftMask> WithMatrix(const Matrix& matrix) const;

    bool IsLuminosity() const { return m_source->luminosity; }
    // The dictionary as loaded (lent; it lives as long as any copy of the mask).
    const PDFObjectDictionary& GetDictionary() const { return *m_source->dictionary; }
    Matrix& GetMatrix() { return m_matrix; }
    const Matrix& GetMatrix() const { return m_matrix; }
    // Whether both are copies of one loaded mask (the same SMask entry applied under any CTM).
    bool IsSameMask(const SoftMask& other) const { return m_source == other.m_source; }

    // What an ExtGState writes for its SMask: a copy of the reference the mask was loaded
    // through; else the dictionary added to the file as a new object (once for all copies) and
    // a reference to it.
    std::unique_ptr<PDFObject> Save(CPDF_File& file) const;

private:
    struct Source
    {
        std::unique_ptr<PDFObjectDictionary> dictionary;
        // The reference loaded through, or the object the dictionary was added as.
        std::unique_ptr<PDFObjectReference> reference;
        bool luminosity = false;
        std::mutex saveMutex;
    };

    explicit SoftMask(std::shared_ptr<Source> source) : m_source(std::move(source)) {}

    std::shared_ptr<Source> m_source;
    Matrix m_matrix;
};

} // namespace Zelk
