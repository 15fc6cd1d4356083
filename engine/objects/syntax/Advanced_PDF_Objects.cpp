#include "engine/objects/syntax/Advanced_PDF_Objects.h"

#include <source_location>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

std::unique_ptr<PDFObjectReference> CopyOf(const PDFObjectReference* reference)
{
    return reference ? CloneAs(*reference) : nullptr;
}

// The held object: the direct one (shared without ownership: it lives as long as the wrapper
// holds it); else the file's object for the reference, shared with the file's cache, which
// every call asks again, so that the caller keeps it alive whatever happens to the cache. Null
// when the wrapper is empty or the file has no such object. Any other kind of object raises
// CObjects_Exception 21 with the message, naming the caller's function.
template <class T>
std::shared_ptr<T> LoadHeld(CPDF_File& file, const std::unique_ptr<T>& direct,
                            const std::unique_ptr<PDFObjectReference>& reference, std::string_view wrongKind,
                            std::source_location where = std::source_location::current())
{
    if (direct)
        return std::shared_ptr<T>(std::shared_ptr<T>(), direct.get());
    if (!reference)
        return nullptr;
    std::shared_ptr<PDFObject> object = file.LoadObjByRef(*reference);
    if (!object || object->GetType() == EPOT_Null)
        return nullptr;
    T* loaded = ObjectCast<T>(object.get());
    if (!loaded)
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, wrongKind, where);
    return std::shared_ptr<T>(std::move(object), loaded);
}

// Gives the directly held object to the file as a new indirect object; the wrapper then holds
// the reference only.
template <class T>
const PDFObjectReference* HandOver(CPDF_File& file, std::unique_ptr<T>& direct,
                                   std::unique_ptr<PDFObjectReference>& reference)
{
    if (!direct)
        return reference.get();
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

std::shared_ptr<PDFObjectDictionary> CPDF_Dictionary::Get_Dictionary(CPDF_File& file) const
{
    return LoadHeld(file, m_dictionary, m_reference, "Reference is not Dictionary");
}

const PDFObjectReference* CPDF_Dictionary::MakeIndirect(CPDF_File& file)
{
    return HandOver(file, m_dictionary, m_reference);
}

void CPDF_Dictionary::SetObject(const PDFObjectDictionary& dictionary)
{
    m_dictionary = CloneAs(dictionary);
}

std::shared_ptr<PDFObject> CPDF_Dictionary::Save() const
{
    if (m_dictionary)
        return m_dictionary->Clone();
    if (m_reference)
        return m_reference->Clone();
    ThrowDecorated<CObjects_Exception>(kErrorDictionaryCannotSave, "Can't save dictionary. Wrong format");
}

CPDF_Array::CPDF_Array(const PDFObject* object, int32_t code, std::string_view message)
{
    Init(object, code, message);
}

void CPDF_Array::Init(const PDFObject* object, int32_t code, std::string_view message)
{
    if (const auto* array = ObjectCast<PDFObjectArray>(object)) {
        m_array = CloneAs(*array);
        m_reference.reset();
    } else if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        m_reference = CloneAs(*reference);
        m_array.reset();
    } else {
        ThrowDecorated<CDocument_Exception>(code, message);
    }
}

std::shared_ptr<PDFObjectArray> CPDF_Array::Get_Array(CPDF_File& file) const
{
    return LoadHeld(file, m_array, m_reference, "Reference is not Array");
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
