// The widget wrapper's look and flag accessors, as the form properties and the field tools use them.
#include <algorithm>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"
#include "app/shell/core/FontStyle.h"
#include "app/shell/core/FontsManager.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "platform/codepage/CodePage.h"

namespace Zelk::Gui {

namespace {

// Packs red in the low byte and blue in the third, the reverse of ARGB: 0xFFFF8000 (red 255, green
// 128, blue 0) gives 0x000080FF. A missing colour gives 0, the same as black, so a caller that
// must tell them apart tests the pointer first.
uint32_t ColourRefOf(const std::shared_ptr<Color>& colour)
{
    if (!colour)
        return 0;
    const uint32_t argb = colour->ToARGB(1.0f);
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

// A grey (three equal components) as DeviceGray, any other colour as DeviceRGB, in the spaces of
// the loaded document; null without one.
std::shared_ptr<Color> ColourOf(App::PDFDocument* document, uint32_t colorRef)
{
    // Document, engine document and repository are each tested. When one is missing the setters
    // hand null to the widget, the same argument SetTransparentBackground uses.
    Document* engine = document ? document->GetEngineDocument() : nullptr;
    Repository* repository = engine ? engine->GetRepository() : nullptr;
    if (!repository)
        return nullptr;
    // Components come out low byte first: 0x000080FF becomes 1.0, 0.502, 0.0, while 0x808080 takes
    // the grey branch with the single level 128 / 255.
    const uint32_t red = colorRef & 0xFFu;
    const uint32_t green = (colorRef >> 8) & 0xFFu;
    const uint32_t blue = (colorRef >> 16) & 0xFFu;
    if (red == green && green == blue)
        return std::make_shared<ColorDeviceGray>(repository->GetColorSpaces().GetDeviceGray(),
                                                 static_cast<float>(red) / 255.0f);
    return std::make_shared<ColorDeviceRGB>(
        repository->GetColorSpaces().GetDeviceRGB(), static_cast<float>(red) / 255.0f,
        static_cast<float>(green) / 255.0f, static_cast<float>(blue) / 255.0f);
}

// The name suffix of a style the engine's font lookup reads ("Face,Bold").
std::u16string_view StyleSuffix(uint32_t style)
{
    // The whole value is compared, not its bits, so a style outside these three leaves the face
    // name bare.
    switch (style) {
    case App::kFontStyleBold:
        return u",Bold";
    case App::kFontStyleItalic:
        return u",Italic";
    case App::kFontStyleBoldItalic:
        return u",BoldItalic";
    default:
        return u"";
    }
}

} // namespace

// Setters that alter the geometry call UpdateLayout before this, so that the repaint finds the new
// layout. Without a view only the document is marked.
void GUIWidgetAnnotation::Changed()
{
    if (WrapperHost* view = GetView())
        view->Invalidate();
    MarkModified();
}

// ---- Shown and the field's flags ----

void GUIWidgetAnnotation::SetShown(bool shown)
{
    // The two directions are not mirror images: hiding adds only the hidden flag, showing clears
    // both hidden and no-view. The other annotation flags are kept.
    const int32_t flags = m_widget->GetFlags();
    m_widget->SetFlags(shown ? flags & ~(Annotation::kFlagHidden | Annotation::kFlagNoView)
                             : flags | Annotation::kFlagHidden);
    Changed();
}

bool GUIWidgetAnnotation::IsRequired() const
{
    return GetField() && m_widget->IsRequired();
}

bool GUIWidgetAnnotation::IsNoExport() const
{
    // A widget without a field counts as not exported, whereas IsRequired answers false for it.
    return !GetField() || m_widget->IsNoExport();
}

void GUIWidgetAnnotation::SetReadOnly(bool on)
{
    if (!GetField())
        return;
    m_widget->SetReadOnly(on);
    MarkModified();
}

void GUIWidgetAnnotation::SetRequired(bool on)
{
    if (!GetField())
        return;
    m_widget->SetRequired(on);
    MarkModified();
}

void GUIWidgetAnnotation::SetNoExport(bool on)
{
    if (!GetField())
        return;
    m_widget->SetNoExport(on);
    MarkModified();
}

// ---- Border and highlight ----

float GUIWidgetAnnotation::GetBorderWidth() const
{
    return m_widget->GetBorderWidth();
}

void GUIWidgetAnnotation::SetBorderWidth(float width)
{
    // The layout depends on the border, since a text widget's scroll bar sits inside it. A change
    // of style alone skips the layout step.
    m_widget->SetBorderWidth(width);
    UpdateLayout();
    Changed();
}

int32_t GUIWidgetAnnotation::GetBorderStyle() const
{
    return m_widget->GetBorderStyle();
}

void GUIWidgetAnnotation::SetBorderStyle(int32_t style)
{
    m_widget->SetBorderStyle(style);
    Changed();
}

int32_t GUIWidgetAnnotation::GetHighlightMode() const
{
    return m_widget->GetHighlight();
}

void GUIWidgetAnnotation::SetHighlightMode(int32_t mode)
{
    m_widget->SetHighlight(mode);
    Changed();
}

// ---- Colours ----

uint32_t GUIWidgetAnnotation::GetBorderColor() const
{
    return ColourRefOf(m_widget->GetBorderColor());
}

void GUIWidgetAnnotation::SetBorderColor(uint32_t colorRef)
{
    m_widget->SetBorderColor(ColourOf(GetLoadedDocument(), colorRef));
    Changed();
}

uint32_t GUIWidgetAnnotation::GetBackgroundColor() const
{
    // ColourRefOf would return 0 for a missing colour as well as for black, so absence is tested
    // here and reported as kNoBackground.
    const std::shared_ptr<Color> colour = m_widget->GetBackgroundColor();
    return colour ? ColourRefOf(colour) : kNoBackground;
}

void GUIWidgetAnnotation::SetBackgroundColor(uint32_t colorRef)
{
    m_widget->SetBackgroundColor(ColourOf(GetLoadedDocument(), colorRef));
    Changed();
}

bool GUIWidgetAnnotation::IsBackgroundTransparent() const
{
    return !m_widget->GetBackgroundColor();
}

void GUIWidgetAnnotation::SetTransparentBackground(bool transparent)
{
    // No earlier colour is remembered, so turning transparency off paints the background white.
    // SetBackgroundColor already ends in Changed, hence the early return.
    if (!transparent) {
        SetBackgroundColor(0xFFFFFF);
        return;
    }
    m_widget->SetBackgroundColor(nullptr);
    Changed();
}

// ---- Text attributes ----

std::u16string GUIWidgetAnnotation::GetFontName() const
{
    return Platform::AnsiToWide(m_widget->GetTextAttributes().fontName.Str());
}

void GUIWidgetAnnotation::SetFont(const std::u16string& face)
{
    SetFontFrom(App::FontsManager::Instance(), face);
}

void GUIWidgetAnnotation::SetFontFrom(const App::FontsManager& fonts, const std::u16string& face)
{
    std::u16string name = face;
    // The style returned for the name is dropped, because m_fontStyle decides which suffix is
    // appended below. SetFontStyle passes the stored name back in, where it may already read like
    // "Face,Bold".
    App::GetFontStyleFromName(name);
    // When the face shares no style bit with m_fontStyle, the member itself falls back to regular,
    // so later SetFont calls start from regular too.
    if ((static_cast<uint32_t>(fonts.GetFontStyles(name)) & m_fontStyle) == 0)
        m_fontStyle = App::kFontStyleRegular;
    // The attributes are read, altered and written back as a whole, which keeps the text colour.
    // The style travels in the name suffix, so the separate style is zeroed, and a negative size
    // is raised to 0.
    TextAttributes attributes = m_widget->GetTextAttributes();
    attributes.fontName = CAString(Platform::WideToAnsi(name + std::u16string(StyleSuffix(m_fontStyle))));
    attributes.secondName = CAString();
    attributes.style = 0;
    attributes.size = std::max(attributes.size, 0.0f);
    m_widget->SetTextAttributes(attributes);
    UpdateLayout();
    Changed();
}

void GUIWidgetAnnotation::SetFontStyle(uint32_t style)
{
    // The style must be stored before SetFont, which reads it from the member. While no font name
    // is set, it simply waits for the next SetFont.
    m_fontStyle = style;
    if (!m_widget->GetTextAttributes().fontName.IsEmpty())
        SetFont(GetFontName());
}

float GUIWidgetAnnotation::GetFontSize() const
{
    return m_widget->GetTextAttributes().size;
}

void GUIWidgetAnnotation::SetFontSize(float size)
{
    TextAttributes attributes = m_widget->GetTextAttributes();
    attributes.size = size;
    m_widget->SetTextAttributes(attributes);
    UpdateLayout();
    Changed();
}

uint32_t GUIWidgetAnnotation::GetTextColor() const
{
    // The attributes hold ARGB. Alpha is dropped and red and blue change places: 0xFF112233 reads
    // as 0x00332211.
    const uint32_t argb = m_widget->GetTextAttributes().color;
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

void GUIWidgetAnnotation::SetTextColor(uint32_t colorRef)
{
    TextAttributes attributes = m_widget->GetTextAttributes();
    // The inverse of GetTextColor with alpha forced to opaque: 0x00332211 is stored as 0xFF112233.
    attributes.color =
        0xFF000000u | ((colorRef & 0xFFu) << 16) | (colorRef & 0xFF00u) | ((colorRef >> 16) & 0xFFu);
    m_widget->SetTextAttributes(attributes);
    Changed();
}

// ---- Tip ----

std::u16string GUIWidgetAnnotation::GetTooltip() const
{
    // The tip is the field's alternate name, not the widget's, so widgets of one field share it.
    const std::shared_ptr<FormField> field = GetField();
    return field ? field->GetAlternateName().Str() : std::u16string();
}

void GUIWidgetAnnotation::SetTooltip(const std::u16string& tip)
{
    if (const std::shared_ptr<FormField> field = GetField())
        field->SetAlternateName(CUString(tip));
}

} // namespace Zelk::Gui
