#include "engine/interactive/widgets/TextWidgetAnnotation.h"

#include <cmath>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/VectorClip.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/resources/PageRepository.h"
#include "engine/objects/resources/Repository.h"

namespace Zelk {

namespace {

// How far the clip lies inside the widget's edge.
constexpr float kClipInset = 0.5f;
// The auto size of a single line is this share of the widget's height.
constexpr float kSingleLineShare = 0.7f;
// The auto size of a multiline widget is this share of its height, a line apart.
constexpr float kMultilineShare = 0.0625f;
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
        resources.PutResource(CAString(TextWidgetAnnotation::kFallbackFontName), font);
    textState.SetFont(
        CZelk_Font::ConstructFromResource(CAString(TextWidgetAnnotation::kFallbackFontName), font));
}

} // namespace

TextWidgetAnnotation::TextWidgetAnnotation(Document& document, CPDF_Root& catalog)
    : WidgetAnnotation(document, catalog)
{
}

TextWidgetAnnotation::TextWidgetAnnotation(Document& document, CPDF_Root& catalog, const Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetRect(rect);
    if (Repository* repository = document.GetRepository())
        SetBorderColor(std::make_shared<ColorDeviceGray>(repository->GetColorSpaces().GetDeviceGray(), 0.0f));
}

TextWidgetAnnotation::~TextWidgetAnnotation() = default;

std::shared_ptr<TextFormField> TextWidgetAnnotation::GetTextField() const
{
    return std::dynamic_pointer_cast<TextFormField>(GetField());
}

bool TextWidgetAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!WidgetAnnotation::Load(dictionary, reference))
        return false;
    // The file's own appearance is what every reader shows until the text or its look changes;
    // it is laid out anew at load only when there is none or the form asks for new ones.
    const std::shared_ptr<TextFormField> field = GetTextField();
    const AcroForm* form = field ? field->GetForm() : nullptr;
    if (!GetAppearances().GetDefaultNormal() || (form && form->GetNeedAppearances()))
        BuildAppearance();
    return true;
}

void TextWidgetAnnotation::EnsureBuilt()
{
    if (!GetTextObject())
        BuildAppearance();
}

float TextWidgetAnnotation::AutoFontSize(float height, bool multiline)
{
    if (multiline)
        return std::max(height * kMultilineShare / kLineSpacing, kMinMultilineSize);
    return height * kSingleLineShare;
}

void TextWidgetAnnotation::BuildAppearance()
{
    const std::shared_ptr<TextFormField> field = GetTextField();
    Repository* repository = GetDocument().GetRepository();
    if (!field || !repository) {
        WidgetAnnotation::BuildAppearance();
        return;
    }
    AcroForm* acroForm = field->GetForm();
    const std::shared_ptr<PageRepository> defaults = acroForm ? acroForm->GetDefaultResources() : nullptr;
    CAString appearanceString = field->GetDefaultAppearance();
    if (appearanceString.IsEmpty() && acroForm)
        appearanceString = acroForm->GetDefaultAppearance();

    std::shared_ptr<RasterImage> appearance;
    CreateAppearanceForm(appearance, GetAppearances().GetDefaultNormal());
    const auto form = appearance ? std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()) : nullptr;
    if (!form)
        return;
    SelectAppearance(appearance);
    GetAppearances().SetDefaultNormal(appearance);
    std::shared_ptr<PageRepository> resources = form->GetResources();
    if (!resources) {
        resources = std::make_shared<PageRepository>(repository);
        form->SetResources(resources);
    }
    // A form read from the file names only what it drew itself; the fonts of DA come from DR.
    if (!resources->GetParent() && defaults && defaults != resources)
        resources->SetParent(defaults);

    // The text state of DA; one that cannot be drawn with gives the fallback font.
    GraphicsState state(*repository);
    CText_Params textState;
    bool usable = false;
    if (!appearanceString.IsEmpty()) {
        try {
            ParseDefaultAppearance(appearanceString, state, textState, form);
            usable = ResolveFont(textState, *resources);
        } catch (const CZelk_Exception&) {
            usable = false;
        }
    }
    if (!usable)
        UseFallbackFont(state, textState, *repository, *resources);
    ApplyTextAttributes(state, textState, form);
    ResolveFont(textState, *resources);

    const Extent box = AppearanceSize();
    const float width = box.width;
    const float height = box.height;
    const bool multiline = IsMultiline();
    float size = textState.GetFont().GetSize();
    if (size == 0.0f) {
        size = AutoFontSize(height, multiline);
        textState.GetFont().SetSize(size);
    }

    // The clip is the run's: text objects write the clips of their first run before BT.
    auto clipPath = std::make_shared<VectorImage>(GraphicsState(*repository));
    clipPath->AddSubpathElement(
        std::make_unique<CPE_Rect>(kClipInset, kClipInset, width - kClipInset, height - kClipInset));
    const CPOP_W winding;
    clipPath->SetClipOperator(&winding);
    auto clips = std::make_shared<ClipList>();
    clips->Add(std::make_shared<CVector_Clip_Object>(std::move(clipPath)));
    state.clipList = clips;

    float border = 1.0f;
    if (GetBorderStyleRecord())
        border = GetBorderStyleRecord()->GetWidth();
    else if (GetBorder() && GetBorder()->width >= 0.0f)
        border = GetBorder()->width;
    const float inset = border + 1.0f;
    const float baseline = multiline ? height - size * kLineSpacing : (height - size) * 0.5f;
    state.ctm = Matrix(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, baseline);
    auto text = std::make_unique<TextObject>(clips);
    TextObject* lines = text.get();
    text->Add(std::make_unique<CPhrase>(state, lines, textState));

    Init(lines, CUString(), Rectangle::ConstructFromValues(inset, height - inset, width - inset, inset),
         multiline, field->GetQuadding());
    SetPasswordMode(IsPassword());
    SetLayoutDirty();
    auto marked = std::make_unique<BMCElement>(CAString("Tx"));
    marked->Add(std::move(text));
    form->GetContent()->Add(std::move(marked));

    SetMaxLength(static_cast<uint32_t>(std::max(field->GetMaxLen(), 0)));
    VariableText::SetText(field->GetValue());
    form->ReleaseContent();
}

void TextWidgetAnnotation::SetText(const CUString& text)
{
    EnsureBuilt();
    if (text == GetText())
        return;
    VariableText::SetText(text);
    ReleaseAppearanceContent();
    SetModified(true);
}

void TextWidgetAnnotation::ReleaseAppearanceContent()
{
    if (const std::shared_ptr<RasterImage> appearance = GetAppearanceStream())
        if (const auto form = std::dynamic_pointer_cast<XObjectForm>(appearance->GetXObject()))
            form->ReleaseContent();
}

std::unique_ptr<PDFObjectReference> TextWidgetAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                      const PDFObject* related)
{
    // A value set and saved without being drawn is laid out now, so the appearance written
    // shows it.
    if (GetTextObject()) {
        ReleaseAppearanceContent();
        Layout();
    }
    std::unique_ptr<PDFObjectReference> reference = WidgetAnnotation::SaveSubtype(annots, related);
    if (!GetTextAttributes().IsEmpty())
        if (const std::shared_ptr<TextFormField> field = GetTextField())
            field->SetDefaultAppearance(GetDefaultAppearance());
    return reference;
}

void TextWidgetAnnotation::Draw(Canvas& canvas, bool showHidden)
{
    if (GetTextObject()) {
        ReleaseAppearanceContent();
        Layout();
    }
    WidgetAnnotation::Draw(canvas, showHidden);
    if (showHidden || !GetTextObject())
        return;
    canvas.SaveState();
    CanvasStateGuard guard(&canvas);
    Matrix::Multiply(AppearanceToPage(), canvas.GetMatrix(), canvas.MatrixRef());
    DrawSelection(canvas);
}

Point TextWidgetAnnotation::ToAppearance(const Point& point) const
{
    Matrix toAppearance = AppearanceToPage();
    toAppearance.Invert();
    Point inside = point;
    toAppearance.TransformPoint(inside);
    return inside;
}

bool TextWidgetAnnotation::IsMultiline() const
{
    const std::shared_ptr<FormField> field = GetField();
    return field && (field->GetFlags() & FieldFlags::kMultiline) != 0;
}

bool TextWidgetAnnotation::IsPassword() const
{
    const std::shared_ptr<FormField> field = GetField();
    return field && (field->GetFlags() & FieldFlags::kPassword) != 0;
}

void TextWidgetAnnotation::SetTextFieldFlag(uint32_t flag, bool on)
{
    const std::shared_ptr<FormField> field = GetField();
    if (!field)
        return;
    field->SetFlags(on ? field->GetFlags() | flag : field->GetFlags() & ~flag);
    BuildAppearance();
    SetModified(true);
}

void TextWidgetAnnotation::SetMultiline(bool on)
{
    SetTextFieldFlag(FieldFlags::kMultiline, on);
}

void TextWidgetAnnotation::SetPassword(bool on)
{
    SetTextFieldFlag(FieldFlags::kPassword, on);
}

int32_t TextWidgetAnnotation::GetQuadding() const
{
    const std::shared_ptr<TextFormField> field = GetTextField();
    return field ? field->GetQuadding() : 0;
}

void TextWidgetAnnotation::SetQuadding(int32_t quadding)
{
    const std::shared_ptr<TextFormField> field = GetTextField();
    if (!field)
        return;
    field->SetQuadding(quadding);
    BuildAppearance();
    SetModified(true);
}

CUString TextWidgetAnnotation::GetDefaultValue() const
{
    const std::shared_ptr<TextFormField> field = GetTextField();
    return field ? field->GetDefaultValue() : CUString();
}

void TextWidgetAnnotation::SetDefaultValue(const CUString& value)
{
    if (const std::shared_ptr<TextFormField> field = GetTextField())
        field->SetDefaultValue(value);
}

Rectangle TextWidgetAnnotation::GetCaretRect()
{
    EnsureBuilt();
    Rectangle caret = VariableText::GetCaretRect();
    AppearanceToPage().TransformRect(caret);
    return caret;
}

int32_t TextWidgetAnnotation::SetAnchorAt(const Point& point)
{
    EnsureBuilt();
    const int32_t anchor = HitTest(ToAppearance(point));
    SetSelectionAnchor(anchor);
    return anchor;
}

void TextWidgetAnnotation::SetCaretAt(const Point& point)
{
    EnsureBuilt();
    SetCaretPosition(HitTest(ToAppearance(point)));
}

} // namespace Zelk
