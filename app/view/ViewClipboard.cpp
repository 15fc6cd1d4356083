#include "app/view/ViewClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <cstring>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/DocumentView.h"
#include "engine/content/images/Image.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kPasteCommand = 57637;
constexpr const char* kRtfFormat = "text/rtf";

// The clipboard open for the scope; IsOpened is false when another holder keeps it.
class OpenClipboard
{
public:
    OpenClipboard() : m_opened(wxTheClipboard && wxTheClipboard->Open()) {}
    ~OpenClipboard()
    {
        if (m_opened)
            wxTheClipboard->Close();
    }
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;
    bool IsOpened() const { return m_opened; }

private:
    bool m_opened;
};

void RefreshPaste()
{
    App::ActionStore::Instance().Refresh(kPasteCommand);
}

// The toolkit offers and reads clipboard pictures as PNG.
void EnsurePngHandler()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

wxString ToWx(std::u16string_view text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

} // namespace

int32_t GetClipboardKind()
{
    const OpenClipboard clipboard;
    if (!clipboard.IsOpened())
        return App::kClipboardEmpty;
    if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)))
        return App::kClipboardUnicodeText;
    if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_BITMAP)))
        return App::kClipboardBitmap;
    return App::kClipboardEmpty;
}

std::u16string GetClipboardText()
{
    const OpenClipboard clipboard;
    if (!clipboard.IsOpened() || !wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)))
        return {};
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return {};
    const std::string utf8 = data.GetText().utf8_string();
    std::u16string text = CUString::FromUtf8(utf8).Str();
    const size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return text;
}

std::shared_ptr<Image> GetClipboardBitmap()
{
    const OpenClipboard clipboard;
    if (!clipboard.IsOpened() || !wxTheClipboard->IsSupported(wxDataFormat(wxDF_BITMAP)))
        return nullptr;
    EnsurePngHandler();
    wxBitmapDataObject data;
    if (!wxTheClipboard->GetData(data) || !data.GetBitmap().IsOk())
        return nullptr;
    const wxImage picture = data.GetBitmap().ConvertToImage();
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    std::shared_ptr<Image> image = Image::CreateBlank(width, height);
    if (!image)
        return nullptr;
    const LockedBits bits = image->LockBits(true, PixelFormat::Argb32);
    if (!bits.scan0)
        return nullptr;
    const unsigned char* rgb = picture.GetData();
    const unsigned char* alpha = picture.HasAlpha() ? picture.GetAlpha() : nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bits.scan0 + static_cast<ptrdiff_t>(y) * bits.stride;
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const uint32_t argb = (alpha ? static_cast<uint32_t>(alpha[i]) << 24 : 0xFF000000u) |
                                  static_cast<uint32_t>(rgb[3 * i]) << 16 |
                                  static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
            std::memcpy(row + 4 * x, &argb, sizeof argb);
        }
    }
    image->UnlockBits();
    return image;
}

void SetClipboardText(std::u16string_view text, std::u16string_view rtf)
{
    {
        const OpenClipboard clipboard;
        if (!clipboard.IsOpened())
            return;
        auto* both = new wxDataObjectComposite();
        both->Add(new wxTextDataObject(ToWx(text)), true);
        if (!rtf.empty()) {
            const std::string bytes = CUString(rtf).ToUtf8();
            auto* rich = new wxCustomDataObject(wxDataFormat(kRtfFormat));
            rich->SetData(bytes.size(), bytes.data());
            both->Add(rich);
        }
        // The clipboard takes the object over.
        wxTheClipboard->SetData(both);
    }
    RefreshPaste();
}

void CopyBitmapToClipboard(Image& image)
{
    EnsurePngHandler();
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    if (width <= 0 || height <= 0)
        return;
    wxImage picture(width, height, false);
    picture.InitAlpha();
    {
        const LockedBits bits = image.LockBits(false, PixelFormat::Argb32);
        if (!bits.scan0)
            return;
        unsigned char* rgb = picture.GetData();
        unsigned char* alpha = picture.GetAlpha();
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = bits.scan0 + static_cast<ptrdiff_t>(y) * bits.stride;
            for (int x = 0; x < width; ++x) {
                uint32_t argb = 0;
                std::memcpy(&argb, row + 4 * x, sizeof argb);
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                rgb[3 * i] = static_cast<unsigned char>(argb >> 16);
                rgb[3 * i + 1] = static_cast<unsigned char>(argb >> 8);
                rgb[3 * i + 2] = static_cast<unsigned char>(argb);
                alpha[i] = static_cast<unsigned char>(argb >> 24);
            }
        }
        image.UnlockBits();
    }
    {
        const OpenClipboard clipboard;
        if (!clipboard.IsOpened())
            return;
        wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
    }
    RefreshPaste();
}

void FlushClipboard()
{
    if (wxTheClipboard)
        wxTheClipboard->Flush();
}

} // namespace Zelk::Gui
