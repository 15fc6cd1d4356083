/*
 * Keeps a document's attachments in a map from text key to file specification. Load fills that map
 * from a name tree and Save rebuilds the tree from it, while two side maps carry what the text
 * keys cannot: the original key bytes, and the entries that could not be read. Insert and Remove
 * touch the main map alone, so a change reaches the tree at the next Save. ExtractFile and
 * GetTempCopy both go through CopyIntoFolder, which picks a free name and has the bytes written
 * there.
 */
#include "engine/document/navigation/EmbeddedFilesManager.h"

#include <array>

#include "engine/document/navigation/EmbeddedFile.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/PDF_Name_Tree.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/document/structure/StructureEntries.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/startup/PDFZelk.h"
#include "platform/paths/Paths.h"
#include "platform/random/Random.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk {
namespace {

// Enough variants of one name for any folder a person keeps; beyond it the copy fails.
constexpr int32_t kMaxNameVariants = 1000;

// Fills the bytes from the system's random source; raises when it has none.
void RandomBytes(std::span<uint8_t> bytes)
{
    if (!Platform::FillRandomBytes(bytes))
        ThrowDecorated<CDocument_Exception>(kErrorNoRandomSource, "No random source");
}

// "name (n).ext" for n above 1; the name itself for n 1.
CUString NameVariant(const CUString& name, int32_t number)
{
    // The extension starts at the last dot: "report.pdf" with 2 gives "report (2).pdf", and
    // "a.tar.gz" gives "a.tar (2).gz". A dot in first place does not count, so ".profile" becomes
    // ".profile (2)".
    if (number <= 1)
        return name;
    int32_t dot = -1;
    const bool hasExtension = name.FindLast(u'.', dot) && dot > 0;
    const CUString stem = hasExtension ? name.Mid(0, dot) : name;
    const CUString extension = hasExtension ? name.Mid(dot, name.GetLength()) : CUString();
    return stem + CUString(u" (") + CUString::ConstructFromInt(number) + CUString(u")") + extension;
}

CUString JoinWide(const CUString& folder, const CUString& name)
{
    return CUString::FromUtf8(Platform::JoinPath(folder.ToUtf8(), name.ToUtf8()));
}

} // namespace

EmbeddedFilesManager::EmbeddedFilesManager(CPDF_File& file) : m_file(&file) {}

void EmbeddedFilesManager::Load(const CPDF_Name_Tree& tree)
{
    // All three maps describe one tree and are emptied together; bytes left from an earlier tree
    // would otherwise be written for a key of the new one.
    m_entries.clear();
    m_keyBytes.clear();
    m_keptEntries.clear();
    for (const auto& [bytes, value] : tree) {
        auto specification = std::make_shared<PDFFileSpecification>();
        try {
            specification->Load(value.get(), *m_file);
        } catch (const CObjects_Exception& error) {
            // One odd attachment costs the document neither its other attachments nor itself.
            LogEntryKeptAsRead("Attachment", bytes, error.GetCode());
            // Kept under the raw bytes and as a clone, so the entry does not depend on the tree
            // after Load returns. An entry without a value has nothing to keep and is dropped.
            if (value)
                m_keptEntries[bytes] = std::shared_ptr<PDFObject>(value->Clone());
            continue;
        }
        const CUString text = CPDF_Name_Tree::TextOfKey(bytes);
        CUString key = text;
        // Each variant is built from the original text, not from the last try, so a third "a.txt"
        // becomes "a (3).txt" and not "a (2) (3).txt".
        for (int32_t number = 2; m_entries.count(key); ++number)
            key = NameVariant(text, number);
        m_keyBytes[key] = bytes;
        m_entries[key] = std::move(specification);
    }
}

void EmbeddedFilesManager::LoadFromCatalog(const PDFObjectDictionary& catalog)
{
    const ResolvedObject names(catalog.Get("Names"), *m_file);
    const auto* dictionary = names.As<PDFObjectDictionary>();
    CPDF_Name_Tree tree;
    if (dictionary && dictionary->Get("EmbeddedFiles"))
        tree.Load(dictionary->Get("EmbeddedFiles"), *m_file);
    // Runs for an empty tree too, because Load is what clears the entries of an earlier call.
    Load(tree);
}

std::shared_ptr<PDFFileSpecification> EmbeddedFilesManager::Find(const CUString& key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second;
}

void EmbeddedFilesManager::Insert(const CUString& key, std::shared_ptr<PDFFileSpecification> specification)
{
    // The bytes in m_keyBytes stay as they are: a specification stored under a key that was loaded
    // is saved under that key's original bytes, even if it describes another file.
    m_entries[key] = std::move(specification);
}

std::shared_ptr<PDFFileSpecification> EmbeddedFilesManager::Remove(const CUString& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    std::shared_ptr<PDFFileSpecification> removed = std::move(found->second);
    m_entries.erase(found);
    return removed;
}

// Nothing is reserved: the name is free at the time of the call, and becomes taken once the caller
// inserts under it.
CUString EmbeddedFilesManager::MakeUniqueName() const
{
    for (;;) {
        std::u16string key;
        // Rejected bytes leave the key short, so further batches of 15 are drawn until it is full.
        // An accepted byte maps by its remainder: 9 gives 'b', 251 gives 251 % 9 = 8 and so 'j'.
        while (key.size() < static_cast<size_t>(kUniqueNameLength)) {
            std::array<uint8_t, kUniqueNameLength> bytes{};
            RandomBytes(bytes);
            for (uint8_t byte : bytes) {
                // 252 is the largest multiple of 9 below 256: the letters stay equally likely.
                if (byte < 252 && key.size() < static_cast<size_t>(kUniqueNameLength))
                    key.push_back(static_cast<char16_t>(u'b' + byte % 9));
            }
        }
        CUString name(std::move(key));
        if (!Find(name))
            return name;
    }
}

std::shared_ptr<PDFFileSpecification> EmbeddedFilesManager::AddFile(const CUString& path) const
{
    auto embedded = std::make_shared<EmbeddedFile>();
    embedded->SetSourceFile(path);
    // The document names the file by its own name: the folders it came from stay on this machine.
    CUString name = PDFFileSpecification::SafeFileName(path);
    if (name.IsEmpty())
        name = CUString(u"attachment");
    auto specification = std::make_shared<PDFFileSpecification>(name);
    specification->SetEmbeddedFile(std::move(embedded));
    return specification;
}

std::vector<CUString> EmbeddedFilesManager::GetFiles() const
{
    std::vector<CUString> keys;
    keys.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        keys.push_back(entry.first);
    return keys;
}

CUString EmbeddedFilesManager::CopyName(const CUString& key, const PDFFileSpecification& specification) const
{
    CUString name = specification.GetName();
    // The key is text from the document and may hold folder parts, so it passes through
    // SafeFileName before it can become a file name.
    if (name.IsEmpty())
        name = PDFFileSpecification::SafeFileName(key);
    if (name.IsEmpty())
        name = CUString(u"attachment");
    return name;
}

CUString EmbeddedFilesManager::CopyIntoFolder(const PDFFileSpecification& specification,
                                              const CUString& folder, const CUString& name) const
{
    const std::shared_ptr<EmbeddedFile> embedded = specification.GetEmbeddedFile();
    for (int32_t number = 1; number <= kMaxNameVariants; ++number) {
        const CUString target = JoinWide(folder, NameVariant(name, number));
        // Only a name already taken moves on to the next number, up to " (1000)". A copy that
        // fails ends the search, since the cause, such as an unreadable source, would mostly fail
        // for the other names as well.
        if (FileExists(target))
            continue;
        const bool copied = embedded ? embedded->CopyToFile(*m_file, target)
                                     : CopyIntoNewFile(specification.GetFileName(*m_file), target);
        return copied ? target : CUString();
    }
    return CUString();
}

CUString EmbeddedFilesManager::ExtractFile(const CUString& key, const CUString& folder) const
{
    const std::shared_ptr<PDFFileSpecification> specification = Find(key);
    if (!specification)
        return CUString();
    return CopyIntoFolder(*specification, folder, CopyName(key, *specification));
}

CUString EmbeddedFilesManager::GetTempCopy(const CUString& key) const
{
    const std::shared_ptr<PDFFileSpecification> specification = Find(key);
    if (!specification)
        return CUString();
    if (!specification->GetEmbeddedFile())
        return specification->GetFileName(*m_file);
    const CUString folder = DocumentTempFolder();
    if (folder.IsEmpty())
        return CUString();
    // Every call writes a new copy: asking twice for "a.pdf" gives "a.pdf" and then "a (2).pdf",
    // so a copy already handed out is left unchanged.
    return CopyIntoFolder(*specification, folder, CopyName(key, *specification));
}

CUString EmbeddedFilesManager::DocumentTempFolder() const
{
    // The folder is remembered only once it has been made, so a call that failed is tried afresh
    // by the next one.
    if (!m_tempFolder.IsEmpty())
        return m_tempFolder;
    std::string root;
    try {
        root = PDFZelk::GetTempDirectory().ToUtf8();
    } catch (const CFile_Exception&) {
        return CUString();
    }
    std::array<uint8_t, 8> bytes{};
    // Missing random bytes give an empty path here, where RandomBytes would raise: callers of
    // GetTempCopy expect an empty result for a failed copy.
    if (!Platform::FillRandomBytes(bytes))
        return CUString();
    static const char kDigits[] = "0123456789abcdef";
    std::string name = "attachments-";
    for (uint8_t byte : bytes) {
        // High half first, two digits a byte: 0xA7 adds "a7", and the 8 bytes make 16 digits.
        name.push_back(kDigits[byte >> 4]);
        name.push_back(kDigits[byte & 15]);
    }
    const std::string folder = Platform::JoinPath(root, name);
    if (!Platform::EnsurePrivateFolder(folder))
        return CUString();
    m_tempFolder = CUString::FromUtf8(folder);
    return m_tempFolder;
}

void EmbeddedFilesManager::Save(CPDF_Name_Tree& tree) const
{
    SaveProgress& progress = SaveProgress::Instance();
    progress.BeginCountedStage(SaveProgress::kStageAttachments, GetCount());
    tree.Clear();
    for (const auto& [key, specification] : m_entries) {
        // Checked before each entry, so a stop request takes effect between attachments and not in
        // the middle of one.
        if (progress.IsStopRequested())
            ThrowDecorated<CZelk_Exception>(kErrorSaveAborted, "Abort save thread");
        // A specification that returns no reference gets no tree entry, yet its step still counts,
        // which keeps the progress in line with the count announced above.
        if (std::shared_ptr<PDFObjectReference> reference = specification->Save(*m_file)) {
            const auto bytes = m_keyBytes.find(key);
            // Loaded keys go back under their own bytes, so a key renamed to "a (2).txt" to be
            // unique in the map does not carry that suffix into the document.
            tree.Set(bytes == m_keyBytes.end() ? CPDF_Name_Tree::KeyFromText(key) : bytes->second,
                     std::move(reference));
        }
        progress.AddStep();
    }
    // Added last and only where the key is free, so a readable attachment saved under the same
    // bytes wins. The clone leaves m_keptEntries intact for the next save.
    for (const auto& [bytes, value] : m_keptEntries)
        if (!tree.Find(bytes))
            tree.Set(bytes, std::shared_ptr<PDFObject>(value->Clone()));
    progress.SetPercentage(SaveProgress::kPercentageStart);
}

} // namespace Zelk
