#pragma once

// The PDF object model: every PDF value the engine holds in memory, with its type code, its
// byte-exact written form, deep copies and comparison. Containers own their members: storing
// (Set, AddClone) stores a clone, reading (Get, At) lends, Detach hands the value back. An
// indirect object shares the object it holds; the signature placeholders are shared with the
// file that writes them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/objects/base/AString.h"

namespace Zelk {

class CEncoder_Revision_2;
class CUString;
class OutputBuffer;

// The type code of every object; callers test it by equality. The placeholders carry their
// base class's code, so a type test sees them as a hex string and an array.
enum PDFObjectType : int32_t
{
    EPOT_Bool = 1,
    EPOT_Int = 2,
    EPOT_Real = 3,
    EPOT_Literal = 5,
    EPOT_Hex_String = 6,
    EPOT_Name = 16,
    EPOT_Keyword = 32,
    EPOT_Array = 64,
    EPOT_Dictionary = 128,
    EPOT_Stream = 256,
    EPOT_Null = 512,
    EPOT_Indirect = 1024,
    EPOT_Reference = 2048,
};

class PDFObject
{
public:
    virtual ~PDFObject() = default;

    // Writes the object in PDF syntax, with no whitespace before or after it. A stream drops
    // its data once written, so saving is not const.
    virtual void Save(OutputBuffer& out) = 0;
    // A new deep copy owned by the caller.
    virtual std::unique_ptr<PDFObject> Clone() const = 0;
    // False for null, true for the object itself; otherwise compares values, and raises
    // CObjects_Exception 15 when the other object is of another kind (see each class).
    virtual bool IsEqual(const PDFObject* other) const = 0;

    PDFObjectType GetType() const { return m_type; }

    // Decrypts a string or a stream in place with a file's security handler; without one
    // nothing happens. A string is decrypted under the given number and generation, and only
    // when the number is not 0 (objects inside object streams are not encrypted one by one). A
    // stream is decrypted under its own number and generation when it holds its source bytes,
    // and then holds them decrypted; one already decrypted or decoded is left as it is, one
    // without data in memory fails. False when the cipher fails: the object keeps its bytes.
    // Any other object: nothing, true.
    bool Decrypt(CEncoder_Revision_2* handler, uint32_t objectNumber, uint32_t generation);
    // The writing twin: a string is encrypted under the given number and generation; a
    // stream's encoded bytes (source or decrypted) under its own, after which they are its
    // source bytes. Decoded data and a source file's content are encoded first (see
    // PDFObjectStream::EncodeData), so that no stream is ever written in the clear inside an
    // encrypted file. A stream without data fails. False when the cipher fails: the object
    // keeps its bytes.
    bool Encrypt(CEncoder_Revision_2* handler, uint32_t objectNumber, uint32_t generation);

protected:
    explicit PDFObject(PDFObjectType type) : m_type(type) {}
    PDFObject(const PDFObject&) = default;
    PDFObject& operator=(const PDFObject&) = default;

private:
    PDFObjectType m_type;
};

// The object as T when its type code is T's (placeholders count as their base); null
// otherwise, so that file data of an unexpected kind never leads to a bad cast.
template <class T> T* ObjectCast(PDFObject* object)
{
    return object && object->GetType() == T::kType ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* ObjectCast(const PDFObject* object)
{
    return object && object->GetType() == T::kType ? static_cast<const T*>(object) : nullptr;
}

// A clone typed as the class of the original.
template <class T> std::unique_ptr<T> CloneAs(const T& object)
{
    return std::unique_ptr<T>(static_cast<T*>(object.Clone().release()));
}

class PDFObjectNull : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Null;
    PDFObjectNull() : PDFObject(kType) {}

    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    // Equal to any null; another kind gives false, never raises.
    bool IsEqual(const PDFObject* other) const override;
};

class PDFObjectBool : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Bool;
    explicit PDFObjectBool(bool value) : PDFObject(kType), m_value(value) {}

    bool GetValue() const { return m_value; }
    void SetValue(bool value) { m_value = value; }

    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    bool IsEqual(const PDFObject* other) const override;

private:
    bool m_value;
};

// An integer or a real, read through either accessor.
class PDFObjectNumber : public PDFObject
{
public:
    // An integer's value, or a real truncated toward zero (saturated at the 64-bit range,
    // 0 for a value that is not a number).
    virtual int64_t GetInteger() const = 0;
    // A real's value, or an integer converted.
    virtual float GetReal() const = 0;

protected:
    using PDFObject::PDFObject;
};

class PDFObjectInt : public PDFObjectNumber
{
public:
    static constexpr PDFObjectType kType = EPOT_Int;
    explicit PDFObjectInt(int64_t value) : PDFObjectNumber(kType), m_value(value) {}

    int64_t GetInteger() const override { return m_value; }
    float GetReal() const override { return static_cast<float>(m_value); }
    void SetValue(int64_t value) { m_value = value; }

    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    bool IsEqual(const PDFObject* other) const override;

private:
    int64_t m_value;
};

class PDFObjectReal : public PDFObjectNumber
{
public:
    static constexpr PDFObjectType kType = EPOT_Real;
    PDFObjectReal() : PDFObjectNumber(kType), m_value(0.0f) {}
    explicit PDFObjectReal(float value) : PDFObjectNumber(kType), m_value(value) {}
    explicit PDFObjectReal(int64_t value) : PDFObjectNumber(kType), m_value(static_cast<float>(value)) {}

    int64_t GetInteger() const override;
    float GetReal() const override { return m_value; }
    void SetValue(float value) { m_value = value; }

    // At most four truncated fraction digits, no exponent ("0.6999" for 0.7f).
    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    // Exact float comparison: a value that is not a number equals nothing.
    bool IsEqual(const PDFObject* other) const override;

private:
    float m_value;
};

// A literal or hex string: bytes, any value allowed.
class PDFObjectString : public PDFObject
{
public:
    // A copy of the bytes.
    virtual CAString GetString() const = 0;

protected:
    using PDFObject::PDFObject;
};

class PDFObjectLiteral : public PDFObjectString
{
public:
    static constexpr PDFObjectType kType = EPOT_Literal;
    // The bytes exactly, escapes already resolved.
    explicit PDFObjectLiteral(const CAString& bytes) : PDFObjectString(kType), m_bytes(bytes) {}
    // The bytes of the PDF text string of the text: FE FF and UTF-16BE (none for "").
    explicit PDFObjectLiteral(const CUString& text);

    CAString GetString() const override { return m_bytes; }
    const CAString& GetBytes() const { return m_bytes; }
    void SetBytes(CAString bytes) { m_bytes = std::move(bytes); }
    // Takes the bytes and gives the ones held before in their place (a reader refilling a
    // string object keeps the room of both).
    void SwapBytes(CAString& bytes) { std::swap(m_bytes, bytes); }

    // "(", the bytes with ( ) \ escaped and LF, CR as \n, \r, ")".
    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    // Same bytes; a hex string raises "Object type isn't Literal".
    bool IsEqual(const PDFObject* other) const override;

private:
    CAString m_bytes;
};

class PDFObjectHexString : public PDFObjectString
{
public:
    static constexpr PDFObjectType kType = EPOT_Hex_String;
    // Copies length bytes; none when the length is 0 or less.
    PDFObjectHexString(const char* bytes, int32_t length);
    explicit PDFObjectHexString(const CAString& bytes) : PDFObjectString(kType), m_bytes(bytes) {}

    CAString GetString() const override { return m_bytes; }
    const CAString& GetBytes() const { return m_bytes; }
    void SetBytes(CAString bytes) { m_bytes = std::move(bytes); }
    // Takes the bytes and gives the ones held before in their place (a reader refilling a
    // string object keeps the room of both).
    void SwapBytes(CAString& bytes) { std::swap(m_bytes, bytes); }

    // "<", two lower-case hex digits per byte, ">".
    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    // Same bytes (a hex signature counts as a hex string); a literal raises
    // "Object type isn't String".
    bool IsEqual(const PDFObject* other) const override;

private:
    CAString m_bytes;
};

// The position at which a signature placeholder was last written. One record is shared by a
// placeholder and all its clones, so the file that made the placeholder finds where the copy it
// wrote landed; each file has its own placeholders, so saves running at once never see each
// other's positions.
struct SignaturePosition
{
    std::atomic<int64_t> offset{-1};
};

// The Contents placeholder of a signature being made: a hex string that remembers where it was
// written, so that the signing step can fill it in place.
class PDFObjectHexSignature : public PDFObjectHexString
{
public:
    PDFObjectHexSignature(const char* bytes, int32_t length);

    // Records the output's byte count (the offset of the "<"), then writes as a hex string.
    void Save(OutputBuffer& out) override;
    // A placeholder sharing this one's position record.
    std::unique_ptr<PDFObject> Clone() const override;

    // The offset of the "<" of the copy written last (this object or any clone); -1 before any.
    int64_t HexSignaturePosition() const { return m_position->offset.load(); }
    // Forgets the position (for this object and its clones), so that a save learns whether it
    // wrote the placeholder rather than finding where an earlier save put it.
    void ResetPosition() { m_position->offset.store(-1); }

private:
    std::shared_ptr<SignaturePosition> m_position;
};

class PDFObjectName : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Name;
    // The name's bytes without the slash, "#" escapes resolved; a null text gives "".
    explicit PDFObjectName(const char* name) : PDFObject(kType), m_name(name) {}
    explicit PDFObjectName(const CAString& name) : PDFObject(kType), m_name(name) {}

    const CAString& GetName() const { return m_name; }

    // "/" and the bytes, with bytes outside 0x21..0x7E and # / ( ) < > [ ] as "#xx".
    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    bool IsEqual(const PDFObject* other) const override;

private:
    CAString m_name;
};

// A content-stream or file keyword by its number in the keyword table, with the data the
// lexer attaches to it (the inline image bytes after ID).
class PDFObjectKeyword : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Keyword;
    PDFObjectKeyword(int32_t code, const char* bytes, int32_t length);

    int32_t GetCode() const { return m_code; }
    const CAString& GetBytes() const { return m_bytes; }

    // Keywords are never written: raises CZelk_Exception 1.
    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    // Same keyword code.
    bool IsEqual(const PDFObject* other) const override;

private:
    int32_t m_code;
    CAString m_bytes;
};

class PDFObjectArray : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Array;
    using Elements = std::vector<std::unique_ptr<PDFObject>>;

    PDFObjectArray() : PDFObject(kType) {}

    int32_t Count() const { return static_cast<int32_t>(m_elements.size()); }
    // Lends the element at the index; null when the index is not in [0, Count).
    PDFObject* At(int32_t index) const;
    // Appends a clone of the object; the caller keeps the original.
    void AddClone(const PDFObject& object);
    // Appends the object itself, handed over to the array.
    void Add(std::unique_ptr<PDFObject> object);

    Elements::const_iterator begin() const { return m_elements.begin(); }
    Elements::const_iterator end() const { return m_elements.end(); }
    // Hands each element in turn to take and empties the array, which keeps its room for the
    // elements added next (a reader that reuses arrays).
    template <class Take> void ReleaseElements(Take&& take)
    {
        for (std::unique_ptr<PDFObject>& element : m_elements)
            take(std::move(element));
        m_elements.clear();
    }

    // "[", the elements separated by one blank, "]".
    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    // Same count and each element IsEqual to the other's at the same index (which raises
    // when the kinds differ).
    bool IsEqual(const PDFObject* other) const override;

protected:
    // Appends clones of this array's elements to the copy.
    void CloneElementsInto(PDFObjectArray& copy) const;

private:
    Elements m_elements;
};

// The ByteRange placeholder of a signature being made: an array that remembers where it was
// written, so that the signing step can fill it in place.
class PDFObjectArraySignature : public PDFObjectArray
{
public:
    PDFObjectArraySignature();

    // Records the output's byte count (the offset of the "["), then writes as an array.
    void Save(OutputBuffer& out) override;
    // A placeholder with clones of the elements, sharing this one's position record.
    std::unique_ptr<PDFObject> Clone() const override;

    // The offset of the "[" of the copy written last (this object or any clone); -1 before any.
    int64_t ArraySignaturePosition() const { return m_position->offset.load(); }
    // Forgets the position (for this object and its clones), as for the Contents placeholder.
    void ResetPosition() { m_position->offset.store(-1); }

private:
    std::shared_ptr<SignaturePosition> m_position;
};

class PDFObjectDictionary : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Dictionary;
    // Keys are the names' bytes without the slash, ordered as signed bytes (CAString's order),
    // which is the order entries are iterated, compared and written in. The entries lie in one
    // sorted block rather than a node per key: a document holds hundreds of thousands of small
    // dictionaries, and a lookup among a dozen keys is cheaper in one block than along a tree.
    using Entry = std::pair<CAString, std::unique_ptr<PDFObject>>;
    using Entries = std::vector<Entry>;

    PDFObjectDictionary() : PDFObject(kType) {}

    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    // Lends the key's value; null when the key is absent (or null).
    PDFObject* Get(const char* key) const;
    PDFObject* Get(const CAString& key) const;
    // Stores a clone of the object under the key, deleting the value the key held. When the
    // clone raises (an indirect object) the dictionary is unchanged.
    void Set(const CAString& key, const PDFObject& object);
    // Stores the object itself under the key, handed over to the dictionary.
    void Set(const CAString& key, std::unique_ptr<PDFObject> object);
    // Removes the key's entry and hands its value to the caller; null when absent.
    std::unique_ptr<PDFObject> Detach(const char* key);
    // Hands every entry, in key order, to the caller; the dictionary is left empty.
    Entries TakeEntries() { return std::exchange(m_entries, {}); }

    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

    // "<<", the entries, ">>".
    void Save(OutputBuffer& out) override;
    // The entries as a dictionary writes them between "<<" and ">>": each key as a name, a
    // blank unless the value opens with a delimiter, the value; nothing between entries.
    void SaveEntries(OutputBuffer& out) const;
    std::unique_ptr<PDFObject> Clone() const override;
    // Same count, and in key order equal keys with IsEqual values.
    bool IsEqual(const PDFObject* other) const override;

private:
    // The first entry whose key is not below the key.
    Entries::const_iterator LowerBound(std::string_view key) const;
    // The key's entry; end() when absent.
    Entries::const_iterator Find(std::string_view key) const;

    Entries m_entries;
};

// A generation number as a file gives it. It is kept whole: PDF allows at most 65535, but
// damaged files carry larger ones, and their references must still meet their objects and a
// resave must write what was read. A negative value, or one past 32 bits, is no generation: 0.
inline uint32_t GenerationFrom(int64_t value)
{
    return value >= 0 && value <= int64_t{UINT32_MAX} ? static_cast<uint32_t>(value) : 0;
}

class PDFObjectReference : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Reference;
    PDFObjectReference(uint32_t objectNumber, uint32_t generation)
        : PDFObject(kType), m_objectNumber(objectNumber), m_generation(generation)
    {
    }

    uint32_t GetObjectNumber() const { return m_objectNumber; }
    uint32_t GetGeneration() const { return m_generation; }
    // Points the reference at another object (a copied object renumbered in its new file).
    void SetTarget(uint32_t objectNumber, uint32_t generation)
    {
        m_objectNumber = objectNumber;
        m_generation = generation;
    }

    // "n g R".
    void Save(OutputBuffer& out) override;
    std::unique_ptr<PDFObject> Clone() const override;
    // Same number and generation; an object of another kind is simply not equal.
    bool IsEqual(const PDFObject* other) const override;

private:
    uint32_t m_objectNumber;
    uint32_t m_generation;
};

// An object under its number and generation, as a file holds it. The object is shared with
// the file's object cache.
class PDFObjectIndirect : public PDFObject
{
public:
    static constexpr PDFObjectType kType = EPOT_Indirect;
    PDFObjectIndirect(uint32_t objectNumber, uint32_t generation, std::shared_ptr<PDFObject> object)
        : PDFObject(kType), m_reference(objectNumber, generation), m_object(std::move(object))
    {
    }

    const PDFObjectReference& GetReference() const { return m_reference; }
    const std::shared_ptr<PDFObject>& GetObject() const { return m_object; }

    // "n g obj" CR LF, the object, CR LF "endobj" CR LF.
    void Save(OutputBuffer& out) override;
    // Indirect objects cannot be cloned: raises CZelk_Exception 1.
    std::unique_ptr<PDFObject> Clone() const override;
    // Same number and generation and IsEqual held objects.
    bool IsEqual(const PDFObject* other) const override;

private:
    PDFObjectReference m_reference;
    std::shared_ptr<PDFObject> m_object;
};

} // namespace Zelk
