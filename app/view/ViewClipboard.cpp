#include "app/view/ViewClipboard.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <cstring>
#include <thread>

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
    if (answer.SupportsFormat(wxDataFormat(wxDF_UNICODETEXT)) ||
        answer.SupportsFormat(wxDataFormat(wxDF_TEXT)))
        return App::kClipboardUnicodeText;
    if (answer.SupportsFormat(wxDataFormat(wxDF_BITMAP)))
        return App::kClipboardBitmap;
    return App::kClipboardEmpty;
}

// The kind, as the clipboard's owner tells it. The toolkit's own waiting question can lose its
// answer: losing the clipboard to another program while it waits ends the wait early, and the
// answer that comes later then trips the toolkit's check on the next question, whose message box
// waits for a click for ever. So every question goes the toolkit's asynchronous way, which keeps
// no such state, and the answer comes to this watcher. The readings of text and pictures, which
// still wait the toolkit's way, ask here first: the owner's answer comes after the news of a loss
// of the clipboard that was on its way, so that news no longer lands in their wait.
//
// The command states read the kind last learnt: asking and waiting at every refresh held back
// every other event, and a window that never repaints (the hide mode's) kept a message from
// another process waiting for ever. A reading asks the owner again without waiting (at most once
// per interval, since every answer brings a refresh); Ask waits, within a bound, for what the user
// asked, such as a paste. An answer that changes the kind refreshes Paste.
class ClipboardKindWatcher final : public wxEvtHandler
{
public:
    ClipboardKindWatcher() { Bind(wxEVT_CLIPBOARD_CHANGED, &ClipboardKindWatcher::OnAnswer, this); }

    int32_t Read()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!m_asking && now - m_lastAnswer >= kInterval)
            StartAsking();
        return m_kind;
    }
    // Asks the owner and waits for its answer; the kind last learnt when none comes in time.
    int32_t Ask()
    {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        // A question already on its way may have reached an owner that has left since.
        if (m_asking && !WaitForAnswer(m_answers + 1, deadline))
            return m_kind;
        if (!StartAsking())
            return m_kind;
        WaitForAnswer(m_answers + 1, deadline);
        return m_kind;
    }
    // Whether the last answer offered a picture (beside text, which the kind prefers).
    bool HasBitmap() const { return m_bitmap; }
    // What the program itself just put on the clipboard.
    void Set(int32_t kind)
    {
        m_kind = kind;
        m_bitmap = kind == App::kClipboardBitmap;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{250};
    // An owner that takes longer is taken for gone; its answer, when it comes, still counts.
    static constexpr std::chrono::seconds kAnswerLimit{5};

    bool StartAsking()
    {
        if (!m_asking && wxTheClipboard)
            m_asking = wxTheClipboard->IsSupportedAsync(this);
        return m_asking;
    }

    // Runs the clipboard's events, and nothing else, until the answers reach the count.
    bool WaitForAnswer(uint64_t count, std::chrono::steady_clock::time_point deadline)
    {
        // Before the main loop runs, a loop of the moment serves the clipboard's events.
        const wxEventLoopGuarantor loop;
        while (m_answers < count) {
            wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
            // The answer comes as a queued event of this handler.
            if (HasQueuedAnswer())
                ProcessPendingEvents();
            if (m_answers >= count)
                break;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool HasQueuedAnswer()
    {
        const wxCriticalSectionLocker lock(m_pendingEventsLock);
        return m_pendingEvents && !m_pendingEvents->IsEmpty();
    }

    void OnAnswer(wxClipboardEvent& answer)
    {
        m_asking = false;
        ++m_answers;
        m_lastAnswer = std::chrono::steady_clock::now();
        m_bitmap = answer.SupportsFormat(wxDataFormat(wxDF_BITMAP));
        const int32_t kind = KindOf(answer);
        if (kind == m_kind)
            return;
        m_kind = kind;
        RefreshPaste();
    }

    int32_t m_kind = App::kClipboardEmpty;
    bool m_bitmap = false;
    bool m_asking = false;
    uint64_t m_answers = 0;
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
    const int32_t kind = Watcher().Ask();
    // The events held back while it waited run at the main loop's next turn, which nothing else
    // may bring soon.
    wxWakeUpIdle();
    return kind;
}

int32_t GetKnownClipboardKind()
{
    return Watcher().Read();
}

std::u16string GetClipboardText()
{
    if (GetClipboardKind() != App::kClipboardUnicodeText)
        return {};
    const OpenClipboard clipboard;
    if (!clipboard.IsOpened())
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
    GetClipboardKind();
    if (!Watcher().HasBitmap())
        return nullptr;
    const OpenClipboard clipboard;
    if (!clipboard.IsOpened())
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
