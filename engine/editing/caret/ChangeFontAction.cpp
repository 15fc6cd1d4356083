/*
 * Changes the font, fill colour and size of one text run as a step that can be undone. The
 * constructor resolves the wanted values against the page's resources without touching the run. Do
 * and Undo then run the same exchange, which swaps the held values with the run's own, so the two
 * calls have to alternate.
 */
#include "engine/editing/caret/ChangeFontAction.h"

#include <cmath>

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/text/Phrase.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/objects/resources/Resource.h"

namespace Zelk {

namespace {

// Null when the resource found under the name is not a colour space; ColorOf passes the null on
// and the run's colour is then left alone.
std::shared_ptr<ColorSpace> DeviceSpace(PageRepository& resources, const char* name)
{
    return std::dynamic_pointer_cast<ColorSpace>(resources.GetResource(CAString(name), ERK_ColorSpace));
}

// The fill colour of an ARGB value: a grey when red, green and blue agree, else an RGB colour.
std::shared_ptr<Color> ColorOf(PageRepository& resources, uint32_t argb)
{
    const uint32_t red = argb >> 16 & 0xFFu;
    const uint32_t green = argb >> 8 & 0xFFu;
    const uint32_t blue = argb & 0xFFu;
    // 0xFF808080 has 128 in all three channels and becomes a grey, 0xFFFF0000 an RGB colour.
    if (red == green && green == blue) {
        if (std::shared_ptr<ColorSpace> gray = DeviceSpace(resources, "DeviceGray"))
            return ColorDeviceGray::FromRGB(std::move(gray), argb);
        return nullptr;
    }
    if (std::shared_ptr<ColorSpace> rgb = DeviceSpace(resources, "DeviceRGB"))
        return ColorDeviceRGB::FromRGB(std::move(rgb), argb);
    return nullptr;
}

} // namespace

ChangeFontAction::ChangeFontAction(const TextIterator& target, const TextAttributes& attributes)
    : RollableAction(true, target.GetPageIndex()), m_target(target)
{
    Page* page = target.GetPage();
    if (!page)
        throw TextIterator::ZelkListException{target.GetPageIndex()};
    PageRepository& resources = page->GetResourceDictionary();
    // Zero means no colour change; opaque black is 0xFF000000 and so still counts as a colour.
    if (attributes.color != 0)
        if (std::shared_ptr<Color> color = ColorOf(resources, attributes.color))
            m_color = std::move(color);
    if (!attributes.fontName.IsEmpty() || !attributes.secondName.IsEmpty()) {
        // A font that can be neither found nor made would leave the run without glyphs.
        CZelk_Font font = resources.GetFont(attributes);
        if (font.GetFont())
            m_font = std::move(font);
    }
    if (attributes.size > 0.0f)
        m_size = attributes.size;
}

ChangeFontAction::~ChangeFontAction() = default;

void ChangeFontAction::Do(Document* document)
{
    Exchange(document);
}

void ChangeFontAction::Undo(Document* document)
{
    Exchange(document);
}

void ChangeFontAction::Exchange(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    // The run is looked up from the position on each exchange, so Undo needs the text laid out as
    // Do left it.
    CPhrase& run = *m_target.GetPhrase();
    if (m_font) {
        CZelk_Font old = run.GetTextState().GetFont();
        run.SetFont(*m_font);
        m_font = std::move(old);
    }
    if (m_color) {
        std::shared_ptr<Color> old = run.GetState().fillColor;
        run.SetFillColor(*m_color);
        m_color = std::move(old);
    }
    // -1 marks that no size was asked for.
    if (m_size != -1.0f) {
        const float old = run.GetScaledFontSize();
        // A run that is flat on the page cannot be scaled to a size: x / 0 has no matrix.
        if (old == 0.0f || !std::isfinite(old) || m_size <= 0.0f)
            return;
        // The size changes through the run's matrix: from 12 to 18 scales by 150 percent and keeps
        // 12, and the next exchange scales by about 66.7 percent back to 12.
        run.GetState().ctm.ScalePercent(m_size / old * 100.0f, true);
        m_size = old;
    }
}

} // namespace Zelk
