/*
 * Builds the font, size and colour values of text and folds several of them into one. FromRun
 * reads a run's text and paint state, and MergeRun passes that result to Merge, which keeps the
 * fields that agree and resets the others. An unset value acts as the start of a fold: the first
 * merge copies the other side whole.
 */
#include "engine/content/text/TextAttributes.h"

#include <cmath>

#include "engine/content/colour/Color.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/Text_Params.h"
#include "engine/fonts/resources/Font_Resource.h"

namespace Zelk {

namespace {

// Sizes this close are one size: runs measured from differently scaled matrices rarely agree to
// the last bit.
constexpr float kSizeTolerance = 0.01f;

} // namespace

TextAttributes TextAttributes::FromFont(const CAString& fontName, int32_t style, float size, uint32_t color)
{
    TextAttributes attributes;
    attributes.fontName = fontName;
    attributes.style = style;
    attributes.size = size;
    attributes.color = color;
    return attributes;
}

TextAttributes TextAttributes::FromRun(const CPhrase& run)
{
    TextAttributes attributes;
    // Without a font resource the name stays empty and the style 0, the same values Merge gives to
    // fields that disagree.
    if (const std::shared_ptr<FontResource>& font = run.GetTextState().GetFont().GetFont()) {
        attributes.fontName = font->GetDisplayName();
        attributes.style = font->GetId();
    }
    attributes.size = run.GetScaledFontSize();
    if (const std::shared_ptr<Color>& fill = run.GetPaintState().fillColor)
        attributes.color = fill->ToARGB(1.0f);
    return attributes;
}

bool TextAttributes::IsEmpty() const
{
    return fontName.IsEmpty() && secondName.IsEmpty() && style == 0 && color == 0 && size < 0.0f;
}

bool TextAttributes::IsUnset() const
{
    // Tests for exactly -1, where IsEmpty accepts a negative size of whatever amount.
    return size == -1.0f && color == 0 && fontName.IsEmpty() && secondName.IsEmpty() && style == 0;
}

TextAttributes& TextAttributes::Merge(const TextAttributes& other)
{
    if (IsUnset()) {
        *this = other;
        return *this;
    }
    if (fontName != other.fontName)
        fontName = CAString();
    if (secondName != other.secondName)
        secondName = CAString();
    // The left size is kept when the two agree: 12 with 12.005 stays 12, while 12 with 12.5
    // becomes -1.
    if (std::fabs(size - other.size) > kSizeTolerance)
        size = -1.0f;
    if (color != other.color)
        color = 0;
    if (style != other.style)
        style = 0;
    return *this;
}

TextAttributes& TextAttributes::MergeRun(const CPhrase& run)
{
    Merge(FromRun(run));
    secondName = CAString();
    return *this;
}

} // namespace Zelk
