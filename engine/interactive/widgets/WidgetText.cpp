#include "engine/interactive/widgets/WidgetText.h"

#include <algorithm>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/annotations/BorderProps.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/widgets/VariableText.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

namespace {

// The font the appearance falls back to.
constexpr const char* kFallbackBaseFont = "Helvetica";

// The font of the text state made real: its resource from the form's resources (which look in DR
// for what they lack). False when the name is empty or names no font either holds.
bool ResolveFont(CText_Params& textState, PageRepository& resources)
{
    CZelk_Font& font = textState.GetFont();
    if (font.GetName().IsEmpty())
        return false;
    if (font.GetFont())
        return true;
    auto resource = std::dynamic_pointer_cast<FontResource>(resources.GetResource(font.GetName(), ERK_Font));
    if (!resource)
        return false;
    font.SetFont(std::move(resource));
    return true;
}

// Black Helvetica of auto size, entered in the form's resources under the fallback name.
void UseFallbackFont(GraphicsState& state, CText_Params& textState, Repository& repository,
                     PageRepository& resources)
{
    state = GraphicsState(repository);
    textState = CText_Params();
    PDFObjectName request{CAString(kFallbackBaseFont)};
    auto font = std::dynamic_pointer_cast<FontResource>(repository.GetResource(&request, ERK_Font, 0));
    if (font)
        resources.PutResource(CAString(kFallbackFontName), font);
    textState.SetFont(CZelk_Font::ConstructFromResource(CAString(kFallbackFontName), font));
}

} // namespace

TextAppearanceForm TextAppearanceOf(std::shared_ptr<RasterImage> element, Repository& repository,
                                    const std::shared_ptr<PageRepository>& defaults)
{
    TextAppearanceForm made;
    made.form = element ? std::dynamic_pointer_cast<XObjectForm>(element->GetXObject()) : nullptr;
    if (!made.form)
        return {};
    made.element = std::move(element);
    made.resources = made.form->GetResources();
    if (!made.resources) {
        made.resources = std::make_shared<PageRepository>(&repository);
        made.form->SetResources(made.resources);
    }
    // A form read from the file names only what it drew itself; the fonts of DA come from DR.
    if (!made.resources->GetParent() && defaults && defaults != made.resources)
        made.resources->SetParent(defaults);
    return made;
}

TextAppearanceForm NewTextAppearanceForm(WidgetAnnotation& widget, Repository& repository,
                                         const std::shared_ptr<PageRepository>& defaults)
{
    std::shared_ptr<RasterImage> element;
    widget.CreateAppearanceForm(element, widget.GetAppearances().GetDefaultNormal());
    return TextAppearanceOf(std::move(element), repository, defaults);
}

void ReadTextAppearance(WidgetAnnotation& widget, const CAString& da, GraphicsState& state,
                        CText_Params& textState, const TextAppearanceForm& appearance, Repository& repository)
{
    bool usable = false;
    if (!da.IsEmpty()) {
        try {
            widget.ParseDefaultAppearance(da, state, textState, appearance.form);
            usable = ResolveFont(textState, *appearance.resources);
        } catch (const CZelk_Exception&) {
            usable = false;
        }
    }
    if (!usable)
        UseFallbackFont(state, textState, repository, *appearance.resources);
    widget.ApplyTextAttributes(state, textState, appearance.form);
    ResolveFont(textState, *appearance.resources);
}

float TextFrameWidth(const WidgetAnnotation& widget)
{
    if (widget.GetBorderStyleRecord())
        return widget.GetBorderStyleRecord()->GetWidth();
    if (widget.GetBorder() && widget.GetBorder()->width >= 0.0f)
        return widget.GetBorder()->width;
    return 1.0f;
}

std::shared_ptr<ClipList> RectangleClip(Repository& repository, float x, float y, float width, float height)
{
    auto clipPath = std::make_shared<VectorImage>(GraphicsState(repository));
    clipPath->AddSubpathElement(std::make_unique<CPE_Rect>(x, y, width, height));
    const CPOP_W winding;
    clipPath->SetClipOperator(&winding);
    auto clips = std::make_shared<ClipList>();
    clips->Add(std::make_shared<CVector_Clip_Object>(std::move(clipPath)));
    return clips;
}

void ReleaseAppearanceContent(const WidgetAnnotation& widget)
{
    if (const std::shared_ptr<RasterImage> appearance = widget.GetAppearanceStream())
        if (const auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()))
            form->ReleaseContent();
}

Point PageToAppearance(const WidgetAnnotation& widget, const Point& point)
{
    Matrix toAppearance = widget.AppearanceToPage();
    toAppearance.Invert();
    Point inside = point;
    toAppearance.TransformPoint(inside);
    return inside;
}

Rectangle CaretRectOnPage(VariableText& text, const WidgetAnnotation& widget)
{
    Rectangle caret = text.GetCaretRect();
    widget.AppearanceToPage().TransformRect(caret);
    return caret;
}

int32_t HitTestOnPage(VariableText& text, const WidgetAnnotation& widget, const Point& point)
{
    return text.HitTest(PageToAppearance(widget, point));
}

void DrawWithText(WidgetAnnotation& widget, VariableText& text, bool bound, Canvas& canvas, bool showHidden)
{
    if (bound) {
        ReleaseAppearanceContent(widget);
        text.Layout();
    }
    widget.WidgetAnnotation::Draw(canvas, showHidden);
    if (showHidden || !bound)
        return;
    canvas.SaveState();
    CanvasStateGuard guard(&canvas);
    Matrix::Multiply(widget.AppearanceToPage(), canvas.GetMatrix(), canvas.MatrixRef());
    text.DrawSelection(canvas);
}

} // namespace Zelk
