#include "engine/objects/syntax/PDFObjectStream.h"

#include <new>

#include "engine/objects/base/Engine_Warning.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk {
namespace {

// The stream belongs to the object model: its errors name the object model's source file.
constexpr std::string_view kSourceFile = "PDF_Objects";

constexpr int32_t kSourceBlockSize = 4096;
constexpr int32_t kCompressedBlockSize = 1024;
constexpr int kSaveCompressionLevel = 6;

// Data of these filters goes to the image decoders and is never held decoded; "DCT" is the short
// name of DCTDecode.
bool IsImageCodecFilter(const PDFObjectName* filter)
{
    return filter && (filter->GetName().EqualsText("DCTDecode") || filter->GetName().EqualsText("DCT") ||
                      filter->GetName().EqualsText("JPXDecode"));
}

template <class T> std::unique_ptr<T> CloneMember(const std::unique_ptr<T>& member)
{
    return member ? CloneAs(*member) : nullptr;
}

} // namespace

// Deleted whether the save finished or raised.
class PDFObjectStream::CompressedSource
{
public:
    explicit CompressedSource(CUString path) : m_path(std::move(path)) {}
    CompressedSource(const CompressedSource&) = delete;
    CompressedSource& operator=(const CompressedSource&) = delete;
    ~CompressedSource() { DeleteDiskFile(m_path); }
    const CUString& Path() const { return m_path; }

private:
    CUString m_path;
};

PDFObjectStream::PDFObjectStream() : PDFObject(kType) {}

PDFObjectStream::PDFObjectStream(std::string encodedData, FilterType filter)
    : PDFObject(kType), m_data(std::move(encodedData)), m_state(StreamDataState::Source)
{
    m_declaredLength = GetDataLength();
    if (const char* name = FilterTypeName(filter))
        m_filter = std::make_unique<PDFObjectName>(name);
}

PDFObjectStream::PDFObjectStream(const CUString& sourceFile)
    : PDFObject(kType), m_filter(std::make_unique<PDFObjectName>("FlateDecode")),
      m_state(StreamDataState::Source), m_sourceFile(sourceFile)
{
}

namespace {

// A steering entry of the wrong kind, raised again by the constructor as its own error (the
// errors name the function that raises them).
struct WrongSteeringKind
{
    const char* message;
};

} // namespace

PDFObjectStream::PDFObjectStream(const PDFObjectDictionary& dictionary) : PDFObject(kType)
{
    try {
        for (const auto& [key, value] : dictionary)
            if (!TakeSteeringEntry(key, *value))
                m_dictionary.Set(key, *value);
    } catch (const WrongSteeringKind& wrong) {
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorWrongStreamFormat, wrong.message);
    }
    m_lengthKnown = !m_lengthReference;
}

PDFObjectStream::PDFObjectStream(PDFObjectDictionary&& dictionary) : PDFObject(kType)
{
    try {
        for (auto& [key, value] : dictionary.TakeEntries())
            if (!TakeSteeringEntry(key, *value))
                m_dictionary.Set(key, std::move(value));
    } catch (const WrongSteeringKind& wrong) {
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorWrongStreamFormat, wrong.message);
    }
    m_lengthKnown = !m_lengthReference;
}

bool PDFObjectStream::TakeSteeringEntry(const CAString& key, const PDFObject& value)
{
    const PDFObjectType type = value.GetType();
    if (key.EqualsText("Length")) {
        if (type == EPOT_Int)
            m_declaredLength = static_cast<int32_t>(
                static_cast<uint32_t>(static_cast<const PDFObjectInt&>(value).GetInteger()));
        else if (type == EPOT_Reference)
            m_lengthReference = CloneAs(static_cast<const PDFObjectReference&>(value));
        else
            throw WrongSteeringKind{" Wrong stream format. Type Length"};
        return true;
    }
    // A null value is the same as no entry at all.
    const bool steering = key.EqualsText("Filter") || key.EqualsText("DecodeParms") || key.EqualsText("DP") ||
                          key.EqualsText("F") || key.EqualsText("FFilter") ||
                          key.EqualsText("FDecodeParms") || key.EqualsText("DL");
    if (steering && type == EPOT_Null)
        return true;
    if (key.EqualsText("Filter")) {
        if (type == EPOT_Name)
            m_filter = CloneAs(static_cast<const PDFObjectName&>(value));
        else if (type == EPOT_Array)
            m_filterArray = CloneAs(static_cast<const PDFObjectArray&>(value));
        else
            throw WrongSteeringKind{"Wrong stream format. Type Filter"};
    } else if (key.EqualsText("DecodeParms") || key.EqualsText("DP")) {
        // The full name wins over the abbreviation, which sorts before it.
        const bool abbreviation = key.EqualsText("DP");
        if (type == EPOT_Dictionary) {
            if (!abbreviation || !m_decodeParms)
                m_decodeParms = CloneAs(static_cast<const PDFObjectDictionary&>(value));
        } else if (type == EPOT_Array) {
            if (!abbreviation || !m_decodeParmsArray)
                m_decodeParmsArray = CloneAs(static_cast<const PDFObjectArray&>(value));
        } else {
            throw WrongSteeringKind{"Wrong stream format. Type DecodeParms"};
        }
    } else if (key.EqualsText("F")) {
        // A file specification: a string, a dictionary, or a reference to either.
        if (type != EPOT_Reference && type != EPOT_Literal && type != EPOT_Hex_String &&
            type != EPOT_Dictionary)
            throw WrongSteeringKind{"Wrong stream format. Type F"};
        m_f = value.Clone();
    } else if (key.EqualsText("FFilter")) {
        if (type == EPOT_Name)
            m_fFilter = CloneAs(static_cast<const PDFObjectName&>(value));
        else if (type == EPOT_Array)
            m_fFilterArray = CloneAs(static_cast<const PDFObjectArray&>(value));
        else
            throw WrongSteeringKind{"Wrong stream format. Type FFilter"};
    } else if (key.EqualsText("FDecodeParms")) {
        if (type == EPOT_Dictionary)
            m_fDecodeParms = CloneAs(static_cast<const PDFObjectDictionary&>(value));
        else if (type == EPOT_Array)
            m_fDecodeParmsArray = CloneAs(static_cast<const PDFObjectArray&>(value));
        else
            throw WrongSteeringKind{"Wrong stream format. Type FDecodeParms"};
    } else if (key.EqualsText("DL")) {
        // A hint of the decoded size: a real counts as its integer part.
        if (type != EPOT_Int && type != EPOT_Real)
            throw WrongSteeringKind{"Wrong stream format. Type DL"};
        m_dl = static_cast<uint32_t>(static_cast<const PDFObjectNumber&>(value).GetInteger());
    } else {
        return false;
    }
    return true;
}

const uint8_t* PDFObjectStream::GetData() const
{
    return m_data.empty() ? nullptr : reinterpret_cast<const uint8_t*>(m_data.data());
}

std::span<const uint8_t> PDFObjectStream::GetDataBytes() const
{
    return AsBytes(m_data);
}

void PDFObjectStream::ReleaseData()
{
    // Assigning an empty string would keep the old buffer (its capacity stays): swapping gives
    // the memory back.
    std::string().swap(m_data);
}

std::string PDFObjectStream::TakeData()
{
    std::string data;
    data.swap(m_data);
    m_state = StreamDataState::NotRead;
    return data;
}

void PDFObjectStream::SetDataState(StreamDataState state)
{
    // Only the decoded flag is refused: image codec data must still be marked decrypted, or
    // it would be decrypted a second time and written in the clear into an encrypted file.
    if (state == StreamDataState::Decoded && IsImageCodecFilter(m_filter.get()))
        return;
    m_state = state;
}

void PDFObjectStream::FreeData()
{
    if (m_keepData)
        return;
    ReleaseData();
    m_state = StreamDataState::NotRead;
}

void PDFObjectStream::SetLength(int32_t length)
{
    m_declaredLength = length;
    m_lengthKnown = true;
}

void PDFObjectStream::SetObjectNumber(uint32_t objectNumber, uint32_t generation)
{
    m_objectNumber = objectNumber;
    m_generation = generation;
}

std::unique_ptr<PDFObjectStream::CompressedSource>
PDFObjectStream::CompressSourceFile(int64_t& compressedLength) const
{
    CDisk_File source;
    if (!source.Open(m_sourceFile, true)) {
        ReportEngineWarning(kSourceFileMissingWarning);
        return nullptr;
    }
    auto compressedFile = std::make_unique<CompressedSource>(PDFZelk::MakeTempFileName(u"tmp"));
    CDisk_File compressed;
    if (!compressed.Create(compressedFile->Path()))
        ThrowDecoratedIn<CBuffer_Exception>(kSourceFile, kErrorBufferCannotReachFile,
                                            "Flush buffer. Cannot open file.");
    CFile_Input_Buffer in(0, source, kSourceBlockSize);
    CFile_Output_Buffer out(compressed, kCompressedBlockSize);
    if (!FlateEncodeStream(in, out, kSaveCompressionLevel))
        throw std::bad_alloc();
    // Raises when a block did not reach the file (a full disk): a compressed copy cut short
    // must not be taken for the whole content.
    out.FlushToFile();
    compressedLength = out.Tell();
    if (!compressed.Close())
        ThrowDecoratedIn<CBuffer_Exception>(kSourceFile, kErrorBufferCannotReachFile,
                                            "Flush buffer. Cannot write to the file");
    return compressedFile;
}

void PDFObjectStream::CopyCompressedFile(const CUString& path, int64_t length, OutputBuffer& out) const
{
    CDisk_File compressed;
    if (!compressed.Open(path, true))
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad, "Can't load stream");
    char block[kSourceBlockSize];
    int64_t copied = 0;
    int64_t got = 0;
    while (copied < length && compressed.Read(block, sizeof block, got) && got > 0) {
        out.Write(block, got);
        copied += got;
    }
    // The Length already written must match the bytes that follow it.
    if (copied != length)
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad, "Can't load stream");
}

void PDFObjectStream::SaveSteeringMembers(OutputBuffer& out) const
{
    auto member = [&out](const char* key, PDFObject* single, PDFObject* array) {
        if (PDFObject* value = single ? single : array) {
            out.Write(key);
            value->Save(out);
        }
    };
    member("/Filter ", m_filter.get(), m_filterArray.get());
    member("/DecodeParms ", m_decodeParms.get(), m_decodeParmsArray.get());
    member("/F ", m_f.get(), nullptr);
    member("/FFilter ", m_fFilter.get(), m_fFilterArray.get());
    member("/FDecodeParms ", m_fDecodeParms.get(), m_fDecodeParmsArray.get());
    if (m_dl != 0) {
        out.Write("/DL ");
        out.Write(CAString::ConstructFromUInt64(m_dl).View());
    }
}

std::string PDFObjectStream::EncodedSourceFile() const
{
    // A cipher takes its data whole: the compressed copy is read back into memory.
    int64_t length = 0;
    auto compressedSource = CompressSourceFile(length);
    if (!compressedSource)
        return {};
    CMemory_Output_Buffer compressed(kCompressedBlockSize);
    CopyCompressedFile(compressedSource->Path(), length, compressed);
    return compressed.GetData();
}

std::string PDFObjectStream::EncodedDecodedData() const
{
    std::string compressed = FlateEncode(GetDataBytes(), kSaveCompressionLevel);
    if (compressed.empty()) // even no data compresses to a few bytes: zlib could not start
        throw std::bad_alloc();
    return compressed;
}

void PDFObjectStream::EncodeData()
{
    if (!m_sourceFile.IsEmpty()) {
        m_data = EncodedSourceFile();
        m_sourceFile = CUString();
    } else if (m_state == StreamDataState::Decoded) {
        m_data = EncodedDecodedData();
        LabelAsFlate();
    } else {
        return;
    }
    m_declaredLength = GetDataLength();
    m_lengthReference.reset();
    m_lengthKnown = true;
    m_state = StreamDataState::Decrypted;
}

namespace {

// The index of the Crypt entry in a Filter array; -1 without one.
int32_t CryptIndex(const PDFObjectArray& filters)
{
    for (int32_t i = 0; i < filters.Count(); ++i)
        if (const auto* name = ObjectCast<PDFObjectName>(filters.At(i)); name && name->GetName().EqualsText("Crypt"))
            return i;
    return -1;
}

} // namespace

bool PDFObjectStream::GetCryptFilterName(CAString& name) const
{
    const PDFObjectDictionary* parameters = nullptr;
    if (m_filter) {
        if (!m_filter->GetName().EqualsText("Crypt"))
            return false;
        parameters = m_decodeParms ? m_decodeParms.get()
                     : m_decodeParmsArray ? ObjectCast<PDFObjectDictionary>(m_decodeParmsArray->At(0))
                                          : nullptr;
    } else if (m_filterArray) {
        const int32_t index = CryptIndex(*m_filterArray);
        if (index < 0)
            return false;
        parameters = m_decodeParmsArray ? ObjectCast<PDFObjectDictionary>(m_decodeParmsArray->At(index))
                     : index == 0 && m_filterArray->Count() == 1 ? m_decodeParms.get()
                                                                 : nullptr;
    } else {
        return false;
    }
    const auto* named = parameters ? ObjectCast<PDFObjectName>(parameters->Get("Name")) : nullptr;
    name = named ? named->GetName() : CAString("Identity");
    return true;
}

bool PDFObjectStream::RemoveCryptFilter()
{
    if (m_filter) {
        if (!m_filter->GetName().EqualsText("Crypt"))
            return false;
        m_filter.reset();
        m_decodeParms.reset();
        m_decodeParmsArray.reset();
        return true;
    }
    if (!m_filterArray)
        return false;
    const int32_t index = CryptIndex(*m_filterArray);
    if (index < 0)
        return false;
    // The other filters keep their parameters, each at its own index.
    const auto without = [index](const PDFObjectArray& from) {
        auto rest = std::make_unique<PDFObjectArray>();
        for (int32_t i = 0; i < from.Count(); ++i)
            if (i != index)
                rest->AddClone(*from.At(i));
        return rest;
    };
    m_filterArray = without(*m_filterArray);
    if (m_decodeParmsArray)
        m_decodeParmsArray = without(*m_decodeParmsArray);
    else if (index == 0)
        m_decodeParms.reset(); // a single dictionary stood for the Crypt entry
    return true;
}

void PDFObjectStream::LabelAsFlate()
{
    // The data is plain Flate now: the old filters and their parameters no longer apply.
    m_filterArray.reset();
    m_decodeParms.reset();
    m_decodeParmsArray.reset();
    m_f.reset();
    m_fFilter.reset();
    m_fFilterArray.reset();
    m_fDecodeParms.reset();
    m_fDecodeParmsArray.reset();
    m_dl = 0;
    m_filter = std::make_unique<PDFObjectName>("FlateDecode");
}

void PDFObjectStream::Save(OutputBuffer& out)
{
    // Compress before anything of the stream is written, so that a failure leaves no half
    // stream behind. A source file's content goes through a temporary file, never into memory
    // whole.
    const bool fromSource = !m_sourceFile.IsEmpty();
    std::unique_ptr<CompressedSource> compressedSource;
    int64_t length = 0;
    if (fromSource) {
        ReleaseData();
        compressedSource = CompressSourceFile(length);
    } else {
        if (m_state == StreamDataState::Decoded)
            m_data = EncodedDecodedData();
        length = static_cast<int64_t>(m_data.size());
    }
    m_declaredLength = static_cast<int32_t>(length);

    if (!fromSource && m_state == StreamDataState::Decoded) {
        m_filter = std::make_unique<PDFObjectName>("FlateDecode");
        out.Write("<</Length ");
        out.Write(CAString::ConstructFromInt64(length).View());
        out.Write("/Filter /FlateDecode");
        m_dictionary.SaveEntries(out);
        out.Write(">>");
    } else {
        SaveDictionary(out, length);
    }
    out.Write("stream\r\n");
    m_dataPosition = static_cast<uint64_t>(out.Tell());
    if (compressedSource)
        CopyCompressedFile(compressedSource->Path(), length, out);
    else
        out.Write(m_data);
    out.Write("\r\nendstream");

    m_keepData = false;
    FreeData();
}

void PDFObjectStream::SaveDictionary(OutputBuffer& out, int64_t length) const
{
    out.Write("<</Length ");
    out.Write(CAString::ConstructFromInt64(length).View());
    SaveSteeringMembers(out);
    m_dictionary.SaveEntries(out);
    out.Write(">>");
}

void PDFObjectStream::CopySteeringMembers(const PDFObjectStream& from)
{
    m_filter = CloneMember(from.m_filter);
    m_filterArray = CloneMember(from.m_filterArray);
    m_decodeParms = CloneMember(from.m_decodeParms);
    m_decodeParmsArray = CloneMember(from.m_decodeParmsArray);
    m_f = from.m_f ? from.m_f->Clone() : nullptr;
    m_fFilter = CloneMember(from.m_fFilter);
    m_fFilterArray = CloneMember(from.m_fFilterArray);
    m_fDecodeParms = CloneMember(from.m_fDecodeParms);
    m_fDecodeParmsArray = CloneMember(from.m_fDecodeParmsArray);
    m_dl = from.m_dl;
}

void PDFObjectStream::FollowWrittenCopy(const PDFObjectStream& written)
{
    CopySteeringMembers(written);
    FollowWrittenData(written.m_dataPosition, written.m_declaredLength);
}

void PDFObjectStream::FollowWrittenData(uint64_t position, int32_t length)
{
    m_dataPosition = position;
    // The written Length is a number of its own, whatever this stream's Length referred to.
    m_lengthReference.reset();
    m_declaredLength = length;
    m_lengthKnown = true;
    // Bytes as stored are those of the file they were read from, under its key: they are read
    // again from the written file when wanted. Decrypted or decoded data is the same in both.
    if (m_state == StreamDataState::Source) {
        ReleaseData();
        m_state = StreamDataState::NotRead;
    }
}

std::shared_ptr<const PDFObjectStream> PDFObjectStream::WrittenPlace() const
{
    auto place = std::make_shared<PDFObjectStream>();
    place->CopySteeringMembers(*this);
    place->m_dataPosition = m_dataPosition;
    place->m_declaredLength = m_declaredLength;
    return place;
}

std::unique_ptr<PDFObject> PDFObjectStream::Clone() const
{
    auto copy = std::make_unique<PDFObjectStream>();
    copy->m_lengthReference = CloneMember(m_lengthReference);
    copy->CopySteeringMembers(*this);
    for (const auto& [key, value] : m_dictionary)
        copy->m_dictionary.Set(key, *value);
    copy->m_dataPosition = m_dataPosition;
    copy->m_objectNumber = m_objectNumber;
    copy->m_generation = m_generation;
    copy->m_declaredLength = m_declaredLength;
    copy->m_sourceFile = m_sourceFile;
    copy->m_keepData = m_keepData;
    copy->m_data = m_data;
    copy->m_state = m_state;
    return copy;
}

bool PDFObjectStream::IsEqual(const PDFObject* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    if (other->GetType() != EPOT_Stream)
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorWrongObjectType, "Object type isn't Stream");
    if (static_cast<const PDFObjectStream*>(other)->m_dataPosition != m_dataPosition)
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorWrongObjectValue, "PDFObjectStream");
    return true;
}

} // namespace Zelk
