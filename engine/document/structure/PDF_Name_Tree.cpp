#include "engine/document/structure/PDF_Name_Tree.h"

#include "engine/document/structure/PdfTextString.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
namespace {

bool IsString(const PDFObject* object)
{
    return ObjectCast<PDFObjectLiteral>(object) || ObjectCast<PDFObjectHexString>(object);
}

} // namespace

void CPDF_Name_Tree::Load(const PDFObject* node, CPDF_File& file)
{
    std::set<uint32_t> visited;
    LoadNode(Entries(), node, file, 0, visited);
}

void CPDF_Name_Tree::LoadOnFirstUse(std::shared_ptr<PDFObject> node, CPDF_File& file)
{
    const std::lock_guard lock(m_pendingLock);
    m_pendingNode = std::move(node);
    m_pendingFile = &file;
    m_pending.store(m_pendingNode != nullptr, std::memory_order_release);
}

const CPDF_Name_Tree::Map& CPDF_Name_Tree::Entries() const
{
    if (!m_pending.load(std::memory_order_acquire))
        return m_entries;
    const std::lock_guard lock(m_pendingLock);
    if (m_pending.load(std::memory_order_relaxed)) {
        // Read aside and taken over whole: a read that raises leaves the tree empty, to be read
        // again at the next use. (Every change reads the tree first, so nothing is held yet.)
        Map read;
        std::set<uint32_t> visited;
        LoadNode(read, m_pendingNode.get(), *m_pendingFile, 0, visited);
        m_entries.swap(read);
        m_pendingNode.reset();
        m_pending.store(false, std::memory_order_release);
    }
    return m_entries;
}

CPDF_Name_Tree::Map& CPDF_Name_Tree::Entries()
{
    static_cast<const CPDF_Name_Tree&>(*this).Entries();
    return m_entries;
}

void CPDF_Name_Tree::Clear()
{
    const std::lock_guard lock(m_pendingLock);
    m_pendingNode.reset();
    m_pending.store(false, std::memory_order_release);
    m_entries.clear();
}

void CPDF_Name_Tree::LoadNode(Map& entries, const PDFObject* node, CPDF_File& file, int32_t depth,
                              std::set<uint32_t>& visited)
{
    if (depth > kMaxDepth)
        return;
    // A node reached again holds nothing new: following it again would loop, or repeat the
    // work of a node shared by many parents once for every path to it.
    if (const auto* reference = ObjectCast<PDFObjectReference>(node))
        if (!visited.insert(reference->GetObjectNumber()).second)
            return;
    const ResolvedObject held(node, file);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(held.object);
    if (!dictionary)
        return;
    if (const PDFObject* names = dictionary->Get("Names")) {
        const ResolvedObject array(names, file);
        if (const auto* pairs = ObjectCast<PDFObjectArray>(array.object))
            LoadNames(entries, *pairs, file);
        return;
    }
    const PDFObject* kids = dictionary->Get("Kids");
    if (!kids)
        return;
    const ResolvedObject array(kids, file);
    if (const auto* children = ObjectCast<PDFObjectArray>(array.object))
        for (const auto& child : *children)
            LoadNode(entries, child.get(), file, depth + 1, visited);
}

void CPDF_Name_Tree::LoadNames(Map& entries, const PDFObjectArray& names, CPDF_File& file)
{
    // An unpaired last key has no value and is left out.
    for (int32_t at = 0; at + 1 < names.Count(); at += 2) {
        const PDFObject* key = names.At(at);
        std::shared_ptr<PDFObject> keyObject;
        if (const auto* reference = ObjectCast<PDFObjectReference>(key)) {
            keyObject = file.LoadObjByRef(*reference);
            if (!IsString(keyObject.get()))
                continue;
            key = keyObject.get();
        } else if (!IsString(key)) {
            // Raises the error of every text read from something that is no string.
            CUString::Create_Text_String(*key);
            continue;
        }
        entries[static_cast<const PDFObjectString*>(key)->GetString()] = names.At(at + 1)->Clone();
    }
}

std::shared_ptr<PDFObject> CPDF_Name_Tree::Find(const CAString& key) const
{
    const Map& entries = Entries();
    auto found = entries.find(key);
    return found == entries.end() ? nullptr : found->second;
}

void CPDF_Name_Tree::Set(const CAString& key, std::shared_ptr<PDFObject> value)
{
    if (value)
        Entries()[key] = std::move(value);
}

std::shared_ptr<PDFObjectReference> CPDF_Name_Tree::Save(CPDF_File& file) const
{
    const Map& entries = Entries();
    if (entries.empty())
        return nullptr;
    auto names = std::make_unique<PDFObjectArray>();
    for (const auto& [key, value] : entries) {
        names->Add(std::make_unique<PDFObjectLiteral>(key));
        names->AddClone(*value);
    }
    auto node = std::make_shared<PDFObjectDictionary>();
    node->Set("Names", std::move(names));
    return file.Add_Object(std::move(node));
}

CAString CPDF_Name_Tree::KeyFromText(const CUString& text)
{
    return EncodePdfTextString(text);
}

CUString CPDF_Name_Tree::TextOfKey(const CAString& key)
{
    return CUString::Create_Text_String(key.View());
}

} // namespace Zelk
