#pragma once

// The parts of a text appearance that the text and choice widgets share: the form their text is
// built into, the font and colour their appearance string gives (with a fallback when it gives
// none that can be drawn), the frame width the text stays inside, and the clip of a rectangle.
// The form and its element belong to the widget's appearance dictionary; the records are the
// caller's.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Canvas;
class CPhrase;
class CZelk_Font;
class ClipList;
class CText_Params;
class GraphicsState;
class PageRepository;
class RasterImage;
class Repository;
class VariableText;
class WidgetAnnotation;
class XObjectForm;

// The name the fallback font is entered under in an appearance's resources.
inline constexpr const char* kFallbackFontName = "Helv";

struct TextAppearanceForm
{
    std::shared_ptr<RasterImage> element;
    std::shared_ptr<XObjectForm> form;
    std::shared_ptr<PageRepository> resources;
};

// The element's form and resources; the resources (made when the form has none) look up in DR
// the names they lack. All null when the element places no form.
TextAppearanceForm TextAppearanceOf(std::shared_ptr<RasterImage> element, Repository& repository,
                                    const std::shared_ptr<PageRepository>& defaults);

// A new normal appearance for the empty state, the present one's form reused with new content;
// its resources look up in DR the names they lack. All null when no form can be made. The caller
// selects the element and stores it.
TextAppearanceForm NewTextAppearanceForm(WidgetAnnotation& widget, Repository& repository,
                                         const std::shared_ptr<PageRepository>& defaults);

// The graphics and text state of the appearance string DA for the form. One that is empty, sets no
// font, names a font that neither the form's resources nor DR hold, or cannot be read gives black
// Helvetica of auto size (entered as kFallbackFontName). The widget's text attributes are applied
// over either.
void ReadTextAppearance(WidgetAnnotation& widget, const CAString& da, GraphicsState& state,
                        CText_Params& textState, const TextAppearanceForm& appearance,
                        Repository& repository);

// Makes the text state's font one that shows every character of the text: the font it has when
// that shows them all; else the first font of DR (in name order) that does; else the installed
// TrueType font that fontconfig finds for them, made a composite font (Identity-H over the
// Unicode values, a character beyond the BMP by a CID of its own, its program embedded as a
// subset, with ToUnicode) and entered in DR, so that
// later appearances find it there. The font goes into the form's resources under its DR name;
// the size stays. When no font shows them all, the font stays. Whether the font changed.
// Whether the run's font shows every character of the text that UseFontShowingText asks about.
bool ShowsEveryCharacter(const CUString& text, const CPhrase& run);
bool UseFontShowingText(const CUString& text, const GraphicsState& state, CText_Params& textState,
                        const TextAppearanceForm& appearance, Repository& repository,
                        const std::shared_ptr<PageRepository>& defaults);
// For a text that no one font shows whole: the text state's font followed by the fonts that show
// the rest (the DR or installed font for all that is left, else for the first character left and
// what else it shows), each entered in the form's resources at the text state's size, for
// VariableText::SetFonts. Empty when the text state's font shows every character, or none other
// shows what it lacks.
std::vector<CZelk_Font> FontsShowingText(const CUString& text, const GraphicsState& state,
                                         const CText_Params& textState, const TextAppearanceForm& appearance,
                                         Repository& repository,
                                         const std::shared_ptr<PageRepository>& defaults);

// The width of the frame the text stays inside: BS W, else the Border width, else 1.
float TextFrameWidth(const WidgetAnnotation& widget);

// A clip of the rectangle at (x, y) of the width and height, non-zero winding.
std::shared_ptr<ClipList> RectangleClip(Repository& repository, float x, float y, float width, float height);

// The form of the widget's current appearance drops what it drew last.
void ReleaseAppearanceContent(const WidgetAnnotation& widget);
// A page point in the space the widget's appearance is laid out in (its turn by MK R undone).
Point PageToAppearance(const WidgetAnnotation& widget, const Point& point);
// The caret's rectangle taken from the appearance form onto the page.
Rectangle CaretRectOnPage(VariableText& text, const WidgetAnnotation& widget);
// The character under the page point.
int32_t HitTestOnPage(VariableText& text, const WidgetAnnotation& widget, const Point& point);
// When the text is bound to the appearance: lays it out (the form drops its old drawing) and, after
// the widget is drawn as the base draws it, inverts the selected characters unless hidden widgets
// are being shown. Otherwise the base's drawing alone.
void DrawWithText(WidgetAnnotation& widget, VariableText& text, bool bound, Canvas& canvas, bool showHidden);

} // namespace Zelk
