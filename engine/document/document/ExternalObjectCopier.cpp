#include "engine/document/document/ExternalObjectCopier.h"

#include <source_location>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The copy's errors name the document operations that copy objects between documents.
template <class E>
[[noreturn]] void ThrowCopyError(std::string_view function, int32_t code, std::string_view message,
                                 std::source_location where = std::source_location::current())
{
    throw E(code, MakeExceptionMessage(code, "Zelk_Document", function, static_cast<int32_t>(where.line()),
                                       message));
}

[[noreturn]] void ThrowStreamNotLoaded()
{
    ThrowCopyError<CObjects_Exception>("Zelk::Document::CloneExternalStream", 21, "Can't load stream");
}

std::pair<uint32_t, uint32_t> KeyOf(const PDFObjectReference& reference)
{
    return {reference.GetObjectNumber(), reference.GetGeneration()};
}

// The stream's whole dictionary as a file holds it: its entries and the members that steer its
// data, without Length.
PDFObjectDictionary WholeDictionary(const PDFObjectStream& stream)
{
    PDFObjectDictionary dictionary;
    for (const auto& [key, value] : stream.GetDictionary())
        dictionary.Set(key, *value);
    auto member = [&dictionary](const char* key, const PDFObject* single, const PDFObject* array) {
        if (const PDFObject* value = single ? single : array)
            dictionary.Set(CAString(key), *value);
    };
    member("Filter", stream.GetFilter(), stream.GetFilterArray());
    member("DecodeParms", stream.GetDecodeParms(), stream.GetDecodeParmsArray());
    member("F", stream.GetF(), nullptr);
    member("FFilter", stream.GetFFilter(), stream.GetFFilterArray());
    member("FDecodeParms", stream.GetFDecodeParms(), stream.GetFDecodeParmsArray());
    if (stream.GetDL() != 0)
        dictionary.Set(CAString("DL"), std::make_unique<PDFObjectInt>(stream.GetDL()));
    return dictionary;
}

} // namespace

ExternalObjectCopier::ExternalObjectCopier(CPDF_File& source, CPDF_File& target, CloneMap& map)
    : m_source(source), m_target(target), m_map(map)
{
}

std::shared_ptr<PDFObjectReference> ExternalObjectCopier::Copy(const PDFObjectReference& reference)
{
    const auto key = KeyOf(reference);
    if (const auto found = m_map.find(key); found != m_map.end())
        return found->second;
    const std::shared_ptr<PDFObject> object = m_source.LoadObjByRef(reference);
    if (object->GetType() == EPOT_Stream)
        return CopyStream(reference);
    if (object->GetType() == EPOT_Reference)
        ThrowCopyError<CObjects_Exception>("Zelk::Document::CloneExternalObject", 15,
                                           "Reference to reference");
    std::shared_ptr<PDFObject> copy = object->Clone();
    std::shared_ptr<PDFObjectReference> added = m_target.Add_Object(copy);
    // Mapped before its references are followed, so that a way back to it ends here.
    m_map[key] = added;
    if (copy->GetType() == EPOT_Array || copy->GetType() == EPOT_Dictionary)
        m_pending.push_back({std::move(copy), nullptr, 0});
    return added;
}

std::shared_ptr<PDFObjectReference> ExternalObjectCopier::CopyStream(const PDFObjectReference& reference)
{
    const auto key = KeyOf(reference);
    if (const auto found = m_map.find(key); found != m_map.end())
        return found->second;
    std::shared_ptr<PDFObject> object = m_source.LoadObjByRef(reference);
    if (object->GetType() != EPOT_Stream)
        ThrowStreamNotLoaded();
    // An empty stream holds the number until Finish makes the copy.
    std::shared_ptr<PDFObjectReference> added = m_target.Add_Object(std::make_shared<PDFObjectStream>());
    m_map[key] = added;
    m_pending.push_back(
        {nullptr, std::static_pointer_cast<PDFObjectStream>(std::move(object)), added->GetObjectNumber()});
    return added;
}

void ExternalObjectCopier::Renumber(PDFObject& object)
{
    switch (object.GetType()) {
    case EPOT_Reference: {
        auto& reference = static_cast<PDFObjectReference&>(object);
        const std::shared_ptr<PDFObjectReference> copy = Copy(reference);
        reference.SetTarget(copy->GetObjectNumber(), copy->GetGeneration());
        break;
    }
    case EPOT_Array:
        for (const auto& element : static_cast<PDFObjectArray&>(object))
            Renumber(*element);
        break;
    case EPOT_Dictionary:
        for (const auto& entry : static_cast<PDFObjectDictionary&>(object))
            Renumber(*entry.second);
        break;
    case EPOT_Stream: {
        auto& stream = static_cast<PDFObjectStream&>(object);
        Renumber(stream.GetDictionary());
        for (PDFObject* member : {static_cast<PDFObject*>(stream.GetDecodeParms()),
                                  static_cast<PDFObject*>(stream.GetDecodeParmsArray()), stream.GetF(),
                                  static_cast<PDFObject*>(stream.GetFDecodeParms()),
                                  static_cast<PDFObject*>(stream.GetFDecodeParmsArray())})
            if (member)
                Renumber(*member);
        break;
    }
    default:
        break;
    }
}

void ExternalObjectCopier::Finish()
{
    while (!m_pending.empty()) {
        const Pending pending = std::move(m_pending.back());
        m_pending.pop_back();
        if (pending.copy)
            Renumber(*pending.copy);
        else
            CompleteStream(pending);
    }
}

void ExternalObjectCopier::CompleteStream(const Pending& pending)
{
    // A private copy: the source's stream, which its own document may be reading, stays as it is.
    std::unique_ptr<PDFObjectStream> data = m_source.Copy_Stream(*pending.sourceStream);
    if (!data->GetSourceFile().IsEmpty() || data->GetDataState() == StreamDataState::Decoded) {
        // Data held decoded (changed in memory) or kept in a file of its own is what the stream
        // holds now: encoded as a save would write it, in the clear.
        data->EncodeData();
    } else if (data->GetDataState() == StreamDataState::NotRead && data->GetDataPosition() == 0) {
        // A stream made in memory without data: the copy is empty too.
    } else if (!m_source.Decrypt_Copy(*data)) {
        ThrowStreamNotLoaded();
    }
    std::string bytes = data->GetDataState() == StreamDataState::NotRead ? std::string() : data->TakeData();

    PDFObjectDictionary dictionary = WholeDictionary(*data);
    dictionary.Set(CAString("Length"), std::make_unique<PDFObjectInt>(static_cast<int64_t>(bytes.size())));
    auto copy = std::make_shared<PDFObjectStream>(std::move(dictionary));
    Renumber(*copy);
    const auto length = static_cast<int32_t>(bytes.size());
    copy->SetData(std::move(bytes));
    // Decrypted, still encoded: the writer encrypts it with the target's key, if any.
    copy->SetDataState(StreamDataState::Decrypted);
    copy->SetLength(length);
    // No file holds the copy's data: it stays in memory until written.
    copy->SetReleasable(false);
    copy->SetObjectNumber(pending.number, 0);
    m_target.Replace_Object(pending.number, std::move(copy));
}

} // namespace Zelk
