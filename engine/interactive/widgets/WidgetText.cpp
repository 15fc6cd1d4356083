#include "engine/interactive/widgets/WidgetText.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/interactive/annotations/BorderProps.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/widgets/VariableText.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "platform/fonts/SystemFonts.h"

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

// The characters of the text a font has to show: each once, beyond the space, a pair of
// surrogates as the character it makes (a lone surrogate shows nothing and is left out).
std::u32string CharactersToShow(const CUString& text)
{
    std::u32string characters;
    const std::u16string_view units = text.View();
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        if (c > 0x20 && characters.find(c) == std::u32string::npos)
            characters.push_back(c);
    }
    std::sort(characters.begin(), characters.end());
    return characters;
}

// Whether the run's font shows every one of the characters.
bool RunShowsAll(const CPhrase& run, const std::u32string& characters)
{
    const std::shared_ptr<FontResource>& font = run.GetTextState().GetFont().GetFont();
    if (!font)
        return false;
    const bool composite = font->GetFontKind() == FontKind::Type0;
    return std::all_of(characters.begin(), characters.end(), [&](char32_t c) {
        // A simple font's code is one byte, and the character it shows is the one asked for: a
        // code found by another route (the value itself, cut to a byte) shows another.
        const uint32_t code = run.CodeForUnicode(static_cast<uint32_t>(c));
        if (!composite && (code > 0xFF || font->GetUnicode(code) != static_cast<uint32_t>(c)))
            return false;
        return run.CanShowChar(static_cast<uint32_t>(c));
    });
}

// Whether the font shows every one of the characters.
bool ShowsAll(const std::shared_ptr<FontResource>& font, const CAString& name,
              const std::u32string& characters, const GraphicsState& state, const CText_Params& textState)
{
    if (!font)
        return false;
    CText_Params probeState = textState;
    const float size = textState.GetFont().GetSize();
    probeState.SetFont(CZelk_Font::ConstructFromResource(name, font));
    probeState.GetFont().SetSize(size);
    try {
        return RunShowsAll(CPhrase(state, nullptr, probeState), characters);
    } catch (const CZelk_Exception&) {
        // A font that cannot be read shows nothing.
        return false;
    }
}

} // namespace

bool ShowsEveryCharacter(const CUString& text, const CPhrase& run)
{
    const std::u32string characters = CharactersToShow(text);
    try {
        return characters.empty() || RunShowsAll(run, characters);
    } catch (const CZelk_Exception&) {
        return false;
    }
}

namespace {

struct NamedFont
{
    CAString name;
    std::shared_ptr<FontResource> font;
};

// The first font of DR (in name order) that shows every one of the characters; else the
// installed TrueType font that fontconfig finds for them, made a composite font and named as DR
// (or the form's resources) would enter it. Nothing when no font shows them all.
std::optional<NamedFont> FindFontShowing(const std::u32string& characters, const GraphicsState& state,
                                         const CText_Params& textState, const TextAppearanceForm& appearance,
                                         Repository& repository,
                                         const std::shared_ptr<PageRepository>& defaults)
{
    if (defaults) {
        for (const CAString& candidate : defaults->GetNamesOfKind(ERK_Font)) {
            std::shared_ptr<FontResource> resource;
            try {
                resource =
                    std::dynamic_pointer_cast<FontResource>(defaults->GetResource(candidate, ERK_Font));
            } catch (const CZelk_Exception&) {
                continue;
            }
            if (ShowsAll(resource, candidate, characters, state, textState))
                return NamedFont{candidate, std::move(resource)};
        }
    }
    const std::optional<Platform::SystemFontFile> file = Platform::FindSystemFontForCharacters(characters);
    if (!file || file->faceIndex != 0)
        return std::nullopt;
    PDFObjectName request{CAString(file->path)};
    auto font = std::dynamic_pointer_cast<FontResource>(repository.GetResource(&request, ERK_Font, 0));
    if (!ShowsAll(font, CAString(), characters, state, textState))
        return std::nullopt;
    CAString name = defaults ? defaults->GetName(font) : appearance.resources->GetName(font);
    return NamedFont{std::move(name), std::move(font)};
}

// The font entered in the form's resources under its name, at the size.
CZelk_Font Entered(NamedFont found, float size, const TextAppearanceForm& appearance)
{
    appearance.resources->PutResource(found.name, found.font);
    CZelk_Font font = CZelk_Font::ConstructFromResource(found.name, std::move(found.font));
    font.SetSize(size);
    return font;
}

} // namespace

bool UseFontShowingText(const CUString& text, const GraphicsState& state, CText_Params& textState,
                        const TextAppearanceForm& appearance, Repository& repository,
                        const std::shared_ptr<PageRepository>& defaults)
{
    const std::u32string characters = CharactersToShow(text);
    CZelk_Font& current = textState.GetFont();
    if (characters.empty() || !appearance.resources ||
        ShowsAll(current.GetFont(), current.GetName(), characters, state, textState))
        return false;
    std::optional<NamedFont> found =
        FindFontShowing(characters, state, textState, appearance, repository, defaults);
    if (!found)
        return false;
    current = Entered(std::move(*found), current.GetSize(), appearance);
    return true;
}

std::vector<CZelk_Font> FontsShowingText(const CUString& text, const GraphicsState& state,
                                         const CText_Params& textState, const TextAppearanceForm& appearance,
                                         Repository& repository,
                                         const std::shared_ptr<PageRepository>& defaults)
{
    const CZelk_Font& current = textState.GetFont();
    const float size = current.GetSize();
    std::u32string remaining;
    for (const char32_t c : CharactersToShow(text))
        if (!ShowsAll(current.GetFont(), current.GetName(), std::u32string(1, c), state, textState))
            remaining.push_back(c);
    if (remaining.empty() || !appearance.resources)
        return {};
    std::vector<CZelk_Font> fonts = {current};
    while (!remaining.empty()) {
        // One font for all that is left, else one for the first character left and all else it shows.
        if (std::optional<NamedFont> all =
                FindFontShowing(remaining, state, textState, appearance, repository, defaults)) {
            fonts.push_back(Entered(std::move(*all), size, appearance));
            break;
        }
        std::optional<NamedFont> one =
            FindFontShowing(remaining.substr(0, 1), state, textState, appearance, repository, defaults);
        if (!one) {
            remaining.erase(0, 1);
            continue;
        }
        std::u32string left;
        for (const char32_t c : remaining)
            if (!ShowsAll(one->font, one->name, std::u32string(1, c), state, textState))
                left.push_back(c);
        fonts.push_back(Entered(std::move(*one), size, appearance));
        remaining = std::move(left);
    }
    return fonts.size() > 1 ? fonts : std::vector<CZelk_Font>{};
}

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
