/*
 * Reads a PDF outline into a tree and answers questions about its items from their dictionaries.
 * The constructor stores the Outlines reference in the tree's root, then LoadNodes follows the
 * First and Next links and adds one node per item. Nodes hold references, not content: titles,
 * colours, counts, destinations and actions are looked up through DictionaryOf at each call, so an
 * edited dictionary shows at the next query. Opening and closing write back: SetOpen works out the
 * new counts with PlanCounts, and ApplyCounts stores them through GetEditableDictionary, which
 * marks the objects changed.
 */
#include "engine/document/navigation/PDFOutlineHierarchy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "engine/document/navigation/ActionDestination.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Root.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {
namespace {

// A missing key and an explicit null object count as the same thing.
bool IsNull(const PDFObject* value)
{
    return !value || value->GetType() == EPOT_Null;
}

bool SameReference(const PDFObjectReference& a, const PDFObjectReference& b)
{
    return a.GetObjectNumber() == b.GetObjectNumber() && a.GetGeneration() == b.GetGeneration();
}

// Takes 64 bits so that callers can add or negate first and clamp afterwards: 2147483647 + 1 stays
// 2147483647 instead of wrapping to a negative count.
int32_t Saturated(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A link of an item already known to be null or a reference: none for null.
std::optional<PDFObjectReference> LinkOf(const PDFObject* value)
{
    // A value of another kind would also come out as none here, so callers reject it first.
    const auto* reference = ObjectCast<PDFObjectReference>(value);
    return reference ? std::optional<PDFObjectReference>(*reference) : std::nullopt;
}

// The First and Last of a node's dictionary: both none when it has no children.
struct ChildLinks
{
    std::optional<PDFObjectReference> first;
    std::optional<PDFObjectReference> last;
};

} // namespace

PDFOutlineHierarchy::PDFOutlineHierarchy(CPDF_File& file, CPDF_Root& catalog,
                                         const PDFObjectReference& outlines)
    : m_file(&file)
{
    m_actionCatalog.file = &file;
    m_actionCatalog.dests = &catalog.GetNames().GetTree(CPDF_Names::kDests);
    m_actionCatalog.namedDestinations = catalog.GetNamedDestinations();
    // Must be set before LoadNodes, which reads the root's reference both to load the top
    // dictionary and to seed its loop check.
    m_tree.Root()->Value() = std::make_shared<PDFObjectReference>(outlines);

    // Keeps the loaded object alive while the raw dictionary pointer below is in use.
    const std::shared_ptr<PDFObject> held = file.LoadObjByRef(outlines);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(held.get());
    if (!dictionary)
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines, "Outlines not dictionary");
    // A missing Type is accepted; one that is present must be the name Outlines.
    if (const PDFObject* type = dictionary->Get("Type")) {
        const auto* name = ObjectCast<PDFObjectName>(type);
        if (!name)
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines,
                                                         "Outline key /Type isn't name object");
        if (name->GetName().Str() != "Outlines")
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines,
                                                         "Outline key /Type doesn't have /Outlines value");
    }
    LoadNodes();
}

PDFOutlineHierarchy::~PDFOutlineHierarchy() = default;

std::unique_ptr<PDFOutlineHierarchy> PDFOutlineHierarchy::Load(CPDF_Document& document)
{
    CPDF_Root* catalog = document.GetRoot();
    CPDF_Dictionary* outlines = catalog ? catalog->GetDictionary(CPDF_Root::kOutlines) : nullptr;
    if (!outlines)
        return nullptr;
    try {
        // The tree's nodes hold references, so the hierarchy needs the Outlines dictionary to have
        // an object number.
        const PDFObjectReference* reference = outlines->MakeIndirect(document.GetFile());
        if (!reference)
            return nullptr;
        return std::make_unique<PDFOutlineHierarchy>(document.GetFile(), *catalog, *reference);
    } catch (const CZelk_Exception&) {
        // The exception has written itself to the execution log; the document opens without
        // an outline rather than not at all.
        return nullptr;
    }
}

// The document must already have a catalog. Unlike Load, errors go on to the caller.
std::unique_ptr<PDFOutlineHierarchy> PDFOutlineHierarchy::CreateOutlines(CPDF_Document& document)
{
    auto dictionary = std::make_shared<PDFObjectDictionary>();
    dictionary->Set(CAString("Type"), std::make_unique<PDFObjectName>("Outlines"));
    // The new dictionary has neither First nor Last, so the constructor below ends up with a root
    // without children.
    const std::shared_ptr<PDFObjectReference> reference = document.GetFile().Add_Object(dictionary);
    document.GetRoot()->SetDictionary(CPDF_Root::kOutlines, std::make_unique<CPDF_Dictionary>(*reference));
    return std::make_unique<PDFOutlineHierarchy>(document.GetFile(), *document.GetRoot(), *reference);
}

// With First 5, Last 6 and 5 pointing on to 6, the first pass adds item 5 and remembers it as
// previous. The next pass reads its Next, finds 6 and checks that 6 has Prev 5. The pass after
// that finds no Next, sees that the previous item 6 equals Last, and drops the frame.
void PDFOutlineHierarchy::LoadNodes()
{
    // The walk keeps its place in frames instead of on the call stack, one frame per level:
    // the chain of the node's children being read, the item whose Next is still to be followed
    // (once its own children are read), and the previous item for the Prev and Last checks.
    struct Frame
    {
        PDFOutlineNode* node;
        PDFObjectReference last;
        std::optional<PDFObjectReference> current;
        std::optional<PDFObjectReference> previous;
        std::shared_ptr<PDFObjectDictionary> pendingNext;
    };
    // First and Last must be both present or both absent; the walk needs First to start and Last
    // to check where the chain ended.
    auto childLinks = [](const PDFObjectDictionary& dictionary) {
        const PDFObject* first = dictionary.Get("First");
        const PDFObject* last = dictionary.Get("Last");
        ChildLinks links;
        if (IsNull(first) && IsNull(last))
            return links;
        if (IsNull(last))
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines, "First without Last");
        if (IsNull(first))
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines, "Last without First");
        const auto* firstReference = ObjectCast<PDFObjectReference>(first);
        if (!firstReference)
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines,
                                                         "Outline key /First isn't reference");
        const auto* lastReference = ObjectCast<PDFObjectReference>(last);
        if (!lastReference)
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines,
                                                         "Outline key /Last isn't reference");
        links.first = *firstReference;
        links.last = *lastReference;
        return links;
    };

    // Every dictionary met, the Outlines one included: meeting one again means a First chain
    // leading back up the tree or a Next chain running in a loop, which would never end.
    std::unordered_set<uint32_t> visited{GetReference().GetObjectNumber()};
    std::vector<Frame> frames;
    const ChildLinks top = childLinks(*DictionaryOf(m_tree.Root()));
    if (top.first)
        frames.push_back(Frame{m_tree.Root(), *top.last, top.first, std::nullopt, nullptr});

    while (!frames.empty()) {
        Frame& frame = frames.back();
        // The frame is on top again, so the item's children are done. Reading Next only now keeps
        // the walk depth first.
        if (frame.pendingNext) {
            frame.current = GetNextReference(*frame.pendingNext);
            frame.pendingNext.reset();
        }
        // End of the chain: the last item added must be the one the parent names as Last.
        if (!frame.current) {
            if (!frame.previous || !SameReference(*frame.previous, frame.last))
                ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines, "Wrong Last Node");
            frames.pop_back();
            continue;
        }
        const PDFObjectReference reference = *frame.current;
        // Compares object numbers alone, so the same number with another generation also counts as
        // a repeat.
        if (!visited.insert(reference.GetObjectNumber()).second)
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines,
                                                         "Outline item reached twice");
        std::shared_ptr<PDFObject> loaded = m_file->LoadObjByRef(reference);
        // An item that loads as null ends the chain as if the link were absent. The Last check
        // then decides: it passes if the item before was Last, and fails if First itself led to
        // null.
        if (loaded->GetType() == EPOT_Null) {
            frame.current.reset();
            continue;
        }
        auto item = std::dynamic_pointer_cast<PDFObjectDictionary>(loaded);
        // The type test also turns away an object that passes the cast but reports another type.
        if (!item || item->GetType() != EPOT_Dictionary)
            ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines, "Outlines not dictionary");
        const std::optional<PDFObjectReference> prev = GetPrevReference(*item);
        // The first item of a chain must have no Prev; a later one must point back to the item
        // just read.
        const bool prevMatches = frame.previous ? prev && SameReference(*prev, *frame.previous) : !prev;
        if (!prevMatches)
            ThrowDecorated<COutline_Hierarchy_Exception>(
                kErrorMalformedOutlines, "Outline /First key dictionary has invalid /Prev key");

        // Added before its own children are read, because their frame needs this node as parent.
        PDFOutlineNode* child =
            PDFOutlineTree::AppendChild(std::make_shared<PDFObjectReference>(reference), frame.node);
        frame.previous = reference;
        // Holds the dictionary itself, so it stays alive until its Next is read, however deep the
        // walk goes in between.
        frame.pendingNext = item;
        const ChildLinks links = childLinks(*item);
        if (links.first) {
            // The number of frames is the level of the current item, 1 for a top-level one. An
            // item at level 1000 is accepted, but raises if it has children.
            if (static_cast<int32_t>(frames.size()) >= kMaxDepth)
                ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedOutlines,
                                                             "Outline items nested too deeply");
            // frame is not used past this point: the push may move it.
            frames.push_back(Frame{child, *links.last, links.first, std::nullopt, nullptr});
        }
    }
}

std::optional<PDFObjectReference> PDFOutlineHierarchy::GetNextReference(const PDFObjectDictionary& item)
{
    const PDFObject* value = item.Get("Next");
    // Without this check a Next of the wrong kind would look like the end of the chain.
    if (!IsNull(value) && !ObjectCast<PDFObjectReference>(value))
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorOutlineLinkNotReference,
                                                     "Next not EPOT_Reference");
    return LinkOf(value);
}

std::optional<PDFObjectReference> PDFOutlineHierarchy::GetPrevReference(const PDFObjectDictionary& item)
{
    const PDFObject* value = item.Get("Prev");
    if (!IsNull(value) && !ObjectCast<PDFObjectReference>(value))
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorOutlineLinkNotReference,
                                                     "Prev not EPOT_Reference");
    return LinkOf(value);
}

// The tree is a mutable member and constness is cast away here, so that const queries can hand out
// nodes that the edit actions may change.
PDFOutlineNode* PDFOutlineHierarchy::NodeOrRoot(const PDFOutlineNode* node) const
{
    return node ? const_cast<PDFOutlineNode*>(node) : m_tree.Root();
}

PDFOutlineNode* PDFOutlineHierarchy::GetFirstChild(const PDFOutlineNode* node) const
{
    return NodeOrRoot(node)->FirstChild();
}

PDFOutlineNode* PDFOutlineHierarchy::GetLastChild(const PDFOutlineNode* node) const
{
    return NodeOrRoot(node)->LastChild();
}

// Also null for a null node. PlanCounts reads a null start as the root, so this result can be
// passed straight to it.
PDFOutlineNode* PDFOutlineHierarchy::GetParent(const PDFOutlineNode* node) const
{
    if (!node || node->Parent() == m_tree.Root())
        return nullptr;
    return node->Parent();
}

// Null when the node has no reference or the object is not a plain dictionary. The result shares
// ownership, so values taken from it stay valid while the caller holds it.
std::shared_ptr<PDFObjectDictionary> PDFOutlineHierarchy::DictionaryOf(const PDFOutlineNode* node) const
{
    const std::shared_ptr<PDFObjectReference>& reference = NodeOrRoot(node)->Value();
    if (!reference)
        return nullptr;
    auto dictionary = std::dynamic_pointer_cast<PDFObjectDictionary>(m_file->LoadObjByRef(*reference));
    return dictionary && dictionary->GetType() == EPOT_Dictionary ? dictionary : nullptr;
}

std::shared_ptr<PDFObjectDictionary>
PDFOutlineHierarchy::GetEditableDictionary(const PDFOutlineNode* node) const
{
    std::shared_ptr<PDFObjectDictionary> dictionary = DictionaryOf(node);
    // The node has a reference if its dictionary was found, so it can be read here unchecked.
    if (dictionary)
        m_file->MarkChanged(NodeOrRoot(node)->Value()->GetObjectNumber());
    return dictionary;
}

CUString PDFOutlineHierarchy::GetTitle(const PDFOutlineNode* node) const
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = DictionaryOf(node);
    if (!dictionary)
        return CUString();
    const ResolvedObject title(dictionary->Get("Title"), *m_file);
    CAString bytes;
    if (!title.GetStringBytes(bytes))
        return CUString();
    CUString text = CUString::Create_Text_String(bytes.View());
    // Tabs and line breaks become spaces, which keeps the title on one line; U+0000 and U+007F are
    // left as they are.
    for (int32_t i = 0; i < text.GetLength(); ++i)
        if (text[i] >= 0x0001 && text[i] <= 0x001F)
            text[i] = u' ';
    return text;
}

// For [1 0.5 0] the components are 255, 127 (127.5 cut) and 0, which gives 0xFFFF7F00. A component
// of 2 gives 510, whose low 8 bits are 0xFE.
uint32_t PDFOutlineHierarchy::GetColor(const PDFOutlineNode* node) const
{
    constexpr uint32_t kOpaqueBlack = 0xFF000000;
    const std::shared_ptr<PDFObjectDictionary> dictionary = DictionaryOf(node);
    if (!dictionary)
        return kOpaqueBlack;
    const ResolvedObject colour(dictionary->Get("C"), *m_file);
    const auto* array = colour.As<PDFObjectArray>();
    if (!array || array->Count() != 3)
        return kOpaqueBlack;
    uint32_t argb = kOpaqueBlack;
    for (int32_t i = 0; i < 3; ++i) {
        // An element that is not a number object counts as 0 and does not spoil the other two.
        const auto* number = dynamic_cast<const PDFObjectNumber*>(array->At(i));
        double scaled = number ? static_cast<double>(number->GetReal()) * 255.0 : 0.0;
        // Must come before the clamp, which would let a NaN through.
        if (!std::isfinite(scaled))
            scaled = 0.0;
        // Converting a double outside the int32_t range is undefined, so it is limited first.
        scaled = std::clamp(scaled, -2147483648.0, 2147483647.0);
        const uint32_t component = static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
        argb |= component << (16 - 8 * i);
    }
    return argb;
}

int32_t PDFOutlineHierarchy::GetFlags(const PDFOutlineNode* node) const
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = DictionaryOf(node);
    if (!dictionary)
        return 0;
    const ResolvedObject flags(dictionary->Get("F"), *m_file);
    // Accepts integers and reals alike, whereas GetCount takes a real as 0.
    const auto* number = dynamic_cast<const PDFObjectNumber*>(flags.object);
    return number ? Saturated(number->GetInteger()) : 0;
}

// The sign carries the state: above 0 is open, below 0 is closed. 0 covers an absent or unusable
// Count.
int32_t PDFOutlineHierarchy::GetCount(const PDFOutlineNode* node) const
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = DictionaryOf(node);
    if (!dictionary)
        return 0;
    const ResolvedObject count(dictionary->Get("Count"), *m_file);
    const auto* integer = count.As<PDFObjectInt>();
    return integer ? Saturated(integer->GetInteger()) : 0;
}

bool PDFOutlineHierarchy::IsOpen(const PDFOutlineNode* node) const
{
    return GetCount(node) > 0;
}

std::shared_ptr<CPDF_Destination> PDFOutlineHierarchy::GetDestination(const PDFOutlineNode* node) const
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = DictionaryOf(node);
    const PDFObject* dest = dictionary ? dictionary->Get("Dest") : nullptr;
    if (IsNull(dest))
        return nullptr;
    return ResolveActionDestination(dest, m_actionCatalog);
}

std::unique_ptr<PDFActionTree> PDFOutlineHierarchy::GetActions(const PDFOutlineNode* node) const
{
    auto actions = std::make_unique<PDFActionTree>(m_actionCatalog);
    // The action pointer below points into this dictionary, so it must be held until the chain is
    // loaded.
    const std::shared_ptr<PDFObjectDictionary> dictionary = DictionaryOf(node);
    const PDFObject* action = dictionary ? dictionary->Get("A") : nullptr;
    if (action)
        actions->LoadActionChain(CPDF_Dictionary(action, 36, "Wrong Action"));
    return actions;
}

std::unique_ptr<PDFOutlineNode> PDFOutlineHierarchy::CreateItem()
{
    return PDFOutlineTree::MakeNode(m_file->Add_Object(std::make_shared<PDFObjectDictionary>()));
}

// Only computes; nothing is written until the caller applies the result. With an open top-level
// item of Count 3, walks of -2 and then +2 from it give 1 and then 3, returned as one change.
std::vector<PDFOutlineHierarchy::CountChange>
PDFOutlineHierarchy::PlanCounts(const std::vector<CountWalk>& walks) const
{
    // Later walks read the counts earlier ones left: two walks over one ancestor (a move within
    // one branch) must add up, not have the second overwrite the first.
    std::vector<CountChange> changes;
    // A planned value takes precedence over the one in the file.
    auto current = [&](PDFOutlineNode* node) {
        for (const CountChange& change : changes)
            if (change.node == node)
                return change.count;
        return GetCount(node);
    };
    // Overwrites an earlier entry in place, so a node keeps its first position and appears once.
    auto set = [&](PDFOutlineNode* node, int64_t value) {
        for (CountChange& change : changes)
            if (change.node == node) {
                change.count = Saturated(value);
                return;
            }
        changes.push_back(CountChange{node, Saturated(value)});
    };
    for (const CountWalk& walk : walks) {
        for (PDFOutlineNode* node = NodeOrRoot(walk.start);;) {
            const int32_t count = current(node);
            // A closed item grows away from zero: -2 with delta 1 becomes -3. The walk stops there
            // because what a closed item hides does not show in its ancestors' counts.
            if (count < 0) {
                set(node, int64_t{count} - walk.delta);
                break;
            }
            set(node, int64_t{count} + walk.delta);
            // A walk that started at the root ends after it; any other ends at the top-level item,
            // before the root.
            if (node == m_tree.Root() || node->Parent() == m_tree.Root())
                break;
            node = node->Parent();
        }
    }
    return changes;
}

void PDFOutlineHierarchy::ApplyCounts(const std::vector<CountChange>& changes)
{
    // Creates a Count where there was none; a node without a dictionary is skipped.
    for (const CountChange& change : changes)
        if (std::shared_ptr<PDFObjectDictionary> dictionary = GetEditableDictionary(change.node))
            dictionary->Set(CAString("Count"), std::make_unique<PDFObjectInt>(change.count));
}

void PDFOutlineHierarchy::Expand(const PDFOutlineNode* node)
{
    SetOpen(node, true);
}

void PDFOutlineHierarchy::Collapse(const PDFOutlineNode* node)
{
    SetOpen(node, false);
}

// Opening an item with Count -3 gives it 3, and an open parent with Count 2 gets 5. Closing it
// again turns 3 into -3 and the parent's 5 back into 2.
void PDFOutlineHierarchy::SetOpen(const PDFOutlineNode* node, bool open)
{
    // An item without a Count has nothing to show or hide.
    const int32_t count = GetCount(node);
    if (count == 0 || (count > 0) == open)
        return;
    // Negated in 64 bits because the opposite of -2147483648 does not fit in 32.
    const int32_t shown = Saturated(-int64_t{count});
    std::vector<CountChange> changes{{NodeOrRoot(node), shown}};
    // The item's own change is a flipped sign, not an added delta, so the walk starts at its
    // parent. For a top-level item that is null, and the Outlines dictionary's own Count changes.
    // For a null node the root's Count alone flips.
    if (node)
        for (const CountChange& change : PlanCounts({{GetParent(node), shown}}))
            changes.push_back(change);
    ApplyCounts(changes);
}

} // namespace Zelk
