#pragma once

// DoubleClickInput: what a double click in the document view does, in every interaction mode. In
// the link tool it edits the link under the pointer; elsewhere an annotation under the pointer
// opens its popup, and on the page a double click on text selects the word there with the caret
// placed, while one on empty page space starts a new text block there (undoable, the document
// modified). The hand, pencil, clipping and crop tools and the text-copy mode make no text. The
// view gives it a DoubleClickHost; nothing here knows the toolkit.
#include <cstdint>

#include "app/commands/core/services/PermissionGate.h"
#include "app/view/core/PagePlacement.h"
#include "app/view/core/PagesWindow.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {
class CCaret;
class CPhrase;
class LinkAnnotation;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
}

namespace Zelk::Gui {

// The annotation kinds whose popup a double click opens, in the order they are asked.
enum class PopupAnnotationKind
{
    Note,
    Highlight,
    Stamp,
    Ink,
};

// What the double click needs of the view.
class DoubleClickHost
{
public:
    virtual ~DoubleClickHost() = default;

    virtual bool IsInputEnabled() const = 0;
    // The application document; null without one.
    virtual App::PDFDocument* GetDocument() const = 0;
    virtual int32_t GetMode() const = 0;
    virtual bool AreCommentsHidden() const = 0;
    // The permission gate, its refusal shown when it refuses.
    virtual bool IsAllowed(App::PermissionOperation operation) = 0;
    // The engine caret of the document; null without a document.
    virtual CCaret* GetEngineCaret() const = 0;

    // ---- Where the click happened ----
    // The placement of the page under the client point; its page index -1 when none.
    virtual PagePlacement FindPlacement(const ClientPoint& point) const = 0;
    virtual Point ClientPointToPage(const PagePlacement& placement, const ClientPoint& point) const = 0;

    // ---- Annotations ----
    // The topmost link of the page under the page point; null when none.
    virtual LinkAnnotation* HitLink(int32_t pageIndex, const Point& point) = 0;
    // The link edited in the create-link dialog; the cursor code it answers.
    virtual int32_t EditLink(const PagePlacement& placement, LinkAnnotation& link) = 0;
    virtual void SetCursor(int32_t code) = 0;
    // Whether the manager of the kind has an annotation under the page point, and opening its popup.
    virtual bool HasAnnotationAt(PopupAnnotationKind kind, int32_t pageIndex, const Point& point) = 0;
    virtual void OpenAnnotationPopup(PopupAnnotationKind kind, int32_t pageIndex, const Point& point) = 0;

    // ---- Text ----
    // Builds the page's text blocks for editing (input off meanwhile).
    virtual void BuildTextBlocks(int32_t pageIndex) = 0;
    // The attributes new text takes: those the main frame's font controls show.
    virtual TextAttributes GetNewTextAttributes() = 0;
    // The text block holding the engine caret becomes the current selection; editable when
    // activate.
    virtual void CreateTextBlockTransformer(int32_t pageIndex, bool activate) = 0;
    // Places the caret line at the engine caret and shows it.
    virtual void UpdateCaret() = 0;

    virtual void Invalidate() = 0;
    virtual void RefreshGroup(uint32_t group) = 0;
    virtual void RefreshCommand(uint32_t id) = 0;
};

class DoubleClickInput
{
public:
    // What a double click did, for the view and its tests.
    enum class Result
    {
        Nothing,
        LinkEdited,
        PopupOpened,
        TextBlockCreated,
        WordSelected,
    };

    explicit DoubleClickInput(DoubleClickHost& host) : m_host(host) {}

    // The double click at the client point, in the current mode.
    Result OnDoubleClick(const ClientPoint& point);

private:
    bool OpensPopup(int32_t pageIndex, const Point& point);
    Result StartTextBlock(CCaret& caret, App::PDFDocument& document, int32_t pageIndex, const Point& point);
    Result SelectWord(CCaret& caret, App::PDFDocument& document, int32_t pageIndex, CPhrase& phrase,
                      const Point& point);

    DoubleClickHost& m_host;
};

} // namespace Zelk::Gui
