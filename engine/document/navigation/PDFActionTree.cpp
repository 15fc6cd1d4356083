/*
 * Reads a graph of action dictionaries into one flat, ordered list and writes that list back as a
 * simple chain. LoadActionChain walks the Next entries with an explicit stack and passes each
 * dictionary to CreateAction, which picks the class by comparing S with a table. Loaded and newly
 * added actions all go through Append, so the order of the root's children is the running order.
 * SaveChain walks those children from the end, because each action is written with the reference
 * of its successor.
 */
#include "engine/document/navigation/PDFActionTree.h"

#include <set>

#include "engine/document/navigation/PDFActionForm.h"
#include "engine/document/navigation/PDFActionGoTo.h"
#include "engine/document/navigation/PDFActionLaunch.h"
#include "engine/document/navigation/PDFActionSubmitForm.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
namespace {

// Gives the constructors of all the action classes one common function signature, so that the
// table below can hold them as plain function pointers. A class listed there must be constructible
// from a dictionary and a catalog.
template <class Action>
std::shared_ptr<PDFAction> Make(const CPDF_Dictionary& dictionary, const ActionCatalog& catalog)
{
    return std::make_shared<Action>(dictionary, catalog);
}

using Maker = std::shared_ptr<PDFAction> (*)(const CPDF_Dictionary&, const ActionCatalog&);

// Pairs an S value with the function that builds its class; supporting another kind takes one more
// row and no change to CreateAction.
struct KindEntry
{
    const char* name;
    Maker make;
};

// The S values with a class of their own, in the order they are compared.
constexpr KindEntry kKinds[] = {
    {"GoTo", Make<PDFActionGoTo>},
    {"GoToR", Make<PDFActionGoToR>},
    {"GoToE", Make<PDFActionGoToE>},
    {"Launch", Make<PDFActionLaunch>},
    {"URI", Make<PDFActionURI>},
    {"ResetForm", Make<PDFActionResetForm>},
    {"SubmitForm", Make<PDFActionSubmitForm>},
    {"ImportData", Make<PDFActionImportData>},
    {"JavaScript", Make<PDFActionJavaScript>},
};

} // namespace

std::shared_ptr<PDFAction> PDFActionTree::CreateAction(const CPDF_Dictionary& dictionary) const
{
    const std::shared_ptr<PDFObjectDictionary> action = dictionary.Get_Dictionary(*m_catalog.file);
    // A dictionary that cannot be resolved and one that lacks S both give null here and raise the
    // same exception.
    const PDFObject* s = action ? action->Get("S") : nullptr;
    if (!s)
        ThrowDecorated<PDFActionException>(kErrorMalformedAction, "Required Action.S (Type)");
    // S may itself be a reference, so it is resolved before its type is tested.
    const ResolvedObject held(s, *m_catalog.file);
    const auto* name = held.As<PDFObjectName>();
    if (!name)
        ThrowDecorated<PDFActionException>(kErrorMalformedAction, "Action.S (Type) Not EPOT_Name");
    for (const KindEntry& kind : kKinds) {
        if (!name->GetName().EqualsText(kind.name))
            continue;
        // Only PDFActionException leads to the plain action; an exception of another type leaves
        // CreateAction and also ends a LoadActionChain in progress.
        try {
            return kind.make(dictionary, m_catalog);
        } catch (const PDFActionException&) {
            break; // an action its class cannot read is kept as a plain one
        }
    }
    // Reached when no row matches S and when the matching class gave up. It gets the same
    // dictionary, so the action keeps its place in the chain.
    return std::make_shared<PDFAction>(dictionary, m_catalog);
}

void PDFActionTree::LoadActionChain(const CPDF_Dictionary& dictionary)
{
    // Depth first without recursion: the dictionaries still to read, the next on top.
    std::vector<CPDF_Dictionary> pending;
    pending.push_back(dictionary);
    std::set<uint32_t> readObjects;
    int32_t count = 0;
    while (!pending.empty() && count < kMaxChainActions) {
        // Copied before pop_back, which destroys the element on the stack.
        const CPDF_Dictionary current(pending.back());
        pending.pop_back();
        // An action read before in this chain is not read again: a cyclic Next ends here. Only
        // indirect actions can be met twice; direct ones are nested, at a depth the reader bounds.
        if (const PDFObjectReference* reference = current.GetReference()) {
            // The second member of insert's result is false when the number was already in the
            // set. The repeat is dropped before it is appended or counted, so A with a Next that
            // refers back to A yields one action.
            if (!readObjects.insert(reference->GetObjectNumber()).second)
                continue;
        }
        const std::shared_ptr<PDFObjectDictionary> action = current.Get_Dictionary(*m_catalog.file);
        // The action is appended before its Next is pushed, which puts a parent ahead of
        // everything reached through it. If a later entry raises, the actions appended so far stay
        // in the tree.
        Append(CreateAction(current));
        ++count;
        if (!action)
            continue;
        const ResolvedObject next(action->Get("Next"), *m_catalog.file);
        if (ObjectCast<PDFObjectDictionary>(next.object)) {
            // The unresolved Next entry is pushed, not the dictionary it leads to, so that a
            // reference keeps its object number for the check against readObjects.
            pending.emplace_back(action->Get("Next"), 39, "Wrong Next Action");
        } else if (const auto* array = next.As<PDFObjectArray>()) {
            std::vector<CPDF_Dictionary> elements;
            for (const auto& element : *array)
                elements.emplace_back(element.get(), 39, "Wrong Next Action");
            // The stack returns the last element pushed first, so the array goes on in reverse.
            // For A with Next [B C], C is pushed and then B; B and everything below it are read
            // before C, giving A, B, C when B has no Next.
            for (auto element = elements.rbegin(); element != elements.rend(); ++element)
                pending.push_back(*element);
        }
    }
}

std::shared_ptr<PDFAction> PDFActionTree::GetFirstAction() const
{
    const Node* first = Root()->FirstChild();
    return first ? first->Value() : nullptr;
}

std::vector<std::shared_ptr<PDFAction>> PDFActionTree::GetActions() const
{
    std::vector<std::shared_ptr<PDFAction>> actions;
    for (const Node* node = Root()->FirstChild(); node; node = node->Next())
        actions.push_back(node->Value());
    return actions;
}

std::shared_ptr<PDFAction> PDFActionTree::Append(std::shared_ptr<PDFAction> action)
{
    // The tree and the caller share the same action, so a change made through the returned pointer
    // is what SaveChain later writes.
    AppendChild(action, Root());
    return action;
}

std::shared_ptr<PDFAction> PDFActionTree::AddJavaScriptAction(const CAString& script)
{
    return Append(std::make_shared<PDFActionJavaScript>(script, m_catalog));
}

std::shared_ptr<PDFAction> PDFActionTree::AddURIAction(const CAString& uri)
{
    return Append(std::make_shared<PDFActionURI>(uri, m_catalog));
}

std::shared_ptr<PDFAction> PDFActionTree::AddGoToAction(std::unique_ptr<CPDF_Destination> destination)
{
    return Append(std::make_shared<PDFActionGoTo>(std::move(destination), m_catalog));
}

std::shared_ptr<PDFAction> PDFActionTree::AddLaunchAction(const CAString& path)
{
    return Append(std::make_shared<PDFActionLaunch>(CUString::FromUtf8(path.View()), m_catalog));
}

std::shared_ptr<PDFAction> PDFActionTree::AddGoToRAction(std::unique_ptr<CPDF_Destination> destination,
                                                         const CAString& path)
{
    return Append(
        std::make_shared<PDFActionGoToR>(std::move(destination), CUString::FromUtf8(path.View()), m_catalog));
}

std::shared_ptr<PDFObjectReference> PDFActionTree::SaveChain() const
{
    std::shared_ptr<PDFObjectReference> reference;
    // With children A, B, C, C is saved with a null next, B with C's reference and A with B's; A's
    // reference is returned. An array read from a file therefore comes back as single links. An
    // empty tree leaves the reference null.
    for (const Node* node = Root()->LastChild(); node; node = node->Prev())
        reference = node->Value()->SaveIndirect(reference.get());
    return reference;
}

} // namespace Zelk
