#pragma once

// The page tree: intermediate nodes (CPDF_Pages_Node) and pages (CPDF_Page) under one root held
// by CPDF_Pages_Tree. Nodes pass the inheritable attributes (Resources, MediaBox, CropBox, Rotate)
// down as they load, so each node holds the values in force at it; pages come out in depth-first
// order. A tree opened by CPDF_Pages_Tree reads a node's kids only when a page below it is asked
// for, finding its way by the nodes' Count, and of a long Kids array only the runs of kids up to
// that page; a node whose Count disagrees with its kids (all of them, or the ones read already
// holding more pages than it counts) has the whole tree read at once, as a tree read whole counts
// it. A node owns its children; taking a
// child out of a node hands it to the caller. Saving rewrites exactly the nodes whose children
// changed, keeping every entry the node was read with. The file is borrowed and must outlive the
// tree.
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;
class CPDF_Page;
class CPDF_Pages_Node;
class CPDF_Pages_Tree;

// What a load of the whole tree remembers, so that a damaged tree ends the open with an error
// instead of recursing for ever or multiplying shared branches.
struct PageTreeLoadGuard
{
    // Far deeper than any tree a writer makes (balanced trees of millions of pages stay below
    // twenty levels), low enough that the recursion stays far from the end of the stack.
    static constexpr int32_t kMaxDepth = 256;

    // A page dictionary may stand in several Kids (each place is a page of its own, as other
    // readers count it); beyond this many repeats a few bytes of Kids would cost gigabytes.
    static constexpr int32_t kMaxRepeatedPages = 100000;
    // The cap in force: kMaxRepeatedPages. Tests lower it for a while to reach it with small
    // trees; the program never changes it. SetMaxRepeatedPages gives the cap it replaced.
    static int32_t MaxRepeatedPages();
    static int32_t SetMaxRepeatedPages(int32_t count);

    std::set<uint32_t> nodesOnPath; // object numbers of the nodes from the root to the current one
    std::set<uint32_t> nodesSeen;   // every node loaded so far
    std::set<uint32_t> pagesSeen;   // every page loaded so far
    int32_t repeatedPages = 0;
    int32_t depth = 0;
    // Set while a tree reads one node's kids: the nodes among them keep their own kids for later.
    CPDF_Pages_Tree* deferringTree = nullptr;
};

class CPDF_Page_Tree_Element
{
public:
    enum Kind : int32_t
    {
        kNode = 0,
        kPage = 1,
    };

    virtual ~CPDF_Page_Tree_Element() = default;
    CPDF_Page_Tree_Element(const CPDF_Page_Tree_Element&) = delete;
    CPDF_Page_Tree_Element& operator=(const CPDF_Page_Tree_Element&) = delete;

    // Reads the dictionary of the reference and builds a node (Type /Pages, or any dictionary
    // with Kids) or a page (Type /Page). Raises CPages_Tree_Element_Exception 48 "Wrong pages
    // tree node format" for a Type that is no name, or a dictionary that is neither; 48 for a
    // tree that loops back on itself, reaches a node twice, is deeper than kMaxDepth or repeats
    // pages more than MaxRepeatedPages times; and what
    // reading the node or page raises.
    static std::unique_ptr<CPDF_Page_Tree_Element> Load(CPDF_File& file, const PDFObjectReference& reference,
                                                        CPDF_Pages_Node* parent);
    static std::unique_ptr<CPDF_Page_Tree_Element> Load(CPDF_File& file, const PDFObjectReference& reference,
                                                        CPDF_Pages_Node* parent, PageTreeLoadGuard& guard);
    // As Load, for the object of the reference read already. The elements copy what they need of
    // their dictionaries, so the tree reads them without putting them into the file's object
    // cache: a long document's page dictionaries are not held twice for as long as it is open.
    static std::unique_ptr<CPDF_Page_Tree_Element> Build(CPDF_File& file, const PDFObjectReference& reference,
                                                         const PDFObject& object, CPDF_Pages_Node* parent,
                                                         PageTreeLoadGuard& guard);

    Kind GetKind() const { return m_kind; }
    const PDFObjectReference& GetOwnReference() const { return m_ownReference; }
    // The Parent entry as read; null when there was none.
    const PDFObjectReference* GetParentReference() const { return m_parentReference.get(); }
    CPDF_Pages_Node* GetParent() const { return m_parent; }
    // The node that holds the element (the caller moves it between nodes).
    void SetParent(CPDF_Pages_Node* parent) { m_parent = parent; }

protected:
    CPDF_Page_Tree_Element(Kind kind, const PDFObjectReference& ownReference, CPDF_Pages_Node* parent)
        : m_kind(kind), m_ownReference(ownReference), m_parent(parent)
    {
    }

    Kind m_kind;
    PDFObjectReference m_ownReference;
    std::unique_ptr<PDFObjectReference> m_parentReference;
    CPDF_Pages_Node* m_parent;
};

class CPDF_Pages_Node : public CPDF_Page_Tree_Element
{
public:
    using Children = ZelkList<std::unique_ptr<CPDF_Page_Tree_Element>>;

    // Reads the node dictionary, takes over what the parent passes down, then loads the kids.
    CPDF_Pages_Node(CPDF_File& file, const PDFObjectReference& ownReference,
                    const PDFObjectDictionary& dictionary, CPDF_Pages_Node* parent, PageTreeLoadGuard& guard);
    // A node read without a guard of its own (a subtree loaded alone).
    CPDF_Pages_Node(CPDF_File& file, const PDFObjectReference& ownReference,
                    const PDFObjectDictionary& dictionary, CPDF_Pages_Node* parent);

    // Loads every kid in Kids order. Raises CPages_Tree_Element_Exception 46 "Kid is not a
    // reference", 48 "Wrong page node format" for a kid that is no dictionary; a kid that is the
    // null object is skipped. A node without Kids, or whose Kids lead to null, has no children.
    void Load_Pages(CPDF_File& file, PageTreeLoadGuard& guard);

    // The pages below the node (its kids read first where they wait).
    int32_t CountPages() const;
    // The pages below the node as known now: counted where the kids were read, the node's Count
    // where they wait.
    int32_t GetKnownPageCount() const { return m_knownPages; }
    // Reads the kids when they wait, checking the node's Count against them. Raises what reading
    // a kid raises; the kids then wait still.
    void ReadKids() const;
    // Reads waiting kids, a run of kKidsPerRun at a time, until the kids read hold the page at the
    // index below the node (the index-th page, from 0) or none is left. Raises as ReadKids; the
    // kids of the failed run then wait still.
    void ReadKidsCovering(int32_t index) const;
    // Whether some kids are still to be read.
    bool KidsWaiting() const { return m_kidsWaiting; }
    // How many kids a waiting node reads at a time: a node of no more kids is read whole.
    static constexpr int32_t kKidsPerRun = 64;
    // Inserts the page after the child at the position (-1: first; no such successor: last) and
    // marks this node and its ancestors changed. The node takes the page and becomes its parent.
    void InsertAfterIndex(int32_t position, std::unique_ptr<CPDF_Page_Tree_Element> page);
    // Inserts after the element (null: first). Raises CPages_Tree_Element_Exception 48 when the
    // element is not a child of this node; the page then stays the caller's.
    void Insert_Page(const CPDF_Page_Tree_Element* element, std::unique_ptr<CPDF_Page_Tree_Element>&& page);
    // Takes the element out of the children and hands it back. Raises CPages_Tree_Element_Exception
    // 48 "Cannot find page for deleting" when it is not a child.
    std::unique_ptr<CPDF_Page_Tree_Element> RemoveChild(const CPDF_Page_Tree_Element* element);
    // Takes the child at the position out (null for a position outside the children). A node left
    // empty is removed from its parent in turn, so empty nodes vanish upwards; the changed flags
    // are set up to the root. The emptied nodes are deleted; the taken child is the caller's.
    std::unique_ptr<CPDF_Page_Tree_Element> RemoveAt(int32_t position);

    // Rewrites the node when its children changed, then saves every child node.
    void Save(CPDF_File& file);
    // The node dictionary: the entries read (the node's own Resources, boxes, Rotate and other
    // keys), Type /Pages, Parent, Kids and Count as computed.
    std::shared_ptr<PDFObjectDictionary> CreateDictionary(CPDF_File& file) const;

    Children& GetChildren()
    {
        ReadKids();
        return m_children;
    }
    const Children& GetChildren() const
    {
        ReadKids();
        return m_children;
    }
    bool IsChanged() const { return m_changed; }
    int32_t GetCount() const { return m_count; }
    const CPDF_Dictionary* GetInheritableResources() const { return m_inheritableResources.get(); }
    const Rectangle& GetInheritableMediaBox() const { return m_inheritableMediaBox; }
    const Rectangle& GetInheritableCropBox() const { return m_inheritableCropBox; }
    int32_t GetInheritableRotate() const { return m_inheritableRotate; }
    // The Kids entry (a reference or a direct array); null when the node had none.
    const CPDF_Array* GetKids() const { return m_kids.get(); }

private:
    friend class CPDF_Pages_Tree;

    void ReadDictionary(CPDF_File& file, const PDFObjectDictionary& dictionary);
    void Inherit();
    void MarkChanged();
    // Adds the change to the known count of the node and of every node above it.
    void AddKnownPages(int32_t change);
    // The known count again from the kids, for the whole subtree (every kid read).
    int32_t RecountKnownPages();
    int32_t PositionOf(const CPDF_Page_Tree_Element* element) const;
    // Reads one entry of Kids into the children and gives the child added (none for a null kid).
    // Raises as the whole Load_Pages, with the same messages.
    CPDF_Page_Tree_Element* Load_Pages(CPDF_File& file, const PDFObject& kid, PageTreeLoadGuard& guard);
    // The pages the children hold as known now.
    int32_t ChildPages() const;
    std::shared_ptr<PDFObjectArray> KidsArray() const;

    // Every entry of the node dictionary but Type, Parent, Kids and Count, as read.
    PDFObjectDictionary m_otherEntries;
    // Filled when the kids are read, which a tree may put off until a page below is asked for.
    mutable Children m_children;
    mutable bool m_kidsWaiting = false;
    mutable int32_t m_knownPages = 0;
    // While the kids wait: the Kids array (once a run was read) and how many of its entries were
    // read into the children.
    mutable std::shared_ptr<PDFObjectArray> m_waitingKids;
    mutable int32_t m_kidsRead = 0;
    CPDF_Pages_Tree* m_tree = nullptr; // the tree that reads the waiting kids
    CPDF_File* m_file = nullptr;
    std::unique_ptr<CPDF_Array> m_kids;
    int32_t m_count = 0;
    std::unique_ptr<CPDF_Dictionary> m_inheritableResources;
    Rectangle m_inheritableMediaBox;
    Rectangle m_inheritableCropBox;
    int32_t m_inheritableRotate = -1;
    bool m_changed = false;
};

class CPDF_Pages_Tree
{
public:
    // Reads the root and the nodes down to the first page (each node checked against its Count,
    // of a node with more than kKidsPerRun kids the first run of them); the rest waits until
    // asked for. A root without a usable Count (none, or not above zero) or
    // a node on that way whose Count disagrees with its kids has the whole tree read now. Raises
    // CPages_Tree_Exception 45 "Page tree node type isn't Node" when the root is a page, and what
    // loading the nodes read raises.
    CPDF_Pages_Tree(const PDFObjectReference& pages, CPDF_File& file);

    CPDF_Pages_Node* GetRoot() const { return m_root.get(); }
    // Writes the changed nodes.
    void Save();

    // The pages in document order (depth first, children in order), every node read; lent.
    ZelkList<CPDF_Page*> GetPages() const;
    // The page at the index in document order, reading the nodes on the way; null past the last.
    // Raises what reading a node raises.
    CPDF_Page* FindPage(int32_t index) const;
    // The pages as known now (see CPDF_Pages_Node::GetKnownPageCount).
    int32_t GetKnownPageCount() const { return m_root->GetKnownPageCount(); }
    // Whether every node has been read.
    bool IsReadWhole() const { return m_readWhole; }
    // True once after a node whose Count disagreed with its kids was found after the tree was
    // made (the whole tree is then read): the indexes found until then may have named other pages
    // than they do now.
    bool TakeRenumbered() const { return std::exchange(m_renumbered, false); }

private:
    friend class CPDF_Pages_Node;

    // Reads every waiting node and counts the pages anew.
    void ReadWhole() const;
    // Called by a node whose Count disagrees with its kids.
    void CountsDisagree() const;

    CPDF_File* m_file;
    std::unique_ptr<CPDF_Pages_Node> m_root;
    // The guard of the whole tree, read piece by piece.
    mutable PageTreeLoadGuard m_guard;
    mutable bool m_readWhole = false;
    mutable bool m_readingWhole = false;
    mutable bool m_opened = false;
    mutable bool m_renumbered = false;
};

} // namespace Zelk
