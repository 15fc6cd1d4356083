#pragma once

// The wrappers through which document structures (catalog, pages, actions, annotations, fonts,
// encodings) hold a PDF dictionary or array: either a private copy of the object (direct) or a
// reference to an indirect object of the file (by reference), never shared. A wrapper owns
// what it holds; the objects it loads through a reference it hands out shared with the file.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

class PDFObjectWrapper
{
public:
    virtual ~PDFObjectWrapper() = default;

    // The held reference (lent), or null.
    const PDFObjectReference* GetReference() const { return m_reference.get(); }
    // Stores the held reference and returns true when there is one; false otherwise.
    bool TryGetReference(const PDFObjectReference*& reference) const;

protected:
    PDFObjectWrapper() = default;
    PDFObjectWrapper(const PDFObjectWrapper& other);
    PDFObjectWrapper& operator=(const PDFObjectWrapper&) = delete;

    std::unique_ptr<PDFObjectReference> m_reference;
};

class CPDF_Dictionary : public PDFObjectWrapper
{
public:
    // An empty wrapper: neither a dictionary nor a reference.
    CPDF_Dictionary() = default;
    // A dictionary is copied and held directly, a reference is copied and held; anything else
    // (no object included) raises CDocument_Exception with the caller's code and message.
    CPDF_Dictionary(const PDFObject* object, int32_t code, std::string_view message);
    // Copies of the other's dictionary and reference.
    CPDF_Dictionary(const CPDF_Dictionary& other);
    // As the copy; an empty wrapper when there is no other.
    explicit CPDF_Dictionary(const CPDF_Dictionary* other);
    // Holds a copy of the reference, no dictionary.
    explicit CPDF_Dictionary(const PDFObjectReference& reference);

    // The dictionary: the one held directly (valid while the wrapper holds it); else, for a
    // reference, the file's object, shared with the file's object cache (which is asked again on
    // every call), so that clearing the cache or replacing the object leaves the caller's copy
    // alive; null when the wrapper is empty or the file has no such object. A reference to
    // anything but a dictionary raises CObjects_Exception 21.
    std::shared_ptr<PDFObjectDictionary> Get_Dictionary(CPDF_File& file) const;
    // Hands the directly held dictionary to the file as a new indirect object and holds its
    // reference instead; returns the held reference (lent). A wrapper that already holds only a
    // reference keeps it; an empty one stays empty and gives null.
    const PDFObjectReference* MakeIndirect(CPDF_File& file);
    // Replaces the directly held dictionary by a copy of the given one; a reference stays.
    void SetObject(const PDFObjectDictionary& dictionary);
    // What a parent stores for this dictionary: a copy of the dictionary when held directly,
    // else a copy of the reference. An empty wrapper raises CObjects_Exception 22.
    std::shared_ptr<PDFObject> Save() const;
    // Whether the wrapper holds a dictionary directly.
    bool HoldsDictionary() const { return m_dictionary != nullptr; }

private:
    std::unique_ptr<PDFObjectDictionary> m_dictionary;
};

class CPDF_Array : public PDFObjectWrapper
{
public:
    // An empty wrapper: neither an array nor a reference.
    CPDF_Array() = default;
    // As Init.
    CPDF_Array(const PDFObject* object, int32_t code, std::string_view message);

    // An array is copied and held directly, a reference is copied and held, in place of what the
    // wrapper held; anything else (no object included) raises CDocument_Exception with the
    // caller's code and message, leaving the wrapper as it was.
    void Init(const PDFObject* object, int32_t code, std::string_view message);

    // As CPDF_Dictionary::Get_Dictionary, for an array; raises CObjects_Exception 21 when the
    // reference leads to anything but an array.
    std::shared_ptr<PDFObjectArray> Get_Array(CPDF_File& file) const;
    // As CPDF_Dictionary::MakeIndirect.
    const PDFObjectReference* MakeIndirect(CPDF_File& file);
    // Replaces the directly held array by a copy of the given one; a reference stays.
    void SetObject(const PDFObjectArray& array);

private:
    std::unique_ptr<PDFObjectArray> m_array;
};

} // namespace Zelk
