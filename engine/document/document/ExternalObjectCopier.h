#pragma once
// ExternalObjectCopier: copies objects of one PDF file (the source) into another (the target)
// under new numbers, renumbering the references inside the copies. A clone map, owned by the
// caller and shared by every copier of one copy job, records each source object already copied,
// so that an object reached twice is copied once and reference cycles end. Copies are made
// without recursion over references: an object is added to the target with its references still
// the source's, queued, and renumbered by Finish, so that long chains of objects cannot exhaust
// the stack. Both files are borrowed.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;
class PDFObjectStream;

class ExternalObjectCopier
{
public:
    using CloneMap = std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<PDFObjectReference>>;

    ExternalObjectCopier(CPDF_File& source, CPDF_File& target, CloneMap& map);

    // The reference of the copy of the source object; copied (queued for renumbering) when the
    // map has none yet. A stream goes to CopyStream. CObjects_Exception 15 "Reference to
    // reference" for an indirect object that is a bare reference.
    std::shared_ptr<PDFObjectReference> Copy(const PDFObjectReference& reference);
    // The same for a stream, whose copy gets the source's data decrypted but still encoded (data
    // held decoded, or read from a file of its own, is encoded first). The copy is made when
    // Finish reaches it; CObjects_Exception 21 "Can't load stream" then when the data cannot be
    // read, or when the object is no stream.
    std::shared_ptr<PDFObjectReference> CopyStream(const PDFObjectReference& reference);
    // Points every reference inside the object (the object itself when it is one) at the copy
    // of its object, copying what the map lacks.
    void Renumber(PDFObject& object);
    // Completes every copy queued so far, and those their references queue in turn.
    void Finish();

private:
    struct Pending
    {
        std::shared_ptr<PDFObject> copy;               // an array or dictionary to renumber
        std::shared_ptr<PDFObjectStream> sourceStream; // or a stream still to be copied
        uint32_t number = 0;                           // into the target's object of this number
    };

    void CompleteStream(const Pending& pending);

    CPDF_File& m_source;
    CPDF_File& m_target;
    CloneMap& m_map;
    std::vector<Pending> m_pending;
};

} // namespace Zelk
