// A picture file inserted into the current page of the view as one step of its record.
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/commands/core/services/DocumentView.h"
#include "app/view/DocumentView.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/pictures/PictureFile.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

// The share of the page box that an inserted picture may take at most, across and down.
constexpr float kMostOfPage = 0.9f;

// A picture's side in page units at its resolution (96 dpi when the file names none).
float SideInPoints(uint32_t pixels, float dotsPerInch)
{
    const float dpi = dotsPerInch > 0.0f ? dotsPerInch : Image::kDefaultResolution;
    return static_cast<float>(pixels) * 72.0f / dpi;
}

} // namespace

void DocumentView::InsertImageFromFile(std::string_view path)
{
    Document* engine = EngineDocument();
    const int32_t pageIndex = m_core.FindCurrentPage() - 1;
    Page* page = engine && pageIndex >= 0 ? engine->GetPage(pageIndex) : nullptr;
    if (!page)
        return;
    const PictureLoad picture = LoadPictureFile(CUString::FromUtf8(path));
    if (!picture) {
        wxMessageBox(wxString::FromUTF8(picture.error), wxMessageBoxCaptionStr, wxOK | wxICON_ERROR, this);
        return;
    }
    std::unique_ptr<RasterImage> element = page->InsertImageBitmap(*picture.image);
    if (!element)
        return;

    // Its own size, shrunk (keeping its shape) where the page is smaller, around the page's middle.
    const Rectangle box = page->GetPageBox();
    const float boxWidth = std::abs(box.x2 - box.x1);
    const float boxHeight = std::abs(box.y2 - box.y1);
    float width = SideInPoints(picture.image->GetWidth(), picture.image->GetHorizontalResolution());
    float height = SideInPoints(picture.image->GetHeight(), picture.image->GetVerticalResolution());
    const float shrink = std::min({1.0f, kMostOfPage * boxWidth / width, kMostOfPage * boxHeight / height});
    width *= shrink;
    height *= shrink;
    const float left = std::min(box.x1, box.x2) + (boxWidth - width) / 2.0f;
    const float bottom = std::min(box.y1, box.y2) + (boxHeight - height) / 2.0f;
    element->GetState().ctm = Matrix(width, 0.0f, 0.0f, height, left, bottom);

    RasterImage& inserted = *element;
    auto action = std::make_unique<ImageAction>(pageIndex, page->GetElements(), std::move(element));
    action->Do(engine);
    m_history.Push(std::move(action));
    page->SetModified(true);

    auto frame = std::make_unique<GraphicObjectsTransformer>(GetDocument(), pageIndex, inserted);
    frame->SetEditable(true);
    m_core.SetTransformer(std::move(frame));
    AfterEdit();
}

} // namespace Zelk::Gui
