/*
 * Writes PDF values in file syntax, copies them deeply and compares them. Arrays, dictionaries and
 * indirect objects own their children, and their Save and IsEqual call the same method on each
 * child, as does Clone for arrays and dictionaries. A dictionary keeps its entries in one sorted
 * vector, and lookup, insertion and comparison all rely on that order. Most comparisons start in
 * DecideEquality, which raises for an object of another kind, while null and reference objects
 * answer false instead. The signature variants note the output offset at which they are written in
 * a record that their clones share.
 */
#include "engine/objects/syntax/PDF_Objects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <source_location>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/filters/ASCII_Codecs.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/Tokens.h"

namespace Zelk {
namespace {

bool NameByteNeedsEscape(unsigned char byte)
{
    if (byte < 0x21 || byte > 0x7E)
        return true;
    // '#' has to be escaped because it introduces the two hex digits: a name holding the bytes
    // A#20 is written as /A#2320, since a bare '#' would read back as a blank.
    switch (byte) {
    case '#': case '/': case '(': case ')': case '<': case '>': case '[': case ']':
        return true;
    default:
        return false;
    }
}

// Values that open with a delimiter need no blank after their key.
bool OpensWithDelimiter(const PDFObject& value)
{
    // Numbers, booleans, null and references fall to the default and get a blank, as /Count5 would
    // read as one name where /Count 5 is a key and its value.
    switch (value.GetType()) {
    case EPOT_Literal: case EPOT_Hex_String: case EPOT_Name: case EPOT_Array: case EPOT_Dictionary:
        return true;
    default:
        return false;
    }
}

// What every comparison decides before looking at values: no object is not equal, the object
// itself is; an object of another kind raises code 15 with the message, in the name of the
// calling comparison. Nothing is decided for an object of the same kind.
std::optional<bool> DecideEquality(const PDFObject& self, const PDFObject* other, PDFObjectType kind,
                                   std::string_view message,
                                   std::source_location where = std::source_location::current())
{
    // The null test has to come first, since the kind test below dereferences the pointer.
    if (!other)
        return false;
    if (other == &self)
        return true;
    if (other->GetType() != kind)
        ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType, message, where);
    return std::nullopt;
}

// "/" and the name's bytes, with bytes outside 0x21..0x7E and # / ( ) < > [ ] as "#xx".
void WriteName(OutputBuffer& out, std::string_view name)
{
    std::string text;
    text.reserve(name.size() + 1);
    text.push_back('/');
    std::string digits;
    // Only the bytes that need it are expanded: the name "A B" becomes /A#20B, and an empty name
    // is written as a lone slash. The digits string is reused for each escaped byte, so this
    // relies on EncodeASCIIHex replacing its content, not appending to it.
    for (size_t i = 0; i < name.size(); ++i) {
        if (NameByteNeedsEscape(static_cast<unsigned char>(name[i]))) {
            EncodeASCIIHex(AsBytes(name.substr(i, 1)), digits);
            text.push_back('#');
            text += digits;
        } else {
            text.push_back(name[i]);
        }
    }
    out.Write(text);
}

} // namespace

// ---- Null, Bool ----

void PDFObjectNull::Save(OutputBuffer& out)
{
    out.Write("null");
}

std::unique_ptr<PDFObject> PDFObjectNull::Clone() const
{
    return std::make_unique<PDFObjectNull>();
}

// Any two nulls are equal. An object of another kind gives false here and does not raise, unlike
// the comparisons that go through DecideEquality.
bool PDFObjectNull::IsEqual(const PDFObject* other) const
{
    return other && other->GetType() == EPOT_Null;
}

void PDFObjectBool::Save(OutputBuffer& out)
{
    out.Write(m_value ? "true" : "false");
}

std::unique_ptr<PDFObject> PDFObjectBool::Clone() const
{
    return std::make_unique<PDFObjectBool>(m_value);
}

bool PDFObjectBool::IsEqual(const PDFObject* other) const
{
    // The condition tests whether a decision was made, not what it was: a decided false also
    // enters the branch and is returned. Past it, other is non-null and of this kind, which makes
    // the static_cast below valid. The other comparisons use the same pattern.
    if (auto decided = DecideEquality(*this, other, EPOT_Bool, "Object type isn't Bool"))
        return *decided;
    return static_cast<const PDFObjectBool*>(other)->m_value == m_value;
}

// ---- Numbers ----

void PDFObjectInt::Save(OutputBuffer& out)
{
    out.Write(CAString::ConstructFromInt64(m_value).View());
}

std::unique_ptr<PDFObject> PDFObjectInt::Clone() const
{
    return std::make_unique<PDFObjectInt>(m_value);
}

bool PDFObjectInt::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Int, "Object type isn't Int"))
        return *decided;
    return static_cast<const PDFObjectInt*>(other)->m_value == m_value;
}

// Drops the fraction toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN gives 0, and values beyond
// the 64-bit range, infinities included, are clamped to its nearest end.
int64_t PDFObjectReal::GetInteger() const
{
    // Reals come from files: a huge or non-numeric value must not reach an undefined conversion.
    if (std::isnan(m_value))
        return 0;
    // The limit is 2^63 because a float holds that exactly, while the largest int64_t, 2^63 - 1,
    // would round up to it. Hence the upper test includes the limit and the lower one does not:
    // -2^63 itself still fits.
    constexpr float kLimit = 9223372036854775808.0f; // 2^63
    if (m_value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (m_value < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(m_value);
}

// Keeps the short form when it reads back as the same number. A value such as 0.00001 would come
// back as 0 from four decimals, so it is written out as 0.00001 instead. Infinities and NaN skip
// this step and keep the text of ConstructFromReal.
void PDFObjectReal::Save(OutputBuffer& out)
{
    CAString text = CAString::ConstructFromReal(m_value);
    // Four decimals lose small values and the digits of large ones: such a value is written
    // with the shortest decimals that read back as the same number, and stays a real.
    if (std::isfinite(m_value) && CToken::Text_To_Real(text.View()) != m_value) {
        char exact[64];
        // The fixed format matters because PDF numbers have no exponent notation. If the digits do
        // not fit the buffer, the error is set and the four-decimal text stays.
        const auto [end, error] = std::to_chars(exact, exact + sizeof exact, m_value, std::chars_format::fixed);
        if (error == std::errc()) {
            std::string digits(exact, end);
            // A whole number comes out without a point; 10000000000 becomes 10000000000.0, as it
            // would otherwise be read back as an integer.
            if (digits.find('.') == std::string::npos)
                digits += ".0";
            text = CAString(std::move(digits));
        }
    }
    out.Write(text.View());
}

std::unique_ptr<PDFObject> PDFObjectReal::Clone() const
{
    return std::make_unique<PDFObjectReal>(m_value);
}

bool PDFObjectReal::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Real, "Object type isn't Real"))
        return *decided;
    // The match is exact, with no tolerance. A NaN differs from every other real, though the same
    // object compared with itself is already decided as equal above.
    return static_cast<const PDFObjectReal*>(other)->m_value == m_value;
}

// ---- Strings ----

PDFObjectLiteral::PDFObjectLiteral(const CUString& text)
    : PDFObjectString(kType), m_bytes(CUString::Encode_Text_String(text))
{
}

// Escapes both parentheses, balanced or not, and the backslash, so the string a(b is written as
// (a\(b). Line ends are escaped too, because a reader turns a raw CR inside a literal string into
// LF, which would change binary content. Other bytes go out as they are.
void PDFObjectLiteral::Save(OutputBuffer& out)
{
    std::string text;
    text.reserve(static_cast<size_t>(m_bytes.GetLength()) + 2);
    text.push_back('(');
    for (char c : m_bytes.View()) {
        switch (c) {
        case '(': case ')': case '\\':
            text.push_back('\\');
            text.push_back(c);
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            text.push_back(c);
        }
    }
    text.push_back(')');
    out.Write(text);
}

std::unique_ptr<PDFObject> PDFObjectLiteral::Clone() const
{
    return std::make_unique<PDFObjectLiteral>(m_bytes);
}

bool PDFObjectLiteral::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Literal, "Object type isn't Literal"))
        return *decided;
    return static_cast<const PDFObjectLiteral*>(other)->m_bytes == m_bytes;
}

// A null pointer or a length of zero or less gives an empty string; the bytes are not looked at
// then.
PDFObjectHexString::PDFObjectHexString(const char* bytes, int32_t length)
    : PDFObjectString(kType), m_bytes(bytes && length > 0 ? CAString(bytes, length) : CAString())
{
}

void PDFObjectHexString::Save(OutputBuffer& out)
{
    std::string digits;
    EncodeASCIIHex(AsBytes(m_bytes.View()), digits);
    out.Write("<");
    out.Write(digits);
    out.Write(">");
}

std::unique_ptr<PDFObject> PDFObjectHexString::Clone() const
{
    return std::make_unique<PDFObjectHexString>(m_bytes);
}

bool PDFObjectHexString::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Hex_String, "Object type isn't String"))
        return *decided;
    return static_cast<const PDFObjectHexString*>(other)->m_bytes == m_bytes;
}

PDFObjectHexSignature::PDFObjectHexSignature(const char* bytes, int32_t length)
    : PDFObjectHexString(bytes, length), m_position(std::make_shared<SignaturePosition>())
{
}

// The offset is taken before anything is written, so it is that of the opening "<". Saving again
// overwrites it, so the record holds the latest place.
void PDFObjectHexSignature::Save(OutputBuffer& out)
{
    m_position->offset.store(out.Tell());
    PDFObjectHexString::Save(out);
}

std::unique_ptr<PDFObject> PDFObjectHexSignature::Clone() const
{
    // Copies the whole object instead of rebuilding it from its bytes: the constructor from bytes
    // makes a new position record, and an offset noted there would not reach those holding the
    // original's record.
    return std::make_unique<PDFObjectHexSignature>(*this);
}

// ---- Name, Keyword ----

void PDFObjectName::Save(OutputBuffer& out)
{
    WriteName(out, m_name.View());
}

std::unique_ptr<PDFObject> PDFObjectName::Clone() const
{
    return std::make_unique<PDFObjectName>(m_name);
}

bool PDFObjectName::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Name, "Object type isn't Name"))
        return *decided;
    return static_cast<const PDFObjectName*>(other)->m_name == m_name;
}

PDFObjectKeyword::PDFObjectKeyword(int32_t code, const char* bytes, int32_t length)
    : PDFObject(kType), m_code(code), m_bytes(bytes && length > 0 ? CAString(bytes, length) : CAString())
{
}

// Raises for every keyword, so saving an array or dictionary that contains one raises as well,
// after part of the container may already have been written.
void PDFObjectKeyword::Save(OutputBuffer& /*out*/)
{
    ThrowDecorated<CZelk_Exception>(kErrorNotAvailable, "Object keyword save is not implemented yet");
}

std::unique_ptr<PDFObject> PDFObjectKeyword::Clone() const
{
    return std::make_unique<PDFObjectKeyword>(m_code, m_bytes.GetData(), m_bytes.GetLength());
}

bool PDFObjectKeyword::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Keyword, "Object type isn't Keyword"))
        return *decided;
    // Only the code counts; keywords with the same code are equal even when their bytes differ.
    return static_cast<const PDFObjectKeyword*>(other)->m_code == m_code;
}

// ---- Array ----

PDFObject* PDFObjectArray::At(int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_elements[static_cast<size_t>(index)].get();
}

// The clone is made before the array changes, so a clone that raises leaves the array as it was.
// An element of this same array can be passed in, too.
void PDFObjectArray::AddClone(const PDFObject& object)
{
    m_elements.push_back(object.Clone());
}

// A null pointer is dropped without notice. This keeps every element non-null, which Save,
// CloneElementsInto and IsEqual depend on, as they dereference elements unchecked.
void PDFObjectArray::Add(std::unique_ptr<PDFObject> object)
{
    if (object)
        m_elements.push_back(std::move(object));
}

void PDFObjectArray::Save(OutputBuffer& out)
{
    out.Write("[");
    bool first = true;
    for (auto& element : m_elements) {
        if (!first)
            out.Write(" ");
        first = false;
        element->Save(out);
    }
    out.Write("]");
}

// Appends to the copy without clearing it, so callers pass a new, empty array. It is separate from
// Clone so that the signature array can fill its own type.
void PDFObjectArray::CloneElementsInto(PDFObjectArray& copy) const
{
    copy.m_elements.reserve(m_elements.size());
    for (const auto& element : m_elements)
        copy.m_elements.push_back(element->Clone());
}

std::unique_ptr<PDFObject> PDFObjectArray::Clone() const
{
    auto copy = std::make_unique<PDFObjectArray>();
    CloneElementsInto(*copy);
    return copy;
}

// Arrays of different length are unequal before any element is looked at. Otherwise elements are
// compared in order up to the first difference, so [1 2] against [3 /A] gives false, while [1 2]
// against [1 /A] reaches the integer and the name and raises code 15.
bool PDFObjectArray::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Array, "Object type isn't Array"))
        return *decided;
    const auto& theirs = static_cast<const PDFObjectArray*>(other)->m_elements;
    if (theirs.size() != m_elements.size())
        return false;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (!m_elements[i]->IsEqual(theirs[i].get()))
            return false;
    }
    return true;
}

PDFObjectArraySignature::PDFObjectArraySignature() : m_position(std::make_shared<SignaturePosition>()) {}

// As for the hex signature, the offset is noted before writing and is that of the opening bracket.
void PDFObjectArraySignature::Save(OutputBuffer& out)
{
    m_position->offset.store(out.Tell());
    PDFObjectArray::Save(out);
}

std::unique_ptr<PDFObject> PDFObjectArraySignature::Clone() const
{
    auto copy = std::make_unique<PDFObjectArraySignature>();
    // Replaces the record the constructor just made with the original's, so that saving the clone
    // reports its offset to the same holders.
    copy->m_position = m_position;
    CloneElementsInto(*copy);
    return copy;
}

// ---- Dictionary ----

namespace {

// CAString's order: bytes compared as signed values, a prefix before the longer key.
bool KeyLess(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes from 0x80 up become negative and sort ahead of ASCII: 0xE9 is -23 and comes before
        // 'A' at 65. Searching with another order than the one used for inserting would miss
        // entries that exist.
        const auto x = static_cast<signed char>(a[i]);
        const auto y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace

// Gives the first entry whose key is not less than the wanted one, or the end. The binary search
// is valid only while the entries are sorted by KeyLess.
PDFObjectDictionary::Entries::const_iterator PDFObjectDictionary::LowerBound(std::string_view key) const
{
    return std::lower_bound(
        m_entries.begin(), m_entries.end(), key,
        [](const Entry& entry, std::string_view wanted) { return KeyLess(entry.first.View(), wanted); });
}

PDFObjectDictionary::Entries::const_iterator PDFObjectDictionary::Find(std::string_view key) const
{
    auto found = LowerBound(key);
    // The lower bound may be a neighbour: looking for B among A and C lands on C, so the key
    // itself still has to match.
    return found != m_entries.end() && found->first.View() == key ? found : m_entries.end();
}

// The returned pointer is lent. It stays valid while other keys are added, because the value lives
// on the heap, but not after its own entry is replaced.
PDFObject* PDFObjectDictionary::Get(const char* key) const
{
    if (!key)
        return nullptr;
    auto found = Find(key);
    return found == m_entries.end() ? nullptr : found->second.get();
}

PDFObject* PDFObjectDictionary::Get(const CAString& key) const
{
    auto found = Find(key.View());
    return found == m_entries.end() ? nullptr : found->second.get();
}

void PDFObjectDictionary::Set(const CAString& key, const PDFObject& object)
{
    // Clone first: a clone that raises leaves the entry as it was, and storing an entry's own
    // value again stays safe.
    Set(key, object.Clone());
}

void PDFObjectDictionary::Set(const CAString& key, std::unique_ptr<PDFObject> object)
{
    // A null object neither adds an entry nor removes the one under the key; Detach is the way to
    // remove. Stored values are therefore never null, and a null from Get means the key is absent.
    if (!object)
        return;
    // Files and writers mostly give keys in order: those append without a search.
    if (m_entries.empty() || KeyLess(m_entries.back().first.View(), key.View())) {
        // The key sorts after the last one, so appending keeps the order. A key equal to the last
        // is not less than it and goes on to the search, where its value is replaced.
        m_entries.emplace_back(key, std::move(object));
        return;
    }
    // The offset turns the const iterator of the search into one that can modify. With keys A and
    // C, setting B gives offset 1 and inserts between them, while setting C again replaces its
    // value, so keys stay unique.
    auto at = m_entries.begin() + (LowerBound(key.View()) - m_entries.cbegin());
    if (at != m_entries.end() && at->first == key)
        at->second = std::move(object);
    else
        m_entries.emplace(at, key, std::move(object));
}

std::unique_ptr<PDFObject> PDFObjectDictionary::Detach(const char* key)
{
    if (!key)
        return nullptr;
    auto found = Find(key);
    if (found == m_entries.end())
        return nullptr;
    auto at = m_entries.begin() + (found - m_entries.cbegin());
    // The value is moved out before the erase, which would otherwise destroy it along with the
    // entry. The caller then owns it.
    std::unique_ptr<PDFObject> value = std::move(at->second);
    m_entries.erase(at);
    return value;
}

// Writes the entries without the enclosing brackets, in key order and not in the order they were
// set: Type set before Count still gives /Count 5/Type/Page.
void PDFObjectDictionary::SaveEntries(OutputBuffer& out) const
{
    for (const auto& [key, value] : m_entries) {
        WriteName(out, key.View());
        if (!OpensWithDelimiter(*value))
            out.Write(" ");
        value->Save(out);
    }
}

void PDFObjectDictionary::Save(OutputBuffer& out)
{
    out.Write("<<");
    SaveEntries(out);
    out.Write(">>");
}

std::unique_ptr<PDFObject> PDFObjectDictionary::Clone() const
{
    auto copy = std::make_unique<PDFObjectDictionary>();
    copy->m_entries.reserve(m_entries.size());
    // The source is already sorted and free of duplicates, so its entries can be appended directly
    // without going through Set.
    for (const auto& [key, value] : m_entries)
        copy->m_entries.emplace_back(key, value->Clone());
    return copy;
}

bool PDFObjectDictionary::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Dictionary, "Object type isn't Dictionary"))
        return *decided;
    const auto& theirs = static_cast<const PDFObjectDictionary*>(other)->m_entries;
    if (theirs.size() != m_entries.size())
        return false;
    // Walking both in step works because both are sorted the same way, so the order in which keys
    // were set has no influence. Keys are compared first; values under different keys never meet,
    // but values of different kinds under the same key can raise code 15.
    for (auto mine = m_entries.begin(), their = theirs.begin(); mine != m_entries.end(); ++mine, ++their) {
        if (!(mine->first == their->first) || !mine->second->IsEqual(their->second.get()))
            return false;
    }
    return true;
}

// ---- Reference, Indirect ----

void PDFObjectReference::Save(OutputBuffer& out)
{
    CAString text = CAString::ConstructFromUInt64(m_objectNumber);
    text.AppendChar(' ');
    text.Append(CAString::ConstructFromUInt64(m_generation));
    text.AppendText(" R");
    out.Write(text.View());
}

std::unique_ptr<PDFObject> PDFObjectReference::Clone() const
{
    return std::make_unique<PDFObjectReference>(m_objectNumber, m_generation);
}

// Compares the object number and generation, not the objects referred to. Another kind gives false
// without raising, though the same pair asked from the side of, say, an integer raises.
bool PDFObjectReference::IsEqual(const PDFObject* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    if (other->GetType() != EPOT_Reference)
        return false;
    const auto* theirs = static_cast<const PDFObjectReference*>(other);
    return theirs->m_objectNumber == m_objectNumber && theirs->m_generation == m_generation;
}

// Writes the whole object, for example "12 0 obj", its value and "endobj", each on its own line.
// Without a value it writes null, so the number still has a well-formed object.
void PDFObjectIndirect::Save(OutputBuffer& out)
{
    CAString header = CAString::ConstructFromUInt64(m_reference.GetObjectNumber());
    header.AppendChar(' ');
    header.Append(CAString::ConstructFromUInt64(m_reference.GetGeneration()));
    header.AppendText(" obj\r\n");
    out.Write(header.View());
    if (m_object)
        m_object->Save(out);
    else
        out.Write("null");
    out.Write("\r\nendobj\r\n");
}

// Raises for every indirect object, so a container that holds one directly cannot be cloned
// either.
std::unique_ptr<PDFObject> PDFObjectIndirect::Clone() const
{
    ThrowPlain<CZelk_Exception>(1, "Indirect objects can not be cloned");
}

bool PDFObjectIndirect::IsEqual(const PDFObject* other) const
{
    if (auto decided = DecideEquality(*this, other, EPOT_Indirect, "Object type isn't Indirect"))
        return *decided;
    const auto* theirs = static_cast<const PDFObjectIndirect*>(other);
    // The number and generation have to match before the contents are compared, so equal values
    // under different numbers are not equal.
    if (!m_reference.IsEqual(&theirs->m_reference))
        return false;
    // At least one side has no value here, so the pointers match only when both are empty.
    if (!m_object || !theirs->m_object)
        return m_object == theirs->m_object;
    return m_object->IsEqual(theirs->m_object.get());
}

} // namespace Zelk
