/*
 * Finds the signatures stored in a PDF file and tells whether the file has to be saved by
 * appending. Each query makes a fresh FormWalk, which gathers results from two passes: Form
 * descends from the catalog's AcroForm through Fields and Kids, and Table goes through the
 * cross-reference entries for signatures the form does not lead to. Both passes pick out a
 * signature with SignatureDictionaryOf, read it with ReadSignatureData and record its holder's
 * object number in one shared set. When both run, Form goes first, so that a signature it names is
 * not listed again by Table.
 */
#include "engine/interactive/signatures/FileSignatures.h"

#include <optional>
#include <set>
#include <string_view>

#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"

namespace Zelk {

namespace {

// The AppendOnly bit of the form's SigFlags: a value of 3 has it set, a value of 1 does not.
constexpr int64_t kAppendOnly = 2;
// Field trees and Parent chains deeper than this are damaged files, not forms.
constexpr int32_t kMaxFieldDepth = 64;

// No value means the entry is missing or is not a string, which callers keep apart from a string
// that is present but empty.
std::optional<CUString> TextEntry(const PDFObjectDictionary& dictionary, const char* key, CPDF_File& file)
{
    const ResolvedObject value(dictionary.Get(key), file);
    if (!dynamic_cast<const PDFObjectString*>(value.object))
        return std::nullopt;
    return CUString::Create_Text_String(*value.object);
}

// A field without a T of its own, such as a widget among a field's Kids, goes by its parent's
// name. With parent "form" and T "sig1" the result is "form.sig1"; at the root, where the parent
// name is empty, it is just "sig1".
CUString JoinName(const CUString& parent, const PDFObjectDictionary& field, CPDF_File& file)
{
    const std::optional<CUString> partial = TextEntry(field, "T", file);
    if (!partial)
        return parent;
    return parent.IsEmpty() ? *partial : parent + CUString::ConstructFromText(u".") + *partial;
}

// The full name of a field found alone: its partial names up the Parent chain.
CUString NameByParents(const PDFObjectDictionary& field, CPDF_File& file)
{
    // Holds the loaded parents for as long as the chain's raw pointers into them are used.
    std::vector<std::shared_ptr<PDFObject>> keep;
    std::vector<const PDFObjectDictionary*> chain{&field};
    std::set<uint32_t> seen;
    // Ends at the depth limit, at a missing or non-reference Parent, or at a Parent number met
    // before, so a looping chain cannot run on.
    for (const PDFObjectDictionary* at = &field; static_cast<int32_t>(chain.size()) < kMaxFieldDepth;) {
        const auto* parent = ObjectCast<PDFObjectReference>(at->Get("Parent"));
        if (!parent || !seen.insert(parent->GetObjectNumber()).second)
            break;
        keep.push_back(file.LoadObjByRef(*parent));
        at = ObjectCast<PDFObjectDictionary>(keep.back().get());
        if (!at)
            break;
        chain.push_back(at);
    }
    CUString name;
    // The chain runs from the field up to the root, so it is joined backwards: partial names c, b,
    // a collected on the way up give "a.b.c".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        name = JoinName(name, **it, file);
    return name;
}

bool IsSignatureType(const PDFObjectDictionary& dictionary, CPDF_File& file)
{
    const auto* type = ResolvedObject(dictionary.Get("FT"), file).As<PDFObjectName>();
    return type && type->GetName().View() == "Sig";
}

// What the form's walk collects.
struct FormWalk
{
    explicit FormWalk(CPDF_File& read) : file(read) {}

    CPDF_File& file;
    std::vector<FileSignature> found;
    // Object numbers of the holders already listed, shared by both passes; a signature that two
    // fields refer to is listed once, under the name that came first.
    std::set<uint32_t> holders;
    // Once set it stays set; only the form's pass sets it, never the table's.
    bool appendOnly = false;
    // Fields already entered, so that Kids leading back to an ancestor end the descent.
    std::set<uint32_t> visited;

    void Field(const PDFObjectReference& reference, const CUString& parentName, bool inheritedSig,
               int32_t depth)
    {
        if (depth > kMaxFieldDepth || !visited.insert(reference.GetObjectNumber()).second)
            return;
        const std::shared_ptr<PDFObject> object = file.LoadObjByRef(reference);
        const auto* field = ObjectCast<PDFObjectDictionary>(object.get());
        if (!field)
            return;
        const CUString name = JoinName(parentName, *field, file);
        // FT is inheritable: a kid without one counts as a signature field when its parent does,
        // and passes that on to its own kids.
        const bool isSig = field->Get("FT") ? IsSignatureType(*field, file) : inheritedSig;
        const PDFObject* value = field->Get("V");
        std::shared_ptr<PDFObject> keep;
        const PDFObjectDictionary* signature = SignatureDictionaryOf(*field, file, keep);
        if (signature) {
            const auto* viaReference = ObjectCast<PDFObjectReference>(value);
            SignatureData data;
            ReadSignatureData(*signature, file, data);
            if (data.HoldsSignature()) {
                appendOnly = true;
                // The holder is the object in which the signature dictionary is stored. With V as
                // "12 0 R" in field 7 it is object 12; with the dictionary written directly in V
                // it is field 7 itself.
                const PDFObjectReference& holder = viaReference ? *viaReference : reference;
                if (holders.insert(holder.GetObjectNumber()).second)
                    found.push_back({name,
                                     PDFObjectReference(holder.GetObjectNumber(), holder.GetGeneration()),
                                     std::move(data)});
            }
        } else if (isSig && value && !ObjectCast<PDFObjectNull>(value)) {
            // A signature field's value that cannot be read as a signature is still the
            // signer's: it is not ours to drop by rewriting the file.
            const ResolvedObject resolved(value, file);
            // A reference that leads to nothing or to null leaves the field unsigned and does not
            // force appending.
            if (resolved.object && !ObjectCast<PDFObjectNull>(resolved.object))
                appendOnly = true;
        }
        if (const auto* kids = ResolvedObject(field->Get("Kids"), file).As<PDFObjectArray>())
            for (const std::unique_ptr<PDFObject>& kid : *kids)
                if (const auto* kidReference = ObjectCast<PDFObjectReference>(kid.get()))
                    Field(*kidReference, name, isSig, depth + 1);
    }

    void Form()
    {
        const CPDF_Xref_Table* table = file.GetXrefTable();
        if (!table)
            return;
        const ResolvedObject catalog(table->GetRoot(), file);
        const auto* root = catalog.As<PDFObjectDictionary>();
        if (!root)
            return;
        const ResolvedObject formObject(root->Get("AcroForm"), file);
        const auto* form = formObject.As<PDFObjectDictionary>();
        if (!form)
            return;
        // The flag counts even when no signature is found under Fields.
        if (const auto* flags =
                dynamic_cast<const PDFObjectNumber*>(ResolvedObject(form->Get("SigFlags"), file).object))
            appendOnly = appendOnly || (flags->GetInteger() & kAppendOnly) != 0;
        if (const auto* fields = ResolvedObject(form->Get("Fields"), file).As<PDFObjectArray>())
            for (const std::unique_ptr<PDFObject>& field : *fields)
                if (const auto* reference = ObjectCast<PDFObjectReference>(field.get()))
                    Field(*reference, CUString(), false, 0);
    }

    // The signatures only the table lists: fields first (they give names), then signature
    // dictionaries no field reached.
    void Table()
    {
        const CPDF_Xref_Table* table = file.GetXrefTable();
        if (!table)
            return;
        std::vector<std::pair<uint32_t, uint32_t>> numbers;
        // Types 1 (stored in the file body) and 2 (stored in an object stream) are objects in use;
        // the rest are passed over. Objects in object streams have generation 0 by the PDF format.
        for (const auto& [number, entry] : table->GetEntries())
            if (entry.type == 1 || entry.type == 2)
                numbers.emplace_back(number, entry.type == 1 ? entry.generation : 0);
        // Signature dictionaries met by themselves wait here until the whole table is read,
        // because the field naming one may come later. If dictionary 5 is met before field 9 whose
        // V is "5 0 R", field 9 claims holder 5 with its name and the nameless entry is dropped at
        // the end.
        std::vector<FileSignature> bare;
        for (const auto& [number, generation] : numbers) {
            bool held = false;
            const PDFObjectReference reference(number, generation);
            const std::shared_ptr<PDFObject> object = file.LoadObjUncached(reference, held);
            const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
            if (!dictionary)
                continue;
            std::shared_ptr<PDFObject> keep;
            const PDFObjectDictionary* signature = SignatureDictionaryOf(*dictionary, file, keep);
            // A dictionary of its own with a ByteRange and a Contents string is a signature too,
            // whether or not a field still names it.
            const bool alone = !signature && dictionary->Get("ByteRange") && !dictionary->Get("FT") &&
                               dynamic_cast<const PDFObjectString*>(
                                   ResolvedObject(dictionary->Get("Contents"), file).object);
            // Annotations have a Contents string as well, so the ByteRange is what marks a
            // signature here.
            if (alone)
                signature = dictionary;
            if (!signature)
                continue;
            SignatureData data;
            ReadSignatureData(*signature, file, data);
            if (!data.HoldsSignature())
                continue;
            const auto* value = ObjectCast<PDFObjectReference>(dictionary->Get("V"));
            // Reached through V, so the dictionary at hand is the field. No walk from the root
            // supplies its name, hence the climb through its parents; the holder is chosen as in
            // Field.
            if (signature != dictionary) {
                const PDFObjectReference holder = value ? *value : reference;
                if (holders.insert(holder.GetObjectNumber()).second)
                    found.push_back({NameByParents(*dictionary, file),
                                     PDFObjectReference(holder.GetObjectNumber(), holder.GetGeneration()),
                                     std::move(data)});
            } else {
                bare.push_back({CUString(), reference, std::move(data)});
            }
        }
        for (FileSignature& signature : bare)
            if (holders.insert(signature.holder.GetObjectNumber()).second)
                found.push_back(std::move(signature));
    }
};

} // namespace

// Returns false and leaves data untouched when Contents is not a string. The other entries are
// optional: everything is gathered in a local object first and replaces data in one move.
bool ReadSignatureData(const PDFObjectDictionary& signature, CPDF_File& file, SignatureData& data)
{
    const ResolvedObject contents(signature.Get("Contents"), file);
    const auto* bytes = dynamic_cast<const PDFObjectString*>(contents.object);
    if (!bytes)
        return false;
    SignatureData read;
    read.SetContents(bytes->GetString());
    read.SetContentsLiteral(ObjectCast<PDFObjectLiteral>(contents.object) != nullptr);
    std::vector<int64_t> byteRange;
    if (const auto* range = ResolvedObject(signature.Get("ByteRange"), file).As<PDFObjectArray>())
        for (const std::unique_ptr<PDFObject>& element : *range)
            if (const auto* number = ObjectCast<PDFObjectInt>(element.get()))
                byteRange.push_back(number->GetInteger());
    read.SetByteRange(std::move(byteRange));
    if (auto name = TextEntry(signature, "Name", file))
        read.SetName(*name);
    if (auto reason = TextEntry(signature, "Reason", file))
        read.SetReason(*reason);
    if (auto location = TextEntry(signature, "Location", file))
        read.SetLocation(*location);
    CAString time;
    if (ResolvedObject(signature.Get("M"), file).GetStringBytes(time)) {
        // Cuts the time at its first NUL byte; without one, find gives npos and substr keeps the
        // whole text.
        const std::string_view text = time.View();
        read.SetM(CAString(text.substr(0, text.find('\0'))));
    }
    data = std::move(read);
    return true;
}

// Judges by the value alone, a dictionary with a Contents string, and does not look at FT. The
// caller must hold on to keep, and to the dictionary passed in, while it uses the returned
// pointer; keep is set only on success.
const PDFObjectDictionary* SignatureDictionaryOf(const PDFObjectDictionary& dictionary, CPDF_File& file,
                                                 std::shared_ptr<PDFObject>& keep)
{
    const auto holdsContents = [&](const PDFObjectDictionary& candidate) {
        return dynamic_cast<const PDFObjectString*>(ResolvedObject(candidate.Get("Contents"), file).object) !=
               nullptr;
    };
    ResolvedObject resolved(dictionary.Get("V"), file);
    const auto* signature = resolved.As<PDFObjectDictionary>();
    if (!signature || !holdsContents(*signature))
        return nullptr;
    keep = resolved.held;
    return signature;
}

std::vector<FileSignature> FindFileSignatures(CPDF_File& file, bool wholeFile)
{
    FormWalk walk(file);
    walk.Form();
    if (wholeFile)
        walk.Table();
    // A member is not moved implicitly on return, so without the move the whole list would be
    // copied.
    return std::move(walk.found);
}

// True for the append-only flag, a signature held by a form field, or a signature field's value
// that cannot be read as one. Signatures that only the table lists do not count.
bool FileMustAppend(CPDF_File& file)
{
    FormWalk walk(file);
    walk.Form();
    return walk.appendOnly;
}

bool RevisionsHoldSignatures(CPDF_File& file)
{
    // With fewer than two cross-reference sections there is no earlier revision to ask about, and
    // the cost of loading every object is spared.
    if (file.Get_Xref_Offsets().size() < 2)
        return false;
    FormWalk walk(file);
    // The form's pass is not needed, since names do not matter here and the table also leads to
    // the fields that are objects of their own.
    walk.Table();
    return !walk.found.empty();
}

} // namespace Zelk
