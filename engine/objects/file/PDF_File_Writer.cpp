// The writers of CPDF_File: the whole-file writer, which writes a document as a complete new
// file, and the update writer, which appends the changes to the file read (for signed files).
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <source_location>
#include <string_view>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/security/SecuritySettings.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

namespace {

// The writer's errors name the file reader's source, whose class it completes.
constexpr std::string_view kSourceFile = "PDF_File";
// Output goes through one buffer of this size.
constexpr int32_t kSaveBlockSize = 64 * 1024;

[[noreturn]] void ThrowWriteFailed()
{
    ThrowDecoratedIn<CBuffer_Exception>(kSourceFile, kErrorBufferCannotReachFile,
                                        "Flush buffer. Cannot write to the file");
}

// Pushes every reference held in the value onto pending, in the order of its content:
// dictionary values in the order of their keys, array elements first to last, nested
// containers where they stand. The walk keeps its own stack, so no nesting exhausts the call
// stack.
void CollectReferences(const PDFObject& value, std::vector<PDFObjectReference>& pending)
{
    std::vector<const PDFObject*> toVisit{&value};
    while (!toVisit.empty()) {
        const PDFObject* current = toVisit.back();
        toVisit.pop_back();
        if (const auto* reference = ObjectCast<PDFObjectReference>(current)) {
            pending.push_back(*reference);
        } else if (const auto* array = ObjectCast<PDFObjectArray>(current)) {
            for (auto element = array->end(); element != array->begin();)
                toVisit.push_back((--element)->get());
        } else if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(current)) {
            for (auto entry = dictionary->end(); entry != dictionary->begin();)
                toVisit.push_back((--entry)->second.get());
        }
    }
}

// The references of a stream: those of its dictionary, then those of its steering members in
// the order Length, Filter, DecodeParms, F, FFilter, FDecodeParms.
void CollectStreamReferences(const PDFObjectStream& stream, std::vector<PDFObjectReference>& pending)
{
    CollectReferences(stream.GetDictionary(), pending);
    const PDFObject* members[] = {stream.GetLengthReference(),
                                  stream.GetFilterArray(),
                                  stream.GetDecodeParms(),
                                  stream.GetDecodeParmsArray(),
                                  stream.GetF(),
                                  stream.GetFFilterArray(),
                                  stream.GetFDecodeParms(),
                                  stream.GetFDecodeParmsArray()};
    for (const PDFObject* member : members)
        if (member)
            CollectReferences(*member, pending);
}

// The ID a save writes: the file's, as read (or as made when the file had none). The key of an
// encrypted file is made with the first ID string, so when the save encrypts with a key made
// from another one -- a file that had no ID was encrypted with an empty one -- that string is
// written first, or readers would derive another key and read garbage.
std::unique_ptr<PDFObject> WrittenId(const PDFObject* id, const SecuritySettings& settings)
{
    if (!id)
        return nullptr;
    std::unique_ptr<PDFObject> written = id->Clone();
    auto* array = ObjectCast<PDFObjectArray>(written.get());
    const auto* first = array ? dynamic_cast<const PDFObjectString*>(array->At(0)) : nullptr;
    const CAString keyId = settings.GetID();
    if (!settings.EncryptsOnSave() || (first && first->GetString() == keyId))
        return written;
    auto corrected = std::make_unique<PDFObjectArray>();
    corrected->Add(std::make_unique<PDFObjectHexString>(keyId));
    const PDFObject* second = array && array->Count() > 1 ? array->At(1) : nullptr;
    corrected->Add(second ? second->Clone() : std::make_unique<PDFObjectHexString>(keyId));
    return corrected;
}

[[noreturn]] void ThrowUnreadableObject(const PDFObjectReference& reference,
                                        std::source_location where = std::source_location::current())
{
    CAString message("Can't load object ");
    message.Append(CAString::ConstructFromUInt64(reference.GetObjectNumber()));
    message.AppendChar(' ');
    message.Append(CAString::ConstructFromUInt64(reference.GetGeneration()));
    message.AppendText(": the file is damaged there");
    ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad, message.GetData(), where);
}

// A generation of more than five digits has no classic cross-reference entry. Written in
// another one, the object would no longer meet the references to it; the save fails instead.
[[noreturn]] void ThrowGenerationTooLarge(const PDFObjectReference& reference)
{
    CAString message("Can't write object ");
    message.Append(CAString::ConstructFromUInt64(reference.GetObjectNumber()));
    message.AppendChar(' ');
    message.Append(CAString::ConstructFromUInt64(reference.GetGeneration()));
    message.AppendText(": its generation number is too large for a cross-reference table");
    ThrowDecoratedIn<CBuffer_Exception>(kSourceFile, kErrorBufferCannotReachFile, message.GetData());
}

// A stream written with the bytes it has in the source file, copied across a block at a time
// by the copier: its data never lies in memory whole. The stream copy it writes records where
// its data landed and its Length, as a stream that writes itself does.
class StoredStream : public PDFObject
{
public:
    using Copier = std::function<bool(OutputBuffer& out)>;

    StoredStream(std::shared_ptr<PDFObjectStream> stream, int64_t length, Copier copier)
        : PDFObject(EPOT_Stream), m_stream(std::move(stream)), m_length(length), m_copier(std::move(copier))
    {
    }

    void Save(OutputBuffer& out) override
    {
        m_stream->SaveDictionary(out, m_length);
        out.Write("stream\r\n");
        m_stream->SetDataPosition(static_cast<uint64_t>(out.Tell()));
        m_stream->SetLength(static_cast<int32_t>(m_length));
        if (!m_copier(out)) {
            // Bytes that did not reach the output are a write failure, not a damaged source.
            if (out.HasFailed())
                ThrowWriteFailed();
            ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad, "Can't load stream");
        }
        out.Write("\r\nendstream");
    }
    std::unique_ptr<PDFObject> Clone() const override { return m_stream->Clone(); }
    bool IsEqual(const PDFObject* other) const override { return m_stream->IsEqual(other); }

private:
    std::shared_ptr<PDFObjectStream> m_stream;
    int64_t m_length;
    Copier m_copier;
};

// Empties a container when the scope ends, however it ends.
template <class Container> class ClearedOnExit
{
public:
    explicit ClearedOnExit(Container& container) : m_container(container) { m_container.clear(); }
    ~ClearedOnExit() { m_container.clear(); }
    ClearedOnExit(const ClearedOnExit&) = delete;
    ClearedOnExit& operator=(const ClearedOnExit&) = delete;

private:
    Container& m_container;
};

// Lets a file's object streams stay decoded in any number (within their bound on bytes) while a
// save reads the objects in the order their references lead, which visits the streams in no
// order: kept to the usual few, each stream would be decoded again for every few objects.
class ObjectStreamsKept
{
public:
    ObjectStreamsKept(ObjectStreamCache& cache, CriticalSection* lock) : m_cache(cache), m_lock(lock)
    {
        const OptionalLocker locked(m_lock);
        m_cache.KeepAnyNumber(true);
    }
    ~ObjectStreamsKept()
    {
        const OptionalLocker locked(m_lock);
        m_cache.KeepAnyNumber(false);
    }
    ObjectStreamsKept(const ObjectStreamsKept&) = delete;
    ObjectStreamsKept& operator=(const ObjectStreamsKept&) = delete;

private:
    ObjectStreamCache& m_cache;
    CriticalSection* m_lock;
};

} // namespace

bool CPDF_File::Save(CDisk_File& output)
{
    // Without a catalog to start from there is no document to write.
    const auto* root = m_xrefTable ? ObjectCast<PDFObjectReference>(m_xrefTable->GetRoot()) : nullptr;
    if (!root)
        ThrowDecoratedIn<CRoot_Exception>(kSourceFile, kErrorNoCatalog,
                                          "Document Catalog root entry not found");
    const PDFObjectReference rootReference = *root;
    // A file read through its security handler holds its strings and streams decrypted; saved
    // without settings, it would mix plain and encrypted data under an Encrypt dictionary.
    // Unless told otherwise, a save keeps the file's encryption.
    if (m_securitySettings.GetState() == SecurityState::Not_Set && m_security.IsEncrypted())
        m_securitySettings.SetFromFile(m_security);

    // The objects nobody holds are read from this file while the new one is written: emptying
    // it first would lose the document. A save over the file read goes beside it and is renamed.
    if (m_file.IsOpen() && output.IsSameFile(m_file))
        return false;

    SaveProgress& progress = SaveProgress::Instance();
    progress.SetStage(SaveProgress::kStageHeader);
    // Every offset written counts from the start of the file, so the file starts empty.
    if (!output.Seek(0) || !output.SetEnd())
        ThrowWriteFailed();
    CFile_Output_Buffer out(output, kSaveBlockSize);

    CAString header("%PDF-");
    header.Append(CAString::ConstructFromInt(m_majorVersion));
    header.AppendChar('.');
    header.Append(CAString::ConstructFromInt(m_minorVersion));
    header.AppendText("\n%\xE2\xE3\xCF\xD3\n");
    out.WriteAString(header);

    progress.SetPercentage(0.0f);
    progress.SetStage(SaveProgress::kStageObjects);
    progress.SetStep(100.0f / static_cast<float>(std::max(1, m_xrefTable->Count_In_Use())));

    // A placeholder's position must be the one this save gives it, never an earlier save's.
    if (m_signatureContents)
        m_signatureContents->ResetPosition();
    if (m_signatureByteRange)
        m_signatureByteRange->ResetPosition();

    ClearedOnExit writtenStreams(m_writtenStreams);
    const ObjectStreamsKept keptStreams(m_objectStreams, m_lock);
    auto newTable = std::make_unique<CPDF_Xref_Table>();
    SaveIndirects(rootReference, out, *newTable);
    XrefEntry rootEntry;
    if (!newTable->FindEntry(rootReference.GetObjectNumber(), rootEntry))
        ThrowDecoratedIn<CRoot_Exception>(kSourceFile, kErrorNoCatalog,
                                          "Document Catalog root entry not found");
    if (const auto* info = ObjectCast<PDFObjectReference>(m_xrefTable->GetInfo()))
        SaveIndirects(PDFObjectReference(*info), out, *newTable);

    const uint32_t encryptNumber = Save_Encrypt(out, *newTable);

    progress.SetPercentage(0.0f);
    progress.SetStage(SaveProgress::kStageTable);
    // Size is one above the highest number written, as readers check it: numbers taken by
    // objects that nothing reaches any more are not written and not counted. The cache's next
    // number stays where it is, so a new object never reuses a number of this session.
    uint64_t size = newTable->GetEntries().empty() ? 0 : uint64_t{newTable->GetHighestNumber()} + 1;
    newTable->SetSize(static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)));
    newTable->SetPrev(0);
    newTable->SetRoot(m_xrefTable->GetRoot());
    newTable->SetInfo(m_xrefTable->GetInfo());
    newTable->SetID(WrittenId(m_xrefTable->GetID(), m_securitySettings).get());

    const int64_t startXref = out.Tell();
    newTable->Save(out);
    CAString end("startxref\n");
    end.Append(CAString::ConstructFromInt64(startXref));
    end.AppendText("\n%%EOF");
    out.WriteAString(end);
    const int64_t fileSize = out.Tell();
    out.FlushToFile();
    progress.SetPercentage(100.0f);

    CDisk_File writtenFile;
    if (!SignAndOpenWritten(output, fileSize, writtenFile))
        return false;

    // The record now describes the file just written, which begins with its header, and its
    // security record reads it with the encryption it was written with. Readers on other
    // threads see the old file or the new one, never the table of one with the bytes of the
    // other.
    OptionalLocker lock(m_lock);
    m_securitySettings.HandOver(m_security, encryptNumber);
    m_xrefTable = std::move(newTable);
    m_startXref = static_cast<uint64_t>(startXref);
    m_headerOffset = 0;
    m_fileSize = fileSize;
    m_sectionOffsets.assign(1, static_cast<uint64_t>(startXref));
    m_file.Swap(writtenFile);
    FollowWrittenStreams(true);
    // What was decoded or refused in the old file says nothing about the new one.
    m_objectStreams.Clear();
    m_failedLoads.clear();
    return true;
}

bool CPDF_File::SignAndOpenWritten(CDisk_File& output, int64_t fileSize, CDisk_File& writtenFile)
{
    if (!SignWrittenFile(output))
        return false;
    // From now on objects and stream data are read from the file just written, through a
    // descriptor of the record's own: the caller keeps its output to put in place, close or
    // delete. The path names the written file only until something replaces it, so what it
    // opens is checked to be that file.
    return writtenFile.Open(output.GetPath(), true) && writtenFile.IsSameFile(output) &&
           writtenFile.GetSize() == fileSize;
}

bool CPDF_File::SignWrittenFile(CDisk_File& output)
{
    if (!m_signatureContents || !m_signatureByteRange)
        return true;
    SaveProgress& progress = SaveProgress::Instance();
    progress.SetPercentage(0.0f);
    progress.SetStage(SaveProgress::kStageSigning);
    if (!output.Close())
        ThrowWriteFailed();
    // A placeholder that nothing reached was not written: there is nothing to fill.
    const bool placed = m_signatureContents->HexSignaturePosition() >= 0 &&
                        m_signatureByteRange->ArraySignaturePosition() >= 0;
    const bool isSigned =
        placed && m_signer->Sign(output.GetPath(), *m_signatureContents, *m_signatureByteRange);
    progress.SetPercentage(100.0f);
    Release_Signature_Placeholders();
    const bool reopened = output.Reopen(true);
    return isSigned && reopened;
}

void CPDF_File::FollowWrittenStreams(bool dropUnwritten)
{
    if (!m_cache)
        return;
    for (IndirectObjectCache::Map* map : {&m_cache->Loaded(), &m_cache->Changed()})
        for (auto& [number, indirect] : *map) {
            auto* stream = ObjectCast<PDFObjectStream>(indirect->GetObject().get());
            if (!stream || !stream->GetSourceFile().IsEmpty() || stream->GetDataPosition() == 0)
                continue;
            if (auto written = m_writtenStreams.find(number); written != m_writtenStreams.end()) {
                if (written->second.place)
                    stream->FollowWrittenCopy(*written->second.place);
                else
                    stream->FollowWrittenData(written->second.position, written->second.length);
                continue;
            }
            if (!dropUnwritten)
                continue;
            // A held stream that the save did not write (nothing reaches it) has no data in the
            // new file: reading it fails rather than giving bytes of another object.
            stream->SetDataPosition(0);
            // Bytes as stored in the old file are neither this file's nor plain data.
            if (stream->GetDataState() == StreamDataState::Source)
                stream->FreeData();
        }
}

void CPDF_File::CountDanglingReferences()
{
    if (!m_xrefTable || m_mentionsCounted.exchange(true))
        return;
    std::vector<PDFObjectReference> mentioned;
    for (const PDFObject* value : {m_xrefTable->GetRoot(), m_xrefTable->GetInfo(), m_xrefTable->GetEncrypt()})
        if (value)
            CollectReferences(*value, mentioned);
    std::set<uint32_t> listed;
    {
        OptionalLocker lock(m_lock);
        for (const auto& [number, entry] : m_xrefTable->GetEntries())
            if (entry.type == 1 || entry.type == 2)
                listed.insert(number);
        if (m_cache)
            for (const auto& [number, object] : m_cache->Changed())
                listed.insert(number);
    }
    std::set<uint32_t> dangling;
    const auto count = [&] {
        for (const PDFObjectReference& reference : mentioned)
            if (!listed.count(reference.GetObjectNumber()))
                dangling.insert(reference.GetObjectNumber());
        mentioned.clear();
    };
    count();
    // Every object is read once, without entering the cache: the numbers are all that is kept.
    for (uint32_t number : listed) {
        XrefEntry entry;
        const uint32_t generation =
            m_xrefTable->FindEntry(number, entry) && entry.type == 1 ? entry.generation : 0;
        bool held = false;
        std::shared_ptr<PDFObject> object;
        try {
            object = LoadObjUncached(PDFObjectReference(number, generation), held);
        } catch (const CZelk_Exception&) {
            continue;
        }
        if (const auto* stream = ObjectCast<PDFObjectStream>(object.get()))
            CollectStreamReferences(*stream, mentioned);
        else if (object)
            CollectReferences(*object, mentioned);
        count();
    }
    OptionalLocker lock(m_lock);
    m_danglingNumbers = std::move(dangling);
}

void CPDF_File::SaveIndirects(const PDFObjectReference& reference, OutputBuffer& out,
                              CPDF_Xref_Table& newTable)
{
    SaveProgress& progress = SaveProgress::Instance();
    std::vector<PDFObjectReference> pending{reference};
    while (!pending.empty()) {
        if (progress.IsStopRequested())
            ThrowDecoratedIn<CZelk_Exception>(kSourceFile, kErrorSaveAborted, "Abort save thread");
        // A file that lost bytes is lost: stop before writing on into it.
        if (out.HasFailed())
            ThrowWriteFailed();
        const PDFObjectReference next = pending.back();
        pending.pop_back();
        XrefEntry entry;
        if (newTable.FindEntry(next.GetObjectNumber(), entry))
            continue;
        // No object, a null, or a bare keyword (the empty object "n g obj endobj" reads as the
        // keyword endobj): nothing is written and the reference, kept where it stands, reads as
        // null, as it did before. An object nobody holds is read for the save alone, so that a
        // save never keeps the whole file in memory.
        bool held = false;
        std::shared_ptr<PDFObject> object = LoadObjUncached(next, held);
        if (object->GetType() == EPOT_Null || object->GetType() == EPOT_Keyword) {
            // An object the file holds but that cannot be read would be lost without a word.
            if (HasFailedToLoad(next.GetObjectNumber()))
                ThrowUnreadableObject(next);
            continue;
        }
        if (next.GetGeneration() > CPDF_Xref_Table::kMaxEntryGeneration)
            ThrowGenerationTooLarge(next);
        newTable.SetEntry(next.GetObjectNumber(),
                          XrefEntry{static_cast<uint64_t>(out.Tell()), next.GetGeneration(), 1});
        SaveObject(object, held, next, out, pending);
        progress.AddStep();
    }
}

void CPDF_File::SaveObject(const std::shared_ptr<PDFObject>& object, bool held,
                           const PDFObjectReference& reference, OutputBuffer& out,
                           std::vector<PDFObjectReference>& pending)
{
    const uint32_t number = reference.GetObjectNumber();
    const uint32_t generation = reference.GetGeneration();
    // What a save changes it changes in a copy, never in an object the cache holds; an object
    // read for this save alone, or one the save writes as it is, needs no copy.
    std::shared_ptr<PDFObject> copy = object;
    const auto ownCopy = [&] {
        if (held)
            copy = std::shared_ptr<PDFObject>(object->Clone());
    };
    switch (object->GetType()) {
    case EPOT_Literal:
    case EPOT_Hex_String:
    case EPOT_Array:
    case EPOT_Dictionary:
        CollectReferences(*object, pending);
        if (m_securitySettings.EncryptsOnSave()) {
            ownCopy();
            EncryptForSave(*copy, number, generation);
        }
        break;
    case EPOT_Stream: {
        ownCopy();
        auto written = std::static_pointer_cast<PDFObjectStream>(copy);
        auto& stream = *written;
        // A stream whose data lies in this file reads it from the written file once the save
        // is done (FollowWrittenStreams), whoever holds it then.
        const bool follow = stream.GetDataPosition() != 0 && stream.GetSourceFile().IsEmpty();
        if (WritesStoredBytes(stream)) {
            const uint64_t position = stream.GetDataPosition();
            const int64_t length = ResolveLength(stream);
            if (length < 0 || position > static_cast<uint64_t>(m_fileSize) ||
                static_cast<uint64_t>(length) > static_cast<uint64_t>(m_fileSize) - position)
                ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad,
                                                     "Can't load stream");
            CollectStreamReferences(stream, pending);
            auto copier = [this, position, length](OutputBuffer& sink) {
                return CopyStoredBytes(position, length, [&sink](const char* bytes, int64_t count) {
                    sink.Write(bytes, count);
                    return !sink.HasFailed();
                });
            };
            copy = std::make_shared<StoredStream>(written, length, std::move(copier));
        } else {
            PrepareStreamForSave(stream);
            // Decoded data is written Flate-compressed: compressed here, the copy's filters say so
            // (they are what the held stream reads its data with once the save is done).
            if (stream.GetDataState() == StreamDataState::Decoded && stream.GetSourceFile().IsEmpty())
                stream.EncodeData();
            // Bytes no longer as stored are in the clear: whatever crypt filter of its own the
            // stream named, it is written as the file's other streams are.
            if (stream.GetDataState() != StreamDataState::Source)
                stream.RemoveCryptFilter();
            EncryptForSave(stream, number, generation);
            CollectStreamReferences(stream, pending);
        }
        PDFObjectIndirect(number, generation, std::move(copy)).Save(out);
        // Only where and how the copy was written is kept to the end of the save, not its
        // dictionary or data; the steering members only of a held stream, which may have been
        // decoded or changed since it was read.
        if (follow)
            m_writtenStreams[number] = WrittenStream{stream.GetDataPosition(), stream.GetLength(),
                                                     held ? stream.WrittenPlace() : nullptr};
        return;
    }
    default:
        // Numbers, booleans, names and a reference that is the whole value are written as they
        // are; such a reference is not followed.
        break;
    }
    PDFObjectIndirect(number, generation, std::move(copy)).Save(out);
}

void CPDF_File::PrepareStreamForSave(PDFObjectStream& copy)
{
    // A stream writes only the data it holds: bytes still lying in this file are read first.
    // Data already in memory (changed, decoded or assembled) is what the document holds now.
    // Writing the stream empty instead would lose its content without a word.
    if (copy.GetDataState() == StreamDataState::NotRead && copy.GetDataPosition() != 0 &&
        copy.GetSourceFile().IsEmpty() && !Read_Copy(copy))
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad, "Can't load stream");

    const SecurityState state = m_securitySettings.GetState();
    // Written without this file's encryption: bytes as stored are decrypted first.
    if ((state == SecurityState::Remove_Encryption || state == SecurityState::New_Encryption) &&
        copy.GetDataState() == StreamDataState::Source && copy.GetDataPosition() != 0 && !Decrypt_Copy(copy))
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad, "Can't load stream");
    // A stream with no data at all is encrypted as empty data (an encrypted file has no plain
    // bytes, even none).
    if (m_securitySettings.EncryptsOnSave() && copy.GetDataState() == StreamDataState::NotRead &&
        copy.GetSourceFile().IsEmpty()) {
        copy.SetData(std::string());
        copy.SetDataState(StreamDataState::Decrypted);
    }
}

bool CPDF_File::WritesStoredBytes(const PDFObjectStream& copy) const
{
    return copy.GetDataState() == StreamDataState::NotRead && copy.GetDataPosition() != 0 &&
           copy.GetSourceFile().IsEmpty() && !m_security.IsEncrypted() &&
           !m_securitySettings.EncryptsOnSave();
}

void CPDF_File::EncryptForSave(PDFObject& copy, uint32_t number, uint32_t generation)
{
    if (!m_securitySettings.EncryptForSave(copy, number, generation))
        ThrowDecoratedIn<CFile_Exception>(kSourceFile, kErrorCannotEncrypt,
                                          "Cannot encrypt: the cipher failed");
}

uint32_t CPDF_File::Save_Encrypt(OutputBuffer& out, CPDF_Xref_Table& newTable)
{
    switch (m_securitySettings.GetState()) {
    case SecurityState::New_Encryption: {
        std::shared_ptr<PDFObject> encrypt = m_securitySettings.MakeEncryptDictionary();
        std::shared_ptr<PDFObjectReference> reference = Add_Object(encrypt);
        const uint32_t number = reference->GetObjectNumber();
        newTable.SetEntry(number, XrefEntry{static_cast<uint64_t>(out.Tell()), 0, 1});
        PDFObjectIndirect(number, 0, encrypt->Clone()).Save(out);
        newTable.SetEncrypt(reference.get());
        return number;
    }
    case SecurityState::Remove_Encryption:
        newTable.SetEncrypt(nullptr);
        return 0;
    case SecurityState::Keep_Encryption:
    case SecurityState::Not_Set:
        break;
    }
    // The file's own Encrypt dictionary, unchanged: its strings are never encrypted. The trailer
    // refers to it only once it is written: a reference to nothing would make the file
    // unreadable.
    const PDFObject* current = m_xrefTable->GetEncrypt();
    newTable.SetEncrypt(nullptr);
    const auto* reference = ObjectCast<PDFObjectReference>(current);
    if (!reference) {
        newTable.SetEncrypt(current); // none, or a direct dictionary written with the trailer
        return 0;
    }
    const uint32_t number = reference->GetObjectNumber();
    XrefEntry entry;
    if (!newTable.FindEntry(number, entry)) {
        std::shared_ptr<PDFObject> encrypt = LoadObjByRef(*reference);
        if (encrypt->GetType() != EPOT_Dictionary) {
            // Data encrypted with the file's key is no use without its dictionary.
            if (m_securitySettings.GetState() == SecurityState::Keep_Encryption)
                ThrowDecoratedIn<CFile_Exception>(
                    kSourceFile, kErrorCannotEncrypt,
                    "Cannot encrypt: the file's Encrypt dictionary cannot be read");
            return 0;
        }
        newTable.SetEntry(number,
                          XrefEntry{static_cast<uint64_t>(out.Tell()), reference->GetGeneration(), 1});
        PDFObjectIndirect(number, reference->GetGeneration(), encrypt->Clone()).Save(out);
    }
    newTable.SetEncrypt(current);
    return number;
}

std::shared_ptr<PDFObjectHexSignature> CPDF_File::Create_Signature_Contents(const char* bytes, int32_t length)
{
    m_signatureContents = std::make_shared<PDFObjectHexSignature>(bytes, length);
    return m_signatureContents;
}

std::shared_ptr<PDFObjectArraySignature> CPDF_File::Create_Signature_ByteRange()
{
    m_signatureByteRange = std::make_shared<PDFObjectArraySignature>();
    return m_signatureByteRange;
}

void CPDF_File::Release_Signature_Placeholders()
{
    m_signatureContents.reset();
    m_signatureByteRange.reset();
}

void CPDF_File::Set_Signer(std::unique_ptr<DigitalSigner> signer)
{
    m_signer = signer ? std::move(signer) : std::make_unique<DigitalSigner>();
}

} // namespace Zelk

namespace Zelk {

namespace {

// Appends the big-endian bytes of the value in width bytes.
void AppendBigEndian(std::string& data, uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        data += static_cast<char>((value >> shift) & 0xFF);
}

// The Index array of a cross-reference stream: [first count ...] over runs of consecutive numbers.
std::unique_ptr<PDFObjectArray> IndexOfRuns(const std::map<uint32_t, XrefEntry>& entries)
{
    auto index = std::make_unique<PDFObjectArray>();
    for (auto it = entries.begin(); it != entries.end();) {
        auto runEnd = std::next(it);
        uint32_t expected = it->first + 1;
        while (runEnd != entries.end() && runEnd->first == expected) {
            ++runEnd;
            ++expected;
        }
        index->Add(std::make_unique<PDFObjectInt>(it->first));
        index->Add(std::make_unique<PDFObjectInt>(std::distance(it, runEnd)));
        it = runEnd;
    }
    return index;
}

} // namespace

bool CPDF_File::NewestSectionIsStream()
{
    char head[4] = {};
    int64_t got = 0;
    return !(m_file.ReadAt(head, sizeof head, static_cast<int64_t>(m_startXref), got) && got == 4 &&
             std::string_view(head, 4) == "xref");
}

bool CPDF_File::SaveIncremental(CDisk_File& output)
{
    const SecurityState state = m_securitySettings.GetState();
    if (state == SecurityState::New_Encryption || state == SecurityState::Remove_Encryption ||
        !m_file.IsOpen() || !m_xrefTable)
        return Save(output);
    const auto* root = ObjectCast<PDFObjectReference>(m_xrefTable->GetRoot());
    if (!root)
        ThrowDecoratedIn<CRoot_Exception>(kSourceFile, kErrorNoCatalog,
                                          "Document Catalog root entry not found");
    if (state == SecurityState::Not_Set && m_security.IsEncrypted())
        m_securitySettings.SetFromFile(m_security);
    if (output.IsSameFile(m_file))
        return false;

    SaveProgress& progress = SaveProgress::Instance();
    progress.SetStage(SaveProgress::kStageHeader);
    if (!output.Seek(0) || !output.SetEnd())
        ThrowWriteFailed();
    CFile_Output_Buffer out(output, kSaveBlockSize);
    // The original bytes, exactly: every signature over them keeps its meaning.
    if (!CopyStoredBytes(0, m_fileSize, [&out](const char* bytes, int64_t count) {
            out.Write(bytes, count);
            return !out.HasFailed();
        }))
        ThrowWriteFailed();
    char last = '\n';
    int64_t got = 0;
    if (m_fileSize > 0 && (!m_file.ReadAt(&last, 1, m_fileSize - 1, got) || got != 1))
        ThrowWriteFailed();
    if (last != '\n' && last != '\r')
        out.Write("\n");

    if (m_signatureContents)
        m_signatureContents->ResetPosition();
    if (m_signatureByteRange)
        m_signatureByteRange->ResetPosition();

    // The changed and added objects, as the cache holds them now.
    IndirectObjectCache::Map changed;
    uint32_t nextNumber = 0;
    {
        OptionalLocker lock(m_lock);
        if (m_cache) {
            changed = m_cache->Changed();
            nextNumber = m_cache->GetNextNumber();
        }
    }
    // Written: every changed object the file holds already (an object of the file may refer to
    // it), and the added objects that the trailer or a written object refers to. An added object
    // that nothing refers to any more (one that a failed signing left, a widget taken back) is
    // not appended, as a whole-file save does not write it either.
    std::vector<uint32_t> toWrite;
    std::set<uint32_t> chosen;
    const auto choose = [&](uint32_t number) {
        if (changed.count(number) && chosen.insert(number).second)
            toWrite.push_back(number);
    };
    for (const auto& [number, indirect] : changed) {
        XrefEntry held;
        if (m_xrefTable->FindEntry(number, held))
            choose(number);
    }
    for (const PDFObject* entry : {m_xrefTable->GetRoot(), m_xrefTable->GetInfo(), m_xrefTable->GetEncrypt()})
        if (const auto* reference = ObjectCast<PDFObjectReference>(entry))
            choose(reference->GetObjectNumber());
    progress.SetPercentage(0.0f);
    progress.SetStage(SaveProgress::kStageObjects);
    progress.SetStep(100.0f / static_cast<float>(std::max<size_t>(1, changed.size())));
    ClearedOnExit writtenStreams(m_writtenStreams);
    std::map<uint32_t, XrefEntry> entries;
    std::vector<PDFObjectReference> mentioned;
    for (size_t next = 0; next < toWrite.size(); ++next) {
        if (progress.IsStopRequested())
            ThrowDecoratedIn<CZelk_Exception>(kSourceFile, kErrorSaveAborted, "Abort save thread");
        const uint32_t number = toWrite[next];
        const std::shared_ptr<PDFObjectIndirect>& indirect = changed.at(number);
        const PDFObjectReference reference(number, indirect->GetReference().GetGeneration());
        if (reference.GetGeneration() > CPDF_Xref_Table::kMaxEntryGeneration)
            ThrowGenerationTooLarge(reference);
        entries[number] =
            XrefEntry{static_cast<uint64_t>(out.Tell() - m_headerOffset), reference.GetGeneration(), 1};
        SaveObject(indirect->GetObject(), true, reference, out, mentioned);
        out.Write("\n");
        for (const PDFObjectReference& target : mentioned)
            choose(target.GetObjectNumber());
        mentioned.clear();
        progress.AddStep();
        if (out.HasFailed())
            ThrowWriteFailed();
    }

    progress.SetPercentage(0.0f);
    progress.SetStage(SaveProgress::kStageTable);
    const int64_t sectionAt = out.Tell();
    const bool asStream = NewestSectionIsStream();
    uint64_t highest = std::max<uint64_t>(entries.empty() ? 0 : entries.rbegin()->first, 0);
    uint32_t streamNumber = 0;
    if (asStream) {
        // The stream's own number: above every number in use, never one the session gave out.
        streamNumber = static_cast<uint32_t>(std::max<uint64_t>(
            {uint64_t{nextNumber}, static_cast<uint64_t>(std::max(0, m_xrefTable->GetSize())), highest + 1}));
        if (streamNumber > CPDF_Xref_Table::kMaxObjectNumber)
            ThrowDecoratedIn<CBuffer_Exception>(kSourceFile, kErrorBufferCannotReachFile,
                                                "No object number left for a cross-reference stream");
        entries[streamNumber] = XrefEntry{static_cast<uint64_t>(sectionAt - m_headerOffset), 0, 1};
        highest = streamNumber;
    }
    const uint64_t size =
        std::max<uint64_t>(static_cast<uint64_t>(std::max(0, m_xrefTable->GetSize())), highest + 1);

    CPDF_Xref_Table section;
    for (const auto& [number, entry] : entries)
        section.SetEntry(number, entry);
    section.SetSize(static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)));
    section.SetPrev(static_cast<int64_t>(m_startXref) - m_headerOffset);
    section.SetRoot(m_xrefTable->GetRoot());
    section.SetInfo(m_xrefTable->GetInfo());
    section.SetEncrypt(m_xrefTable->GetEncrypt());
    section.SetID(WrittenId(m_xrefTable->GetID(), m_securitySettings).get());
    if (asStream) {
        // Offsets in as few bytes as the largest needs; the stream is never encrypted.
        int width = 1;
        while (width < 8 && (static_cast<uint64_t>(sectionAt) >> (8 * width)) != 0)
            ++width;
        std::string data;
        for (const auto& [number, entry] : entries) {
            data += '\x01';
            AppendBigEndian(data, entry.offset, width);
            AppendBigEndian(data, entry.generation, 2);
        }
        PDFObjectDictionary dictionary;
        dictionary.Set(CAString("Type"), std::make_unique<PDFObjectName>("XRef"));
        dictionary.Set(CAString("Size"), std::make_unique<PDFObjectInt>(section.GetSize()));
        dictionary.Set(CAString("Index"), IndexOfRuns(entries));
        auto w = std::make_unique<PDFObjectArray>();
        for (int field : {1, width, 2})
            w->Add(std::make_unique<PDFObjectInt>(field));
        dictionary.Set(CAString("W"), std::move(w));
        dictionary.Set(CAString("Prev"), std::make_unique<PDFObjectInt>(section.GetPrev()));
        for (const auto& [key, value] :
             {std::pair{"Root", section.GetRoot()}, std::pair{"Info", section.GetInfo()},
              std::pair{"Encrypt", section.GetEncrypt()}, std::pair{"ID", section.GetID()}})
            if (value)
                dictionary.Set(CAString(key), *value);
        dictionary.Set(CAString("Length"), std::make_unique<PDFObjectInt>(static_cast<int64_t>(data.size())));
        out.WriteAString(CAString::ConstructFromUInt64(streamNumber) + " 0 obj\n");
        dictionary.Save(out);
        out.Write("\nstream\r\n");
        out.Write(data.data(), static_cast<int64_t>(data.size()));
        out.Write("\r\nendstream\nendobj\n");
    } else {
        section.Save(out);
    }
    CAString end("startxref\n");
    end.Append(CAString::ConstructFromInt64(sectionAt - m_headerOffset));
    end.AppendText("\n%%EOF\n");
    out.WriteAString(end);
    const int64_t fileSize = out.Tell();
    out.FlushToFile();
    progress.SetPercentage(100.0f);

    CDisk_File writtenFile;
    if (!SignAndOpenWritten(output, fileSize, writtenFile))
        return false;

    // The old sections still describe what they did; the new one is laid over them.
    OptionalLocker lock(m_lock);
    uint32_t encryptNumber = 0;
    if (const auto* encrypt = ObjectCast<PDFObjectReference>(m_xrefTable->GetEncrypt()))
        encryptNumber = encrypt->GetObjectNumber();
    m_securitySettings.HandOver(m_security, encryptNumber);
    for (const auto& [number, entry] : entries)
        m_xrefTable->SetEntry(number, entry);
    m_xrefTable->SetSize(section.GetSize());
    m_startXref = static_cast<uint64_t>(sectionAt);
    m_fileSize = fileSize;
    m_sectionOffsets.insert(m_sectionOffsets.begin(), static_cast<uint64_t>(sectionAt));
    m_file.Swap(writtenFile);
    if (asStream && m_cache && m_cache->GetNextNumber() <= streamNumber)
        m_cache->SetNextNumber(streamNumber + 1);
    // Streams written anew read their data where it now lies; the others lie where they did.
    FollowWrittenStreams(false);
    return true;
}

} // namespace Zelk
