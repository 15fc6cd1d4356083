/*
 * Paints link annotations and turns mouse events over them into link actions. A press stores the
 * wrapper found by the hit test, painting then inverts that wrapper's area over the finished
 * links, and a release acts only if its own hit test gives the same wrapper. Borders are drawn in
 * page units through the page-to-view matrix, while the pressed highlight is worked out in client
 * pixels. The manager's pressed and last-hit pointers are borrowed from the base class's list, so
 * Forget has to clear them before a wrapper goes.
 */
#include "app/interactive/annotations/core/GUILinkAnnotation.h"

#include <cmath>
#include <vector>

#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/colour/Color.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFAction.h"
#include "engine/document/navigation/PDFActionLaunch.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

// A plain dash, in multiples of the pen's width.
constexpr float kPlainDash[] = {3.0f, 1.0f};

Rectangle ClientRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return Rectangle::ConstructFromValues(static_cast<float>(left), static_cast<float>(top),
                                          static_cast<float>(right), static_cast<float>(bottom));
}

} // namespace

// ---- GUILinkAnnotation ----

GUILinkAnnotation::GUILinkAnnotation(std::shared_ptr<LinkAnnotation> link, BasePage* page,
                                     const PagePlacement& placement, WrapperHost* view)
    : GUIAnnotation(std::move(link), page, placement, view)
{
}

LinkAnnotation* GUILinkAnnotation::GetLink() const
{
    // The constructor accepts only a LinkAnnotation, so the unchecked cast holds; a null
    // annotation stays null.
    return static_cast<LinkAnnotation*>(GetAnnotation());
}

void GUILinkAnnotation::SetPlacement(const PagePlacement& placement)
{
    if (BasePage* page = PageOfPlacement(GetView(), placement))
        StorePlacement(page, placement);
}

bool GUILinkAnnotation::Remove()
{
    BasePage* page = GetPage();
    return page && GetAnnotation() && page->GetAnnotationsManager().DeleteLinkAnnotation(GetAnnotation());
}

void GUILinkAnnotation::SetBorderWidth(float width)
{
    if (LinkAnnotation* link = GetLink())
        link->SetBorderWidth(width);
}

void GUILinkAnnotation::Paint(Canvas& canvas)
{
    LinkAnnotation* link = GetLink();
    // Draw comes before the selection test, so a selected link still gets its appearance;
    // selection suppresses only the border drawn below.
    if (!link || Draw(canvas) || IsSelected())
        return;
    Rectangle rect = link->GetRect();
    rect.Normalize();
    const std::shared_ptr<Color> colour = link->GetColor();
    const uint32_t argb = colour ? colour->ToARGB(1.0f) : 0xFF000000u;
    const float width = link->GetBorderWidth();
    // Written as !(width > 0) so that NaN is refused too. The dash lengths below are divided by
    // this width.
    if (!(width > 0.0f) || !std::isfinite(width))
        return;
    Pen pen(argb, width);
    const std::shared_ptr<BorderStyle> style = link->GetBorderStyle();
    if (style && style->GetStyle() == BorderStyle::kDashed) {
        // The dash array is in page units; the pen takes multiples of its width.
        std::vector<float> dashes;
        // With a width of 2, dashes of 6 and 3 page units become 3 and 1.5 pen widths.
        for (float length : style->GetDashArray())
            dashes.push_back(length / width);
        if (dashes.empty())
            pen.SetDashArray(kPlainDash);
        else
            pen.SetDashArray(dashes);
    }
    const Matrix toView = GetPageToViewMatrix();
    // Rectangles are drawn from (x1, y2) down by their height: y2 takes the bottom edge here.
    const Rectangle box = Rectangle::ConstructFromValues(rect.x1, rect.y1, rect.x2, rect.y2);
    // An underline strokes just one edge. A link without a border style gets a solid rectangle.
    if (style && style->GetStyle() == BorderStyle::kUnderline)
        canvas.StrokeLine(Point{rect.x1, rect.y1}, Point{rect.x2, rect.y1}, pen, toView);
    else
        canvas.StrokeRectangle(box, pen, toView);
}

void GUILinkAnnotation::DrawPressed(Canvas& canvas) const
{
    LinkAnnotation* link = GetLink();
    if (!link)
        return;
    const int32_t mode = link->GetHighlightMode();
    if (mode < 1 || mode > 3)
        return;
    const float width = link->GetBorderWidth();
    WindowRect r = GetViewRect();
    // The fraction is cut off, so 2.7 counts as 2 pixels. A non-finite width becomes 0 because
    // converting it to an integer is undefined.
    const auto w = std::isfinite(width) ? static_cast<int32_t>(width) : 0;
    // An area from 10 to 50 becomes 10 to 51 at width 1, and 9 to 52 at width 3. Widths below 1
    // leave it as it is.
    if (width == 1.0f) {
        r.right += 1;
        r.bottom += 1;
    } else if (width > 1.0f) {
        r.left -= 1;
        r.top -= 1;
        r.right += w - 1;
        r.bottom += w - 1;
    }
    const Matrix identity;
    canvas.InvertRectangle(ClientRectangle(r.left, r.top, r.right, r.bottom), identity);
    // Inverting the inside a second time restores it, so only the frame stays inverted: at width 3
    // an area from 9 to 52 gets back 12 to 49.
    if (mode == 2)
        canvas.InvertRectangle(ClientRectangle(r.left + w, r.top + w, r.right - w, r.bottom - w), identity);
}

// ---- GUILinkAnnotationManager ----

bool GUILinkAnnotationManager::BuildWrappers()
{
    return BuildPageWrappers([this](Page* page, const PagePlacement& placement, AnnotationsManager& store) {
        const std::vector<std::shared_ptr<LinkAnnotation>> links = store.GetLinkAnnotations();
        // The inner lambda captures link, page and placement by reference, so it must run before
        // this iteration ends; each wrapper shares ownership of its link.
        for (const std::shared_ptr<LinkAnnotation>& link : links)
            if (link)
                AppendShown(
                    [&] { return std::make_unique<GUILinkAnnotation>(link, page, placement, &GetView()); });
    });
}

GUIAnnotation* GUILinkAnnotationManager::HitTest(const Point& point, int32_t pageIndex)
{
    GUIAnnotation* hit = Gui::GUIAnnotationsManager::HitTest(point, pageIndex);
    // A miss leaves m_lastHit alone, so it can name a link the pointer has already left. Use it
    // only straight after a hit.
    if (auto* link = dynamic_cast<GUILinkAnnotation*>(hit))
        m_lastHit = link;
    return hit;
}

int32_t GUILinkAnnotationManager::OnLButtonDown(const Point& point, int32_t pageIndex)
{
    auto* hit = dynamic_cast<GUILinkAnnotation*>(HitTest(point, pageIndex));
    // A second press on the link already pressed is reported as not handled and changes nothing.
    if (!hit || hit == m_pressed)
        return -1;
    m_pressed = hit;
    GetView().Invalidate();
    return kCursorClosedHand;
}

int32_t GUILinkAnnotationManager::OnLButtonUp(const Point& point, int32_t pageIndex)
{
    GUILinkAnnotation* pressed = m_pressed;
    // Cleared before any return, so a release off the link also ends the press, and code run by
    // the actions finds none pending.
    m_pressed = nullptr;
    if (!pressed)
        return -1;
    GetView().Invalidate();
    // Wrappers are compared by address. One dropped during the press was cleared by Forget, so it
    // cannot get this far.
    if (HitTest(point, pageIndex) != pressed)
        return -1;
    // Held here: running the chain may rebuild the wrappers and the link with them.
    const std::shared_ptr<PDFActionTree> actions = pressed->GetLink()->GetActions();
    const std::shared_ptr<CPDF_Destination> destination = pressed->GetLink()->GetDestination();
    // Actions win over the destination; a link whose chain is empty falls through to its
    // destination.
    if (actions && actions->GetFirstAction())
        GetView().ExecuteAction(*actions, true);
    else if (destination)
        GetView().GoToDestination(*destination);
    // Only the view is used from here on, since the pressed wrapper may be gone.
    GetView().Update();
    return 0;
}

int32_t GUILinkAnnotationManager::OnMouseMove(const Point& point, int32_t pageIndex, bool buttonDown)
{
    GUIAnnotation* hit = HitTest(point, pageIndex);
    if (buttonDown)
        return hit == m_pressed ? kCursorClosedHand : kCursorPointingHand;
    auto* link = dynamic_cast<GUILinkAnnotation*>(hit);
    if (!link)
        return -1;
    const std::shared_ptr<PDFActionTree> actions = link->GetLink()->GetActions();
    const std::shared_ptr<PDFAction> first = actions ? actions->GetFirstAction() : nullptr;
    // Only the first action counts: a chain with a web address further down gives no tip.
    auto* uri = first && first->GetKind() == kActionURI ? dynamic_cast<PDFActionURI*>(first.get()) : nullptr;
    // m_lastHit is not null here, because the hit test above has just set it to this same link.
    if (uri && !GetView().IsToolTipVisible() && !link->IsTransforming())
        GetView().ShowToolTip(m_lastHit->GetViewRect(),
                              GetView().PagePointToClient(point, link->GetPlacement()), std::u16string(),
                              CUString::ConstructFromAString(uri->GetURI()).Str());
    return kCursorPointingHand;
}

void GUILinkAnnotationManager::ForEachVisible(Canvas& canvas)
{
    // The links must be painted first, as the highlight inverts what is already on the canvas.
    Gui::GUIAnnotationsManager::ForEachVisible(canvas);
    // The pressed link may have been hidden or deleted while the button was held.
    if (m_pressed && m_pressed->IsVisible() && m_pressed->IsShown())
        m_pressed->DrawPressed(canvas);
}

int32_t GUILinkAnnotationManager::EditContextLink()
{
    auto* link = dynamic_cast<GUILinkAnnotation*>(GetContextAnnotation());
    // The cast of a null context also gives null, so having no context link ends here as well.
    if (!link || !LoadedEngineDocument() || !link->GetLink())
        return -1;
    return GetView().EditLink(link->GetPlacement(), *link->GetLink());
}

void GUILinkAnnotationManager::Forget(GUIAnnotation* wrapper)
{
    // Both pointers are tested separately, as one wrapper is often the pressed and the last-hit
    // link at once.
    if (wrapper == m_pressed)
        m_pressed = nullptr;
    if (wrapper == m_lastHit)
        m_lastHit = nullptr;
}

} // namespace Zelk::Gui
