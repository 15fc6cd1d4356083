/*
 * Builds the two halves of a one-path appearance: first the graphics state that colours the path,
 * then the form that wraps it. A caller takes the state, makes and fills its path with it, and
 * hands the path over together with the rectangle and a placement state. Neither function keeps
 * anything between calls.
 */
#include "engine/interactive/annotations/PathAppearance.h"

#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"

namespace Zelk {

GraphicsState PathAppearanceState(Repository& repository, const std::shared_ptr<Color>& color)
{
    GraphicsState state(repository);
    const std::shared_ptr<ColorSpace> rgb = repository.GetColorSpaces().GetDeviceRGB();
    state.fillColorSpace = rgb;
    state.strokeColorSpace = rgb;
    std::shared_ptr<Color> shown;
    // A missing colour becomes three zeros, so it takes the three-component branch below and the
    // other branch can dereference color without a null check.
    const std::vector<float> components =
        color ? color->GetComponents() : std::vector<float>{0.0f, 0.0f, 0.0f};
    if (components.size() == 3) {
        shown = std::make_shared<ColorDeviceRGB>(rgb, components[0], components[1], components[2]);
    } else {
        // A C of one or four numbers is gray or CMYK; the path is drawn in the RGB it shows as.
        shown = ColorDeviceRGB::FromRGB(rgb, color->ToARGB(1.0f) & 0xFFFFFFu);
    }
    state.fillColor = shown;
    state.strokeColor = shown;
    return state;
}

std::shared_ptr<RasterImage> PathAppearanceForm(Repository& repository, std::unique_ptr<VectorImage> path,
                                                const Rectangle& rect, const GraphicsState& placement)
{
    auto form = std::make_shared<XObjectForm>();
    // The box starts at the origin, so the path must already be in coordinates relative to the
    // rectangle's lower-left corner; page coordinates would put it outside the box.
    form->SetBox(Rectangle::ConstructFromValues(0.0f, rect.Height(), rect.Width(), 0.0f));
    auto content = std::make_shared<PageElementSequence>();
    content->Add(std::move(path));
    form->SetContent(std::move(content));
    form->SetResources(std::make_shared<PageRepository>(&repository));
    return std::make_shared<RasterImage>(CAString(), std::move(form), placement);
}

} // namespace Zelk
