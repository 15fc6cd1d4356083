// The document's pictures: a page made of a picture (the image-to-PDF conversion) and a form
// made of one (button icons).
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/images/pictures/PictureImage.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Page.h"

namespace Zelk {

namespace {

// The element drawing the image over width by height units: its unit square scaled.
std::unique_ptr<RasterImage> PictureElement(const CAString& name, std::shared_ptr<XObjectImage> image,
                                            Repository& repository)
{
    GraphicsState state(repository);
    // The scale is in percent, so 100 would leave the unit square as it is: a 640 by 480 image
    // gives 64000 and 48000 and covers 640 by 480 units.
    state.ctm.ScalePercentXY(100.0f * static_cast<float>(image->GetWidth()),
                             100.0f * static_cast<float>(image->GetHeight()), false);
    return std::make_unique<RasterImage>(name, std::move(image), state);
}

// One unit a pixel, the scale PictureElement uses, so that the picture fills the box exactly: 640
// by 480 gives the values 0, 480, 640, 0.
Rectangle PictureBox(const XObjectImage& image)
{
    return Rectangle::ConstructFromValues(0.0f, static_cast<float>(image.GetHeight()),
                                          static_cast<float>(image.GetWidth()), 0.0f);
}

} // namespace

// Adds the picture after whatever the first page already holds; the old elements stay. False, with
// the page unchanged, when no image can be made or there is no page.
bool Document::SetFirstPageImage(const Image& bitmap)
{
    std::shared_ptr<XObjectImage> image = MakePictureImage(bitmap.Clone(), *m_repository);
    if (!image)
        return false;
    // Made before GetPage, which takes the document lock, since the guard may wait for a rendering
    // that needs that lock. On return the page's lock goes first and rendering resumes after it.
    RenderPauseGuard pause(m_renderThread);
    Page* page = GetPage(0);
    if (!page)
        return false;
    Locker pageLock(page->GetPageLock());
    const CAString name = page->GetResourceDictionary().GetName(image);
    const Rectangle box = PictureBox(*image);
    page->GetElements().Add(PictureElement(name, std::move(image), *m_repository));
    if (CPDF_Page* dictionary = page->GetPageDictionary()) {
        // All five boxes get the picture's size, or an older, smaller one could still crop it.
        dictionary->SetMediaBox(box);
        dictionary->SetCropBox(box);
        dictionary->SetBleedBox(box);
        dictionary->SetTrimBox(box);
        dictionary->SetArtBox(box);
    }
    // PrepareForSave rewrites the content of modified pages only: without the mark the picture
    // would not reach the saved file.
    page->SetModified(true);
    page->Invalidate();
    return true;
}

std::shared_ptr<XObjectForm> Document::MakeFormFromImage(const Image& bitmap)
{
    std::shared_ptr<XObjectImage> image = MakePictureImage(bitmap.Clone(), *m_repository);
    if (!image)
        return nullptr;
    auto form = std::make_shared<XObjectForm>();
    form->SetBox(PictureBox(*image));
    // A resource's own dictionary counts no uses: the form is itself the use.
    auto resources = std::make_shared<PageRepository>(m_repository.get(), PageRepository::Uses::Uncounted);
    // The name comes from the form's own resources, as its content refers to the image by it.
    const CAString name = resources->GetName(image);
    auto content = std::make_shared<PageElementSequence>();
    content->Add(PictureElement(name, std::move(image), *m_repository));
    form->SetResources(std::move(resources));
    form->SetContent(std::move(content));
    return form;
}

} // namespace Zelk
