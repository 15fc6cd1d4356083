#pragma once

// What the commands use of the view of one document window: its document, interaction mode,
// current selection (transformer), permission gate, freehand pencil, annotation managers,
// clipboard, undo, object, text, annotation and page operations. The view belongs to its window;
// the commands reach the active one through GetActiveView and keep no pointer to it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/core/services/EngineTypes.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PageRange.h"
#include "app/commands/core/services/PagesView.h"

namespace Zelk::App {

class BookmarkManager;
class GUIInkAnnotationsManager;
class GUILinkAnnotationManager;
class GUIStampAnnotationsManager;
class GUITextAnnotationsManager;
class GUITextMarkupAnnotationsManager;
class GUIWidgetAnnotationsManager;
class PDFDocument;
class PermissionGate;
struct PageBackgroundChoice;

// The view's interaction modes.
enum InteractionMode : int32_t
{
    kModeSelect = 0,
    kModeHand = 1,
    kModeSnapshot = 2,
    kModeStickyNote = 3,
    kModeHighlight = 4,
    kModeLink = 5,
    kModeStamp = 6,
    kModePickDestination = 7,
    kModePencil = 8,
    kModeSignatureField = 9,
    kModeTextField = 10,
    kModePushButton = 11,
    kModeCheckBox = 12,
    kModeRadioButton = 13,
    kModeListBox = 14,
    kModeComboBox = 15,
    kModeClipping = 16,
    kModeGuideDrag = 17,
    kModeTextCopy = 18,
    kModeCropping = 19,
};

// The kind bits of the view's current selection (its object transformer); 0 for none.
enum TransformerKind : uint32_t
{
    kNoTransformer = 0,
    kTextBlockTransformer = 1,
    kGraphicObjectsTransformer = 2,
    kClippingTransformer = 4,
    kMultiSelectionTransformer = 8,
    kCropTransformer = 16,
    kTextAnnotationTransformer = 32,
    kLinkTransformer = 64,
    kStampTransformer = 128,
    kInkTransformer = 256,
    kWidgetTransformer = 512,
};

// The entries of a signature field's context menu.
enum class SignatureCommand : int32_t
{
    Validate,
    ViewSignedVersion,
    CompareSignedVersion,
    Delete,
    Properties,
};

// What is on the clipboard, as GetClipboardKind tells it.
enum ClipboardKind : int32_t
{
    kClipboardEmpty = 0,
    kClipboardBitmap = 1,
    kClipboardUnicodeText = 2,
};

// The view's freehand ink tool.
class Pencil
{
public:
    virtual ~Pencil() = default;
    // Ends the current stroke.
    virtual void Clear() = 0;
    virtual void SetWidth(float width) = 0;
    // The colour of new strokes; the low 24 bits are kept.
    virtual void SetColor(uint32_t colour) = 0;
};

// What a multi-selection held when it was ended: its page objects and its text ranges.
struct MultiSelectionContents
{
    std::vector<Zelk::PageElement*> elements;
    std::vector<PageTextRange> ranges;
};

class DocumentView : public PagesView
{
public:
    // The view's document; use it only while PDFDocument::IsLoaded.
    virtual PDFDocument* GetDocument() const = 0;

    virtual int32_t GetMode() const = 0;
    // Leaves the current mode for the new one; the cursor id of the new mode.
    virtual int32_t SetMode(int32_t mode) = 0;
    // With checked set, enters the tool's mode; otherwise returns to mode 0. Then refreshes the
    // commands of group 2234.
    virtual void SetTool(bool checked, int32_t mode) = 0;
    virtual uint32_t GetTransformerType() const = 0;
    virtual bool IsTransformerEditable() const = 0;
    virtual PermissionGate& GetPermissionGate() = 0;
    virtual Pencil& GetPencil() = 0;
    virtual bool AreCommentsHidden() const = 0;
    virtual void SetCommentsHidden(bool hidden) = 0;
    virtual bool HasTextSelection() const = 0;
    virtual Zelk::GraphicsObject* GetSelectedGraphicObject() const = 0;
    // The selected graphic object when it is an image; null otherwise.
    virtual Zelk::GraphicsObject* GetSelectedImageObject() const = 0;
    // The picture of the selected image object; null unless an image object is selected.
    virtual const Zelk::Image* GetSelectedImage() const = 0;
    // false: the annotation windows are laid out anew; true: they are dropped.
    virtual void InvalidateAnnotations(bool drop) = 0;
    virtual void OnLayoutChanged() = 0;
    virtual void UpdateCaret() = 0;
    virtual bool ScrollCaretIntoView() = 0;
    virtual void ClearSelection() = 0;
    virtual void CreateTextBlockTransformer(Zelk::Document& document, int32_t* pageIndex, bool flag) = 0;
    // The text caret of the view's document; null before the document is loaded.
    virtual Zelk::CCaret* GetTextCaret() const = 0;
    virtual bool IsClipboardKind(int32_t kind) const = 0;

    // Clipboard and undo.
    virtual bool CanCopy() const = 0;
    virtual bool CanCut() const = 0;
    virtual bool CanPaste() const = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    // fromContextMenu: paste where the context menu was opened. Whether something was pasted.
    virtual bool Paste(bool fromContextMenu) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Whether the edit record stands elsewhere than where it stood at the last save or load: the
    // document's modified flag after an undo or redo.
    virtual bool HasEditsSinceSave() const = 0;
    // Whether the multi-selection holds no image object.
    virtual bool MultiSelectionHasNoImages() const = 0;

    // Objects, images and text.
    virtual bool CanChangeObjectOrder(bool front) const = 0;
    virtual void MoveObjectToFront() = 0;
    virtual void MoveObjectToBack() = 0;
    virtual void ApplyTextStyle(const Zelk::TextAttributes& attributes) = 0;
    virtual void CopyTextAsTable() = 0;
    // path: UTF-8.
    virtual void InsertImageFromFile(std::string_view path) = 0;
    virtual void CopySelectedImage(bool ownSize) = 0;
    virtual void ChangeImageResolution(int32_t dotsPerInch) = 0;
    virtual void CommitCrop() = 0;

    // Annotations and links.
    virtual void HighlightSelection() = 0;
    virtual void SetHighlightColor(uint32_t colour) = 0;
    virtual void SetAnnotationWidth(float width) = 0;
    virtual void SetAnnotationColor(uint32_t colour) = 0;
    virtual void ToggleNotePopup() = 0;
    virtual void ToggleHighlightPopup() = 0;
    virtual void ToggleStampPopup() = 0;
    // The popup of the ink drawing the user last opened a context menu on, opened or closed.
    virtual void ToggleInkPopup() {}
    virtual void LinkFromText() = 0;
    virtual void LinkFromGraphic() = 0;
    virtual void LinkFromMultiSelection() = 0;
    virtual GUITextAnnotationsManager& GetTextAnnotationsManager() = 0;
    virtual GUITextMarkupAnnotationsManager& GetTextMarkupAnnotationsManager() = 0;
    virtual GUIStampAnnotationsManager& GetStampAnnotationsManager() = 0;
    virtual GUIInkAnnotationsManager& GetInkAnnotationsManager() = 0;
    virtual GUILinkAnnotationManager& GetLinkAnnotationManager() = 0;
    virtual GUIWidgetAnnotationsManager& GetWidgetAnnotationsManager() = 0;
    virtual BookmarkManager& GetBookmarkManager() = 0;
    // The signature field the user last opened a context menu on (a right press in the hand mode),
    // while it is still on its page; and the work of that menu's entries on it. A view that shows
    // no signature fields has none.
    virtual bool HasContextSignature() const { return false; }
    virtual void RunSignatureCommand(SignatureCommand) {}

    // Searches forward from the caret; whether a hit was found (without one the view says so).
    virtual bool QuickFind(std::u16string_view text) = 0;
    // Whether the view can search at all: the quick find command is disabled without.
    virtual bool CanQuickFind() const { return true; }

    // Pages, each change one undoable action.
    virtual void InsertPages(const std::shared_ptr<Zelk::Document>& source, int32_t position, int32_t count,
                             std::span<const PageRange> sourceRanges) = 0;
    virtual void DeletePages(std::span<const PageRange> ranges) = 0;
    virtual void MovePages(std::span<const PageRange> ranges, int32_t target) = 0;
    virtual bool RotatePages(std::span<const PageRange> ranges, int32_t angle) = 0;
    virtual void SetPageBackground(std::span<const PageRange> ranges,
                                   const PageBackgroundChoice& background) = 0;

    // ---- The selection as the image, crop and header commands change it ----
    // The page index of the current transformer; -1 without one.
    virtual int32_t GetTransformerPage() const = 0;
    // Whether the frame of the current crop transformer differs from the present placement of its
    // object (false without a crop transformer).
    virtual bool IsCropFrameChanged() const = 0;
    // Puts an editable crop frame over the object of the current graphic-object transformer in
    // its place, and redraws; nothing without one.
    virtual void BeginCrop() = 0;
    // Selects the object of the current crop frame again with the plain red frame, editable; the
    // view is left without a transformer when the frame holds no object.
    virtual void EndCrop() = 0;
    // Deletes the current transformer; the view is left without one.
    virtual void DeleteTransformer() = 0;
    // Ends the multi-selection, leaving the view without a transformer, and gives what it held;
    // nothing without a multi-selection.
    virtual MultiSelectionContents TakeMultiSelection() = 0;

    // Runs the chain's actions in order in the context of the view; scripts among them run in the
    // document's script context. userInitiated: a click on a link or bookmark started it (not an
    // open action, a field's event or a script). A view that cannot run actions yet does nothing.
    virtual void ExecuteAction(const Zelk::PDFActionTree&, bool /*userInitiated*/ = false) {}
};

} // namespace Zelk::App
