#pragma once

// PDFOutlineHierarchy: the document's outline (bookmarks), read once from the catalog's Outlines
// dictionary into a tree of item references, and the questions the bookmarks pane asks of it. The
// item dictionaries stay the file's cached objects: edits (made as undoable actions by
// PDFOutlineActions) change them in place and a save writes them with the rest of the file.
// The document owns the hierarchy; the file and the catalog are borrowed and must outlive it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/document/navigation/PDFAction.h"
#include "engine/objects/base/Tree.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_Destination;
class CPDF_Document;
class CPDF_File;
class CPDF_Root;
class PDFActionTree;

// The tree's root holds the reference of the Outlines dictionary, every other node that of one
// item dictionary; children are in the order of the First and Next chain. Next() and Prev() of a
// node are its siblings. The root node never reaches callers: to them a top-level item has no
// parent, and a null node stands for the root where a call says so.
using PDFOutlineTree = Tree<std::shared_ptr<PDFObjectReference>>;
using PDFOutlineNode = PDFOutlineTree::Node;

class PDFOutlineHierarchy
{
public:
    // Items nested deeper than this make a broken outline: a real one is a few levels deep.
    static constexpr int32_t kMaxDepth = 1000;

    // Reads the outline whose Outlines dictionary the reference leads to, binding its actions to
    // the catalog. Raises COutline_Hierarchy_Exception 36 "Outlines not dictionary" when that is
    // no dictionary, "Outline key /Type isn't name object" and "Outline key /Type doesn't have
    // /Outlines value" for a wrong Type, and what LoadNodes raises.
    PDFOutlineHierarchy(CPDF_File& file, CPDF_Root& catalog, const PDFObjectReference& outlines);
    ~PDFOutlineHierarchy();
    PDFOutlineHierarchy(const PDFOutlineHierarchy&) = delete;
    PDFOutlineHierarchy& operator=(const PDFOutlineHierarchy&) = delete;

    // The outline of a document as it opens: null when the catalog has no Outlines, or when the
    // outline cannot be read (the error is in the execution log); a broken outline never stops a
    // document from opening. A direct Outlines dictionary is first made an object of the file,
    // as the next save would make it.
    static std::unique_ptr<PDFOutlineHierarchy> Load(CPDF_Document& document);
    // A new empty outline: an Outlines dictionary (Type Outlines) added to the file and stored
    // as the catalog's Outlines, and the hierarchy over it.
    static std::unique_ptr<PDFOutlineHierarchy> CreateOutlines(CPDF_Document& document);

    // ---- Queries; a null node is the root only where said ----

    // The first or last child; of the root (the top-level items) for null.
    PDFOutlineNode* GetFirstChild(const PDFOutlineNode* node) const;
    PDFOutlineNode* GetLastChild(const PDFOutlineNode* node) const;
    // The parent; null for a top-level item.
    PDFOutlineNode* GetParent(const PDFOutlineNode* node) const;
    // Title as text (a reference is loaded), every character U+0001 to U+001F shown as a space;
    // empty when it is no string.
    CUString GetTitle(const PDFOutlineNode* node) const;
    // C as 0xFF000000 + R·65536 + G·256 + B, each component the number times 255 cut to an
    // integer (its low 8 bits); 0xFF000000 when C is not an array of three elements.
    uint32_t GetColor(const PDFOutlineNode* node) const;
    // F as an integer (a real cut); 0 when it is no number.
    int32_t GetFlags(const PDFOutlineNode* node) const;
    // True when Count is an integer above 0.
    bool IsOpen(const PDFOutlineNode* node) const;
    // Count when it is an integer, else 0.
    int32_t GetCount(const PDFOutlineNode* node) const;
    // Where Dest leads, resolved as a go-to action's D is; null without Dest or when a name or
    // string leads nowhere. Raises CDocument_Exception 36 "Wrong Destination" for a destination
    // that is neither an array nor a reference, and what reading the array raises.
    std::shared_ptr<CPDF_Destination> GetDestination(const PDFOutlineNode* node) const;
    // A new action chain read from A (empty without A). Raises CDocument_Exception 36 "Wrong
    // Action" when A is neither a dictionary nor a reference, and what reading the chain raises.
    std::unique_ptr<PDFActionTree> GetActions(const PDFOutlineNode* node) const;

    // ---- Opening and closing, applied at once and not recorded ----

    // An item with a negative Count gets the opposite Count, and the counts of its parent
    // upward change by that many; nothing for an open item or one without a Count.
    void Expand(const PDFOutlineNode* node);
    // The reverse: an open item's Count becomes negative, its ancestors' counts change likewise.
    void Collapse(const PDFOutlineNode* node);

    // ---- What the edit actions build on ----

    // The node of the Outlines dictionary; the given node itself, or the root for null.
    PDFOutlineNode* GetRootNode() { return m_tree.Root(); }
    PDFOutlineNode* NodeOrRoot(const PDFOutlineNode* node) const;
    // The item's dictionary (the Outlines dictionary for the root or null), shared with the file's
    // cache and marked changed there, for an edit to change in place; null when the reference
    // leads to no dictionary.
    std::shared_ptr<PDFObjectDictionary> GetEditableDictionary(const PDFOutlineNode* node) const;
    // A new empty item dictionary added to the file, and a node of no tree holding its reference.
    std::unique_ptr<PDFOutlineNode> CreateItem();

    // One Count the counting walks set: the node (the root included) and its new value.
    struct CountChange
    {
        PDFOutlineNode* node;
        int32_t count;
    };
    // What the counts become when, one after the other, each of the walks runs over the counts
    // left by the one before: a walk from its start node (null for the root) goes up adding the
    // delta to each Count (0 when absent), until it has changed a closed item (a negative Count,
    // from which the delta is taken instead) or the next node would be the root; so the Outlines
    // dictionary's own Count changes only in a walk that starts there. Every node touched appears
    // once, in the order first touched, with its final value.
    struct CountWalk
    {
        const PDFOutlineNode* start;
        int32_t delta;
    };
    std::vector<CountChange> PlanCounts(const std::vector<CountWalk>& walks) const;

    // Next and Prev of an item: none when absent or null, else the reference. Raise
    // COutline_Hierarchy_Exception 37 "Next not EPOT_Reference" and "Prev not EPOT_Reference"
    // for a value of another kind.
    static std::optional<PDFObjectReference> GetNextReference(const PDFObjectDictionary& item);
    static std::optional<PDFObjectReference> GetPrevReference(const PDFObjectDictionary& item);

    CPDF_File& GetFile() const { return *m_file; }
    const ActionCatalog& GetActionCatalog() const { return m_actionCatalog; }
    // The reference of the Outlines dictionary.
    const PDFObjectReference& GetReference() const { return *m_tree.Root()->Value(); }

private:
    // Reads the items under the root, depth first in chain order, checking each chain's links.
    // Raises COutline_Hierarchy_Exception 36 "First without Last", "Last without First", "Outline
    // key /First isn't reference", "Outline key /Last isn't reference", "Outlines not dictionary"
    // for an item that is no dictionary, "Outline /First key dictionary has invalid /Prev key",
    // "Wrong Last Node", "Outline item reached twice" for an item met again (a loop) and "Outline
    // items nested too deeply" past kMaxDepth; and 37 from the Next and Prev readers.
    void LoadNodes();
    // The item's dictionary as the file holds it (null when none); the value of one of its keys.
    std::shared_ptr<PDFObjectDictionary> DictionaryOf(const PDFOutlineNode* node) const;
    // Opening and closing: the Count changes sign, the ancestors' counts follow at once.
    void SetOpen(const PDFOutlineNode* node, bool open);
    // Sets the counts at once.
    void ApplyCounts(const std::vector<CountChange>& changes);

    CPDF_File* m_file;
    ActionCatalog m_actionCatalog;
    mutable PDFOutlineTree m_tree;
};

} // namespace Zelk
