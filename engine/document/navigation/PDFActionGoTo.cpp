/*
 * Reads the three go-to actions, resolves where they lead and writes them back. A GoTo action
 * either has its destination when constructed or keeps a name tree value that GetDestination turns
 * into one later, under a lock; GetKind and Save go through HasReadDestination and so can trigger
 * that read too. GoToR keeps D and F as read beside the resolved objects, because Save cannot
 * always rebuild them from those. GoToE takes out the relation and target name for its getters but
 * saves the dictionary it was read from.
 */
#include "engine/document/navigation/PDFActionGoTo.h"

#include "engine/document/navigation/ActionDestination.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
namespace {

std::unique_ptr<PDFObject> CloneOrNull(const PDFObject* value)
{
    return value ? value->Clone() : nullptr;
}

} // namespace

// ---- GoTo ----

PDFActionGoTo::PDFActionGoTo(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionGoTo, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    const PDFObject* d = dictionary ? dictionary->Get("D") : nullptr;
    if (!d)
        ThrowDecorated<PDFActionException>(kErrorMalformedAction, "Required Action.D (GoTo Action)");
    ActionDestinationLookup found = LookUpActionDestination(d, catalog);
    // A tree value means the key was found but its object is still unread. No error is raised for
    // it here: a bad value shows up later as a plain kind.
    if (found.treeValue) {
        m_pendingValue = std::move(found.treeValue);
        m_pending.store(true, std::memory_order_release);
        return;
    }
    m_destination = std::move(found.destination);
    if (!m_destination)
        ThrowDecorated<PDFActionException>(kErrorDestinationNotFound, "Cant find destination");
}

// Nothing is pending here, so GetDestination returns the given destination without locking.
PDFActionGoTo::PDFActionGoTo(std::unique_ptr<CPDF_Destination> destination, const ActionCatalog& catalog)
    : PDFAction(kActionGoTo, CPDF_Dictionary(), catalog), m_destination(std::move(destination))
{
}

// Defined here because deleting the unique_ptr's destination needs the complete CPDF_Destination,
// which the header only declares.
PDFActionGoTo::~PDFActionGoTo() = default;

const CPDF_Destination* PDFActionGoTo::GetDestination() const
{
    // The acquire pairs with the release store below: a thread that sees false also sees
    // m_destination and m_missing as written before it, and needs no lock.
    if (!m_pending.load(std::memory_order_acquire))
        return m_destination.get();
    const std::lock_guard lock(m_pendingLock);
    // Checked again because another thread may have finished the read while this one waited.
    // Relaxed is enough, as the mutex already orders the two.
    if (m_pending.load(std::memory_order_relaxed)) {
        // A read that raises leaves the value to be read again at the next call.
        m_destination = DestinationOfTreeValue(m_pendingValue.get(), File());
        // A null result is no failure: it is recorded and the flag is still cleared, so the read
        // is not repeated.
        m_missing = !m_destination;
        m_pendingValue.reset();
        // Has to come last, since from here on other threads read the members above without the
        // lock.
        m_pending.store(false, std::memory_order_release);
    }
    // The pointer belongs to the action and stays valid as long as it does, because m_destination
    // is not replaced once the pending flag is clear.
    return m_destination.get();
}

bool PDFActionGoTo::HasReadDestination() const
{
    try {
        GetDestination();
    } catch (...) {
        // Read at once, the destination would have stopped the action's loading: the action does
        // nothing and is written back as read.
        return false;
    }
    // Set before the pending flag was cleared, which GetDestination has seen.
    return !m_missing;
}

int32_t PDFActionGoTo::GetKind() const
{
    // This may read from the file. After a read that raised, the next call tries again, so the
    // kind can change from plain to go-to.
    return HasReadDestination() ? PDFAction::GetKind() : kActionPlain;
}

std::unique_ptr<PDFObjectDictionary> PDFActionGoTo::Save(const PDFObjectReference* next) const
{
    // Has to come first: it settles a pending read, after which m_destination can be used directly
    // below.
    if (!HasReadDestination())
        return SaveKept(next);
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("GoTo"));
    if (m_destination)
        dictionary->Set("D", m_destination->ToArray());
    return dictionary;
}

// ---- GoToR ----

PDFActionGoToR::PDFActionGoToR(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionGoToR, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    const PDFObject* d = dictionary ? dictionary->Get("D") : nullptr;
    if (!d)
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedAction,
                                                     "Required Action.D (GoToR Action)");
    m_destination = ResolveActionDestination(d, catalog);
    m_readDestination = d->Clone();
    // The dictionary needs no null check here, since d could only have come from it.
    const PDFObject* f = dictionary->Get("F");
    if (!f)
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedAction,
                                                     "Required Action.F (GoToR Action)");
    m_specification = LoadActionFileSpecification(f, File());
    // Save falls back on this copy when F gave no file specification.
    m_readFile = CloneOrNull(f);
}

PDFActionGoToR::PDFActionGoToR(std::unique_ptr<CPDF_Destination> destination, const CUString& path,
                               const ActionCatalog& catalog)
    : PDFAction(kActionGoToR, CPDF_Dictionary(), catalog), m_destination(std::move(destination)),
      m_specification(std::make_shared<PDFFileSpecification>(path))
{
}

PDFActionGoToR::~PDFActionGoToR() = default;

std::unique_ptr<PDFObjectDictionary> PDFActionGoToR::Save(const PDFObjectReference* next) const
{
    std::unique_ptr<PDFObjectDictionary> dictionary = SaveBase(next);
    dictionary->Set("S", std::make_unique<PDFObjectName>("GoToR"));
    // A name or string is written as read even when the lookup in this document found something.
    // If D is (Intro) and this document has an Intro too, writing the array would replace the
    // other file's name with a place in this one.
    const bool named = m_readDestination && (ObjectCast<PDFObjectName>(m_readDestination.get()) ||
                                             dynamic_cast<const PDFObjectString*>(m_readDestination.get()));
    if (named || !m_destination) {
        if (m_readDestination)
            dictionary->Set("D", *m_readDestination);
    } else {
        dictionary->Set("D", m_destination->ToArray());
    }
    if (m_specification)
        dictionary->Set("F", *m_specification->Save(File()));
    else if (m_readFile)
        dictionary->Set("F", *m_readFile);
    return dictionary;
}

// ---- GoToE ----

PDFActionGoToE::PDFActionGoToE(const CPDF_Dictionary& source, const ActionCatalog& catalog)
    : PDFAction(kActionGoToE, source, catalog)
{
    const std::shared_ptr<PDFObjectDictionary> dictionary = SourceDictionary();
    const PDFObject* d = dictionary ? dictionary->Get("D") : nullptr;
    if (!d)
        ThrowDecorated<COutline_Hierarchy_Exception>(kErrorMalformedAction,
                                                     "Required Action.D (GoToE Action)");
    m_destination = ResolveActionDestination(d, catalog);
    const ResolvedObject target(dictionary->Get("T"), File());
    const auto* targetDictionary = target.As<PDFObjectDictionary>();
    // Without a target dictionary the action still loads, with no relation and no target name.
    if (!targetDictionary)
        return;
    const ResolvedObject relation(targetDictionary->Get("R"), File());
    if (const auto* name = relation.As<PDFObjectName>()) {
        if (name->GetName().EqualsText("P"))
            m_relation = kParent;
        else if (name->GetName().EqualsText("C"))
            m_relation = kChild;
    }
    // Comparing an empty optional with a value gives false, so N is read only after R was C, not
    // when R was missing or something else.
    if (m_relation == kChild) {
        const PDFObject* n = targetDictionary->Get("N");
        if (dynamic_cast<const PDFObjectString*>(n))
            m_targetName = n->Clone();
    }
}

PDFActionGoToE::~PDFActionGoToE() = default;

std::unique_ptr<PDFObjectDictionary> PDFActionGoToE::Save(const PDFObjectReference* next) const
{
    // The members hold only R and N of the target, so a dictionary rebuilt from them would lose
    // whatever else T contains.
    return SaveKept(next);
}

} // namespace Zelk
