#pragma once

// CPDF_Name_Tree: one name tree of the document (destinations, scripts, embedded files, ...)
// held whole in memory as a map from key to value, read once through every level of Kids and
// written back as a single node. A tree of an opening document is read when it is first used
// (a manual's destination tree can hold tens of thousands of keys that drawing a page never
// asks for); the first use reads it under a lock of its own, so any thread may be the first. Keys are the bytes of the key strings exactly as the file has
// them, so that a key survives a save unchanged whatever its encoding; the map and the written
// Names array are sorted by unsigned byte order, the order readers search in. The tree owns
// copies of the values (usually references into the file), shared with those who look them up.
#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;

class CPDF_Name_Tree
{
public:
    // Kids nested deeper than this are not followed: real trees are a few levels deep, and a
    // file must not drive the reader into unbounded recursion.
    static constexpr int32_t kMaxDepth = 64;

    // Byte strings compared as unsigned bytes, a proper prefix first.
    struct KeyOrder
    {
        bool operator()(const CAString& a, const CAString& b) const { return a.View() < b.View(); }
    };
    using Map = std::map<CAString, std::shared_ptr<PDFObject>, KeyOrder>;

    // Reads the node (a reference is resolved) and every node below it into the tree. A node
    // with Names is read from its Names array alone; one without, from each element of its Kids
    // array in order; anything that is not a dictionary (or not an array for Kids) is passed
    // over, and Limits is never read. A node met a second time (a Kids cycle or a node shared
    // by two parents) and a node deeper than kMaxDepth are skipped. In a Names array a key given
    // by reference must lead to a string or the pair is skipped; a direct key that is not a
    // string raises CObjects_Exception 15 "Object type must be literal or hex string". An
    // unpaired last key is ignored. A key read again replaces the earlier value.
    void Load(const PDFObject* node, CPDF_File& file);
    // Keeps the node to be read as Load reads it when the tree is first used (any look-up, walk,
    // change or save): what Load raises is raised by that use, and by every later one until a
    // read succeeds. The file must outlive the tree.
    void LoadOnFirstUse(std::shared_ptr<PDFObject> node, CPDF_File& file);

    // The value stored under exactly these bytes (shared), or null.
    std::shared_ptr<PDFObject> Find(const CAString& key) const;
    // Stores the value under the key, replacing a previous value; a null value stores nothing.
    void Set(const CAString& key, std::shared_ptr<PDFObject> value);
    void Clear();

    int32_t Count() const { return static_cast<int32_t>(Entries().size()); }
    bool IsEmpty() const { return Entries().empty(); }
    Map::const_iterator begin() const { return Entries().begin(); }
    Map::const_iterator end() const { return Entries().end(); }

    // A new indirect object of the file holding the whole tree as one node, << /Names [key value
    // ...] >>, each key a literal string of its bytes followed by a copy of its value, in key
    // order; its reference. Null for an empty tree, which writes nothing.
    std::shared_ptr<PDFObjectReference> Save(CPDF_File& file) const;

    // The key of a text: its PDF text string (PDFDocEncoding, or UTF-16BE where that cannot
    // hold the text).
    static CAString KeyFromText(const CUString& text);
    // The text of a key, decoded as a PDF text string.
    static CUString TextOfKey(const CAString& key);

private:
    static void LoadNode(Map& entries, const PDFObject* node, CPDF_File& file, int32_t depth,
                         std::set<uint32_t>& visited);
    static void LoadNames(Map& entries, const PDFObjectArray& names, CPDF_File& file);
    // The entries, the kept node read first when there is one.
    const Map& Entries() const;
    Map& Entries();

    mutable Map m_entries;
    // The node LoadOnFirstUse keeps until the first use reads it.
    mutable std::mutex m_pendingLock;
    mutable std::atomic<bool> m_pending{false};
    mutable std::shared_ptr<PDFObject> m_pendingNode;
    CPDF_File* m_pendingFile = nullptr;
};

} // namespace Zelk
