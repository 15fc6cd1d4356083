/*
 * Builds the page tree from its dictionaries, finds pages in it by index, and edits and rewrites
 * its nodes. Loading goes from a reference through Build, which picks page or node, into the node
 * constructor, which reads its dictionary, inherits from the parent and then either loads its kids
 * or leaves them waiting. Waiting kids are read later through the tree, whose one guard carries
 * what was met so far from one reading to the next. Known page counts steer the search by index,
 * so edits adjust them up to the root and a wrong Count leads to a reading of the whole tree.
 */
#include "engine/document/structure/PDF_Pages_Node.h"

#include <atomic>
#include <functional>
#include <limits>
#include <string>

#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {

namespace {

std::atomic<int32_t> g_maxRepeatedPages{PageTreeLoadGuard::kMaxRepeatedPages};

// The text is joined directly behind the object number, so the callers' messages begin with a
// space.
[[noreturn]] void TreeError(uint32_t number, std::string_view what)
{
    CAString text("Page tree node ");
    text.Append(CAString::ConstructFromInt64(number));
    text.AppendBytes(what);
    ThrowDecorated<CPages_Tree_Element_Exception>(kErrorMalformedPageTreeElement, text.Str());
}

// A number value, or the number a reference leads to; null for anything else.
const PDFObjectNumber* NumberOf(const ResolvedObject& value)
{
    if (const auto* integer = value.As<PDFObjectInt>())
        return integer;
    return value.As<PDFObjectReal>();
}

} // namespace

int32_t PageTreeLoadGuard::MaxRepeatedPages()
{
    // Relaxed order is enough: the cap is a lone number and no other data is published along with
    // it.
    return g_maxRepeatedPages.load(std::memory_order_relaxed);
}

int32_t PageTreeLoadGuard::SetMaxRepeatedPages(int32_t count)
{
    // Swapping in one step gives the caller the exact cap it replaced, to be put back later.
    return g_maxRepeatedPages.exchange(count);
}

// ---- CPDF_Page_Tree_Element ----

std::unique_ptr<CPDF_Page_Tree_Element>
CPDF_Page_Tree_Element::Load(CPDF_File& file, const PDFObjectReference& reference, CPDF_Pages_Node* parent)
{
    // A fresh guard has no deferring tree, so this form reads the whole subtree at once and counts
    // repeated pages for this load alone.
    PageTreeLoadGuard guard;
    return Load(file, reference, parent, guard);
}

std::unique_ptr<CPDF_Page_Tree_Element> CPDF_Page_Tree_Element::Load(CPDF_File& file,
                                                                     const PDFObjectReference& reference,
                                                                     CPDF_Pages_Node* parent,
                                                                     PageTreeLoadGuard& guard)
{
    bool held = false;
    // The shared pointer keeps the dictionary alive until Build has returned.
    const std::shared_ptr<PDFObject> object = file.LoadObjUncached(reference, held);
    return Build(file, reference, *object, parent, guard);
}

std::unique_ptr<CPDF_Page_Tree_Element>
CPDF_Page_Tree_Element::Build(CPDF_File& file, const PDFObjectReference& reference, const PDFObject& object,
                              CPDF_Pages_Node* parent, PageTreeLoadGuard& guard)
{
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object);
    if (!dictionary)
        ThrowPlain<CPages_Tree_Element_Exception>(48, "Wrong pages tree node format");
    // Type may be missing, but then Kids must be there to make the dictionary a node. The test for
    // Kids comes before the one for a page, so a dictionary of Type /Page that has Kids becomes a
    // node too.
    const PDFObject* type = dictionary->Get("Type");
    const auto* typeName = ObjectCast<PDFObjectName>(type);
    if (type && !typeName)
        ThrowPlain<CPages_Tree_Element_Exception>(48, "Wrong pages tree node format");

    if ((typeName && typeName->GetName() == CAString("Pages")) || dictionary->Get("Kids")) {
        const uint32_t number = reference.GetObjectNumber();
        // The path is tested before the nodes seen, because a node met while it is being read
        // stands in both sets and would otherwise be reported as reached twice instead of as a
        // loop.
        if (guard.nodesOnPath.count(number))
            TreeError(number, " is its own ancestor: the Kids entries loop");
        if (guard.nodesSeen.count(number))
            TreeError(number, " is reached twice: the page tree is no tree");
        // The depth counts the nodes above this one. The root sees 0, the 256th level sees 255 and
        // is accepted, the 257th sees 256 and is refused.
        if (guard.depth >= PageTreeLoadGuard::kMaxDepth)
            TreeError(number, " lies too deep: the page tree is deeper than 256 levels");
        // The guard must hold this node before the constructor runs, since the constructor may
        // load kids that check themselves against the same guard.
        guard.nodesOnPath.insert(number);
        guard.nodesSeen.insert(number);
        ++guard.depth;
        auto node = std::make_unique<CPDF_Pages_Node>(file, reference, *dictionary, parent, guard);
        // Depth and path go back so that the next sibling is measured from the same parent. The
        // number stays in nodesSeen, which is how a second way to this node is noticed.
        --guard.depth;
        guard.nodesOnPath.erase(number);
        return node;
    }
    if (!typeName || typeName->GetName() != CAString("Page"))
        ThrowPlain<CPages_Tree_Element_Exception>(48, "Wrong pages tree node format");
    // The first place of a page is not a repeat. With a cap of 2, a page named four times gives
    // repeats 1, 2 and 3 for its later places, and the fourth place raises the error.
    if (!guard.pagesSeen.insert(reference.GetObjectNumber()).second &&
        ++guard.repeatedPages > PageTreeLoadGuard::MaxRepeatedPages())
        TreeError(parent ? parent->GetOwnReference().GetObjectNumber() : 0,
                  " repeats pages too often: the page tree names the same pages over " +
                      std::to_string(PageTreeLoadGuard::MaxRepeatedPages()) + " times");
    return std::make_unique<CPDF_Page>(file, reference, *dictionary, parent);
}

// ---- CPDF_Pages_Node ----

CPDF_Pages_Node::CPDF_Pages_Node(CPDF_File& file, const PDFObjectReference& ownReference,
                                 const PDFObjectDictionary& dictionary, CPDF_Pages_Node* parent)
    : CPDF_Page_Tree_Element(kNode, ownReference, parent)
{
    // The guard is seeded by hand because Build did not register this node: a kid that names the
    // node itself or one of its ancestors is then refused as a loop.
    PageTreeLoadGuard guard;
    guard.nodesOnPath.insert(ownReference.GetObjectNumber());
    guard.nodesSeen.insert(ownReference.GetObjectNumber());
    for (const CPDF_Pages_Node* up = parent; up; up = up->GetParent())
        guard.nodesOnPath.insert(up->GetOwnReference().GetObjectNumber());
    ReadDictionary(file, dictionary);
    Inherit();
    Load_Pages(file, guard);
    RecountKnownPages();
}

CPDF_Pages_Node::CPDF_Pages_Node(CPDF_File& file, const PDFObjectReference& ownReference,
                                 const PDFObjectDictionary& dictionary, CPDF_Pages_Node* parent,
                                 PageTreeLoadGuard& guard)
    : CPDF_Page_Tree_Element(kNode, ownReference, parent)
{
    // The order matters. Inherit fills just what the node's own dictionary left unset, and kids
    // copy the inheritable values from this node while they are constructed, so both steps come
    // before any kid is loaded.
    ReadDictionary(file, dictionary);
    Inherit();
    // A node that loads its kids at once keeps a null m_tree. That is sound because its
    // m_kidsWaiting stays false, and ReadKidsCovering returns before it uses the tree.
    if (guard.deferringTree) {
        // The kids wait; until they are read, the node is taken at its word. A node without Kids
        // holds no pages whatever its Count says.
        m_tree = guard.deferringTree;
        m_file = &file;
        m_kidsWaiting = m_kids != nullptr;
        m_knownPages = m_kids ? m_count : 0;
        return;
    }
    Load_Pages(file, guard);
    RecountKnownPages();
}

// Sorts the entries: Parent, Kids and Count go to members of their own, Type is dropped because it
// is written anew, and the rest is kept as read. A missing entry leaves the member's default, such
// as 0 for Count and -1 for Rotate.
void CPDF_Pages_Node::ReadDictionary(CPDF_File& file, const PDFObjectDictionary& dictionary)
{
    for (const auto& [key, value] : dictionary) {
        const std::string& name = key.Str();
        if (name == "Type")
            continue;
        if (name == "Parent") {
            const auto* parent = ObjectCast<PDFObjectReference>(value.get());
            if (!parent)
                ThrowPlain<CPages_Tree_Exception>(45, "Parent");
            m_parentReference = CloneAs(*parent);
            continue;
        }
        if (name == "Kids") {
            // A null Kids is read as no Kids at all: a node without children.
            if (value->GetType() == EPOT_Null)
                continue;
            m_kids = std::make_unique<CPDF_Array>(value.get(), 45, "Kids");
            continue;
        }
        if (name == "Count") {
            // The value itself must be an integer: a Count given by reference raises the error,
            // unlike the boxes and Rotate below, which are resolved first.
            const auto* count = ObjectCast<PDFObjectInt>(value.get());
            if (!count)
                ThrowPlain<CPages_Tree_Exception>(45, "Count");
            m_count = static_cast<int32_t>(count->GetInteger());
            continue;
        }
        // Everything else stays as read, so that a rewritten node loses nothing; the inheritable
        // attributes are read from it as well.
        m_otherEntries.Set(key, *value);
        if (name == "Resources") {
            m_inheritableResources =
                std::make_unique<CPDF_Dictionary>(value.get(), 49, "Inheritable Resources");
        } else if (name == "MediaBox" || name == "CropBox") {
            const ResolvedObject box(value.get(), file);
            const auto* array = box.As<PDFObjectArray>();
            if (!array) {
                if (name == "MediaBox")
                    ThrowDecoratedIn<CPages_Tree_Exception>("PDF_Pages_Node", kErrorMalformedPageTreeNode,
                                                            "Inheritable MediaBox");
                ThrowPlain<CPages_Tree_Exception>(45, "Inheritable CropBox");
            }
            (name == "MediaBox" ? m_inheritableMediaBox : m_inheritableCropBox).Set(*array);
        } else if (name == "Rotate") {
            // Both integers and reals are accepted here, direct or through a reference.
            const ResolvedObject rotate(value.get(), file);
            const PDFObjectNumber* number = NumberOf(rotate);
            if (!number)
                ThrowPlain<CPages_Tree_Exception>(45, "Inheritable Rotate");
            m_inheritableRotate = static_cast<int32_t>(number->GetInteger());
        }
    }
}

// Looking one level up is enough, because the parent did the same when it was built. With Rotate
// 90 on the root and none on two nodes below, the first takes 90 from the root and the second
// takes it from the first. Inherited values go to the members and not into m_otherEntries, so
// CreateDictionary does not write them into the node.
void CPDF_Pages_Node::Inherit()
{
    const CPDF_Pages_Node* parent = GetParent();
    if (!parent)
        return;
    if (!m_inheritableResources && parent->m_inheritableResources) {
        // The node gets a dictionary object of its own, built from the parent's saved form, since
        // the parent's is held by a unique pointer.
        auto saved = parent->m_inheritableResources->Save();
        m_inheritableResources = std::make_unique<CPDF_Dictionary>(saved.get(), 15, "Pages tree node");
    }
    if (m_inheritableMediaBox.IsEmpty() && !parent->m_inheritableMediaBox.IsEmpty())
        m_inheritableMediaBox = parent->m_inheritableMediaBox;
    if (m_inheritableCropBox.IsEmpty() && !parent->m_inheritableCropBox.IsEmpty())
        m_inheritableCropBox = parent->m_inheritableCropBox;
    if (m_inheritableRotate == -1 && parent->m_inheritableRotate != -1)
        m_inheritableRotate = parent->m_inheritableRotate;
}

void CPDF_Pages_Node::Load_Pages(CPDF_File& file, PageTreeLoadGuard& guard)
{
    if (!m_kids)
        return;
    const std::shared_ptr<PDFObjectArray> kids = m_kids->Get_Array(file);
    if (!kids)
        return;
    for (const auto& kid : *kids)
        Load_Pages(file, *kid, guard);
}

// The child is built completely before it joins m_children, so a kid that raises leaves no entry
// behind. The pointer returned is borrowed from m_children.
CPDF_Page_Tree_Element* CPDF_Pages_Node::Load_Pages(CPDF_File& file, const PDFObject& kid,
                                                    PageTreeLoadGuard& guard)
{
    const auto* reference = ObjectCast<PDFObjectReference>(&kid);
    if (!reference)
        ThrowPlain<CPages_Tree_Element_Exception>(46, "Kid is not a reference");
    bool held = false;
    const std::shared_ptr<PDFObject> object = file.LoadObjUncached(*reference, held);
    // A null kid adds no child and so takes no page index.
    if (object->GetType() == EPOT_Null)
        return nullptr;
    if (object->GetType() != EPOT_Dictionary)
        ThrowDecoratedIn<CPages_Tree_Element_Exception>("PDF_Pages_Node", kErrorMalformedPageTreeElement,
                                                        "Wrong page node format");
    std::unique_ptr<CPDF_Page_Tree_Element> child =
        CPDF_Page_Tree_Element::Build(file, *reference, *object, this, guard);
    CPDF_Page_Tree_Element* added = child.get();
    m_children.Add(std::move(child));
    return added;
}

// Looks one level down and takes each child node's known count as it stands: three pages beside a
// waiting node that counts 40 give 43.
int32_t CPDF_Pages_Node::ChildPages() const
{
    int32_t count = 0;
    for (const auto& child : m_children)
        count += child->GetKind() == kPage ? 1 : static_cast<const CPDF_Pages_Node&>(*child).m_knownPages;
    return count;
}

void CPDF_Pages_Node::ReadKids() const
{
    // No page count exceeds this index, so the reading goes on until the kids run out.
    ReadKidsCovering(std::numeric_limits<int32_t>::max());
}

// Const because it fills in children that logically belong to the node already; searches and
// counts call it on const nodes. On return the children read hold the page at the index, or no kid
// is left to read.
void CPDF_Pages_Node::ReadKidsCovering(int32_t index) const
{
    if (!m_kidsWaiting)
        return;
    CPDF_Pages_Tree& tree = *m_tree;
    // The guard belongs to the tree and lives across readings, so a node named by two branches is
    // noticed even when the branches are read at different times. Just the path and the depth are
    // rebuilt for this node.
    PageTreeLoadGuard& guard = tree.m_guard;
    // The guard as a reading of the whole tree would hold it here: this node and the nodes above
    // it on the path, the nodes and pages met so far.
    guard.nodesOnPath.clear();
    guard.depth = 0;
    for (const CPDF_Pages_Node* node = this; node; node = node->GetParent()) {
        guard.nodesOnPath.insert(node->GetOwnReference().GetObjectNumber());
        ++guard.depth;
    }
    // While the whole tree is read, each kid reads its own kids at once.
    guard.deferringTree = tree.m_readingWhole ? nullptr : &tree;
    auto* self = const_cast<CPDF_Pages_Node*>(this);
    // These two marks let the handler below undo what this call read, while kids from earlier
    // calls stay.
    const int32_t childrenBefore = m_children.Count();
    const int32_t kidsBefore = m_kidsRead;
    // Starts from the children of earlier runs, so the index is measured from the node's first
    // page and not from where this reading resumes.
    int32_t pagesRead = ChildPages();
    bool doubtful = false;
    try {
        if (!m_waitingKids)
            m_waitingKids = m_kids->Get_Array(*m_file);
        // Kids that lead to null count as an empty array. As an example of the loop, take 200
        // pages as kids and index 70: the page is reached at kid 71, but reading goes on to kid
        // 128, the next multiple of 64.
        const int32_t kidCount = m_waitingKids ? m_waitingKids->Count() : 0;
        // Whole runs, so that a node of a few kids is read at once as before.
        while (m_kidsRead < kidCount && (pagesRead <= index || m_kidsRead % kKidsPerRun != 0)) {
            const CPDF_Page_Tree_Element* child =
                self->Load_Pages(*m_file, *m_waitingKids->At(m_kidsRead), guard);
            // Counted before the null test, since a null kid is used up as well; otherwise the
            // loop would meet the same entry for ever.
            ++m_kidsRead;
            if (!child)
                continue;
            if (child->GetKind() == kPage) {
                ++pagesRead;
                continue;
            }
            const auto& kid = static_cast<const CPDF_Pages_Node&>(*child);
            // A node with kids that counts no pages is not taken at its word.
            doubtful = doubtful || (kid.m_kidsWaiting && kid.m_knownPages <= 0);
            pagesRead += kid.m_knownPages;
        }
    } catch (...) {
        // Read again (and refused again) at the next use.
        while (m_children.Count() > childrenBefore)
            m_children.RemoveAt(m_children.Count() - 1);
        m_kidsRead = kidsBefore;
        guard.deferringTree = nullptr;
        throw;
    }
    guard.deferringTree = nullptr;
    const bool allRead = !m_waitingKids || m_kidsRead >= m_waitingKids->Count();
    // With kids left over, fewer pages than counted prove nothing yet, but more do: 64 pages read
    // from a node whose Count is 40 already contradict it.
    if (!allRead) {
        // The kids read so far already hold more pages than the node counts: its Count is wrong.
        if (doubtful || pagesRead > m_knownPages)
            tree.CountsDisagree();
        return;
    }
    const int32_t counted = pagesRead;
    // The waiting state is cleared before CountsDisagree, because that reads the whole tree and
    // comes back to this node, which must then return at once.
    m_kidsWaiting = false;
    m_waitingKids.reset();
    m_kidsRead = 0;
    // The sum may still rest on the word of kids that wait themselves; ReadWhole recounts once its
    // walk is done.
    if (tree.m_readingWhole) {
        // Pages found through the node's word before may stand elsewhere now.
        if (counted != m_knownPages && tree.m_opened)
            tree.m_renumbered = true;
        m_knownPages = counted;
        return;
    }
    // A doubtful kid matters even when the sums agree: five pages beside a waiting node with Count
    // 0 match a Count of 5, yet that node may hold pages.
    if (doubtful || counted != m_knownPages)
        tree.CountsDisagree();
}

// Keeps the counts on the way to the root in step with an edit, so that FindPage still turns into
// the right child without a recount.
void CPDF_Pages_Node::AddKnownPages(int32_t change)
{
    for (CPDF_Pages_Node* node = this; node; node = node->GetParent())
        node->m_knownPages += change;
}

// Works from the bottom up and stores the result in each node it passes. A waiting node keeps its
// count, as its children are not complete.
int32_t CPDF_Pages_Node::RecountKnownPages()
{
    if (m_kidsWaiting)
        return m_knownPages;
    int32_t count = 0;
    for (const auto& child : m_children)
        count += child->GetKind() == kPage ? 1 : static_cast<CPDF_Pages_Node&>(*child).RecountKnownPages();
    m_knownPages = count;
    return count;
}

// Counts the pages themselves instead of trusting known counts. For a node that was read lazily
// this first reads the whole tree, not just the part below the node.
int32_t CPDF_Pages_Node::CountPages() const
{
    if (m_tree && !m_tree->m_readWhole)
        m_tree->ReadWhole();
    int32_t count = 0;
    for (const auto& child : m_children) {
        if (child->GetKind() == kPage)
            ++count;
        else
            count += static_cast<const CPDF_Pages_Node&>(*child).CountPages();
    }
    return count;
}

// The ancestors are marked too because their Count covers this node, and Save rewrites just marked
// nodes.
void CPDF_Pages_Node::MarkChanged()
{
    for (CPDF_Pages_Node* node = this; node; node = node->GetParent())
        node->m_changed = true;
}

// Compares addresses, not object numbers, so two places of the same page dictionary are told
// apart.
int32_t CPDF_Pages_Node::PositionOf(const CPDF_Page_Tree_Element* element) const
{
    ReadKids();
    for (int32_t i = 0; i < m_children.Count(); ++i)
        if (m_children[i].get() == element)
            return i;
    return -1;
}

void CPDF_Pages_Node::InsertAfterIndex(int32_t position, std::unique_ptr<CPDF_Page_Tree_Element> page)
{
    // Waiting kids are appended as they are read, so a child inserted before that would end up
    // ahead of kids it should follow.
    ReadKids();
    page->SetParent(this);
    // The count is taken while the pointer still holds the element; it is moved away below.
    AddKnownPages(page->GetKind() == kPage ? 1 : static_cast<const CPDF_Pages_Node&>(*page).m_knownPages);
    // With three children, -1 puts the element first and 0 puts it at index 1, while 2, 7 or
    // anything below -1 appends it.
    if (position == -1)
        m_children.InsertAt(0, std::move(page));
    else if (position >= 0 && position + 1 < m_children.Count())
        m_children.InsertAt(position + 1, std::move(page));
    else
        m_children.Add(std::move(page));
    MarkChanged();
}

void CPDF_Pages_Node::Insert_Page(const CPDF_Page_Tree_Element* element,
                                  std::unique_ptr<CPDF_Page_Tree_Element>&& page)
{
    // Without an element this stays -1, which InsertAfterIndex takes as the first place.
    int32_t position = -1;
    if (element) {
        position = PositionOf(element);
        if (position < 0)
            ThrowPlain<CPages_Tree_Element_Exception>(48, "CPDF_Pages_Node::Insert_Page");
    }
    InsertAfterIndex(position, std::move(page));
}

std::unique_ptr<CPDF_Page_Tree_Element> CPDF_Pages_Node::RemoveChild(const CPDF_Page_Tree_Element* element)
{
    const int32_t position = PositionOf(element);
    if (position < 0)
        ThrowPlain<CPages_Tree_Element_Exception>(48, "Cannot find page for deleting");
    return RemoveAt(position);
}

std::unique_ptr<CPDF_Page_Tree_Element> CPDF_Pages_Node::RemoveAt(int32_t position)
{
    ReadKids();
    if (position < 0 || position >= m_children.Count())
        return nullptr;
    std::unique_ptr<CPDF_Page_Tree_Element> child = m_children.RemoveAt(position);
    // The counts drop before an emptied node is removed, so nothing is subtracted twice. If a root
    // of 5 pages loses the single page of node A, A goes to 0 and the root to 4; removing A then
    // takes 0 from the root.
    AddKnownPages(
        -(child->GetKind() == kPage ? 1 : static_cast<const CPDF_Pages_Node&>(*child).m_knownPages));
    child->SetParent(nullptr);
    // The root has no parent and so stays, even without children. An emptied node needs no mark of
    // its own: the parent's RemoveAt marks the nodes that remain.
    if (m_children.IsEmpty() && GetParent()) {
        // The parent hands this emptied node back; it dies when the call returns, after which
        // nothing of it is touched.
        std::unique_ptr<CPDF_Page_Tree_Element> self = GetParent()->RemoveChild(this);
        return child;
    }
    MarkChanged();
    return child;
}

// Built from the children, so null kids of the original array are dropped. The waiting kids are
// read first, or the written array would lose them.
std::shared_ptr<PDFObjectArray> CPDF_Pages_Node::KidsArray() const
{
    ReadKids();
    auto kids = std::make_shared<PDFObjectArray>();
    for (const auto& child : m_children) {
        const PDFObjectReference& reference = child->GetOwnReference();
        kids->Add(
            std::make_unique<PDFObjectReference>(reference.GetObjectNumber(), reference.GetGeneration()));
    }
    return kids;
}

void CPDF_Pages_Node::Save(CPDF_File& file)
{
    if (m_changed) {
        std::shared_ptr<PDFObjectArray> kids = KidsArray();
        // A node read without Kids gets a direct array of its own.
        if (!m_kids)
            m_kids = std::make_unique<CPDF_Array>(kids.get(), 48, "No or wrong kids");
        // The new array goes into m_kids first. Where Kids is a reference, the array object it
        // names is replaced and the node goes on pointing to it.
        m_kids->SetObject(*kids);
        if (const PDFObjectReference* indirect = m_kids->GetReference())
            file.Replace_Object(indirect->GetObjectNumber(), kids);
        // The node itself is rewritten in either case, so that its Count follows its Kids.
        file.Replace_Object(GetOwnReference().GetObjectNumber(), CreateDictionary(file));
    }
    // Goes over m_children directly rather than through GetChildren, so saving an unchanged tree
    // reads no waiting kids. A node not read yet cannot have been changed.
    for (const auto& child : m_children)
        if (child->GetKind() == kNode)
            static_cast<CPDF_Pages_Node&>(*child).Save(file);
}

// Starts from a copy of the entries as read and sets the structural ones over it, so what the node
// inherited stays out of its dictionary.
std::shared_ptr<PDFObjectDictionary> CPDF_Pages_Node::CreateDictionary(CPDF_File&) const
{
    std::shared_ptr<PDFObjectDictionary> node = CloneAs(m_otherEntries);
    node->Set(CAString("Type"), std::make_unique<PDFObjectName>("Pages"));
    // The present parent decides, since the node may have been moved; the Parent read from the
    // file serves just a node that has none in memory.
    if (const CPDF_Pages_Node* parent = GetParent()) {
        const PDFObjectReference& up = parent->GetOwnReference();
        node->Set(CAString("Parent"),
                  std::make_unique<PDFObjectReference>(up.GetObjectNumber(), up.GetGeneration()));
    } else if (m_parentReference) {
        node->Set(CAString("Parent"), *m_parentReference);
    }
    if (m_kids) {
        if (const PDFObjectReference* indirect = m_kids->GetReference())
            node->Set(CAString("Kids"), *indirect);
        else
            node->Set(CAString("Kids"), *KidsArray());
    } else {
        node->Set(CAString("Kids"), std::make_unique<PDFObjectArray>());
    }
    node->Set(CAString("Count"), std::make_unique<PDFObjectInt>(CountPages()));
    return node;
}

// ---- CPDF_Pages_Tree ----

CPDF_Pages_Tree::CPDF_Pages_Tree(const PDFObjectReference& pages, CPDF_File& file) : m_file(&file)
{
    // While this is set, the root node leaves its kids waiting, so the load below reads one
    // dictionary level.
    m_guard.deferringTree = this;
    std::unique_ptr<CPDF_Page_Tree_Element> root;
    try {
        root = CPDF_Page_Tree_Element::Load(file, pages, nullptr, m_guard);
    } catch (...) {
        m_guard.deferringTree = nullptr;
        throw;
    }
    m_guard.deferringTree = nullptr;
    if (root->GetKind() != CPDF_Page_Tree_Element::kNode)
        ThrowPlain<CPages_Tree_Exception>(45, "Page tree node type isn't Node");
    // The kind was checked just before, which makes the downcast of the released pointer valid.
    m_root.reset(static_cast<CPDF_Pages_Node*>(root.release()));
    // A root that does not say how many pages it holds gives no way through the tree.
    if (m_root->KidsWaiting() && m_root->GetKnownPageCount() <= 0)
        ReadWhole();
    // The way to the first page is read now: it is wanted first, and a tree damaged along it
    // (looping, too deep) is refused as the document opens.
    FindPage(0);
    // Set last, so that counts corrected during opening do not report a renumbering: no caller has
    // been given an index yet.
    m_opened = true;
}

void CPDF_Pages_Tree::Save()
{
    m_root->Save(*m_file);
}

void CPDF_Pages_Tree::ReadWhole() const
{
    // The second flag stops a reading that is already under way from starting again inside itself.
    if (m_readWhole || m_readingWhole)
        return;
    m_readingWhole = true;
    // Nodes read already may hold waiting kids at any depth below them.
    std::function<void(const CPDF_Pages_Node&)> read = [&](const CPDF_Pages_Node& node) {
        // Reading comes first, so the loop then sees complete children and can use m_children
        // directly.
        node.ReadKids();
        for (const auto& child : node.m_children)
            if (child->GetKind() == CPDF_Page_Tree_Element::kNode)
                read(static_cast<const CPDF_Pages_Node&>(*child));
    };
    try {
        read(*m_root);
    } catch (...) {
        // Lowered on failure so that a later call can try again; otherwise the test at the top
        // would turn it away.
        m_readingWhole = false;
        throw;
    }
    m_readingWhole = false;
    // Nodes read before this walk may have summed counts their kids merely claimed, so the totals
    // are built again from the pages.
    m_root->RecountKnownPages();
    m_readWhole = true;
}

void CPDF_Pages_Tree::CountsDisagree() const
{
    // During a whole reading a wrong Count needs no action, because the recount at its end
    // replaces it.
    if (m_readingWhole || m_readWhole)
        return;
    ReadWhole();
    if (m_opened)
        m_renumbered = true;
}

CPDF_Page* CPDF_Pages_Tree::FindPage(int32_t index) const
{
    if (index < 0)
        return nullptr;
    for (;;) {
        // Remembered to notice that a reading below switched to the whole tree, after which the
        // index is followed again from the root with corrected counts. The flag goes from false to
        // true once and not back, so there is at most one restart.
        const bool whole = m_readWhole;
        int32_t remaining = index;
        const CPDF_Pages_Node* node = m_root.get();
        while (node) {
            node->ReadKidsCovering(remaining);
            // The counts that led here were wrong: the whole tree is read now, start again.
            if (m_readWhole != whole)
                break;
            // Children that lie before the page are subtracted. For index 50 and the kids page,
            // node of 40, node of 30, the remainder goes 50, 49, 9, and since 9 is below 30 the
            // search goes down into the last node with 9.
            const CPDF_Pages_Node* next = nullptr;
            for (const auto& child : node->m_children) {
                if (child->GetKind() == CPDF_Page_Tree_Element::kPage) {
                    if (remaining == 0)
                        return static_cast<CPDF_Page*>(child.get());
                    --remaining;
                    continue;
                }
                const auto& kid = static_cast<const CPDF_Pages_Node&>(*child);
                if (remaining < kid.m_knownPages) {
                    next = &kid;
                    break;
                }
                remaining -= kid.m_knownPages;
            }
            // No child covers the remainder, so the index lies past the last page; an empty tree
            // ends here for index 0 as well.
            if (!next)
                return nullptr;
            node = next;
        }
    }
}

// The pointers are borrowed from the tree and last as long as their pages do. A page dictionary
// named in two places gives two entries, one for each place.
ZelkList<CPDF_Page*> CPDF_Pages_Tree::GetPages() const
{
    ReadWhole();
    ZelkList<CPDF_Page*> pages;
    std::function<void(const CPDF_Pages_Node&)> walk = [&](const CPDF_Pages_Node& node) {
        for (const auto& child : node.GetChildren()) {
            if (child->GetKind() == CPDF_Page_Tree_Element::kPage)
                pages.Add(static_cast<CPDF_Page*>(child.get()));
            else
                walk(static_cast<const CPDF_Pages_Node&>(*child));
        }
    };
    walk(*m_root);
    return pages;
}

} // namespace Zelk
