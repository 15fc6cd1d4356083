// The frame every widget draws under its content, the appearance forms that start from it, and the
// drawing of a widget on the page with its highlighting (WidgetAnnotation, declared in
// WidgetAnnotation.h).
#include <algorithm>
#include <cmath>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

namespace {

// The gray levels of the shaded bands: (upper-left, lower-right) for beveled and for inset.
constexpr float kBevelLight = 1.0f;
constexpr float kBevelShadow = 0.5f;

std::unique_ptr<VectorImage> FilledPolygon(const GraphicsState& state, const Point& origin,
                                           std::initializer_list<Point> points)
{
    auto band = std::make_unique<VectorImage>(state);
    band->SetPaintCode(EPOP_f);
    bool first = true;
    for (const Point& point : points) {
        if (first)
            band->AddSubpathElement(std::make_unique<CPE_Move>(origin.x + point.x, origin.y + point.y));
        else
            band->AddSubpathElement(std::make_unique<CPE_Line>(origin.x + point.x, origin.y + point.y));
        first = false;
    }
    return band;
}

// A band of the graphics state with a fill in the gray level.
std::unique_ptr<VectorImage> Band(const GraphicsState& frameState, const std::shared_ptr<ColorSpace>& gray,
                                  float level, const Point& origin, std::initializer_list<Point> points)
{
    GraphicsState state(frameState);
    if (gray) {
        const float components[] = {level};
        state.fillColorSpace = gray;
        state.fillColor = gray->MakeColorFromComponents(components);
    }
    return FilledPolygon(state, origin, points);
}

Extent AbsoluteSize(const Rectangle& rect)
{
    return {std::fabs(rect.x2 - rect.x1), std::fabs(rect.y2 - rect.y1)};
}

// R as quarter turns 0 to 3; an R that is no multiple of 90 is none.
int32_t QuarterTurns(int32_t rotation)
{
    const int32_t degrees = (rotation % 360 + 360) % 360;
    return degrees % 90 == 0 ? degrees / 90 : 0;
}

} // namespace

Extent WidgetAnnotation::AppearanceSize() const
{
    const Extent size = AbsoluteSize(GetRect());
    return QuarterTurns(m_rotation) % 2 == 1 ? Extent{size.height, size.width} : size;
}

Matrix WidgetAnnotation::AppearanceMatrix() const
{
    const Extent size = AbsoluteSize(GetRect());
    switch (QuarterTurns(m_rotation)) {
    case 1:
        return Matrix(0.0f, 1.0f, -1.0f, 0.0f, size.width, 0.0f);
    case 2:
        return Matrix(-1.0f, 0.0f, 0.0f, -1.0f, size.width, size.height);
    case 3:
        return Matrix(0.0f, -1.0f, 1.0f, 0.0f, 0.0f, size.height);
    default:
        return Matrix();
    }
}

Matrix WidgetAnnotation::AppearanceToPage() const
{
    Matrix matrix = AppearanceMatrix();
    const Rectangle& rect = GetRect();
    matrix.Translate(std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), false);
    return matrix;
}

std::shared_ptr<PageRepository> WidgetAnnotation::ResourcesOfNewForm() const
{
    Repository* repository = GetDocument().GetRepository();
    if (!repository)
        return nullptr;
    auto resources = std::make_shared<PageRepository>(repository);
    if (const std::shared_ptr<FormField> field = GetField())
        if (AcroForm* form = field->GetForm())
            if (form->GetDefaultResources())
                resources->SetParent(form->GetDefaultResources());
    return resources;
}

std::shared_ptr<ColorSpace> WidgetAnnotation::GrayForBands() const
{
    if (const std::shared_ptr<FormField> field = GetField())
        if (AcroForm* form = field->GetForm())
            if (const std::shared_ptr<PageRepository>& defaults = form->GetDefaultResources())
                if (auto gray = std::dynamic_pointer_cast<ColorSpace>(
                        defaults->GetResource(CAString("DeviceGray"), ERK_ColorSpace)))
                    return gray;
    // A widget no field claims has no DR: the document's own DeviceGray serves.
    Repository* repository = GetDocument().GetRepository();
    return repository ? repository->GetColorSpaces().GetDeviceGray() : nullptr;
}

void WidgetAnnotation::DrawBackgroundAndBorder(const std::shared_ptr<XObjectForm>& form)
{
    Repository* repository = GetDocument().GetRepository();
    if (!form || !repository || (!m_borderColor && !m_backgroundColor))
        return;
    std::shared_ptr<PageElementSequence> content = form->GetContent();
    if (!content) {
        content = std::make_shared<PageElementSequence>();
        form->SetContent(content);
    }
    const Extent size = AppearanceSize();
    const float width = size.width;
    const float height = size.height;
    // The frame is drawn from the box's lower left corner: the origin for the forms made here, and
    // wherever a form read from a file put its box, so that the frame shows inside it.
    const Rectangle box = form->GetBox();
    const Point origin = box.x1 != box.x2 && box.y1 != box.y2
                             ? Point{std::min(box.x1, box.x2), std::min(box.y1, box.y2)}
                             : Point{0.0f, 0.0f};

    auto owned = std::make_unique<VectorImage>(GraphicsState(*repository));
    VectorImage& frame = *owned;
    GraphicsState& state = frame.GetState();
    frame.SetPaintCode(m_borderColor && m_backgroundColor ? EPOP_B : m_backgroundColor ? EPOP_f : EPOP_S);
    if (m_borderColor) {
        state.strokeColorSpace = m_borderColor->GetColorSpace();
        state.strokeColor = m_borderColor;
    }
    if (m_backgroundColor) {
        state.fillColorSpace = m_backgroundColor->GetColorSpace();
        state.fillColor = m_backgroundColor;
    }
    content->Add(std::move(owned));

    if (m_borderStyle) {
        state.lineWidth = m_borderStyle->GetWidth();
        switch (m_borderStyle->GetStyle()) {
        case BorderStyle::kDashed:
            state.dashArray.insert(state.dashArray.end(), m_borderStyle->GetDashArray().begin(),
                                   m_borderStyle->GetDashArray().end());
            break;
        case BorderStyle::kBeveled:
        case BorderStyle::kInset: {
            // The band offsets are fixed whatever the border width.
            const std::shared_ptr<ColorSpace> gray = GrayForBands();
            const bool beveled = m_borderStyle->GetStyle() == BorderStyle::kBeveled;
            content->Add(Band(state, gray, beveled ? kBevelLight : kBevelShadow, origin,
                              {{1.0f, 1.0f},
                               {1.0f, height - 1.0f},
                               {width - 1.0f, height - 1.0f},
                               {width - 2.0f, height - 2.0f},
                               {2.0f, height - 2.0f},
                               {2.0f, 2.0f}}));
            content->Add(Band(state, gray, beveled ? kBevelShadow : kBevelLight, origin,
                              {{1.0f, 1.0f},
                               {width - 1.0f, 1.0f},
                               {width - 1.0f, height - 1.0f},
                               {width - 2.0f, height - 2.0f},
                               {width - 2.0f, 2.0f},
                               {2.0f, 2.0f}}));
            break;
        }
        case BorderStyle::kUnderline: {
            auto underline = std::make_unique<VectorImage>(state);
            underline->SetPaintCode(EPOP_S);
            underline->AddSubpathElement(std::make_unique<CPE_Move>(origin.x, origin.y - 1.0f));
            underline->AddSubpathElement(std::make_unique<CPE_Line>(origin.x + width, origin.y - 1.0f));
            content->Add(std::move(underline));
            state.lineWidth = 0.0f;
            break;
        }
        default:
            break;
        }
    } else {
        state.lineWidth = GetBorder()->width;
        state.dashArray = GetBorder()->dash;
        state.dashPhase = 0.0f;
    }

    const float line = state.lineWidth;
    frame.AddSubpathElement(std::make_unique<CPE_Rect>(origin.x + line / 2.0f, origin.y + line / 2.0f,
                                                       width - line, height - line));
}

void WidgetAnnotation::CreateAppearanceForm(std::shared_ptr<RasterImage>& out,
                                            const std::shared_ptr<RasterImage>& existing)
{
    Repository* repository = GetDocument().GetRepository();
    if (!repository)
        return;
    std::shared_ptr<XObjectForm> form =
        existing ? std::dynamic_pointer_cast<XObjectForm>(existing->GetXObject()) : nullptr;
    if (!form) {
        form = std::make_shared<XObjectForm>();
        form->SetResources(ResourcesOfNewForm());
    }
    form->SetContent(std::make_shared<PageElementSequence>());
    const Extent size = AppearanceSize();
    form->SetBox(Rectangle::ConstructFromValues(0.0f, size.height, size.width, 0.0f));
    // A form read from the file may have been turned another way; the new content is turned by R.
    form->SetFormMatrix(AppearanceMatrix());
    DrawBackgroundAndBorder(form);
    // The content is new: the form is written anew and drawn from it.
    form->ReleaseContent();
    out = std::make_shared<RasterImage>(CAString(), form, GraphicsState(*repository));
}

std::shared_ptr<XObjectForm> WidgetAnnotation::FormForState()
{
    const CAString state = GetAppearanceState();
    std::shared_ptr<RasterImage> element = GetAppearances().GetNormal(state);
    if (!element) {
        Repository* repository = GetDocument().GetRepository();
        if (!repository)
            return nullptr;
        // A form of the Rect's size with resources of its own: an empty box would draw nothing,
        // and a form without resources writes no content.
        auto form = std::make_shared<XObjectForm>();
        form->SetResources(ResourcesOfNewForm());
        const Extent size = AppearanceSize();
        form->SetBox(Rectangle::ConstructFromValues(0.0f, size.height, size.width, 0.0f));
        form->SetFormMatrix(AppearanceMatrix());
        element = std::make_shared<RasterImage>(state, std::move(form), GraphicsState(*repository));
    }
    SelectAppearance(element);
    return std::dynamic_pointer_cast<XObjectForm>(element->GetXObject());
}

void WidgetAnnotation::BuildAppearance()
{
    if (const std::shared_ptr<XObjectForm> form = FormForState()) {
        const bool removed = RemoveBaseFrame(form->GetContent());
        const std::shared_ptr<PageElementSequence> before = form->GetContent();
        const int32_t kept = before ? before->Count() : 0;
        DrawBackgroundAndBorder(form);
        const std::shared_ptr<PageElementSequence> framed = form->GetContent();
        if (framed) {
            for (int32_t i = kept; i < framed->Count(); ++i)
                m_baseFrame.push_back(framed->At(i));
            m_baseFrameContent = framed;
        }
        // A form whose content changed is drawn and written anew; one left as it was keeps its
        // stream.
        if (removed || !m_baseFrame.empty())
            form->ReleaseContent();
    }
    if (const std::shared_ptr<RasterImage> current = GetAppearanceStream())
        GetAppearances().SetNormal(GetAppearanceState(), current);
}

bool WidgetAnnotation::RemoveBaseFrame(const std::shared_ptr<PageElementSequence>& content)
{
    std::vector<const PageElement*> frame;
    frame.swap(m_baseFrame);
    if (!content || frame.empty() || content != m_baseFrameContent.lock())
        return false;
    const auto size = static_cast<int32_t>(frame.size());
    for (int32_t start = 0; start + size <= content->Count(); ++start) {
        bool whole = true;
        for (int32_t i = 0; i < size && whole; ++i)
            whole = content->At(start + i) == frame[static_cast<size_t>(i)];
        if (!whole)
            continue;
        for (int32_t i = 0; i < size; ++i)
            content->RemoveAt(start);
        return true;
    }
    return false;
}

void WidgetAnnotation::Draw(Canvas& canvas, bool showHidden)
{
    Annotation::Draw(canvas, showHidden);
    if (!showHidden && GetAppearanceMode() == kModeDown && m_highlight == kHighlightInvert)
        canvas.InvertQuadrangle(Quadrangle(GetRect()), Matrix());
}

void WidgetAnnotation::DrawOutline(Canvas& canvas)
{
    uint32_t argb = 0xFF000000u;
    if (m_borderColor)
        argb = m_borderColor->ToARGB(1.0f);
    else if (const std::shared_ptr<Color> color = GetColor())
        argb = color->ToARGB(1.0f);
    if (GetAppearanceMode() == kModeDown && m_highlight == kHighlightOutline)
        argb = ~argb | 0xFF000000u;
    const std::shared_ptr<Pen> pen = canvas.CreatePen(argb, 0.0f);
    // The canvas puts a rectangle's y2 where the box starts and extends it by the height toward
    // growing y: in page space (y up) that is the bottom, so the outline lies on the Rect itself.
    const Rectangle& rect = GetRect();
    const Extent size = AbsoluteSize(rect);
    const float left = std::min(rect.x1, rect.x2);
    const float bottom = std::min(rect.y1, rect.y2);
    canvas.StrokeRectangle(
        Rectangle::ConstructFromValues(left, bottom, left + size.width, bottom + size.height), *pen,
        Matrix());
}

} // namespace Zelk
