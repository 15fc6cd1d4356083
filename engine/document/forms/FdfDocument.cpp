/*
 * Reads FDF form data into a flat list of named values and writes that list back as FDF. Reading
 * goes from Open through Parse, which scans the bytes for objects, follows the trailer's Root to
 * the FDF dictionary and flattens the nested Fields into dotted names. SetValue keeps one entry
 * per name, which the walk by NextFieldName relies on. ToBytes goes the other way, splitting the
 * dotted names into a tree of partial names, and Save puts those bytes in a file.
 */
#include "engine/document/forms/FdfDocument.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "engine/document/structure/PdfTextString.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/io/Span_Input_Buffer.h"
#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/syntax/Tokens.h"

namespace Zelk {
namespace {

constexpr std::string_view kHeader = "%FDF-";
// The header may follow leading bytes but must lie wholly inside this window, so its 5 characters
// can start at offset 1019 at the latest.
constexpr size_t kHeaderWindow = 1024;
// The lexer's code for a word that is no keyword.
constexpr int32_t kUnknownKeyword = 29;

// The objects of an FDF file by number, and its trailer.
struct FdfObjects
{
    // Owns the parsed objects; the plain pointers that Resolve returns stay valid only while this
    // map holds them.
    std::map<uint32_t, std::shared_ptr<PDFObject>> objects;
    std::unique_ptr<PDFObjectDictionary> trailer;

    // The value itself, or the object a reference names (null when there is none).
    const PDFObject* Resolve(const PDFObject* value) const
    {
        const auto* reference = ObjectCast<PDFObjectReference>(value);
        if (!reference)
            return value;
        // The lookup uses the object number alone, so the generation plays no part.
        const auto found = objects.find(reference->GetObjectNumber());
        return found == objects.end() ? nullptr : found->second.get();
    }
};

// Reads "n g obj" objects and the trailer from the bytes in order. An object that does not
// parse is skipped up to the next "endobj", so one damaged object loses nothing else.
void ScanObjects(std::string_view bytes, FdfObjects& found)
{
    CPDF_File parser(nullptr);
    size_t base = 0;
    while (base < bytes.size()) {
        CSpan_Input_Buffer in(std::span<const char>(bytes.data(), bytes.size()), static_cast<int64_t>(base));
        try {
            // The last two integers read, -1 standing for none. For "7 0 obj" they go from {-1,
            // -1} to {-1, 7} to {7, 0}, so the object number is in numbers[0] when the keyword
            // arrives.
            int64_t numbers[2] = {-1, -1};
            for (;;) {
                TokenValue token;
                try {
                    if (!CToken::Read_Token(in, token))
                        return;
                } catch (const CToken_Exception& error) {
                    // Other token errors go to the outer handler, which resumes behind the next
                    // "endobj".
                    if (error.GetCode() != kUnknownKeyword)
                        throw;
                    numbers[0] = numbers[1] = -1; // a stray word between objects is passed over
                    continue;
                }
                if (token.kind == TokenKind::Int) {
                    numbers[0] = numbers[1];
                    numbers[1] = token.value;
                    continue;
                }
                const int32_t code = token.kind == TokenKind::Keyword ? token.code : 0;
                // A non-negative numbers[0] proves that two integers came before the keyword: "5
                // obj" leaves it at -1 and is passed over. The upper bound keeps the cast below
                // from cutting the number short.
                if (code == EKN_obj && numbers[0] >= 0 && numbers[0] <= UINT32_MAX) {
                    const auto number = static_cast<uint32_t>(numbers[0]);
                    CToken::Read_Token(in, token);
                    std::unique_ptr<PDFObject> object =
                        parser.Get_Obj_From_Token(in, token, number, 0, CAString());
                    // A later object with the same number replaces the earlier one, as with the
                    // trailer below.
                    if (object)
                        found.objects[number] = std::move(object);
                } else if (code == EKN_trailer) {
                    CToken::Read_Token(in, token);
                    std::unique_ptr<PDFObject> object =
                        parser.Get_Obj_From_Token(in, token, 0, 0, CAString());
                    if (auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get())) {
                        // Ownership moves from the general pointer to the typed one. Without the
                        // release both would delete the same dictionary.
                        object.release();
                        found.trailer.reset(dictionary); // the last trailer is the newest
                    }
                }
                // Whatever is not an integer breaks the run, so that numbers from before it cannot
                // be taken for an object's header.
                numbers[0] = numbers[1] = -1;
            }
        } catch (const CZelk_Exception&) {
            // The search starts where reading stopped, but never before base, and a negative
            // position counts as 0.
            const size_t failedAt = std::max(base, static_cast<size_t>(std::max<int64_t>(in.Tell(), 0)));
            const size_t next = bytes.find("endobj", std::min(failedAt, bytes.size()));
            if (next == std::string_view::npos)
                return;
            // Steps over the 6 characters of "endobj". Base therefore grows with each failure, and
            // the outer loop comes to an end.
            base = next + 6;
        }
    }
}

CUString TextOf(const PDFObject* value)
{
    // The cast to the common string class covers literal and hexadecimal strings alike; null or
    // another type gives empty text.
    if (const auto* text = dynamic_cast<const PDFObjectString*>(value))
        return CUString::Create_Text_String(text->GetString().View());
    return CUString();
}

// Appends the fields of the array (and of their Kids) with a value, names prefixed. A field's T,
// even an empty one, adds a part to its name; a field without T shares its parent's name.
void CollectFields(const FdfObjects& file, const PDFObject* fieldsValue,
                   const std::optional<CUString>& prefix, int32_t depth, std::set<const PDFObject*>& visited,
                   FdfDocument& document)
{
    const auto* array = ObjectCast<PDFObjectArray>(file.Resolve(fieldsValue));
    if (!array || depth > FdfDocument::kMaxFieldDepth)
        return;
    for (const auto& element : *array) {
        const auto* field = ObjectCast<PDFObjectDictionary>(file.Resolve(element.get()));
        // The set is shared by the whole walk, so a dictionary reached by two paths is also taken
        // only once, under the name of the first path.
        if (!field || !visited.insert(field).second)
            continue; // a field met twice is a cycle of Kids
        std::optional<CUString> name = prefix;
        if (const PDFObject* partialValue = file.Resolve(field->Get("T"));
            dynamic_cast<const PDFObjectString*>(partialValue)) {
            const CUString partial = TextOf(partialValue);
            // With prefix "a", T "b" gives "a.b" and an empty T gives "a.". Without a prefix the
            // partial name stands alone, whereas an empty prefix still adds the dot: ".b". That is
            // why the prefix is optional and not just an empty string.
            name = prefix ? *prefix + CUString(u".") + partial : partial;
        }
        const PDFObject* value = file.Resolve(field->Get("V"));
        FdfField entry;
        entry.name = name.value_or(CUString());
        if (ObjectCast<PDFObjectLiteral>(value) || ObjectCast<PDFObjectHexString>(value)) {
            entry.kind = FdfField::Kind::Text;
            entry.values.push_back(TextOf(value));
        } else if (const auto* state = ObjectCast<PDFObjectName>(value)) {
            entry.kind = FdfField::Kind::Name;
            entry.values.push_back(CUString::FromUtf8(state->GetName().View()));
        } else if (const auto* items = ObjectCast<PDFObjectArray>(value)) {
            entry.kind = FdfField::Kind::Array;
            // An item that is no string becomes empty text and keeps its place, so the later items
            // do not shift.
            for (const auto& item : *items)
                entry.values.push_back(TextOf(file.Resolve(item.get())));
        }
        // A name met again (written flat and nested, say) keeps its first place and takes the
        // later value, so that every name is listed once and NextFieldName walks to the end.
        if (value && !entry.name.IsEmpty() && (entry.kind == FdfField::Kind::Array || !entry.values.empty()))
            document.SetValue(entry);
        // Done whether or not the field had a value of its own, since a field can have both V and
        // Kids.
        if (field->Get("Kids"))
            CollectFields(file, field->Get("Kids"), name, depth + 1, visited, document);
    }
}

// One node of the Fields tree being written: a partial name, the field whose full name ends
// here (if any), and the nodes below in the order first met.
struct WrittenNode
{
    CUString partial;
    // Points into the document's field list, which must not change while the tree is in use. Null
    // for a node that is only a step towards longer names.
    const FdfField* field = nullptr;
    std::vector<WrittenNode> kids;
};

std::unique_ptr<PDFObject> ValueObject(const FdfField& field)
{
    // A field without values is written as an empty string or name; the array case does not use
    // this and writes an empty array.
    const CUString first = field.values.empty() ? CUString() : field.values.front();
    switch (field.kind) {
    case FdfField::Kind::Name:
        // Written as UTF-8 because CollectFields decodes names from UTF-8.
        return std::make_unique<PDFObjectName>(CAString(first.ToUtf8()));
    case FdfField::Kind::Array: {
        auto items = std::make_unique<PDFObjectArray>();
        for (const CUString& item : field.values)
            items->Add(std::make_unique<PDFObjectLiteral>(EncodePdfTextString(item)));
        return items;
    }
    default:
        return std::make_unique<PDFObjectLiteral>(EncodePdfTextString(first));
    }
}

std::unique_ptr<PDFObjectArray> WriteNodes(const std::vector<WrittenNode>& nodes)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (const WrittenNode& node : nodes) {
        auto entry = std::make_unique<PDFObjectDictionary>();
        // T is written even when empty, since on reading an empty T still adds a part to the name,
        // while a missing one does not.
        entry->Set("T", std::make_unique<PDFObjectLiteral>(EncodePdfTextString(node.partial)));
        if (node.field)
            entry->Set("V", ValueObject(*node.field));
        if (!node.kids.empty())
            entry->Set("Kids", WriteNodes(node.kids));
        array->Add(std::move(entry));
    }
    return array;
}

} // namespace

std::unique_ptr<FdfDocument> FdfDocument::Open(const CUString& path)
{
    CDisk_File disk;
    if (!disk.Open(path, true))
        return nullptr;
    const int64_t size = disk.GetSize();
    // Checked before the buffer is allocated, so the file's size cannot demand more memory than
    // the limit.
    if (size <= 0 || size > kMaxFileSize)
        return nullptr;
    std::string bytes(static_cast<size_t>(size), '\0');
    int64_t got = 0;
    // A short read is refused, as the rest of the buffer would still be zero bytes.
    if (!disk.ReadAt(bytes.data(), size, 0, got) || got != size)
        return nullptr;
    return Parse(bytes);
}

std::unique_ptr<FdfDocument> FdfDocument::Parse(std::string_view bytes)
{
    if (bytes.size() > static_cast<size_t>(kMaxFileSize) ||
        bytes.substr(0, kHeaderWindow).find(kHeader) == std::string_view::npos)
        return nullptr;
    FdfObjects file;
    ScanObjects(bytes, file);
    if (!file.trailer)
        return nullptr;
    // Root and FDF may each be a dictionary or a reference to one. If either leads to no
    // dictionary there is no document, while missing Fields give an empty one.
    const auto* root = ObjectCast<PDFObjectDictionary>(file.Resolve(file.trailer->Get("Root")));
    const auto* fdf = root ? ObjectCast<PDFObjectDictionary>(file.Resolve(root->Get("FDF"))) : nullptr;
    if (!fdf)
        return nullptr;
    auto document = std::make_unique<FdfDocument>();
    std::set<const PDFObject*> visited;
    CollectFields(file, fdf->Get("Fields"), std::nullopt, 0, visited, *document);
    return document;
}

CUString FdfDocument::NextFieldName(const CUString& previous) const
{
    if (previous.IsEmpty())
        return m_fields.empty() ? CUString() : m_fields.front().name;
    // For fields a and b, the empty name gives a, a gives b, and b gives the empty name that ends
    // the walk. The last field is left out of the loop because it has no successor; an unknown
    // name also ends empty.
    for (size_t index = 0; index + 1 < m_fields.size(); ++index) {
        if (m_fields[index].name == previous)
            return m_fields[index + 1].name;
    }
    return CUString();
}

std::optional<CUString> FdfDocument::GetValue(const CUString& name) const
{
    // No value means that the name is not listed; a listed field without values gives empty text.
    // For an array only the first item is returned.
    for (const FdfField& field : m_fields) {
        if (field.name == name)
            return field.values.empty() ? CUString() : field.values.front();
    }
    return std::nullopt;
}

// Replaces the whole entry, so an array field set this way is left with this single value.
void FdfDocument::SetValue(const CUString& name, const CUString& value, bool isName)
{
    FdfField field;
    field.name = name;
    field.kind = isName ? FdfField::Kind::Name : FdfField::Kind::Text;
    field.values.push_back(value);
    SetValue(field);
}

void FdfDocument::SetValue(const FdfField& field)
{
    for (FdfField& held : m_fields) {
        if (held.name == field.name) {
            // Overwriting in place keeps the field's position, so changing a value does not
            // disturb a walk by name.
            held = field;
            return;
        }
    }
    m_fields.push_back(field);
}

std::string FdfDocument::ToBytes() const
{
    // A dotted name is written as nested fields, T the partial names, as form fields nest.
    std::vector<WrittenNode> roots;
    for (const FdfField& field : m_fields) {
        std::vector<WrittenNode>* level = &roots;
        WrittenNode* node = nullptr;
        std::u16string_view rest = field.name.View();
        // Each round takes one partial name and goes down a level. "a.b" first gives "a" with "b"
        // left over, then "b" with no dot, which ends the loop. The body runs at least once, so
        // node is set even for an empty name.
        for (bool more = true; more;) {
            const size_t dot = rest.find(u'.');
            more = dot != std::u16string_view::npos;
            const CUString partial(rest.substr(0, dot));
            rest = more ? rest.substr(dot + 1) : std::u16string_view();
            auto found = std::find_if(level->begin(), level->end(),
                                      [&](const WrittenNode& held) { return held.partial == partial; });
            if (found == level->end()) {
                level->push_back(WrittenNode{partial, nullptr, {}});
                // push_back may move the nodes of this level, so the iterator is taken anew. The
                // level pointer stays good, as it names the vector and not its elements.
                found = level->end() - 1;
            }
            node = &*found;
            level = &node->kids;
        }
        // Only the node of the last part gets the field. With "a" and "a.b" both listed, node a
        // has a value as well as a kid.
        node->field = &field;
    }
    std::unique_ptr<PDFObjectArray> fields = WriteNodes(roots);
    auto fdf = std::make_unique<PDFObjectDictionary>();
    fdf->Set("Fields", std::move(fields));
    PDFObjectDictionary catalog;
    catalog.Set("FDF", std::move(fdf));
    PDFObjectDictionary trailer;
    // Must match the "1 0 obj" written as plain text below, under which the catalog is saved.
    trailer.Set("Root", std::make_unique<PDFObjectReference>(1, 0));

    CMemory_Output_Buffer out;
    // The start must contain the header that Parse looks for. The bytes above 127 in the second
    // comment line follow the PDF custom of marking a file as binary.
    out.Write("%FDF-1.2\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
    catalog.Save(out);
    out.Write("\nendobj\ntrailer\n");
    trailer.Save(out);
    out.Write("\n%%EOF\n");
    return out.GetData();
}

bool FdfDocument::Save(const CUString& path) const
{
    const std::string bytes = ToBytes();
    // The mode 0600 gives read and write permission to the file's owner only.
    CReplacement_File target(path, 0600);
    if (!target.IsOpen() || !target.GetFile().Write(bytes.data(), static_cast<int64_t>(bytes.size())))
        return false;
    // Reached only after the bytes were written in full; a failed open or write returns without
    // committing.
    return target.Commit();
}

} // namespace Zelk
