#include "app/view/ViewClipboard.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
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
        // Waiting for the clipboard's owner ran a nested event loop that held back every other
        // event; they run at the main loop's next turn, which nothing else may bring soon.
        wxWakeUpIdle();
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

int32_t KindOf(const wxClipboardEvent& answer)
{
    if (answer.SupportsFormat(wxDataFormat(wxDF_UNICODETEXT)))
        return App::kClipboardUnicodeText;
    if (answer.SupportsFormat(wxDataFormat(wxDF_BITMAP)))
        return App::kClipboardBitmap;
    return App::kClipboardEmpty;
}

// The kind the command states read. Asking the clipboard's owner and waiting runs a nested event
// loop that holds back every other event, and the states are read at every refresh: a window that
// never repaints (the hide mode's) kept a message from another process waiting for ever. So the
// states read the kind last learnt; a reading asks the owner again without waiting (at most once
// per interval, since every answer brings a refresh), and an answer that changes the kind
// refreshes Paste.
class ClipboardKindWatcher final : public wxEvtHandler
{
public:
    ClipboardKindWatcher() { Bind(wxEVT_CLIPBOARD_CHANGED, &ClipboardKindWatcher::OnAnswer, this); }

    int32_t Read()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!m_asking && wxTheClipboard && now - m_lastAnswer >= kInterval)
            m_asking = wxTheClipboard->IsSupportedAsync(this);
        return m_kind;
    }
    // What the program itself just put on the clipboard.
    void Set(int32_t kind) { m_kind = kind; }

private:
    static constexpr std::chrono::milliseconds kInterval{250};

    void OnAnswer(wxClipboardEvent& answer)
    {
        m_asking = false;
        m_lastAnswer = std::chrono::steady_clock::now();
        const int32_t kind = KindOf(answer);
        if (kind == m_kind)
            return;
        m_kind = kind;
        RefreshPaste();
    }

    int32_t m_kind = App::kClipboardEmpty;
    bool m_asking = false;
    std::chrono::steady_clock::time_point m_lastAnswer{};
};

ClipboardKindWatcher& Watcher()
{
    static ClipboardKindWatcher watcher;
    return watcher;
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
    int32_t kind = App::kClipboardEmpty;
    if (const OpenClipboard clipboard; clipboard.IsOpened()) {
        if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)))
            kind = App::kClipboardUnicodeText;
        else if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_BITMAP)))
            kind = App::kClipboardBitmap;
    }
    Watcher().Set(kind);
    return kind;
}

int32_t GetKnownClipboardKind()
{
    return Watcher().Read();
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
    Watcher().Set(App::kClipboardUnicodeText);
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
    Watcher().Set(App::kClipboardBitmap);
    RefreshPaste();
}

void FlushClipboard()
{
    if (wxTheClipboard)
        wxTheClipboard->Flush();
}

} // namespace Zelk::Gui
