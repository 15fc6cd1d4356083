#pragma once

// The work behind a signature field's context menu, without a window: the signature widget a right
// press takes, the signature validated anew and its status put in words, the revision it signed
// written to a file of its own, what changed in the document since that revision, and the field
// deleted as one undoable step. A field never signed, a damaged signature or a signed revision
// that cannot be read come back as a fault for the window to tell; nothing here throws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/geometry/Point.h"

namespace Zelk {
class BasePage;
class Document;
class SignatureValidator;
class SignatureWidgetAnnotation;
class UndoHistory;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
}

namespace Zelk::Gui {

// The topmost visible, not deleted widget of a signature field on the page whose Rect holds the
// page point (edges included); null when none.
std::shared_ptr<SignatureWidgetAnnotation> FindSignatureWidget(BasePage& page, const Point& point);

// The signature widget a context menu was opened on, and the index of its page. The widget is
// shared with the page, so that it outlives a page edit that drops it.
struct ContextSignature
{
    std::shared_ptr<SignatureWidgetAnnotation> widget;
    int32_t pageIndex = -1;

    // Whether there is a widget and it is still on its page of the document: in the page's store,
    // not deleted, its field still there.
    bool IsPresentIn(Document& document) const;
};

// Why an entry of the menu could not do its work.
enum class SignatureFault
{
    None,
    NotSigned,   // the field holds no signature
    Unreadable,  // the signed revision cannot be read: the byte range does not fit the file
    CannotWrite, // no file could be written for the signed version
    CannotOpen,  // the signed version was written but does not open as a document
};

// The UI text that tells the fault; 0 for none.
uint32_t FaultTextId(SignatureFault fault);

// The validator of the widget's field while the field holds a finished signature; null otherwise.
SignatureValidator* SignedValidatorOf(const SignatureWidgetAnnotation& widget);

struct SignatureStatusText
{
    SignatureFault fault = SignatureFault::None;
    int32_t status = 4; // the validator's status
    std::u16string text;
};

// The signature validated anew, in words: the status lines (only the first for a signature that
// does not verify), an empty line, then who signed, when, why and where; an unverified signature's
// values are unknown.
SignatureStatusText DescribeSignatureStatus(const SignatureWidgetAnnotation& widget);

struct SignedVersionFile
{
    SignatureFault fault = SignatureFault::None;
    std::string path; // UTF-8; a new read-only file of the engine's temporary folder
};

// The bytes the signature covers (the file up to the end of its byte range), written to a new
// read-only file: the document as it was signed.
SignedVersionFile WriteSignedVersion(const SignatureWidgetAnnotation& widget);

// What differs between the signed version and the document as it is now (unsaved edits included).
struct SignedVersionChanges
{
    SignatureFault fault = SignatureFault::None;
    // The file goes on after the signed bytes (a revision was appended since).
    bool fileChanged = false;
    // The document holds edits not saved yet.
    bool unsavedEdits = false;
    int32_t signedPages = 0;
    int32_t currentPages = 0;
    // Pages (numbered from 1) of both whose size or rotation differs, and those whose annotations
    // (kind and place of each, widgets included) differ.
    std::vector<int32_t> resizedPages;
    std::vector<int32_t> annotatedPages;
    // Form fields (full names as shown) added, removed or holding another value.
    std::vector<std::u16string> changedFields;

    bool HasDifferences() const;
};

SignedVersionChanges CompareWithSignedVersion(App::PDFDocument& document,
                                              const SignatureWidgetAnnotation& widget);
// The comparison in words: whether the document was altered since it was signed, then a line for
// each kind of difference (or that none was found in the pages, annotations and fields).
std::u16string DescribeChanges(const SignedVersionChanges& changes);

// Takes the signature's field and its widgets out of the form and the pages as one step of the
// history (null: not recorded): a root field leaves the roots, a kid field its parent's Kids, with
// each field above it left holding nothing; the pages and the document are marked modified. False,
// with nothing changed, when the widget is not present on its page.
bool DeleteSignatureField(App::PDFDocument& document, const ContextSignature& signature,
                          UndoHistory* history);

} // namespace Zelk::Gui
