/*
 * Holds a PDF dictionary or array either directly, as a clone the wrapper owns, or by a reference
 * that is resolved through the file on each access. Getters and saving look at the direct object
 * first and turn to the reference only when there is none. MakeIndirect moves a wrapper from the
 * first form to the second by giving its object to the file. Copies clone what they hold, so
 * direct objects are never shared between wrappers.
 */
#include "engine/objects/Advanced_PDF_Objects.h"

#include "engine/objects/Exceptions.h"
#include "engine/objects/PDF_File.h"

namespace Zelk {

namespace {

std::unique_ptr<PDFObjectReference> CopyOf(const PDFObjectReference* reference)
{
    return reference ? CloneAs(*reference) : nullptr;
}

// The file's object for the reference, null when the file has none. Every call asks the
// file, which answers from its cache.
std::shared_ptr<PDFObject> LoadReferenced(CPDF_File& file, const PDFObjectReference& reference)
{
    std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
    // A null object counts as a missing one, so the getters return null for it instead of throwing
    // the wrong-type error 21.
    if (!object || object->GetType() == EPOT_Null)
        return nullptr;
    return object;
}

// Gives the directly held object to the file as a new indirect object; the wrapper then holds
// the reference only.
template <class T>
const PDFObjectReference* HandOver(CPDF_File& file, std::unique_ptr<T>& direct,
                                   std::unique_ptr<PDFObjectReference>& reference)
{
    // Nothing held directly means the object is already indirect or the wrapper is empty, so a
    // repeated call adds no second object; an empty wrapper gives null.
    if (!direct)
        return reference.get();
    // The move empties `direct`, so from here on the getters go through the reference.
    std::shared_ptr<PDFObjectReference> added =
        file.Add_Object(std::shared_ptr<PDFObject>(std::move(direct)));
    reference = CloneAs(*added);
    return reference.get();
}

} // namespace

PDFObjectWrapper::PDFObjectWrapper(const PDFObjectWrapper& other)
    : m_reference(CopyOf(other.m_reference.get()))
{
}

bool PDFObjectWrapper::TryGetReference(const PDFObjectReference*& reference) const
{
    if (!m_reference)
        return false;
    // Borrowed from the wrapper: the pointer ends with it, or when MakeIndirect puts a new
    // reference in place.
    reference = m_reference.get();
    return true;
}

CPDF_Dictionary::CPDF_Dictionary(const PDFObject* object, int32_t code, std::string_view message)
{
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(object))
        m_dictionary = CloneAs(*dictionary);
    else if (const auto* reference = ObjectCast<PDFObjectReference>(object))
        m_reference = CloneAs(*reference);
    else
        ThrowDecorated<CDocument_Exception>(code, message);
}

CPDF_Dictionary::CPDF_Dictionary(const CPDF_Dictionary& other)
    : PDFObjectWrapper(other), m_dictionary(other.m_dictionary ? CloneAs(*other.m_dictionary) : nullptr)
{
}

CPDF_Dictionary::CPDF_Dictionary(const CPDF_Dictionary* other)
{
    // A null source gives an empty wrapper, for which Get_Dictionary returns null and Save throws.
    if (!other)
        return;
    m_reference = CopyOf(other->m_reference.get());
    if (other->m_dictionary)
        m_dictionary = CloneAs(*other->m_dictionary);
}

CPDF_Dictionary::CPDF_Dictionary(const PDFObjectReference& reference)
{
    m_reference =
        std::make_unique<PDFObjectReference>(reference.GetObjectNumber(), reference.GetGeneration());
}

PDFObjectDictionary* CPDF_Dictionary::Get_Dictionary(CPDF_File& file) const
{
    if (m_dictionary)
        return m_dictionary.get();
    if (!m_reference)
        return nullptr;
    std::shared_ptr<PDFObject> object = LoadReferenced(file, *m_reference);
    if (!object)
        return nullptr;
    auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        ThrowDecorated<CObjects_Exception>(21, "Reference is not Dictionary");
    // The local shared pointer ends here, so the result lives only as long as the file keeps the
    // object. Changes made through it reach the file's object, not a private copy.
    return dictionary;
}

const PDFObjectReference* CPDF_Dictionary::MakeIndirect(CPDF_File& file)
{
    return HandOver(file, m_dictionary, m_reference);
}

void CPDF_Dictionary::SetObject(const PDFObjectDictionary& dictionary)
{
    // A reference already held stays but is passed over while the direct dictionary exists.
    m_dictionary = CloneAs(dictionary);
}

std::shared_ptr<PDFObject> CPDF_Dictionary::Save() const
{
    if (m_dictionary)
        return m_dictionary->Clone();
    // Only the reference is written; its target is neither loaded nor checked.
    if (m_reference)
        return m_reference->Clone();
    ThrowDecorated<CObjects_Exception>(22, "Can't save dictionary. Wrong format");
}

CPDF_Array::CPDF_Array(const PDFObject* object, int32_t code, std::string_view message)
{
    Init(object, code, message);
}

void CPDF_Array::Init(const PDFObject* object, int32_t code, std::string_view message)
{
    if (const auto* array = ObjectCast<PDFObjectArray>(object)) {
        m_array = CloneAs(*array);
        // Dropping the other form leaves just one after a repeated Init; an object of the wrong
        // type throws before either is touched.
        m_reference.reset();
    } else if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        m_reference = CloneAs(*reference);
        m_array.reset();
    } else {
        ThrowDecorated<CDocument_Exception>(code, message);
    }
}

PDFObjectArray* CPDF_Array::Get_Array(CPDF_File& file) const
{
    if (m_array)
        return m_array.get();
    if (!m_reference)
        return nullptr;
    std::shared_ptr<PDFObject> object = LoadReferenced(file, *m_reference);
    if (!object)
        return nullptr;
    auto* array = ObjectCast<PDFObjectArray>(object.get());
    if (!array)
        ThrowDecorated<CObjects_Exception>(21, "Reference is not Array");
    return array;
}

const PDFObjectReference* CPDF_Array::MakeIndirect(CPDF_File& file)
{
    return HandOver(file, m_array, m_reference);
}

void CPDF_Array::SetObject(const PDFObjectArray& array)
{
    m_array = CloneAs(array);
}

} // namespace Zelk
