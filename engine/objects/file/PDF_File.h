#pragma once

// CPDF_File: an open PDF file. Load finds the header and the chain of cross-reference
// sections; from then on indirect objects are read on demand (from their offset or from inside
// an object stream) into an object cache that also holds the objects the program replaced or
// added, so that everyone who asks for a number gets the same object. The file owns its disk
// file, its cross-reference table and its cache; objects are lent out as shared pointers.
// A damaged file is refused, never repaired.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/DigitalSigner.h"
#include "engine/objects/file/ObjectStreamCache.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/security/SecuritySettings.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CInput_Buffer;
class CToken;
struct TokenValue;
class CriticalSection;
class OutputBuffer;
class PDFObjectStream;

// The objects of one file that are in memory: as read from the file, and as the program
// replaced, changed or added them. A number is in at most one of the two maps; lookups try the
// changed map first.
// Objects a reader kept from what it read before, for the arrays it reads next: a number or
// string is read into one of them instead of a new object.
class SpareObjects
{
public:
    virtual ~SpareObjects() = default;
    // An object holding the number or string token (whose bytes it may take); null when none is
    // kept for it or the token is of another kind.
    virtual std::unique_ptr<PDFObject> TakeElement(TokenValue& token) = 0;
};

class IndirectObjectCache
{
public:
    using Map = std::map<uint32_t, std::shared_ptr<PDFObjectIndirect>>;

    explicit IndirectObjectCache(uint32_t nextNumber) : m_nextNumber(nextNumber) {}

    // The indirect object held under the number; null when neither map has it.
    std::shared_ptr<PDFObjectIndirect> Find(uint32_t number) const;

    Map& Loaded() { return m_loaded; }
    Map& Changed() { return m_changed; }
    const Map& Loaded() const { return m_loaded; }
    const Map& Changed() const { return m_changed; }

    uint32_t GetNextNumber() const { return m_nextNumber; }
    void SetNextNumber(uint32_t number) { m_nextNumber = number; }

private:
    Map m_loaded;
    Map m_changed;
    uint32_t m_nextNumber;
};

class CPDF_File
{
public:
    // Stream objects nest their loads (a Length held in another object, an object stream
    // holding the object asked for); a chain deeper than this is a damaged file and gives the
    // null object, so that no file can drive the reader into unbounded recursion.
    static constexpr int32_t kMaxNestedLoads = 32;
    // Arrays and dictionaries nested deeper than this are refused as malformed.
    static constexpr int32_t kMaxNestingDepth = 256;

    // An empty record; lock is the document's re-entrant lock (not owned; may be null when the
    // file is used by one thread only).
    explicit CPDF_File(CriticalSection* lock);
    ~CPDF_File();
    CPDF_File(const CPDF_File&) = delete;
    CPDF_File& operator=(const CPDF_File&) = delete;

    // Opens the file and reads its structure: header, "startxref", every cross-reference
    // section of the chain. Raises the engine's errors for a file that cannot be read: 7 "File
    // is blocked for reading", 8 for the header, 12/13 for the trailer, the lexer's errors for
    // malformed sections, 18 "Wrong stream format" for an unusable cross-reference stream.
    void Load(const CUString& path);

    // The object of a reference, read from the file on first use and cached. Never null: a
    // number the file does not hold, a free entry, and an object that cannot be read (damaged,
    // or part of a reference cycle) give the shared null object. Only the look-up and the
    // publishing into the cache hold the lock: threads read and parse objects at once, and when
    // two parse the same number, the object published first is the one both get.
    std::shared_ptr<PDFObject> LoadObjByRef(const PDFObjectReference& reference);
    std::shared_ptr<PDFObject> LoadObjByRef(uint32_t number, uint32_t generation);
    // As LoadObjByRef, but an object the cache does not hold is read without being put there:
    // for a reader that looks at each object once and keeps nothing of it (the writer), so that
    // reading a whole file does not hold all of it in memory. The object is then the caller's
    // alone; held tells whether it came from the cache, where others share it.
    std::shared_ptr<PDFObject> LoadObjUncached(const PDFObjectReference& reference, bool& held);
    // Where the object the table places in the open under the number lies in the file: the
    // absolute offset of its "N G obj" and the offset just past its value (before "endobj"),
    // found by parsing it there. False when the number has no such entry or no object of that
    // number can be read at its offset.
    bool Find_Object_Extent(uint32_t number, int64_t& begin, int64_t& end);
    // True when the file lists the number in use but its object could not be read (damaged,
    // or in an object stream that cannot be decoded); such a load is not tried again.
    bool HasFailedToLoad(uint32_t number) const;
    // How many times an object stream's data was decoded to read its members.
    int64_t Get_Object_Stream_Decodes() const { return m_objectStreamDecodes.load(); }

    // Turns a token into a new object, reading further tokens for arrays, dictionaries and
    // streams; null for a comment. A token of kind Any (none was read) is an error. The token's
    // bytes may be taken. number and generation are those of the indirect object being read (0
    // outside one); key is the dictionary key whose value is read. Strings come out as stored:
    // Load_Indirect_Object decrypts the whole object once it is read.
    std::unique_ptr<PDFObject> Get_Obj_From_Token(CInput_Buffer& in, TokenValue& token, uint32_t number,
                                                  uint32_t generation, const CAString& key);
    // Reads the elements up to "]" into a new array, or into the empty array given. With spares,
    // its numbers and strings are read into the objects they give where they have one.
    std::unique_ptr<PDFObjectArray> Load_Array(CInput_Buffer& in, uint32_t number, uint32_t generation,
                                               SpareObjects* spares = nullptr,
                                               std::unique_ptr<PDFObjectArray> into = nullptr);
    std::unique_ptr<PDFObjectDictionary> Load_Dictionary(CInput_Buffer& in, uint32_t number,
                                                         uint32_t generation);
    // Makes a stream of the dictionary that precedes "stream" in a file buffer and checks that
    // "endstream" follows its data. A Length that is missing, outside the file or not followed
    // by "endstream" gives way to the length up to the next "endstream" (before any "endobj").
    std::unique_ptr<PDFObjectStream> Load_Stream_Description(CInput_Buffer& in,
                                                             std::unique_ptr<PDFObjectDictionary> dictionary,
                                                             uint32_t number, uint32_t generation);
    // Reads the generation, "obj" and the object that follows and decrypts its strings through
    // the security record; the caller caches it (LoadObjByRef publishes it under the lock).
    std::shared_ptr<PDFObject> Load_Indirect_Object(CInput_Buffer& in, uint32_t number, uint32_t& generation);

    // Reads the cross-reference section at the absolute offset into the table; true with the
    // offset of the previous section, false at the end of the chain.
    bool Load_One_Xref(uint64_t& offset);
    // Reads "trailer" and its dictionary into the table.
    void Load_Trailer(CInput_Buffer& in);
    // Finds "%PDF-" in the first 256 bytes: the header offset and the version.
    void Load_PDF_File_Header();

    // Stream data. A stream the file's objects hold is shared by every reader and thread, so its
    // data is read through a private copy: Read_Decoded_Data gives the decoded bytes and leaves
    // the stream as it was. A reader that needs the copy itself (its data in another state, or
    // kept as a stream) takes one with Copy_Stream, made under the document's lock, and brings
    // its data to a state (1 source, 2 decrypted, 3 decoded) with Read_Copy, Decrypt_Copy or
    // Decode_Copy, which tell whether it got there. These change the stream they are given and
    // take no lock: the file is read positionally, so several threads read and decode their
    // copies at once. A stream whose Length does not fit the file is unreadable.
    std::unique_ptr<PDFObjectStream> Copy_Stream(const PDFObjectStream& stream);
    bool Read_Copy(PDFObjectStream& copy);
    bool Decrypt_Copy(PDFObjectStream& copy);
    bool Decode_Copy(PDFObjectStream& copy);
    // The stream's decoded bytes, made in a private copy: the stream itself is left as it was.
    // True with the bytes (none for an empty stream); false, with none, when the data cannot be
    // read or decoded through all its filters (an image codec's data included).
    bool Read_Decoded_Data(const PDFObjectStream& stream, std::string& data);
    // A private copy of the stream of a reference with its data decoded as far as possible (see
    // Copy_Stream); raises CObjects_Exception 19 "Reference" when the object is not a stream.
    std::unique_ptr<PDFObjectStream> Load_Source_Copy(const PDFObjectReference& reference);
    // The JBIG2Globals stream of a reference as a JBIG2 image's decoder needs it: a private copy
    // with its data decoded through its own filters (the segments are often stored compressed).
    // Null when the object is not a stream; a copy in another state than Decoded when its data
    // cannot be read or decoded. Global segments have no globals of their own.
    std::shared_ptr<PDFObjectStream> Load_JBIG2_Globals(const PDFObjectReference& reference);
    // Writes the stream's decoded data to a new file at the path; false on failure.
    bool Save_Stream_To_File(const CUString& path, PDFObjectStream& stream);

    // The object cache, for every layer that edits the document.
    void Replace_Object(uint32_t number, std::shared_ptr<PDFObject> object);
    // A new object under the next free number. The first new object of a file first reads every
    // object the file lists (CountDanglingReferences): no new object takes a number that a
    // reference of the file names while the file lacks its object. Such a reference reads as
    // null, and stays so when written; a new object under its number would make it point there.
    std::shared_ptr<PDFObjectReference> Add_Object(std::shared_ptr<PDFObject> object);
    void MarkChanged(uint32_t number);
    void Clear_Object_Cache();

    // ---- Writing the whole file ----

    // Writes the document as a complete new file into output, a file open for writing that is
    // emptied first: the header, every object reachable from the trailer's Root and Info under
    // its own number and generation (taken through the cache, so changes win), one classic
    // cross-reference table, the trailer and "%%EOF". When both signature placeholders are
    // set, the file is then closed, signed in place by the signer and reopened read-only, and
    // the placeholders are released. Only once all of that succeeded does this record describe
    // the written file (its table, startxref offset, header offset 0) and read from it: it opens
    // the file at output's path read-only for itself and closes the file it read before; the
    // streams it holds read their data where the save wrote it. output stays the caller's, open.
    // On any failure the record stays as it was and goes on reading the file it read before.
    // Returns true when the file was written (and signed when asked); false when output is the
    // file this record reads (nothing is written: the document is read from it), the signing
    // step failed, output could not be reopened after it, or the written file could not be
    // opened again for reading. Raises CRoot_Exception 33
    // when Root is not a reference to an object, CZelk_Exception 0 "Abort save thread" when the
    // save's stop flag is set, CBuffer_Exception 5 when a byte does not reach the file or the
    // file grows beyond what its cross-reference table can address, and CObjects_Exception 21
    // when a stream's data cannot be read back from this file.
    bool Save(CDisk_File& output);
    // Writes the document as an incremental update of the file read: its bytes unchanged, then
    // every object of the file the program changed and every object it added that the trailer or
    // another written object refers to (the cache's changed objects, encrypted with the file's
    // key), and a cross-reference section of the kind the file's newest one is (a table,
    // or a stream) whose Prev points at that one; the trailer keeps Root, Info, Encrypt and ID,
    // its Size is the larger of the old Size and the highest number written plus one. Signing,
    // results, errors and the record's switch to the written file are as for Save. A save that
    // changes the encryption (New, Remove) cannot be an update: it writes the whole file (Save).
    // Existing signatures stay valid, as the bytes they cover stay where they were.
    bool SaveIncremental(CDisk_File& output);
    // Writes the reference's object and, depth first, every object it reaches that the new table
    // does not hold yet, entering each in the table at the offset where it is written. The last
    // reference found in an object is followed first. A reference to no object is written as it
    // is and gets no entry.
    void SaveIndirects(const PDFObjectReference& reference, OutputBuffer& out, CPDF_Xref_Table& newTable);
    // The Encrypt step of a save, between the objects and the table, by the state of the save
    // settings: New writes the settings' new Encrypt dictionary as a new object; Keep and Not_Set
    // write the file's own Encrypt dictionary unchanged; Remove writes none. Sets the new
    // table's Encrypt accordingly and returns the number of the Encrypt dictionary written (0
    // for none or a direct one).
    uint32_t Save_Encrypt(OutputBuffer& out, CPDF_Xref_Table& newTable);

    // The placeholders of a signature being made, kept by the file for its next save: the
    // Contents hex string (made from the bytes) and the empty ByteRange array. The signature
    // layer stores them (or clones, which share where they were written) in the signature
    // dictionary.
    std::shared_ptr<PDFObjectHexSignature> Create_Signature_Contents(const char* bytes, int32_t length);
    std::shared_ptr<PDFObjectArraySignature> Create_Signature_ByteRange();
    void Release_Signature_Placeholders();
    // The signer run after a save that wrote both placeholders.
    DigitalSigner& Get_Signer() { return *m_signer; }
    // Installs the signer (the signing layer's, which holds a key); null restores the one that
    // signs nothing.
    void Set_Signer(std::unique_ptr<DigitalSigner> signer);

    // The version written in the header of the next save (the document sets 1.7).
    void SetVersion(uint8_t major, uint8_t minor)
    {
        m_majorVersion = major;
        m_minorVersion = minor;
    }

    // The absolute offsets of the cross-reference sections read, newest first.
    std::vector<uint64_t> Get_Xref_Offsets() const { return m_sectionOffsets; }

    uint8_t GetMajorVersion() const { return m_majorVersion; }
    uint8_t GetMinorVersion() const { return m_minorVersion; }
    int32_t GetHeaderOffset() const { return m_headerOffset; }
    uint64_t GetStartXref() const { return m_startXref; }
    CPDF_Xref_Table* GetXrefTable() const { return m_xrefTable.get(); }
    // Hands a new table to the file (the writer's, after a save).
    void SetXrefTable(std::unique_ptr<CPDF_Xref_Table> table) { m_xrefTable = std::move(table); }
    IndirectObjectCache* GetObjectCache() const { return m_cache.get(); }
    CDisk_File& GetDiskFile() { return m_file; }
    DocumentSecurity& GetSecurity() { return m_security; }
    // How the next save encrypts the file (the writer's record).
    SecuritySettings& GetSecuritySettings() { return m_securitySettings; }
    // False when the trailers had no ID and Load made one up.
    bool IsIdFromFile() const { return m_idFromFile; }
    CriticalSection* GetLock() const { return m_lock; }

    // The null object lent for every number the file does not hold.
    static const std::shared_ptr<PDFObject>& SharedNull();

private:
    // What one read of an object gave: the object and its generation, or none; failed tells a
    // damaged object (remembered) from a load refused as a cycle (not remembered: the load that
    // asked fails instead).
    struct LoadedObject
    {
        std::shared_ptr<PDFObject> object;
        uint32_t generation = 0;
        bool failed = false;
    };

    // Finds the numbers that a reference of the trailer or of an object the file lists names
    // while the file lists no object under them. Runs once per file; an object that cannot be
    // read names nothing.
    void CountDanglingReferences();
    // LoadObjByRef, putting what it reads into the cache or not.
    std::shared_ptr<PDFObject> LoadObject(uint32_t number, bool cache, bool& held);
    // Reads the object an entry points to, without caching it; raises on damage (LoadObjByRef
    // turns that into null).
    LoadedObject LoadEntry(uint32_t number, const XrefEntry& entry);
    std::shared_ptr<PDFObject> LoadCompressed(uint32_t number, uint32_t streamNumber);
    // The decoded data and member table of an object stream, from the cache or read now.
    std::shared_ptr<const ObjectStreamCache::Entry> ReadObjectStream(uint32_t streamNumber);
    // Reads and decodes an object stream and its member table (not cached).
    ObjectStreamCache::Entry DecodeObjectStream(uint32_t streamNumber);
    // The stream of a reference; null when the object is not a stream.
    std::shared_ptr<PDFObjectStream> LoadStreamByRef(const PDFObjectReference& reference);
    // A cross-reference stream section: "num gen obj" and the stream, merged into the table.
    void LoadXrefStreamSection(CInput_Buffer& in);
    // Decrypts a stream's source bytes through the security record (nothing without a handler;
    // cross-reference streams are stored in the clear).
    bool DecryptStreamData(PDFObjectStream& stream);
    // Replaces the indirect values of a stream dictionary's Filter, DecodeParms, FFilter,
    // FDecodeParms and DL (and of their array elements) with the objects they name.
    void ResolveSteeringEntries(PDFObjectDictionary& dictionary);
    // The value of a stream's Length (resolving a reference once); -1 when it is not usable.
    int64_t ResolveLength(PDFObjectStream& stream);
    // Writes one object as an indirect object under the reference's number and generation, with
    // the references found in it pushed onto pending in the order of its content. A stream, and
    // an object the save encrypts, are written prepared for writing: when held (the cache's,
    // shared), from a copy; otherwise, read for this save alone, in place. Any other object is
    // written as it is.
    void SaveObject(const std::shared_ptr<PDFObject>& object, bool held, const PDFObjectReference& reference,
                    OutputBuffer& out, std::vector<PDFObjectReference>& pending);
    // Brings the data of a stream copy into memory for writing: its bytes as stored in this
    // file when it holds none, decrypted when the save writes it without this file's
    // encryption (Remove, New). Raises CObjects_Exception 21 when they cannot be read or
    // decrypted.
    void PrepareStreamForSave(PDFObjectStream& copy);
    // True when a stream copy goes out with its bytes exactly as they lie in this file (not
    // read, not changed, no encryption on either side): those are copied across a block at a
    // time instead of being read into memory whole.
    bool WritesStoredBytes(const PDFObjectStream& copy) const;
    // Passes the bytes [position, position + length) of this file to sink a block at a time;
    // false when a read or the sink fails.
    bool CopyStoredBytes(uint64_t position, int64_t length,
                         const std::function<bool(const char* bytes, int64_t count)>& sink);
    // The signing step after a write, when both placeholders are set: output closed, signed in
    // place, reopened; the placeholders released. True when nothing was to sign, or the signing
    // and the reopening succeeded.
    bool SignWrittenFile(CDisk_File& output);
    // SignWrittenFile, then opens the written file (of fileSize bytes) read-only as writtenFile,
    // checked to be output's file; false when any of it fails.
    bool SignAndOpenWritten(CDisk_File& output, int64_t fileSize, CDisk_File& writtenFile);
    // True when the file's newest cross-reference section is a stream.
    bool NewestSectionIsStream();
    // After a save: every stream the cache holds whose data lay in the file read before reads it
    // where the save wrote it; one the save did not write reads none when dropUnwritten is set
    // (a whole new file), else stays where it is (an update keeps the bytes before it).
    void FollowWrittenStreams(bool dropUnwritten);
    // Encrypts an object copy written under the number and generation as the save settings ask
    // (strings, and a stream's data). Raises CFile_Exception 11 when a cipher fails: a plain
    // object in an encrypted file would read as garbage.
    void EncryptForSave(PDFObject& copy, uint32_t number, uint32_t generation);
    // The absolute offset of one read in the file (counted from the header). False when it
    // lies outside the file; absolute is then the file's size, where reading finds nothing.
    bool AbsoluteOffset(int64_t relative, uint64_t& absolute) const;

    CDisk_File m_file;
    uint8_t m_majorVersion = 0;
    uint8_t m_minorVersion = 0;
    std::unique_ptr<CPDF_Xref_Table> m_xrefTable;
    uint64_t m_startXref = 0;
    DocumentSecurity m_security;
    SecuritySettings m_securitySettings;
    std::unique_ptr<IndirectObjectCache> m_cache;
    int32_t m_headerOffset = 0;
    std::vector<uint64_t> m_sectionOffsets;
    std::unique_ptr<DigitalSigner> m_signer;
    std::shared_ptr<PDFObjectHexSignature> m_signatureContents;
    std::shared_ptr<PDFObjectArraySignature> m_signatureByteRange;
    CriticalSection* m_lock;

    int64_t m_fileSize = 0;
    bool m_idFromFile = false;
    // Absolute offsets of the sections read: a chain that comes back to one of them ends.
    std::set<uint64_t> m_visitedSections;
    // Numbers listed in use whose object could not be read.
    std::set<uint32_t> m_failedLoads;
    ObjectStreamCache m_objectStreams;
    // Where a save under way wrote the data of each stream that lay in this file, by object
    // number: the written data position and Length, and for a stream the cache held, the copy's
    // steering members (a held stream may have been changed or decoded).
    struct WrittenStream
    {
        uint64_t position = 0;
        int32_t length = 0;
        std::shared_ptr<const PDFObjectStream> place; // null: steered as read from the file
    };
    std::unordered_map<uint32_t, WrittenStream> m_writtenStreams;
    // What this document's decodes hold at once, within the decoded-size bound.
    DecodeBudget m_decodeBudget;
    std::atomic<int64_t> m_objectStreamDecodes{0};
    // Whether CountDanglingReferences ran, and the numbers it found: new objects skip them.
    std::atomic<bool> m_mentionsCounted{false};
    std::set<uint32_t> m_danglingNumbers;
};

} // namespace Zelk
