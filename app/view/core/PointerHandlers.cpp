/*
 * Turns pointer events on the pages view into selection, drags and new annotations, fields or
 * guides. Run takes the event and a chosen handler, records the pointer position and hands over to
 * one method per tool, which mostly returns a cursor or hit code, with -1 when it has none. A
 * handler usually goes from client point to page placement, to page, to point on the page, and
 * then changes the view through the host. State lasts between events in the host's modes, the
 * current transformer, the engine caret, the band and the drag point. So a release depends on what
 * its press left behind: an active band is ended, else a dragged transformer or an extending caret
 * is.
 */
#include "app/view/core/PointerHandlers.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/interactive/annotations/core/GUILinkAnnotation.h"
#include "app/view/core/AnnotationCreation.h"
#include "app/view/core/AnnotationTransformer.h"
#include "app/view/core/CaretTextStyle.h"
#include "app/view/core/ClippingMng.h"
#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/MultiSelectionTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "app/view/core/ViewSelection.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElement.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

using namespace App;

namespace {

// Inline and raster images are handled alike here: both become a GraphicsObject that a
// GraphicObjectsTransformer can move.
bool IsImage(const PageElement& element)
{
    return element.GetKind() == kElementInlineImage || element.GetKind() == kElementRasterImage;
}

// A colour as the commands carry it (0x00BBGGRR); black without one.
uint32_t ColourRefOf(const Annotation& annotation)
{
    // An annotation may have no colour object; it then reports 0, which is black in this layout.
    const std::shared_ptr<Color> colour = annotation.GetColor();
    if (!colour)
        return 0;
    // Red and blue change places, green stays and alpha is dropped: 0xFF112233 gives 0x11 from the
    // red byte, 0x2200 from the green and 0x330000 from the blue, so the result is 0x00332211.
    const uint32_t argb = colour->ToARGB(1.0f);
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// Only the number type changes: the result is still in client pixels, not in page units. The guide
// handler needs it in this form for the rulers.
Point PointOf(const ClientPoint& point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

} // namespace

// The page argument is not used: the manager builds wrappers for its pages by itself, and a host
// without form fields is skipped.
void WrapPageWidgets(PointerHost& host, BasePage&)
{
    // The fields' manager wraps the laid-out pages by their index.
    if (GUIWidgetAnnotationsManager* widgets = host.GetWidgets())
        widgets->BuildWrappers();
}

// The page reference decides the kind of action. With one, the action goes to a page of this
// document; with null, it goes to a page index in the document at the given path, and only then is
// the path used.
void AppendPickedDestination(PDFActionTree& tree, const PDFObjectReference* page, int32_t pageIndex,
                             const Point& point, float zoomPercent, const std::string& path)
{
    // The zoom arrives in percent and the destination takes a factor: 150 becomes 1.5.
    const float zoom = zoomPercent * 0.01f;
    if (page)
        tree.AddGoToAction(CPDF_Destination::NewXYZ(*page, point.x, point.y, zoom));
    else
        tree.AddGoToRAction(CPDF_Destination::NewRemoteXYZ(pageIndex, point.x, point.y, zoom),
                            CAString(path));
}

// Gives the size, in page units, of a field made by a click rather than by a drawn band. Modes not
// listed, the signature field's among them, get a default Extent.
Extent DefaultFieldSize(int32_t mode)
{
    switch (mode) {
    case kModeTextField:
        return {150.0f, 20.0f};
    case kModePushButton:
    case kModeComboBox:
        return {72.0f, 20.0f};
    case kModeCheckBox:
    case kModeRadioButton:
        return {10.0f, 10.0f};
    case kModeListBox:
        return {100.0f, 72.0f};
    default:
        return {};
    }
}

// Chooses between the drawn band and a default-sized field. The band is taken only when both its
// sides reach kSmallBand; a null band, or one too narrow or too low, counts as a click at the
// release point.
Rectangle FieldRectangle(const Rectangle* band, const Point& release, int32_t mode)
{
    if (band && std::fabs(band->x2 - band->x1) >= kSmallBand && std::fabs(band->y2 - band->y1) >= kSmallBand)
        return *band;
    // The release point becomes the field's top left corner, with y growing upwards. A push button
    // released at (100, 500) is 72 by 20, so it spans 100 to 172 across and 480 to 500 up.
    const Extent size = DefaultFieldSize(mode);
    Rectangle rect =
        Rectangle::ConstructFromValues(release.x, release.y - size.height, release.x + size.width, release.y);
    rect.Normalize();
    return rect;
}

// Single entry for the handlers. The shared pointer state is brought up to date before the
// dispatch, because the methods below read it instead of receiving it. An unknown handler does
// nothing and gives -1.
int32_t PointerHandlers::Run(PointerHandler handler, const PointerInput& input)
{
    // Kept for the tool tip, which HoverAnnotation places at this point.
    m_lastPoint = input.point;
    // Each drag measures its first shift from the press; after that SnapToGuides moves this point
    // on itself.
    if (input.kind == PointerEventKind::LeftPress)
        m_dragPoint = input.point;
    // On GTK a plain press comes before the double click and starts extending the caret's
    // selection: what the double click selects must survive the moves and the release after it.
    if (input.kind == PointerEventKind::DoubleClick && IsCaretExtending())
        m_host.GetEngineCaret()->EndSelecting();
    switch (handler) {
    case PointerHandler::SelectPress:
        return SelectPress(input);
    case PointerHandler::SelectMove:
        return SelectMove(input);
    case PointerHandler::SelectRelease:
        return SelectRelease(input);
    case PointerHandler::HighlightRelease:
        return HighlightRelease(input);
    case PointerHandler::Hand:
        return Hand(input);
    case PointerHandler::Snapshot:
        return SnapshotTool(input);
    case PointerHandler::Note:
        return NoteTool(input);
    case PointerHandler::Link:
        return LinkTool(input);
    case PointerHandler::BandOrSelectMove:
        return BandOrSelectMove(input);
    case PointerHandler::Stamp:
        return StampTool(input);
    case PointerHandler::PickDestination:
        return DestinationTool(input);
    case PointerHandler::Pencil:
        return PencilTool(input);
    case PointerHandler::FieldBand:
        return FieldBand(input);
    case PointerHandler::FieldCreate:
        return FieldCreate(input);
    case PointerHandler::Clipping:
        return Clipping(input);
    case PointerHandler::Guide:
        return Guide(input);
    case PointerHandler::TextSelect:
        return TextSelect(input);
    case PointerHandler::Crop:
        return Crop(input);
    case PointerHandler::GuideCancel:
        CancelGuideDrag();
        return -1;
    default:
        return -1;
    }
}

// ---- Common steps ----

PagePlacement PointerHandlers::PlacementAt(const ClientPoint& point) const
{
    return m_host.GetCore().GetManager().HitTest(point);
}

// Gives the page of a placement, or null for a negative index, an index past the last page or no
// document. Handlers use the null result as their test for a pointer outside the pages.
Page* PointerHandlers::PageOf(const PagePlacement& placement) const
{
    if (placement.pageIndex < 0)
        return nullptr;
    Document* document = m_host.GetCore().GetDocument();
    if (!document || placement.pageIndex >= document->GetPageCount())
        return nullptr;
    Page* page = document->GetPage(placement.pageIndex);
    if (page) {
        // Looking up a page also prepares the annotation and field wrappers, because callers go on
        // to hit-test the managers, which can find only what has been wrapped. Skipping PageOf
        // before such a test would skip this step.
        m_host.BuildWrappers();
        WrapPageWidgets(m_host, *page);
    }
    return page;
}

// Accepts a null page, so callers can pass the result of PageOf unchecked. The stamp value that
// the page's hit test also returns is not needed here.
PageElement* PointerHandlers::ElementAt(Page* page, const Point& point) const
{
    PageElement* hit = nullptr;
    int32_t stamp = 0;
    if (!page || !page->HitTest(point, hit, stamp))
        return nullptr;
    return hit;
}

// Finds the text run at a point once the page's text blocks exist, building them first if needed.
// The quiet way calls the engine directly and is used during a drag; the other goes through the
// host, which may show a dialog.
const CPhrase* PointerHandlers::BuiltPhraseAt(Page& page, const Point& point, bool quietly)
{
    if (!page.AreTextBlocksBuilt()) {
        if (quietly)
            Zelk::BuildTextBlocks(page);
        else
            m_host.BuildTextBlocks(page);
    }
    // The hit test comes after the building because building can split runs: an element found
    // earlier may no longer be the one under the point. Null means that no text is there now.
    PageElement* element = ElementAt(&page, point);
    return element && element->GetKind() == kElementPhrase ? static_cast<const CPhrase*>(element) : nullptr;
}

// Being placed is required as well as selecting, so a caret that has been reset never counts as
// extending.
bool PointerHandlers::IsCaretExtending() const
{
    const CCaret* caret = m_host.GetEngineCaret();
    return caret && caret->IsPlaced() && caret->IsSelecting();
}

// Undoes together what a text press and the following drag started: the pointer capture, the
// automatic scrolling and the caret's selecting state. Leaving out one of them would let the drag
// go on after the button is up.
void PointerHandlers::StopExtending()
{
    m_host.ReleaseMouse();
    m_host.GetCore().GetManager().StopAutoScroll();
    if (CCaret* caret = m_host.GetEngineCaret())
        caret->EndSelecting();
}

// Moves the caret to a point in a phrase and makes the text block around it the edited one. It
// serves both the first press and each step of a text drag. Without a caret or a document nothing
// changes.
void PointerHandlers::PlaceCaret(int32_t pageIndex, const CPhrase& phrase, const Point& point)
{
    CCaret* caret = m_host.GetEngineCaret();
    Document* document = m_host.GetCore().GetDocument();
    if (!caret || !document)
        return;
    // The caret is placed first because the transformer is created from it, and the host's caret
    // is updated last, when both agree.
    caret->PlaceAt(document->GetPageList(), pageIndex, &phrase, point);
    m_host.GetCore().CreateTextBlockTransformer(m_host.GetDocument(), document->GetPageList(), *caret, {},
                                                pageIndex, true);
    m_host.UpdateCaret();
}

// Moves a drag point so that the selection's edges meet nearby guides. The point comes back
// unchanged when there is no transformer or its bounds have no place in the client area.
ClientPoint PointerHandlers::SnapToGuides(const ClientPoint& point)
{
    DocumentViewCore& core = m_host.GetCore();
    Transformer* transformer = core.GetTransformer();
    WindowRect bounds;
    if (!transformer ||
        !core.PageRectToClientByIndex(transformer->GetBounds(), transformer->GetPageIndex(), bounds))
        return point;
    // The bounds show the selection where the last point put it; moved on to where this point
    // puts it, so that the same pointer position always snaps the same way.
    const int32_t shiftX = point.x - m_dragPoint.x;
    const int32_t shiftY = point.y - m_dragPoint.y;
    // With the drag point at (100, 100), the pointer at (110, 100) and a left edge at 50, the edge
    // is tested at 60. If Snap then gives dx = -2, the result is (108, 100).
    bounds = {bounds.left + shiftX, bounds.top + shiftY, bounds.right + shiftX, bounds.bottom + shiftY};
    int32_t dx = 0;
    int32_t dy = 0;
    core.GetRulers().Snap(bounds, dx, dy);
    // The corrected point is stored, not the raw one, since the selection was moved by the
    // corrected one. Continuing the example, a pointer at 111 shifts the edge, now at 58, by 3 to
    // 61, which is the original 50 plus the full 11.
    m_dragPoint = {point.x + dx, point.y + dy};
    return m_dragPoint;
}

// Starts a new band in place of any earlier one. The page index of the press is stored in the
// band, so the release can be resolved against that page wherever the pointer ends up.
void PointerHandlers::BeginBand(const PagePlacement& placement, const ClientPoint& point)
{
    m_band = m_host.NewBand();
    m_band->Begin(point, placement.pageIndex);
    m_host.Invalidate();
}

// Stretches the band to the pointer and repaints only when Update reports a change. Without a band
// it does nothing. It has no cursor of its own and returns -1 in every case.
int32_t PointerHandlers::DragBand(const ClientPoint& point)
{
    const ClientSize client = m_host.GetCore().GetClientSize();
    if (m_band && m_band->Update(point, client.width, client.height))
        m_host.Invalidate();
    return -1;
}

// Ends the band, which must exist. The flag made tells whether a band was drawn at all; the return
// value tells whether it also gave a rectangle on its page. The rectangle may be used only when
// the result is true.
bool PointerHandlers::EndBand(const ClientPoint& point, bool& made, int32_t& pageIndex, Rectangle& rect)
{
    const ClientSize client = m_host.GetCore().GetClientSize();
    made = m_band->End(point, client.width, client.height);
    // Set even when no band was made, because FieldCreate needs the page of a plain click too.
    pageIndex = m_band->GetPageIndex();
    if (!made)
        return false;
    // The band knows its page only by index, so its current placement is looked up among the
    // laid-out pages. If the page is no longer there, the result is false while made stays true.
    for (const PagePlacement& placement : m_host.GetCore().GetManager().GetPlacements())
        if (placement.pageIndex == pageIndex && m_band->GetPageRect(placement, rect)) {
            // The band gives its top first; the rules and the recipes take bottom to top.
            rect.Normalize();
            return true;
        }
    return false;
}

// Ends a band for tools that accept both a rectangle and a click, and calls at most one of the two
// callbacks. A large band gives inRect; a small band or no band gives atPoint.
void PointerHandlers::EndBandOrClick(const PointerInput& input,
                                     const std::function<void(int32_t, const Rectangle&)>& inRect,
                                     const std::function<void(int32_t, const Point&)>& atPoint)
{
    DocumentViewCore& core = m_host.GetCore();
    bool made = false;
    int32_t pageIndex = -1;
    Rectangle rect;
    const bool onPage = EndBand(input.point, made, pageIndex, rect);
    if (made) {
        // A band was drawn but its page gave no rectangle: nothing is created and the layout is
        // left alone.
        if (!onPage)
            return;
        // Both sides must exceed kLargeBand. A long but low band therefore counts as a click,
        // taken at the release point in the coordinates of the band's page.
        if (rect.x2 - rect.x1 > kLargeBand && rect.y2 - rect.y1 > kLargeBand)
            inRect(pageIndex, rect);
        else
            atPoint(pageIndex, core.ClientPointToPageByIndex(input.point, pageIndex));
    } else {
        // With no band drawn, the page is the one under the release, and a release outside the
        // pages creates nothing.
        const PagePlacement placement = PlacementAt(input.point);
        if (!PageOf(placement))
            return;
        atPoint(placement.pageIndex, core.ClientPointToPage(placement, input.point));
    }
    m_host.UpdateLayout();
}

// ---- The select and highlight modes ----

int32_t PointerHandlers::PressAnnotation(int32_t pageIndex, Page& page, const Point& point)
{
    // Looks for an annotation or form field under the press and starts moving it. The result -2
    // means that nothing was hit and the caller should try the page content; other values, -1
    // included, end the press.
    DocumentViewCore& core = m_host.GetCore();
    struct Manager
    {
        WrapperKind kind;
        PermissionOperation permission;
    };
    // The order decides between overlapping kinds: a note wins over a stamp, and a stamp over ink.
    // Notes need the permission to modify annotations, the other two the permission to modify
    // contents.
    for (const Manager manager : {Manager{WrapperKind::Note, PermissionOperation::ModifyAnnotations},
                                  Manager{WrapperKind::Stamp, PermissionOperation::ModifyContents},
                                  Manager{WrapperKind::Ink, PermissionOperation::ModifyContents}}) {
        GUIAnnotationsManager* wrappers = m_host.GetManager(manager.kind);
        GUIAnnotation* hit = wrappers ? wrappers->HitTest(point, pageIndex) : nullptr;
        if (!hit)
            continue;
        // A refusal gives -1 rather than -2, so that the press does not fall through to text or an
        // image beneath the annotation.
        if (!m_host.IsAllowed(manager.permission))
            return -1;
        // A wrapper with no annotation behind it cannot be transformed; the search goes on with
        // the next kind.
        if (!hit->GetAnnotation())
            continue;
        hit->SetSelected(true);
        hit->SetTransforming(true);
        switch (manager.kind) {
        case WrapperKind::Note:
            core.SetTransformer(std::make_unique<TextAnnotationTransformer>(pageIndex, *hit));
            break;
        case WrapperKind::Stamp:
            core.SetTransformer(std::make_unique<StampAnnotationsTransformer>(pageIndex, *hit));
            break;
        default: {
            // The line width and colour commands take over the values of the picked ink
            // annotation, so the controls match what is selected.
            const Annotation& ink = *hit->GetAnnotation();
            m_host.RefreshCommandWidth(kLineWidthCommand, ink.GetBorderWidth());
            m_host.RefreshCommandColour(kLineColourCommand, ColourRefOf(ink));
            m_host.RefreshCommandWidth(kLineWidthCommand, ink.GetBorderWidth());
            core.SetTransformer(std::make_unique<InkAnnotationsTransformer>(pageIndex, *hit));
            break;
        }
        }
        return core.BeginTransform(point);
    }
    // Form fields come after the other kinds, so a note, stamp or ink annotation lying over a
    // field is picked first.
    GUIWidgetAnnotationsManager* widgets = m_host.GetWidgets();
    if (!widgets)
        return -2;
    GUIWidgetAnnotation* widget = nullptr;
    // The loop runs to the end on purpose of its last assignment: where fields overlap, the last
    // wrapper that matches is taken. Deleted fields and those of other pages are passed over.
    for (const auto& wrapper : widgets->GetWrappers()) {
        const Annotation* annotation = wrapper->GetAnnotation();
        if (annotation && !annotation->IsDeleted() && wrapper->GetPage() == &page &&
            annotation->GetRect().ContainsPoint(point))
            widget = static_cast<GUIWidgetAnnotation*>(wrapper.get());
    }
    // Called before the null test, so the host is also told when no field was hit.
    m_host.ShowWidgetProperties(widget);
    if (!widget)
        return -2;
    widget->SetSelected(true);
    widget->SetTransforming(true);
    core.SetTransformer(std::make_unique<WidgetAnnotationsTransformer>(pageIndex, *widget));
    return core.BeginTransform(point);
}

// Offers a press in a fixed order to the current editable selection, then to annotations and
// fields, and last to the page's text and images. The first taker ends the search.
int32_t PointerHandlers::SelectPress(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    InteractionModes& modes = m_host.GetModes();
    // SelectRelease compares this point with the release to recognise a click. It is set to a real
    // position only when the editable selection takes the press.
    modes.SetPressPoint({-1, -1});
    const PagePlacement placement = PlacementAt(input.point);
    // A press on a header/footer block's frame selects the block; elsewhere it drops it.
    if (core.PointAtHeaderFooter(input.point, placement, true))
        m_host.Invalidate();
    int32_t result = -1;
    if (Transformer* transformer = core.GetTransformer(); transformer && transformer->IsEditable()) {
        // Ctrl is tried before the normal hit test, since that test would start a drag instead of
        // changing the set of selected objects. When the attempt gives false, the press goes on as
        // an ordinary one.
        if (input.ctrl && CtrlClickSelect(placement, input.point)) {
            m_host.UpdateLayout();
            return 0;
        }
        // Converted for the transformer's own page, not the page under the pointer, because its
        // hit test works in the coordinates of that page.
        const Point at = core.ClientPointToPageByIndex(input.point, transformer->GetPageIndex());
        const int32_t code = transformer->HitTest(at);
        if (code != -1) {
            if (!m_host.IsAllowed(PermissionOperation::ModifyContents))
                return -1;
            m_host.CaptureMouse();
            if (!modes.AreCommentsHidden() && transformer->GetKind() == kTextAnnotationTransformer)
                if (GUIAnnotationsManager* notes = m_host.GetManager(WrapperKind::Note))
                    notes->DeselectAll();
            // While comments are hidden, a selected annotation cannot be dragged: the press goes
            // on below, where the selection is cleared.
            if (!modes.AreCommentsHidden() || !IsAnnotationTransformer(*transformer)) {
                transformer->OnMouseDown(at);
                modes.SetPressPoint(input.point);
                m_dragPoint = input.point;
                return code;
            }
            result = code;
        }
    }
    // Reached when the current selection did not take the press. It is cleared before the page is
    // examined, so a press on empty space or outside the pages also deselects.
    modes.ClearSelection();
    Page* page = PageOf(placement);
    if (!page) {
        m_host.Invalidate();
        return 0;
    }
    const Point at = core.ClientPointToPage(placement, input.point);
    if (!modes.AreCommentsHidden()) {
        // Only -2 lets the press continue to the page content; a refused permission stops here as
        // well.
        const int32_t code = PressAnnotation(placement.pageIndex, *page, at);
        if (code != -2)
            return code;
    }
    PageElement* element = ElementAt(page, at);
    if (!element) {
        result = 0;
    } else if (element->GetKind() == kElementPhrase) {
        // The element found above is not used from here on: building the blocks may have split its
        // run, so the phrase is looked up again.
        const CPhrase* phrase = BuiltPhraseAt(*page, at, false);
        if (!phrase) {
            m_host.Invalidate();
            return kCursorIBeam;
        }
        PlaceCaret(placement.pageIndex, *phrase, at);
        // The builder's dialog takes the pointer while it shows: a release made meanwhile never
        // reaches the view, so only a button still held begins extending the selection.
        if (!m_host.IsLeftButtonDown()) {
            m_host.Invalidate();
            return kCursorIBeam;
        }
        // The caret already stands at the pressed point, so the selection starts from there and
        // each move extends it through ExtendCaret.
        if (CCaret* caret = m_host.GetEngineCaret())
            caret->BeginSelecting();
        m_host.CaptureMouse();
        m_host.Invalidate();
        return kCursorIBeam;
    } else if (IsImage(*element)) {
        // Picking up an image needs the permission to modify contents, whereas placing the caret
        // in text asks for none here.
        if (!m_host.IsAllowed(PermissionOperation::ModifyContents))
            return -1;
        core.SetTransformer(std::make_unique<GraphicObjectsTransformer>(
            m_host.GetDocument(), placement.pageIndex, static_cast<GraphicsObject&>(*element)));
        m_host.RefreshGroup(kImagesGroup);
        m_host.RefreshGroup(kEditingGroup);
        return core.BeginTransform(at);
    }
    m_host.Invalidate();
    // For an element that is neither text nor image this is -1, or the hit code of an annotation
    // selection that hidden comments kept from moving.
    return result;
}

// Adds the clicked text block or image to the selection, or removes it, turning a single selection
// into a multiple one when needed. True means the click is used up; false leaves it to SelectPress
// as an ordinary press.
bool PointerHandlers::CtrlClickSelect(const PagePlacement& placement, const ClientPoint& point)
{
    DocumentViewCore& core = m_host.GetCore();
    Document* document = core.GetDocument();
    Page* page = PageOf(placement);
    Transformer* transformer = core.GetTransformer();
    if (!document || !page || !transformer)
        return false;
    const Point at = core.ClientPointToPage(placement, point);
    PageElement* element = ElementAt(page, at);
    // Only text and images can be members of a multiple selection.
    if (!element || (element->GetKind() != kElementPhrase && !IsImage(*element)))
        return false;
    // Building the page's blocks below may cut the clicked run: its kind is read now.
    const bool clickedText = element->GetKind() == kElementPhrase;
    PageList& pages = document->GetPageList();
    const int32_t pageIndex = placement.pageIndex;
    // The text block of a phrase, its page's blocks built first; -1 when it belongs to none.
    const auto blockOf = [&](PageElement&) {
        // Searches again at the clicked point instead of using the element passed in, which may be
        // out of date once the blocks are built. A nearest position on another page also counts as
        // no block.
        const CPhrase* phrase = BuiltPhraseAt(*page, at, false);
        if (!phrase)
            return -1;
        const TextIterator position = NearestPositionInWord(pages, pageIndex, phrase, at);
        return position.GetPageIndex() == pageIndex ? position.GetBlockIndex() : -1;
    };

    switch (transformer->GetKind()) {
    case kTextBlockTransformer: {
        CCaret* caret = m_host.GetEngineCaret();
        // Without selected text there is no block to start a multiple selection from, so a mere
        // caret is left to the ordinary press.
        if (!caret || !caret->IsPlaced() || !caret->HasSelection())
            return false;
        const auto [from, to] = caret->GetSelection();
        std::vector<int32_t> blocks;
        if (from.GetPageIndex() == pageIndex || to.GetPageIndex() == pageIndex) {
            // A selection from block 2 to block 4 of this page gives 2, 3 and 4. One that began on
            // another page and ends here in block 1 counts from the page's first block and gives 0
            // and 1.
            const int32_t first = from.GetPageIndex() == pageIndex ? from.GetBlockIndex() : 0;
            const int32_t last = to.GetPageIndex() == pageIndex ? to.GetBlockIndex() : first;
            for (int32_t block = first; block <= last; ++block)
                blocks.push_back(block);
        }
        if (blocks.empty())
            return false;
        int32_t clickedBlock = -1;
        if (element->GetKind() == kElementPhrase) {
            // Text in no block of the page (a header's, say) is not taken into the selection.
            clickedBlock = blockOf(*element);
            if (clickedBlock < 0)
                return false;
            // Clicking a selected block takes it out, and two members must remain. With blocks 2,
            // 3 and 4 selected, a click on 3 leaves 2 and 4; with only two selected, the click is
            // treated as an ordinary press.
            const bool inside = std::find(blocks.begin(), blocks.end(), clickedBlock) != blocks.end();
            if (inside && blocks.size() <= 2)
                return false;
        }
        auto multi = std::make_unique<MultiSelectionTransformer>(m_host.GetDocument(), pages, pageIndex);
        for (int32_t block : blocks)
            multi->AddBlock(block);
        // The blocks have been copied out of the caret's selection by now, so the caret can be
        // reset and hidden: from here the multiple selection stands for the text.
        caret->Reset();
        m_host.HideCaret();
        multi->HighlightBlocks();
        // A block index below zero means that the click was on an image, since text without a
        // block has already returned.
        if (clickedBlock >= 0)
            multi->ToggleBlock(clickedBlock);
        else
            multi->ToggleObject(static_cast<GraphicsObject&>(*element));
        core.SetTransformer(std::move(multi));
        break;
    }
    case kGraphicObjectsTransformer: {
        auto& current = static_cast<GraphicObjectsTransformer&>(*transformer);
        // A multiple selection belongs to one page, so an image selected on another page cannot be
        // joined with the clicked object.
        if (pageIndex != transformer->GetPageIndex())
            return false;
        // Clicking the one selected image again would leave an empty set, so it is handled as an
        // ordinary press.
        if (element == &current.GetObject())
            return false;
        auto multi = std::make_unique<MultiSelectionTransformer>(m_host.GetDocument(), pages, pageIndex);
        multi->ToggleObject(current.GetObject());
        if (element->GetKind() == kElementPhrase) {
            const int32_t block = blockOf(*element);
            // The new selection is simply discarded on this return; the current transformer has
            // not been replaced yet and stays in force.
            if (block < 0)
                return false;
            multi->ToggleBlock(block);
        } else {
            multi->ToggleObject(static_cast<GraphicsObject&>(*element));
        }
        // This replaces the transformer that current refers to, which is why its object was taken
        // into the new selection beforehand.
        core.SetTransformer(std::move(multi));
        break;
    }
    case kMultiSelectionTransformer: {
        auto& multi = static_cast<MultiSelectionTransformer&>(*transformer);
        if (pageIndex != transformer->GetPageIndex())
            return false;
        if (element->GetKind() == kElementPhrase) {
            const int32_t block = blockOf(*element);
            if (block < 0)
                return false;
            multi.ToggleBlock(block);
        } else {
            multi.ToggleObject(static_cast<GraphicsObject&>(*element));
        }
        // One member is not a multiple selection. Removing one of two therefore ends the selection
        // altogether, and the return comes before the steps below that expect a transformer.
        if (multi.GetCount() == 1) {
            core.DeleteTransformer();
            m_host.RefreshGroup(kEditingGroup);
            return true;
        }
        break;
    }
    default:
        // With another kind of transformer the click on text or an image is used up and changes
        // nothing.
        return true;
    }
    // Fetched again because the cases above may have replaced the transformer that was read at the
    // start.
    if (Transformer* now = core.GetTransformer(); now && now->GetKind() == kMultiSelectionTransformer) {
        core.SyncTransformer();
        static_cast<MultiSelectionTransformer*>(now)->UpdateAnchors();
    }
    if (clickedText)
        UpdateFontActionsFromSelection(core, m_host.GetEngineCaret());
    // Drawn again with its members marked; nothing of the page changed that a save would write.
    page->Invalidate();
    m_host.RefreshGroup(kEditingGroup);
    return true;
}

// Moves the caret along during a text drag while it is in its selecting state, so the selection
// reaches from the press to the pointer. Both the select mode and the text selection tool use it.
int32_t PointerHandlers::ExtendCaret(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    // Comes before the page test so that scrolling also follows a pointer that has left the pages.
    core.GetManager().UpdateAutoScroll(input.point);
    const PagePlacement placement = PlacementAt(input.point);
    Page* page = PageOf(placement);
    if (!page)
        return kCursorArrow;
    const Point at = core.ClientPointToPage(placement, input.point);
    PageElement* element = ElementAt(page, at);
    // Between runs of text the caret stays where it was, and the selection keeps its last extent.
    if (!element || element->GetKind() != kElementPhrase)
        return kCursorIBeam;
    CCaret* caret = m_host.GetEngineCaret();
    Document* document = core.GetDocument();
    // The caret must be able to work on this document's pages; otherwise the drag only shows the
    // text cursor.
    if (caret && document && caret->CanAttachTo(document->GetPageList())) {
        // A page reached by the drag is structured as the caret reaches it, without a dialog in
        // the middle of the drag.
        if (const CPhrase* phrase = BuiltPhraseAt(*page, at, true)) {
            PlaceCaret(placement.pageIndex, *phrase, at);
            m_host.Invalidate();
        }
    }
    return kCursorIBeam;
}

// Shows what a press would pick: a frame around the text block or image under the pointer, and the
// matching cursor. An editable selection is never replaced by such a frame.
int32_t PointerHandlers::HoverObject(PageElement& element, int32_t pageIndex, const Point& point)
{
    DocumentViewCore& core = m_host.GetCore();
    const bool editable = core.GetTransformer() && core.GetTransformer()->IsEditable();
    if (element.GetKind() == kElementPhrase) {
        Document* document = core.GetDocument();
        Page* page = document ? document->GetPage(pageIndex) : nullptr;
        // Pointing at text builds the page's blocks, so that the press and double click that
        // follow find them built (a press whose release the builder's dialog took extends nothing).
        // Building splits the text runs: the run under the pointer is framed at the next move.
        if (!editable && page && !page->AreTextBlocksBuilt()) {
            m_host.BuildTextBlocks(*page);
        } else if (!editable && page) {
            const TextIterator position = NearestPositionInWord(document->GetPageList(), pageIndex,
                                                                &static_cast<CPhrase&>(element), point);
            // The nearest text position may lie on another page; then no frame is shown, since the
            // block index would belong to that page.
            if (position.GetPageIndex() == pageIndex) {
                core.SetTransformer(std::make_unique<TextBlockTransformer>(
                    m_host.GetDocument(), document->GetPageList(), pageIndex, position.GetBlockIndex()));
                core.SyncTransformer();
                m_host.Invalidate();
            }
        }
        return kCursorIBeam;
    }
    if (IsImage(element)) {
        if (editable)
            return kCursorMove;
        core.SetTransformer(std::make_unique<GraphicObjectsTransformer>(
            m_host.GetDocument(), pageIndex, static_cast<GraphicsObject&>(element)));
        core.SyncTransformer();
        m_host.Invalidate();
        return kCursorMove;
    }
    return kCursorArrow;
}

// Handles the pointer over a note or highlight and returns true when one of them has it, so that
// SelectMove does not frame the content beneath. Notes are asked first.
bool PointerHandlers::HoverAnnotation(const PagePlacement& placement, const Point& point)
{
    DocumentViewCore& core = m_host.GetCore();
    const auto showTip = [&](const GUIAnnotation& wrapper) {
        // A tip needs a markup annotation with contents. None is requested while one is visible,
        // so the small moves over the same annotation do not restart it.
        const auto* markup = dynamic_cast<const MarkupAnnotation*>(wrapper.GetAnnotation());
        if (!markup || markup->GetContents().Str().empty() || m_host.IsToolTipVisible())
            return;
        m_host.ShowToolTip(core.PageRectToClient(placement, markup->GetRect()), m_lastPoint,
                           markup->GetTitle().Str(), markup->GetContents().Str());
    };
    if (GUIAnnotationsManager* notes = m_host.GetManager(WrapperKind::Note))
        if (GUIAnnotation* note = notes->HitTest(point, placement.pageIndex);
            note && dynamic_cast<const MarkupAnnotation*>(note->GetAnnotation())) {
            showTip(*note);
            return true;
        }
    GUIAnnotationsManager* markups = m_host.GetManager(WrapperKind::Markup);
    if (!markups)
        return false;
    if (GUIAnnotation* highlight = markups->HitTest(point, placement.pageIndex);
        highlight && dynamic_cast<const MarkupAnnotation*>(highlight->GetAnnotation())) {
        showTip(*highlight);
        markups->DeselectAll();
        highlight->SetSelected(true);
        InteractionModes& modes = m_host.GetModes();
        // Outside the highlight mode the command takes the colour of the highlight under the
        // pointer. In that mode the colour in use is kept, or passing over an old highlight would
        // change the next one.
        if (modes.GetMode() != kModeHighlight) {
            modes.SetHighlightColor(ColourRefOf(*highlight->GetAnnotation()));
            m_host.RefreshCommandColour(kHighlightCommand, modes.GetHighlightColor());
        }
        m_host.UpdateLayout();
        return true;
    }
    // The pointer has left the selected highlight. The selection is dropped and the command colour
    // goes back to 0; with nothing selected any more, the next moves skip this and the layout
    // update.
    if (markups->GetSelectedAnnotation()) {
        markups->DeselectAll();
        m_host.RefreshCommandColour(kHighlightCommand, 0);
        m_host.UpdateLayout();
    }
    return false;
}

// With the button held, a move continues the drag or text selection that a press began. With the
// button up it only looks: it sets the cursor and frames what lies under the pointer.
int32_t PointerHandlers::SelectMove(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    InteractionModes& modes = m_host.GetModes();
    Transformer* transformer = core.GetTransformer();
    if (input.leftHeld) {
        if (transformer && transformer->IsDragging()) {
            const ClientPoint snapped = SnapToGuides(input.point);
            if (modes.AreCommentsHidden() && IsAnnotationTransformer(*transformer))
                return -1;
            // Converted for the transformer's page, so the drag keeps one coordinate system even
            // when the pointer passes over a neighbouring page.
            transformer->OnMouseMove(core.ClientPointToPageByIndex(snapped, transformer->GetPageIndex()));
            m_host.Invalidate();
            return -1;
        }
        if (IsCaretExtending())
            return ExtendCaret(input);
        // The button is held but nothing is being dragged. Returning here keeps hover frames from
        // replacing the current selection in the middle of a press.
        return kCursorArrow;
    }
    if (transformer) {
        // An editable transformer is a real selection and may give a cursor for its handles. One
        // that is not editable is only a hover frame, removed at each move and made again below if
        // something is still under the pointer.
        if (transformer->IsEditable()) {
            if (!modes.AreCommentsHidden() || !IsAnnotationTransformer(*transformer)) {
                const int32_t code = transformer->HitTest(
                    core.ClientPointToPageByIndex(input.point, transformer->GetPageIndex()));
                if (code != -1)
                    return code;
            }
        } else {
            core.DeleteTransformer();
            m_host.Invalidate();
        }
    }
    const PagePlacement placement = PlacementAt(input.point);
    // The block under the pointer shows its frame.
    if (core.PointAtHeaderFooter(input.point, placement, false))
        m_host.Invalidate();
    Page* page = PageOf(placement);
    if (!page)
        return kCursorArrow;
    const Point at = core.ClientPointToPage(placement, input.point);
    if (!modes.AreCommentsHidden() && HoverAnnotation(placement, at))
        return kCursorArrow;
    PageElement* element = ElementAt(page, at);
    return element ? HoverObject(*element, placement.pageIndex, at) : kCursorArrow;
}

// Finishes a transformer drag or a text selection and then refreshes the commands that depend on
// the selection. The link and field tools also end here when no band is active.
int32_t PointerHandlers::SelectRelease(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    InteractionModes& modes = m_host.GetModes();
    Transformer* transformer = core.GetTransformer();
    if (transformer && transformer->IsDragging()) {
        m_host.ReleaseMouse();
        const ClientPoint snapped = SnapToGuides(input.point);
        const Point at = core.ClientPointToPageByIndex(snapped, transformer->GetPageIndex());
        if (!modes.AreCommentsHidden() || !IsAnnotationTransformer(*transformer)) {
            Document* document = core.GetDocument();
            Page* page = document ? document->GetPage(transformer->GetPageIndex()) : nullptr;
            // The transformer also receives the page box; an empty rectangle stands in when the
            // page cannot be found.
            transformer->OnMouseUp(at, page ? page->GetPageBox() : Rectangle());
            m_host.UpdateCaret();
            UpdateFontActionsFromSelection(core, m_host.GetEngineCaret());
            m_host.UpdateLayout();
            const ClientPoint pressed = modes.GetPressPoint();
            // A release exactly where the press was is a click on the selection and drops it. The
            // raw pointer position is compared, not the snapped one: pressed at (200, 150), a
            // release at (200, 150) deselects and one at (201, 150) does not.
            if (pressed.x == input.point.x && pressed.y == input.point.y) {
                // Nothing stays selected, and the text caret no longer takes keys: they would
                // edit a block the view no longer shows as edited.
                core.DeleteTransformer();
                if (CCaret* caret = m_host.GetEngineCaret())
                    caret->Reset();
                m_host.HideCaret();
            }
        }
    } else if (IsCaretExtending()) {
        StopExtending();
    }
    m_host.RefreshGroup(kEditingGroup);
    m_host.RefreshGroup(kImagesGroup);
    m_host.RefreshCommand(kSaveCommand);
    return -1;
}

// Turns the text selected during the drag into a highlight and goes back to the select mode. The
// mode ends even when the release is outside the pages or nothing was selected.
int32_t PointerHandlers::HighlightRelease(const PointerInput& input)
{
    InteractionModes& modes = m_host.GetModes();
    m_host.ReleaseMouse();
    const PagePlacement placement = PlacementAt(input.point);
    int32_t result = -1;
    if (PageOf(placement)) {
        if (CCaret* caret = m_host.GetEngineCaret(); caret && caret->IsPlaced() && caret->HasSelection()) {
            Rectangle bounds;
            std::vector<Quadrangle> quads;
            // The quadrangles are requested for the caret's page only; without any, no highlight
            // is created.
            caret->GetSelectionBounds(caret->GetPageIndex(), bounds, quads);
            if (!quads.empty())
                m_host.CreateHighlight(caret->GetPageIndex(), bounds, quads);
        }
        // Clearing has to follow the creation of the highlight, which reads its shape from the
        // caret's selection.
        modes.ClearSelection();
        m_host.UpdateLayout();
        result = 0;
    }
    // Done outside the page test, so the caret also stops extending when the button comes up
    // beside the pages.
    if (CCaret* caret = m_host.GetEngineCaret())
        caret->EndSelecting();
    modes.SetMode(kModeSelect);
    m_host.RefreshCommand(kHighlightCommand);
    return result;
}

// ---- The tools ----

int32_t PointerHandlers::Hand(const PointerInput& input)
{
    // Offers each event to the form fields first, then to the links, and otherwise drags the
    // pages. Whoever took the press keeps the pointer until the release.
    DocumentViewCore& core = m_host.GetCore();
    // Hidden links take nothing: the hand drags the pages over them.
    GUILinkAnnotationManager* links =
        m_host.GetModes().AreCommentsHidden() ? nullptr : m_host.GetLinkManager();
    const PagePlacement placement = PlacementAt(input.point);
    Page* page = PageOf(placement);
    const Point at = page ? core.ClientPointToPage(placement, input.point) : Point{};
    // The form fields are asked first: a field under the pointer takes it before links and
    // the page drag.
    GUIWidgetAnnotationsManager* widgets = m_host.GetWidgets();
    // Fields are left out while a link is pressed or the hand is dragging, so a page drag that
    // crosses a field is not interrupted by it.
    if (widgets && !(links && links->GetPressedLink()) && !m_handDragging) {
        const int32_t index = page ? placement.pageIndex : -1;
        int32_t cursor = -1;
        switch (input.kind) {
        case PointerEventKind::LeftPress:
            // The pointer is captured here only if a field accepted the press; otherwise the
            // hand's own press below captures it.
            cursor = widgets->OnLButtonDown(at, index);
            if (cursor != -1)
                m_host.CaptureMouse();
            break;
        case PointerEventKind::Move:
            cursor = widgets->OnMouseMove(at, index, input.leftHeld);
            break;
        case PointerEventKind::LeftRelease:
            cursor = widgets->OnLButtonUp(at, index);
            if (cursor != -1)
                m_host.ReleaseMouse();
            break;
        default:
            break;
        }
        // The value -1 means that no field wanted the event, which then goes on to links and page
        // dragging.
        if (cursor != -1) {
            m_host.RefreshCommand(kSaveCommand);
            return cursor;
        }
    }
    switch (input.kind) {
    case PointerEventKind::LeftPress:
        m_host.CaptureMouse();
        // Set for a press on a link too: it keeps the fields out of the moves until the release
        // clears it.
        m_handDragging = true;
        if (links && page)
            if (const int32_t code = links->OnLButtonDown(at, placement.pageIndex); code != -1) {
                // The pressed link is drawn pressed.
                m_host.Invalidate();
                return code;
            }
        core.GetManager().BeginDrag(input.point);
        return kCursorGrabHand;
    case PointerEventKind::Move:
        if (links && !input.leftHeld) {
            const int32_t code = page ? links->OnMouseMove(at, placement.pageIndex, false) : -1;
            return code != -1 ? code : kCursorOpenHand;
        }
        if (!input.leftHeld)
            return kCursorOpenHand;
        // A pressed link receives the moves instead of the page drag. Outside the pages it gets
        // index -1, so that it can notice that the pointer has left.
        if (links && links->GetPressedLink())
            return links->OnMouseMove(at, page ? placement.pageIndex : -1, true);
        core.GetManager().DragMove(input.point);
        core.Update();
        m_host.Invalidate();
        m_host.RefreshGroup(kPagesNavigationGroup);
        return kCursorGrabHand;
    case PointerEventKind::LeftRelease: {
        m_host.ReleaseMouse();
        m_handDragging = false;
        core.GetManager().EndDrag();
        m_host.RefreshGroup(kPagesNavigationGroup);
        if (!links || !links->GetPressedLink())
            return kCursorOpenHand;
        int32_t code = -1;
        // The link gets the release only over a page; elsewhere its pressed state is just cleared.
        if (page)
            code = links->OnLButtonUp(at, placement.pageIndex);
        else
            links->ClearPressedLink();
        m_host.Invalidate();
        return code != -1 ? kCursorPointHand : kCursorOpenHand;
    }
    default:
        return -1;
    }
}

// Draws a band over the view and copies the picture inside it on release. The band stays in m_band
// between events, as for the other tools, so DragBand can stretch it.
int32_t PointerHandlers::SnapshotTool(const PointerInput& input)
{
    switch (input.kind) {
    case PointerEventKind::LeftPress: {
        m_host.CaptureMouse();
        std::unique_ptr<Snapshot> snapshot = m_host.NewSnapshot();
        // The index -1 means that the snapshot is tied to no page, unlike the bands that BeginBand
        // starts.
        snapshot->Begin(input.point, -1);
        m_band = std::move(snapshot);
        m_host.Invalidate();
        return -1;
    }
    case PointerEventKind::Move:
        if (input.leftHeld)
            DragBand(input.point);
        return kCursorCross;
    case PointerEventKind::LeftRelease: {
        m_host.ReleaseMouse();
        // The member may be empty or hold an ordinary band; the cast gives null in both cases and
        // nothing is copied.
        auto* snapshot = dynamic_cast<Snapshot*>(m_band.get());
        const ClientSize client = m_host.GetCore().GetClientSize();
        if (snapshot && m_host.GetCore().GetDocument() &&
            snapshot->End(input.point, client.width, client.height))
            m_host.CopySnapshot(*snapshot);
        m_host.Invalidate();
        return -1;
    }
    default:
        return -1;
    }
}

// A press on a page creates the note at that point. Any other event ends the tool and returns to
// the select mode.
int32_t PointerHandlers::NoteTool(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    if (input.kind == PointerEventKind::LeftPress) {
        const PagePlacement placement = PlacementAt(input.point);
        if (!PageOf(placement))
            return -1;
        m_host.CreateNote(placement.pageIndex, core.ClientPointToPage(placement, input.point));
        m_host.CaptureMouse();
        m_host.UpdateLayout();
        return kCursorArrow;
    }
    m_host.ReleaseMouse();
    m_host.GetModes().SetMode(kModeSelect);
    m_host.RefreshCommand(kNoteCommand);
    return kCursorArrow;
}

// An active band takes the moves; otherwise they behave as in the select mode, which lets a tool
// drag an existing object as well as draw a new one.
int32_t PointerHandlers::BandOrSelectMove(const PointerInput& input)
{
    if (m_band && m_band->IsActive())
        return DragBand(input.point);
    return SelectMove(input);
}

// A press moves the selected link, picks another one or starts a band for a new link. Every other
// event is treated as the release that completes it.
int32_t PointerHandlers::LinkTool(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    const PagePlacement placement = PlacementAt(input.point);
    Page* page = PageOf(placement);
    if (input.kind == PointerEventKind::LeftPress) {
        m_host.CaptureMouse();
        if (!page)
            return -1;
        const Point at = core.ClientPointToPage(placement, input.point);
        Transformer* transformer = core.GetTransformer();
        // The selected link is asked first, through its transformer, so that its handles respond
        // before a new hit test is made.
        if (transformer && transformer->IsEditable() && transformer->GetKind() == kLinkTransformer) {
            const Point own = core.ClientPointToPageByIndex(input.point, transformer->GetPageIndex());
            const int32_t code = transformer->HitTest(own);
            if (code != -1) {
                transformer->OnMouseDown(own);
                m_host.GetModes().SetPressPoint(input.point);
                m_host.UpdateLayout();
                return code;
            }
        }
        // Hidden links take no presses: the band makes a new link over them.
        GUIAnnotationsManager* links =
            m_host.GetModes().AreCommentsHidden() ? nullptr : m_host.GetManager(WrapperKind::Link);
        if (GUIAnnotation* link = links ? links->HitTest(at, placement.pageIndex) : nullptr) {
            // Without a band, the release goes to SelectRelease and ends the move of the link
            // instead of creating a new one.
            m_band.reset();
            links->DeselectAll();
            const Annotation& annotation = *link->GetAnnotation();
            m_host.RefreshCommandWidth(kLineWidthCommand, annotation.GetBorderWidth());
            m_host.RefreshCommandColour(kLineColourCommand, ColourRefOf(annotation));
            m_host.RefreshCommandWidth(kLineWidthCommand, annotation.GetBorderWidth());
            link->SetSelected(true);
            link->SetTransforming(true);
            core.SetTransformer(std::make_unique<LinkAnnotationsTransformer>(placement.pageIndex, *link));
            return core.BeginTransform(at);
        }
        core.DeleteTransformer();
        BeginBand(placement, input.point);
        return kCursorArrow;
    }
    m_host.ReleaseMouse();
    // No active band means that the press took hold of an existing link.
    if (!m_band || !m_band->IsActive())
        return SelectRelease(input);
    bool made = false;
    int32_t pageIndex = -1;
    Rectangle rect;
    const bool onPage = EndBand(input.point, made, pageIndex, rect);
    // A mere click, or a band without a rectangle on its page, creates no link.
    if (!made || !onPage)
        return -1;
    const int32_t result = m_host.CreateLink(pageIndex, rect);
    m_host.UpdateLayout();
    return result;
}

// Places one stamp, in the drawn rectangle or at the clicked point, and then returns to the select
// mode.
int32_t PointerHandlers::StampTool(const PointerInput& input)
{
    InteractionModes& modes = m_host.GetModes();
    const PagePlacement placement = PlacementAt(input.point);
    switch (input.kind) {
    case PointerEventKind::LeftPress:
        // A press outside the pages gives up the tool at once, and no band is started.
        if (!PageOf(placement)) {
            const int32_t code = modes.SetMode(kModeSelect);
            return code;
        }
        BeginBand(placement, input.point);
        return kCursorCross;
    case PointerEventKind::Move:
        DragBand(input.point);
        return kCursorArrow;
    case PointerEventKind::LeftRelease: {
        m_host.ReleaseMouse();
        if (m_band && m_band->IsActive())
            EndBandOrClick(
                input,
                [&](int32_t pageIndex, const Rectangle& rect) { m_host.CreateStampInRect(pageIndex, rect); },
                [&](int32_t pageIndex, const Point& point) { m_host.CreateStampAtPoint(pageIndex, point); });
        // The mode changes whether or not a stamp was created, and the code that the change
        // returns is passed on as the result.
        const int32_t code = modes.SetMode(kModeSelect);
        m_host.RefreshCommand(kStampCommand);
        return code;
    }
    default:
        return -1;
    }
}

// Reports the chosen point of a page to the host and then leaves the tool. Outside the pages
// nothing happens, so the mode stays on until a page is hit.
int32_t PointerHandlers::DestinationTool(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    const PagePlacement placement = PlacementAt(input.point);
    if (!PageOf(placement))
        return -1;
    m_host.PickDestination(placement.pageIndex, core.ClientPointToPage(placement, input.point));
    InteractionModes& modes = m_host.GetModes();
    modes.ClearSelection();
    modes.SetMode(kModeSelect);
    return kCursorArrow;
}

// Collects a freehand stroke from press to release. The mode is not changed here, so further
// strokes can follow.
int32_t PointerHandlers::PencilTool(const PointerInput& input)
{
    Pencil& pencil = m_host.GetPencil();
    switch (input.kind) {
    case PointerEventKind::LeftPress: {
        const PagePlacement placement = PlacementAt(input.point);
        // Outside the pages the pencil gets null. The placement is a local variable, so the
        // pointer is valid only during this call.
        pencil.Press(input.point, PageOf(placement) ? &placement : nullptr);
        return -1;
    }
    case PointerEventKind::Move:
        if (input.leftHeld)
            pencil.AddPoint(input.point);
        return kCursorPencil;
    case PointerEventKind::LeftRelease:
        pencil.SetButtonHeld(false);
        m_host.RefreshCommand(kSaveCommand);
        return -1;
    default:
        return -1;
    }
}

// The press half of drawing a form field; FieldCreate handles the release. The current transformer
// is removed before the band starts.
int32_t PointerHandlers::FieldBand(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    m_host.CaptureMouse();
    const PagePlacement placement = PlacementAt(input.point);
    if (!PageOf(placement))
        return -1;
    core.DeleteTransformer();
    BeginBand(placement, input.point);
    return kCursorArrow;
}

// Creates the field from the band that FieldBand began and returns to the select mode. With no
// active band it finishes an ordinary drag, and the mode stays as it is.
int32_t PointerHandlers::FieldCreate(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    InteractionModes& modes = m_host.GetModes();
    m_host.ReleaseMouse();
    if (!m_band || !m_band->IsActive())
        return SelectRelease(input);
    const int32_t mode = modes.GetMode();
    int32_t result = -1;
    // Signature fields have their own host calls for a rectangle and a point, and so share the
    // steps used for stamps.
    if (mode == kModeSignatureField) {
        EndBandOrClick(
            input,
            [&](int32_t pageIndex, const Rectangle& rect) {
                result = m_host.CreateSignatureFieldInRect(pageIndex, rect);
            },
            [&](int32_t pageIndex, const Point& point) {
                result = m_host.CreateSignatureFieldAtPoint(pageIndex, point);
            });
    } else {
        bool made = false;
        int32_t pageIndex = -1;
        Rectangle rect;
        const bool onPage = EndBand(input.point, made, pageIndex, rect);
        // The flag made is not required: a plain click also creates a field, at the default size.
        // The band's page must still be laid out, because the release point is converted by its
        // index.
        if (pageIndex >= 0 && core.GetManager().IsPagePlaced(pageIndex)) {
            const Point release = core.ClientPointToPageByIndex(input.point, pageIndex);
            const Rectangle field = FieldRectangle(made && onPage ? &rect : nullptr, release, mode);
            // The field kinds are numbered in the same order as the field modes, starting at
            // kModeTextField: that mode gives kind 0 and the one after it kind 1. A mode added in
            // between needs a kind at the same position.
            const FieldKind kind = static_cast<FieldKind>(mode - kModeTextField);
            result = m_host.CreateField(kind, pageIndex, field);
            m_host.UpdateLayout();
        }
    }
    // The local copy of the mode is used afterwards, because the current mode is the select mode
    // from here on.
    modes.SetModeDirect(kModeSelect);
    m_host.RefreshGroup(kEditingGroup);
    if (mode == kModeSignatureField)
        m_host.RefreshCommand(kDigitalSignatureCommand);
    return result == -1 ? kCursorArrow : result;
}

int32_t PointerHandlers::Clipping(const PointerInput& input)
{
    // The clipping work runs on the picture the mode was entered with; without it, or without
    // the view's clipping work, every event is ignored.
    DocumentViewCore& core = m_host.GetCore();
    Transformer* transformer = core.GetTransformer();
    ClippingMng* clipping = m_host.GetClipping();
    ClippingView* view = m_host.GetClippingView();
    if (!transformer || !clipping || !view)
        return kCursorArrow;
    const int32_t pageIndex = transformer->GetPageIndex();
    // The clipping work gets each position twice, on the picture's page and in client pixels.
    const Point at = core.ClientPointToPageByIndex(input.point, pageIndex);
    const ClientSize client = core.GetClientSize();
    switch (input.kind) {
    case PointerEventKind::LeftPress:
        m_host.CaptureMouse();
        clipping->OnMouseDown(at, input.point, m_host.GetDocument(), pageIndex);
        clipping->UpdateDeviceMatrix(*view);
        break;
    case PointerEventKind::Move:
        clipping->OnMouseMove(at, input.point, client, input.leftHeld);
        m_host.UpdateLayout();
        break;
    case PointerEventKind::LeftRelease:
        m_host.ReleaseMouse();
        clipping->OnMouseUp(at, input.point, client, *view);
        m_host.Invalidate();
        break;
    default:
        return -1;
    }
    // Tested after the event has been handled, so the cursor fits the clipping shape as it is now.
    return clipping->HitTest(at);
}

// Abandons a guide drag and restores the mode that was active before it. Outside the guide mode
// nothing happens, so it can be called at any time.
void PointerHandlers::CancelGuideDrag()
{
    DocumentViewCore& core = m_host.GetCore();
    InteractionModes& modes = m_host.GetModes();
    if (modes.GetMode() != kModeGuideDrag)
        return;
    core.GetRulers().CancelDrag();
    modes.SetMode(modes.GetPreviousMode());
    core.SetBackgroundDirty(true);
    m_host.Invalidate();
}

// Drags a ruler guide, working in client pixels throughout since guides do not belong to a page.
// The release returns to the mode that was active before the drag.
int32_t PointerHandlers::Guide(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    ViewRulers& rulers = core.GetRulers();
    const Point at = PointOf(input.point);
    switch (input.kind) {
    case PointerEventKind::LeftPress:
        rulers.BeginDrag(at);
        return -1;
    case PointerEventKind::Move: {
        const int32_t orientation = rulers.Track(at);
        if (orientation == ViewRulers::kNoGuide)
            return -1;
        core.SetBackgroundDirty(true);
        m_host.Invalidate();
        // Orientation 0 is a guide that moves up and down; the other one moves sideways.
        return orientation == 0 ? kCursorNorthSouth : kCursorWestEast;
    }
    case PointerEventKind::LeftRelease: {
        // Ending the drag can change whether the rulers are shown. The page manager is told only
        // when that happened, because the state before has to be compared with the state after.
        const bool shownBefore = rulers.IsShown();
        rulers.EndDrag(at);
        InteractionModes& modes = m_host.GetModes();
        const int32_t code = modes.SetMode(modes.GetPreviousMode());
        if (rulers.IsShown() != shownBefore)
            core.GetManager().OnRulersToggled();
        core.SetBackgroundDirty(true);
        m_host.UpdateLayout();
        return code;
    }
    default:
        return -1;
    }
}

// Selects text for reading: images, annotations and fields are not looked at.
int32_t PointerHandlers::TextSelect(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    const PagePlacement placement = PlacementAt(input.point);
    Page* page = PageOf(placement);
    const Point at = page ? core.ClientPointToPage(placement, input.point) : Point{};
    switch (input.kind) {
    case PointerEventKind::LeftPress: {
        m_host.GetModes().ClearSelection();
        // Text copying reads the page as it is: its text blocks are not built here.
        PageElement* element = ElementAt(page, at);
        if (!element || element->GetKind() != kElementPhrase)
            return kCursorArrow;
        PlaceCaret(placement.pageIndex, *static_cast<const CPhrase*>(element), at);
        if (!m_host.IsLeftButtonDown()) {
            m_host.Invalidate();
            return kCursorIBeam;
        }
        if (CCaret* caret = m_host.GetEngineCaret())
            caret->BeginSelecting();
        m_host.CaptureMouse();
        m_host.Invalidate();
        return kCursorIBeam;
    }
    case PointerEventKind::Move: {
        if (input.leftHeld) {
            if (!IsCaretExtending())
                return kCursorArrow;
            // Unlike the press, the drag goes through ExtendCaret, which builds the text blocks of
            // a page that has none.
            return ExtendCaret(input);
        }
        PageElement* element = ElementAt(page, at);
        return element && element->GetKind() == kElementPhrase ? kCursorIBeam : kCursorArrow;
    }
    case PointerEventKind::LeftRelease:
        if (IsCaretExtending())
            StopExtending();
        m_host.RefreshGroup(kEditingGroup);
        return kCursorIBeam;
    default:
        return -1;
    }
}

// Drags the crop frame, which is the current transformer; without one, every event only gives the
// arrow. Points are converted for the frame's own page.
int32_t PointerHandlers::Crop(const PointerInput& input)
{
    DocumentViewCore& core = m_host.GetCore();
    Transformer* transformer = core.GetTransformer();
    if (!transformer)
        return kCursorArrow;
    const Point at = core.ClientPointToPageByIndex(input.point, transformer->GetPageIndex());
    switch (input.kind) {
    case PointerEventKind::LeftPress: {
        m_host.CaptureMouse();
        const int32_t code = transformer->HitTest(at);
        // A press beside the frame and its handles starts no drag, so the moves that follow change
        // nothing.
        if (code == -1)
            return kCursorArrow;
        transformer->OnMouseDown(at);
        return code;
    }
    case PointerEventKind::Move:
        if (input.leftHeld && transformer->IsDragging()) {
            transformer->OnMouseMove(at);
            m_host.Invalidate();
        }
        break;
    case PointerEventKind::LeftRelease:
        m_host.ReleaseMouse();
        if (transformer->IsDragging()) {
            Document* document = core.GetDocument();
            Page* page = document ? document->GetPage(transformer->GetPageIndex()) : nullptr;
            // The page box goes along with the release point, as in SelectRelease, with an empty
            // rectangle when there is no page.
            transformer->OnMouseUp(at, page ? page->GetPageBox() : Rectangle());
            m_host.UpdateLayout();
        }
        break;
    default:
        return -1;
    }
    // The frame may have moved during this event, so the cursor comes from a new hit test; a miss
    // gives the arrow.
    const int32_t code = transformer->HitTest(at);
    return code == -1 ? kCursorArrow : code;
}

} // namespace Zelk::Gui
