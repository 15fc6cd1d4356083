#include "engine/interactive/widgets/TextWidgetAnnotation.h"

#include <cmath>
#include <vector>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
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
#include "engine/interactive/widgets/WidgetText.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

namespace {

// How far the clip lies inside the widget's edge.
constexpr float kClipInset = 0.5f;
// The auto size of a single line is this share of the widget's height.
constexpr float kSingleLineShare = 0.7f;
// The auto size of a multiline widget is this share of its height, a line apart.
constexpr float kMultilineShare = 0.0625f;
// A multiline text of auto size too long for its box is set smaller in these steps, down to this.
constexpr float kFitStep = 0.25f;
constexpr float kMinFittedSize = 2.0f;

// The lines between a comb's cells, in the frame's colour and width, as readers draw them; none
// for cells narrower than a point.
void DrawCombDividers(XObjectForm& form, Repository& repository, const std::shared_ptr<Color>& colour,
                      float lineWidth, uint32_t cells, const Extent& box)
{
    const std::shared_ptr<PageElementSequence> content = form.GetContent();
    if (!content || !colour || lineWidth <= 0.0f || cells < 2 || static_cast<float>(cells) > box.width)
        return;
    GraphicsState state(repository);
    state.strokeColorSpace = colour->GetColorSpace();
    state.strokeColor = colour;
    state.lineWidth = lineWidth;
    auto lines = std::make_unique<VectorImage>(state);
    lines->SetPaintCode(EPOP_S);
    for (uint32_t cell = 1; cell < cells; ++cell) {
        const float x = box.width * static_cast<float>(cell) / static_cast<float>(cells);
        lines->AddSubpathElement(std::make_unique<CPE_Move>(x, 0.0f));
        lines->AddSubpathElement(std::make_unique<CPE_Line>(x, box.height));
    }
    content->Add(std::move(lines));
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

    const TextAppearanceForm appearance = NewTextAppearanceForm(*this, *repository, defaults);
    const std::shared_ptr<XObjectForm>& form = appearance.form;
    if (!form)
        return;
    SelectAppearance(appearance.element);
    GetAppearances().SetDefaultNormal(appearance.element);
    // A comb's cells divide the whole width, frame included, as readers divide it.
    const bool comb = (field->GetFlags() & FieldFlags::kComb) != 0 && field->GetMaxLen() > 0 &&
                      !IsMultiline() && !IsPassword();
    if (comb)
        DrawCombDividers(*form, *repository, GetBorderColor(), TextFrameWidth(*this),
                         static_cast<uint32_t>(field->GetMaxLen()), AppearanceSize());

    GraphicsState state(*repository);
    CText_Params textState;
    ReadTextAppearance(*this, appearanceString, state, textState, appearance, *repository);
    // Every character of the value is drawn, in another font where the appearance string's
    // cannot show one, and in runs of several fonts where no one font shows them all; a password
    // shows only asterisks.
    std::vector<CZelk_Font> fonts;
    if (!IsPassword() &&
        !UseFontShowingText(field->GetValue(), state, textState, appearance, *repository, defaults))
        fonts = FontsShowingText(field->GetValue(), state, textState, appearance, *repository, defaults);

    const Extent box = AppearanceSize();
    const float width = box.width;
    const float height = box.height;
    const bool multiline = IsMultiline();
    float size = textState.GetFont().GetSize();
    const bool autoSize = size == 0.0f;
    if (autoSize) {
        size = AutoFontSize(height, multiline);
        textState.GetFont().SetSize(size);
    }

    // The clip is the run's: text objects write the clips of their first run before BT.
    const std::shared_ptr<ClipList> clips =
        RectangleClip(*repository, kClipInset, kClipInset, width - kClipInset, height - kClipInset);
    state.clipList = clips;

    const float inset = TextFrameWidth(*this) + 1.0f;
    const float baseline = multiline ? height - size * kLineSpacing : (height - size) * 0.5f;
    state.ctm = Matrix(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, baseline);
    auto text = std::make_unique<TextObject>(clips);
    TextObject* lines = text.get();
    text->Add(std::make_unique<CPhrase>(state, lines, textState));

    const float side = comb ? 0.0f : inset;
    Init(lines, CUString(), Rectangle::ConstructFromValues(side, height - inset, width - side, inset),
         multiline, field->GetQuadding());
    SetPasswordMode(IsPassword());
    SetFonts(std::move(fonts));
    SetLayoutDirty();
    auto marked = std::make_unique<BMCElement>(CAString("Tx"));
    marked->Add(std::move(text));
    form->GetContent()->Add(std::move(marked));

    SetMaxLength(static_cast<uint32_t>(std::max(field->GetMaxLen(), 0)));
    SetComb(comb);
    VariableText::SetText(field->GetValue());
    // An automatic size of a multiline field is the largest, up to the usual one, at which the
    // wrapped text fits the box: a long text is set smaller rather than run past the box.
    m_fitsMultiline = autoSize && multiline;
    if (m_fitsMultiline) {
        while (size > kMinFittedSize && GetLineCount() > GetVisibleLineCount()) {
            size = std::max(size - kFitStep, kMinFittedSize);
            textState.GetFont().SetSize(size);
            state.ctm = Matrix(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, height - size * kLineSpacing);
            while (!lines->IsEmpty())
                lines->DeletePhraseAt(lines->Count() - 1);
            lines->Add(std::make_unique<CPhrase>(state, lines, textState));
            SetLayoutDirty();
        }
    }
    form->ReleaseContent();
}

void TextWidgetAnnotation::SetText(const CUString& text)
{
    EnsureBuilt();
    if (text == GetText())
        return;
    VariableText::SetText(text);
    // A text that the appearance's font cannot show whole is laid out anew, in a font that can;
    // one of automatic size on several lines is fitted to the box anew.
    if (m_fitsMultiline || (!IsPassword() && GetTextObject() && GetTextObject()->Count() > 0 &&
                            !ShowsEveryCharacter(text, *GetTextObject()->At(0))))
        BuildAppearance();
    ReleaseAppearanceContent(*this);
    SetModified(true);
}

std::unique_ptr<PDFObjectReference> TextWidgetAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                      const PDFObject* related)
{
    // A value set and saved without being drawn is laid out now, so the appearance written
    // shows it.
    if (GetTextObject()) {
        ReleaseAppearanceContent(*this);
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
    DrawWithText(*this, *this, GetTextObject() != nullptr, canvas, showHidden);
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
    return CaretRectOnPage(*this, *this);
}

int32_t TextWidgetAnnotation::SetAnchorAt(const Point& point)
{
    EnsureBuilt();
    const int32_t anchor = HitTestOnPage(*this, *this, point);
    SetSelectionAnchor(anchor);
    return anchor;
}

void TextWidgetAnnotation::SetCaretAt(const Point& point)
{
    EnsureBuilt();
    SetCaretPosition(HitTestOnPage(*this, *this, point));
}

} // namespace Zelk
