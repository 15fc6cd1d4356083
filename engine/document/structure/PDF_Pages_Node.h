#pragma once

// The page tree as read when the document opens: intermediate nodes (CPDF_Pages_Node) and pages
// (CPDF_Page) under one root held by CPDF_Pages_Tree. Nodes pass the inheritable attributes
// (Resources, MediaBox, CropBox, Rotate) down as they load, so each node holds the values in
// force at it; pages come out in depth-first order. A node owns its children; taking a child out
// of a node hands it to the caller. Saving rewrites exactly the nodes whose children changed,
// keeping every entry the node was read with. The file is borrowed and must outlive the tree.
#include <cstdint>
#include <memory>
#include <set>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/ZelkList.h"
#include "engine/objects/geometry/Rectangle.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

class CPDF_File;
class CPDF_Page;
class CPDF_Pages_Node;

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

    // The pages below the node.
    int32_t CountPages() const;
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

    Children& GetChildren() { return m_children; }
    const Children& GetChildren() const { return m_children; }
    bool IsChanged() const { return m_changed; }
    int32_t GetCount() const { return m_count; }
    const CPDF_Dictionary* GetInheritableResources() const { return m_inheritableResources.get(); }
    const Rectangle& GetInheritableMediaBox() const { return m_inheritableMediaBox; }
    const Rectangle& GetInheritableCropBox() const { return m_inheritableCropBox; }
    int32_t GetInheritableRotate() const { return m_inheritableRotate; }
    // The Kids entry (a reference or a direct array); null when the node had none.
    const CPDF_Array* GetKids() const { return m_kids.get(); }

private:
    void ReadDictionary(CPDF_File& file, const PDFObjectDictionary& dictionary);
    void Inherit();
    void MarkChanged();
    int32_t PositionOf(const CPDF_Page_Tree_Element* element) const;
    std::shared_ptr<PDFObjectArray> KidsArray() const;

    // Every entry of the node dictionary but Type, Parent, Kids and Count, as read.
    PDFObjectDictionary m_otherEntries;
    Children m_children;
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
    // Loads the tree from its root. Raises CPages_Tree_Exception 45 "Page tree node type isn't
    // Node" when the root is a page, and what loading the tree raises.
    CPDF_Pages_Tree(const PDFObjectReference& pages, CPDF_File& file);

    CPDF_Pages_Node* GetRoot() const { return m_root.get(); }
    // Writes the changed nodes.
    void Save();

    // The pages in document order (depth first, children in order); lent.
    ZelkList<CPDF_Page*> GetPages() const;

private:
    CPDF_File* m_file;
    std::unique_ptr<CPDF_Pages_Node> m_root;
};

} // namespace Zelk
