#include "app/operations/HeaderWorkers.h"

#include <atomic>
#include <memory>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/wupdlock.h>

#include "app/operations/core/HeaderRetain.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"

namespace Zelk::Gui {

namespace {

// The retain's posts, to the dialog's link once it is there.
class LinkSink final : public App::RetainProgressSink
{
public:
    void SetTitle(std::u16string title) override { link->SetTitle(std::move(title)); }
    void SetProgress(float percent) override { link->SetProgress(percent); }
    void Close() override { link->Close(); }

    std::shared_ptr<App::ProgressLink> link;
};

// The text caption of the building's title.
constexpr uint32_t kStructuringText = 60419;

class BuildThread final : public Thread
{
public:
    BuildThread(Page& page, ManualResetEvent& ready) : m_page(page), m_ready(ready) {}
    ~BuildThread() override { Stop(); }

    void SetLink(std::shared_ptr<App::ProgressLink> link) { m_link = std::move(link); }
    uint32_t Run() override
    {
        m_ready.Wait();
        m_link->SetTitle(App::LoadLocalizedCaption(kStructuringText));
        try {
            BuildTextBlocks(m_page, [this](float step) { OnProgress(step); });
        } catch (...) {
            // The page's blocks stay as they were; the caller sees them unbuilt.
        }
        m_link->SetClosable(true);
        m_link->Close();
        return 1;
    }

private:
    void OnProgress(float step)
    {
        m_progress += step;
        m_link->SetProgress(m_progress);
    }

    Page& m_page;
    ManualResetEvent& m_ready;
    std::shared_ptr<App::ProgressLink> m_link;
    float m_progress = 0.0f;
};

} // namespace

int32_t RunHeaderRetain(ZelkColontitleMng& manager, CCaret& caret, int32_t pageIndex,
                        std::vector<PageElement*> objects, std::vector<ColontitleCreation::Range> ranges,
                        wxWindow* parent)
{
    App::HeaderRetain retain(manager, caret);
    retain.SetSelection(pageIndex, std::move(objects), std::move(ranges));
    ManualResetEvent ready;
    LinkSink sink;
    App::HeaderRetainThread worker(retain, ready, sink);
    {
        // The worker moves elements between the page and its blocks: the view paints nothing
        // until it is done, so that no paint reads a sequence the worker is changing.
        wxWindowUpdateLocker noPaint;
        if (parent)
            noPaint.Lock(parent);
        App::ProgressDialog dialog(&worker, &ready, true, parent);
        // Esc waits for the worker as Stop does: the result below is the finished retain's, and
        // nothing the worker uses goes away under it.
        dialog.SetEscapeStops(true);
        sink.link = dialog.GetLink();
        if (!worker.Start())
            return App::HeaderRetain::kNotFound;
        dialog.ShowModal();
    }
    worker.Stop();
    return retain.GetResult();
}

void TellRetainResult(int32_t result, wxWindow* parent)
{
    if (const uint32_t text = App::HeaderRetain::MessageOf(result))
        wxMessageBox(App::ToWxString(App::LoadLocalizedString(text)), wxMessageBoxCaptionStr, wxOK, parent);
}

bool RetainHeaders(ZelkColontitleMng& manager, CCaret& caret, int32_t pageIndex,
                   std::vector<PageElement*> objects, std::vector<ColontitleCreation::Range> ranges,
                   wxWindow* parent, const std::function<void()>& retained)
{
    const int32_t result =
        RunHeaderRetain(manager, caret, pageIndex, std::move(objects), std::move(ranges), parent);
    if (result != App::HeaderRetain::kNotFound && retained)
        retained();
    TellRetainResult(result, parent);
    return result != App::HeaderRetain::kNotFound;
}

TextBlockBuildMng::TextBlockBuildMng(Page& page, wxWindow* parent) : m_page(page), m_parent(parent) {}

bool TextBlockBuildMng::Execute()
{
    if (m_page.AreTextBlocksBuilt())
        return false;
    ManualResetEvent ready;
    BuildThread worker(m_page, ready);
    {
        // The page's blocks are rebuilt under the view: it paints again once they are done.
        wxWindowUpdateLocker noPaint;
        if (m_parent)
            noPaint.Lock(m_parent);
        App::ProgressDialog dialog(&worker, &ready, false, m_parent);
        worker.SetLink(dialog.GetLink());
        if (!worker.Start())
            return false;
        dialog.ShowModal();
    }
    worker.Stop();
    return true;
}

} // namespace Zelk::Gui
