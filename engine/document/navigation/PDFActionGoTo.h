#pragma once

// The go-to actions: to a destination of this document (GoTo), of another PDF file (GoToR), or
// of a document embedded in this one or embedding it (GoToE). They own their destinations and
// share their file specifications.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/document/navigation/PDFAction.h"

namespace Zelk {

class CPDF_Destination;
class PDFFileSpecification;

class PDFActionGoTo : public PDFAction
{
public:
    // Reads D. Raises PDFActionException 39 "Required Action.D (GoTo Action)" without D and 88
    // "Cant find destination" when D names no destination (the action is then read as a plain
    // one). A key of the Dests name tree whose value is an object of its own is looked up, but
    // that object is read only when the destination is first asked for (GetDestination, GetKind,
    // Save): a page's links are loaded with the page, and following one is rare.
    PDFActionGoTo(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    // A new action to the destination, which it takes over.
    PDFActionGoTo(std::unique_ptr<CPDF_Destination> destination, const ActionCatalog& catalog);
    ~PDFActionGoTo() override;

    // The destination, read from the file the first time when the constructor left it there; any
    // thread may be the first. Null when that object is no destination (a value of another kind,
    // a dictionary without D). Raises what reading the destination raises, at every call until
    // a read succeeds.
    const CPDF_Destination* GetDestination() const;
    // Go-to, or plain when the destination read when first asked for is missing or cannot be
    // read.
    int32_t GetKind() const override;
    // S GoTo and D as an explicit destination array; written back as read, as a plain action,
    // when the destination read when first asked for is missing or cannot be read.
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    // Whether the destination is there, reading it first when still in the file; false, without
    // raising, when it is missing or cannot be read.
    bool HasReadDestination() const;

    mutable std::unique_ptr<CPDF_Destination> m_destination;
    // The Dests name tree value the destination is still to be read from, and whether it is;
    // once read (successfully), the value is let go and the destination stays as it is.
    mutable std::mutex m_pendingLock;
    mutable std::atomic<bool> m_pending{false};
    mutable std::shared_ptr<PDFObject> m_pendingValue;
    // A destination read when first asked for that turned out missing.
    mutable bool m_missing = false;
};

class PDFActionGoToR : public PDFAction
{
public:
    // Reads D (a name or string is looked up in this document; finding nothing is no error) and F
    // (a dictionary or string, also by reference, becomes the file specification). Raises
    // COutline_Hierarchy_Exception 39 without D or without F.
    PDFActionGoToR(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    // A new action to the destination of the file at the path.
    PDFActionGoToR(std::unique_ptr<CPDF_Destination> destination, const CUString& path,
                   const ActionCatalog& catalog);
    ~PDFActionGoToR() override;

    std::shared_ptr<PDFFileSpecification> GetFileSpecification() const { return m_specification; }
    std::shared_ptr<CPDF_Destination> GetDestination() const { return m_destination; }
    // S GoToR; D: a name or string of the other document as read, else the destination as an
    // array (the value read when there is none); F: the file specification written as a new
    // object (the value read when there is none).
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    std::shared_ptr<CPDF_Destination> m_destination;
    std::shared_ptr<PDFFileSpecification> m_specification;
    // D and F as read, for what the models above cannot say: a named destination of the other
    // document is its name, not one of ours.
    std::unique_ptr<PDFObject> m_readDestination;
    std::unique_ptr<PDFObject> m_readFile;
};

class PDFActionGoToE : public PDFAction
{
public:
    // The target's relation to this document.
    enum Relation : int32_t
    {
        kParent = 0,
        kChild = 1,
    };

    // Reads D as GoToR does and the target T: R P or C, and for a child the embedded file's
    // name N. Raises COutline_Hierarchy_Exception 39 without D.
    PDFActionGoToE(const CPDF_Dictionary& source, const ActionCatalog& catalog);
    ~PDFActionGoToE() override;

    std::shared_ptr<CPDF_Destination> GetDestination() const { return m_destination; }
    std::optional<int32_t> GetRelation() const { return m_relation; }
    // The N string of a child target, or null.
    const PDFObject* GetTargetName() const { return m_targetName.get(); }
    // The dictionary as read, Next replaced.
    std::unique_ptr<PDFObjectDictionary> Save(const PDFObjectReference* next) const override;

private:
    std::shared_ptr<CPDF_Destination> m_destination;
    std::optional<int32_t> m_relation;
    std::unique_ptr<PDFObject> m_targetName;
};

} // namespace Zelk
