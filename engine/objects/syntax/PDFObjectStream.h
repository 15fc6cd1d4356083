#pragma once

// PDFObjectStream: a stream dictionary with the stream's data. The entries that steer the data
// (Length, Filter, DecodeParms, F, FFilter, FDecodeParms, DL) are members of their own; every
// other entry is in the stream's dictionary. The stream owns its members, its dictionary and its
// data, which it holds in one of four states from the bytes as stored to the decoded bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/objects/filters/FilterType.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

// The state of a stream's data in memory.
enum class StreamDataState : int32_t
{
    NotRead = 0,   // no data in memory
    Source = 1,    // the bytes as stored: encoded, and encrypted when the file is
    Decrypted = 2, // decrypted, still encoded
    Decoded = 3,   // decoded through all filters
};

class PDFObjectStream : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Stream;
    // The message the application shows when a stream's source file cannot be read on saving.
    static constexpr int32_t kSourceFileMissingWarning = 6;

    // Empty: no entries, no data, the length known.
    PDFObjectStream();
    // Takes bytes already encoded by the filter (state Source); Length is their count and the
    // Filter member the filter's name (none for FilterType::None; FlateDecode for a number
    // outside the table).
    PDFObjectStream(std::string encodedData, FilterType filter);
    // A stream whose content is the whole file at the path, read and Flate-compressed only when
    // the stream is written. The file must then exist; when it cannot be read the stream is
    // written empty and the engine warns.
    explicit PDFObjectStream(const CUString& sourceFile);
    // A stream from its parsed dictionary; the reader then sets the data position and the
    // object's number and generation. A null steering entry counts as absent. Raises
    // CObjects_Exception 18 for a steering entry of the wrong kind (references other than
    // Length's and F's are resolved by the reader first).
    explicit PDFObjectStream(const PDFObjectDictionary& dictionary);
    // The same, taking the dictionary's entries over rather than copying them.
    explicit PDFObjectStream(PDFObjectDictionary&& dictionary);

    // The stream's dictionary, without the steering members: Get("Filter") gives null.
    PDFObject* Get(const char* key) const { return m_dictionary.Get(key); }
    PDFObject* Get(const CAString& key) const { return m_dictionary.Get(key); }
    // Stores a clone under the key, deleting the value the key held.
    void Set(const CAString& key, const PDFObject& object) { m_dictionary.Set(key, object); }
    void Set(const CAString& key, std::unique_ptr<PDFObject> object)
    {
        m_dictionary.Set(key, std::move(object));
    }
    // Removes the Metadata entry; whether there was one.
    bool RemoveMetadata() { return m_dictionary.Detach("Metadata") != nullptr; }
    PDFObjectDictionary& GetDictionary() { return m_dictionary; }
    const PDFObjectDictionary& GetDictionary() const { return m_dictionary; }

    // The data held in memory (lent; null when there is none), its length and its state.
    const uint8_t* GetData() const;
    int32_t GetDataLength() const { return static_cast<int32_t>(m_data.size()); }
    std::span<const uint8_t> GetDataBytes() const;
    StreamDataState GetDataState() const { return m_state; }
    // Replaces the data; the state stays what it was.
    void SetData(std::string data) { m_data = std::move(data); }
    // Sets the state, except that data of a DCTDecode (or DCT) or JPXDecode Filter is never
    // flagged decoded (other states are set for them as for any stream).
    void SetDataState(StreamDataState state);
    // Frees the data and its memory (state NotRead) unless the data is kept (see SetReleasable).
    void FreeData();
    // Hands the data over to the caller, kept or not, leaving none (state NotRead): for a
    // private copy of a stream whose decoded bytes are all its reader wants.
    std::string TakeData();
    // A stream that is not releasable keeps its data through FreeData (data assembled in memory
    // that no file holds). Saving frees it anyway.
    void SetReleasable(bool releasable) { m_keepData = !releasable; }
    bool IsReleasable() const { return !m_keepData; }

    // The declared Length; setting it also marks it known.
    int32_t GetLength() const { return m_declaredLength; }
    void SetLength(int32_t length);
    // False only while the Length still has to be read through the Length reference.
    bool IsLengthKnown() const { return m_lengthKnown; }

    // The offset of the data in the file it was read from or, after Save, written to; 0 when no
    // file holds it.
    uint64_t GetDataPosition() const { return m_dataPosition; }
    void SetDataPosition(uint64_t position) { m_dataPosition = position; }
    // The number and generation of the indirect object that holds the stream (its data is
    // decrypted with a key made from them); 0 for a stream made in memory.
    uint32_t GetObjectNumber() const { return m_objectNumber; }
    uint32_t GetGeneration() const { return m_generation; }
    void SetObjectNumber(uint32_t objectNumber, uint32_t generation);

    // The steering members (lent; null when absent). A Filter, DecodeParms, FFilter or
    // FDecodeParms is held either as the single object or as the array.
    PDFObjectReference* GetLengthReference() const { return m_lengthReference.get(); }
    PDFObjectName* GetFilter() const { return m_filter.get(); }
    PDFObjectArray* GetFilterArray() const { return m_filterArray.get(); }
    PDFObjectDictionary* GetDecodeParms() const { return m_decodeParms.get(); }
    PDFObjectArray* GetDecodeParmsArray() const { return m_decodeParmsArray.get(); }
    // The crypt filter the Filter names: the Name of the Crypt entry's DecodeParms (Identity
    // when it has none) in name; false, with name untouched, when no Crypt filter is named.
    bool GetCryptFilterName(CAString& name) const;
    // Drops the Crypt filter and its DecodeParms from the steering members (data that is no
    // longer stored as the file's crypt filter left it); whether there was one.
    bool RemoveCryptFilter();
    // The file specification of data held outside the PDF file (a string, a dictionary or a
    // reference to either).
    PDFObject* GetF() const { return m_f.get(); }
    PDFObjectName* GetFFilter() const { return m_fFilter.get(); }
    PDFObjectArray* GetFFilterArray() const { return m_fFilterArray.get(); }
    PDFObjectDictionary* GetFDecodeParms() const { return m_fDecodeParms.get(); }
    PDFObjectArray* GetFDecodeParmsArray() const { return m_fDecodeParmsArray.get(); }
    uint32_t GetDL() const { return m_dl; }
    // The file whose content the stream is; empty for other streams.
    const CUString& GetSourceFile() const { return m_sourceFile; }

    // Brings the data to encoded bytes held in memory, as Save would write them, so that they
    // can be encrypted first: decoded data is Flate-compressed (level 6) under the one Filter
    // FlateDecode, the other steering members dropped; the content of a source file is read and
    // compressed into memory (whole: an encrypted file needs it so), and the stream no longer
    // refers to the file. The data is then encoded and in
    // the clear (state Decrypted). Data in any other state is left as it is.
    void EncodeData();

    // Writes "<<" with Length and the steering members, the dictionary's entries, ">>stream"
    // CR LF, the data, CR LF "endstream". Decoded data is Flate-compressed (level 6) on the way
    // and labelled FlateDecode; a source file is compressed likewise. Records where the data
    // landed as the data position and drops the data afterwards, kept or not.
    void Save(OutputBuffer& out) override;
    // Makes the stream read its data where a copy of it was written with its data as held
    // (the copy's data position, Length and steering members): for the file reader that goes on
    // reading the file just written. Decrypted or decoded data held stays; bytes held as stored
    // are dropped, kept or not, since the written file may store them under another key.
    void FollowWrittenCopy(const PDFObjectStream& written);
    // As FollowWrittenCopy for a copy written with the steering members this stream has: only
    // the data position and the Length change.
    void FollowWrittenData(uint64_t position, int32_t length);
    // A stream with only what FollowWrittenCopy reads of this written copy: its data position,
    // its Length and its steering members.
    std::shared_ptr<const PDFObjectStream> WrittenPlace() const;
    // The dictionary as Save writes it for data written as held: "<<" with the given Length and
    // the steering members, the entries, ">>". A writer that copies the stored bytes across
    // itself writes this, then "stream" CR LF, the bytes, CR LF "endstream".
    void SaveDictionary(OutputBuffer& out, int64_t length) const;
    // A deep copy: members, entries, positions, the data with its state.
    std::unique_ptr<PDFObject> Clone() const override;
    // Streams are the same when their data lies at the same position: true there, raises
    // CObjects_Exception 16 for another position and 15 for an object of another kind.
    bool IsEqual(const PDFObject* other) const override;

private:
    // The compressed copy of a source file, deleted when the save is over.
    class CompressedSource;

    // Compresses the source file into a new temporary file (deleted with the returned owner)
    // and gives its length; null, after the warning, when the source cannot be opened. Raises
    // CBuffer_Exception 5 when the temporary file cannot be made or written whole.
    std::unique_ptr<CompressedSource> CompressSourceFile(int64_t& compressedLength) const;
    // Copies the compressed file to the output; raises CObjects_Exception 21 unless exactly
    // length bytes were copied.
    void CopyCompressedFile(const CUString& path, int64_t length, OutputBuffer& out) const;
    // The source file compressed and held in memory (empty after the warning when it cannot be
    // read), and the decoded data compressed (raises std::bad_alloc when zlib cannot start).
    std::string EncodedSourceFile() const;
    std::string EncodedDecodedData() const;
    void SaveSteeringMembers(OutputBuffer& out) const;
    // Copies of the other stream's Filter, DecodeParms, F, FFilter, FDecodeParms and DL.
    void CopySteeringMembers(const PDFObjectStream& from);
    // Makes Flate the one filter, with no parameters, F or DL.
    void LabelAsFlate();
    // Takes Length or a steering entry (Filter, DecodeParms or DP, F, FFilter, FDecodeParms,
    // DL) into its member; false for an entry of the dictionary proper.
    bool TakeSteeringEntry(const CAString& key, const PDFObject& value);
    void ReleaseData();

    bool m_lengthKnown = true;
    uint64_t m_dataPosition = 0;
    uint32_t m_objectNumber = 0;
    uint32_t m_generation = 0;
    std::unique_ptr<PDFObjectReference> m_lengthReference;
    std::unique_ptr<PDFObjectName> m_filter;
    std::unique_ptr<PDFObjectArray> m_filterArray;
    std::unique_ptr<PDFObjectDictionary> m_decodeParms;
    std::unique_ptr<PDFObjectArray> m_decodeParmsArray;
    std::unique_ptr<PDFObject> m_f;
    std::unique_ptr<PDFObjectName> m_fFilter;
    std::unique_ptr<PDFObjectArray> m_fFilterArray;
    std::unique_ptr<PDFObjectDictionary> m_fDecodeParms;
    std::unique_ptr<PDFObjectArray> m_fDecodeParmsArray;
    uint32_t m_dl = 0;
    PDFObjectDictionary m_dictionary;
    std::string m_data;
    StreamDataState m_state = StreamDataState::NotRead;
    bool m_keepData = false;
    int32_t m_declaredLength = 0;
    CUString m_sourceFile;
};

} // namespace Zelk
