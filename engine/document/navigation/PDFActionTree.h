#pragma once

// PDFActionTree: the chain of actions an owner runs (a link, an outline item, a form field's
// trigger, the open action, a named script): the ordered children of the root node, first to
// run first, each the Next of the one before. Next arrays are flattened depth first. The owner
// holds the tree; the actions are shared with whoever runs them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/document/navigation/PDFAction.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/Tree.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class CPDF_Destination;

class PDFActionTree : public Tree<std::shared_ptr<PDFAction>>
{
public:
    // A chain never holds more actions than this: Next graphs from a file may be arbitrarily
    // large, and reading one must not exhaust memory.
    static constexpr int32_t kMaxChainActions = 1000;

    // An empty chain whose actions are bound to the catalog.
    explicit PDFActionTree(const ActionCatalog& catalog) : m_catalog(catalog) {}

    // The action of the dictionary (loaded through the file when a reference), of the class its
    // S names; a plain action for another S, or when the class cannot read it (PDFActionException).
    // Raises PDFActionException 39 "Required Action.S (Type)" without S and "Action.S (Type) Not
    // EPOT_Name" for an S that is no name, and what else reading raises.
    std::shared_ptr<PDFAction> CreateAction(const CPDF_Dictionary& dictionary) const;

    // Appends the action of the dictionary and, depth first, every action reachable through
    // Next (a dictionary, or an array of them; references loaded). An action dictionary met
    // again (a cycle, or one shared by two Next entries) ends that branch; after
    // kMaxChainActions the rest is not read. Raises CDocument_Exception 39 "Wrong Next Action"
    // for a Next array element that is neither a dictionary nor a reference.
    void LoadActionChain(const CPDF_Dictionary& dictionary);

    // The first action to run, or null.
    std::shared_ptr<PDFAction> GetFirstAction() const;
    // The chain in running order.
    std::vector<std::shared_ptr<PDFAction>> GetActions() const;

    // New actions appended as the last child. A path is the system's text (UTF-8), made into a
    // file specification; a go-to action takes over its destination.
    std::shared_ptr<PDFAction> AddJavaScriptAction(const CAString& script);
    std::shared_ptr<PDFAction> AddURIAction(const CAString& uri);
    std::shared_ptr<PDFAction> AddGoToAction(std::unique_ptr<CPDF_Destination> destination);
    std::shared_ptr<PDFAction> AddLaunchAction(const CAString& path);
    std::shared_ptr<PDFAction> AddGoToRAction(std::unique_ptr<CPDF_Destination> destination,
                                              const CAString& path);

    // Writes the chain, last action first, each with a single Next reference to the one after
    // it; the first action's reference, for the owner to store, or null for an empty chain.
    std::shared_ptr<PDFObjectReference> SaveChain() const;

    const ActionCatalog& GetCatalog() const { return m_catalog; }

private:
    std::shared_ptr<PDFAction> Append(std::shared_ptr<PDFAction> action);

    ActionCatalog m_catalog;
};

} // namespace Zelk
