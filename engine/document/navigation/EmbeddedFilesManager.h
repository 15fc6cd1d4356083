#pragma once

// EmbeddedFilesManager: the document's attachments, the entries of the EmbeddedFiles name tree,
// by key. It adds files from disk (embedded only when the document is saved), extracts them to
// a folder or to a temporary copy, and writes the name tree anew on save. The document owns it;
// the file is borrowed and must outlive it. Keys keep the bytes they were read with, so that a
// save writes every key back unchanged; the wide keys are their text, made unique.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class CPDF_File;
class CPDF_Name_Tree;
class PDFFileSpecification;
class PDFObject;
class PDFObjectDictionary;

class EmbeddedFilesManager
{
public:
    // Letters of a made-up key.
    static constexpr int32_t kUniqueNameLength = 15;

    explicit EmbeddedFilesManager(CPDF_File& file);

    // Empties the map, then stores a specification read from every entry of the tree under the
    // entry's key as text. Two keys whose text is the same get distinct texts (" (2)", ...
    // appended to the later one), each still written back with its own bytes. An entry whose
    // specification cannot be read (a UF or Desc that is no string) is left out of the map with
    // a line in the execution log, and saves write it back as read.
    void Load(const CPDF_Name_Tree& tree);
    // The document's load step: the EmbeddedFiles tree of the catalog's Names dictionary (each
    // resolved through the file); no tree leaves the map empty.
    void LoadFromCatalog(const PDFObjectDictionary& catalog);

    std::shared_ptr<PDFFileSpecification> Find(const CUString& key) const;
    // Stores the specification under the key, replacing an existing entry.
    void Insert(const CUString& key, std::shared_ptr<PDFFileSpecification> specification);
    // The removed specification; null when the key is absent.
    std::shared_ptr<PDFFileSpecification> Remove(const CUString& key);

    // A key not in the map: kUniqueNameLength letters from b to j, from the system's random
    // source. Raises CDocument_Exception 0 when the system gives no random bytes.
    CUString MakeUniqueName() const;
    // A new specification for the disk file, its bytes to be embedded by the next save; not
    // inserted (the caller does that through EmbeddedFileAction). Its F and UF are the file's own
    // name, never the folders it lies in.
    std::shared_ptr<PDFFileSpecification> AddFile(const CUString& path) const;
    // The keys in map order: UTF-16 units compared as unsigned numbers, a proper prefix after
    // the longer key.
    std::vector<CUString> GetFiles() const;
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }

    // Writes the key's file into the folder under its safe name (GetName, else the key made
    // safe, else "attachment"); a name already taken there gets " (2)", " (3)", ... before its
    // extension, so nothing is ever overwritten. Without an embedded file the external file is
    // copied. The path written; empty when the key is absent or the copy failed (nothing left).
    CUString ExtractFile(const CUString& key, const CUString& folder) const;
    // A copy of the key's embedded file in this document's own folder inside the private
    // temporary folder (made on first use, mode 0700, checked to be ours), named as by
    // ExtractFile; without an embedded file, the external file's resolved path as it is. Empty
    // when the key is absent or the copy failed. The copies stay until the engine's temporary
    // files are removed.
    CUString GetTempCopy(const CUString& key) const;

    // Replaces the tree's entries by the map's: each specification written, in key order, under
    // the bytes of its key, the shared save progress advancing by one step per entry. Raises
    // CZelk_Exception 0 "Abort save thread" when the running save's stop flag is set; the tree
    // then holds the entries written so far.
    void Save(CPDF_Name_Tree& tree) const;

private:
    // The name a copy of the key's file takes: the specification's safe name, else the key's.
    CUString CopyName(const CUString& key, const PDFFileSpecification& specification) const;
    // Writes the embedded file under the first free variant of the name in the folder.
    CUString CopyIntoFolder(const PDFFileSpecification& specification, const CUString& folder,
                            const CUString& name) const;
    // This document's folder of temporary copies; empty when none can be made safely.
    CUString DocumentTempFolder() const;

    CPDF_File* m_file;
    std::map<CUString, std::shared_ptr<PDFFileSpecification>> m_entries;
    // The bytes each key was read with, kept while the key is out of the map (a detach that is
    // undone puts the file back under the same bytes); a key made here is written as its text.
    std::map<CUString, CAString> m_keyBytes;
    // The entries that could not be read, by key bytes, as the tree held them.
    std::map<CAString, std::shared_ptr<PDFObject>> m_keptEntries;
    mutable CUString m_tempFolder;
};

} // namespace Zelk
