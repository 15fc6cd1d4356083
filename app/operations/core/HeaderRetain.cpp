/*
 * Finds the pages on which the selected page elements recur and has the manager's creation object
 * build a header/footer block there. Process drives it: it hands over the selection, runs
 * ScanPages once per page parity, picks a mode from the outcome and passes that to Apply.
 * SetSelection must come first. Result and progress are atomics, so another thread can read them
 * meanwhile.
 */
#include "app/operations/core/HeaderRetain.h"

#include "app/shell/core/texts/Languages.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/ManualResetEvent.h"

namespace Zelk::App {

HeaderRetain::HeaderRetain(ZelkColontitleMng& manager, CCaret& caret) : m_manager(manager), m_caret(caret) {}

// The element pointers are kept but not owned, so the elements must stay alive until Process has
// finished with them.
void HeaderRetain::SetSelection(int32_t pageIndex, std::vector<PageElement*> objects,
                                std::vector<ColontitleCreation::Range> ranges)
{
    m_pageIndex = pageIndex;
    m_objects = std::move(objects);
    m_ranges = std::move(ranges);
}

uint32_t HeaderRetain::MessageOf(int32_t result)
{
    switch (result) {
    case kNotFound:
        return kNotFoundText;
    case kEvenNumberedPages:
        return kEvenPagesText;
    case kOddNumberedPages:
        return kOddPagesText;
    default:
        return 0;
    }
}

void HeaderRetain::Advance(float by, const Progress& post)
{
    const float now = m_progress.load() + by;
    m_progress.store(now);
    if (post)
        post(now);
}

bool HeaderRetain::ScanPages(int32_t start, const Progress& post)
{
    ColontitleCreation& creation = m_manager.GetCreation();
    const int32_t count = m_manager.GetDocument().GetPageCount();
    // Stops at the first miss. A start beyond the last page checks nothing and counts as found, so
    // the sole page of a one-page document yields kAllPages.
    for (int32_t index = start; index < count; index += 2) {
        const bool found = creation.FindOnPage(index);
        Advance(50.0f / static_cast<float>(count), post);
        if (!found)
            return false;
    }
    return true;
}

bool HeaderRetain::Apply(int32_t mode, const Progress& post)
{
    ColontitleCreation& creation = m_manager.GetCreation();
    m_manager.ClearSelection();
    if (!creation.Begin(mode, m_caret))
        return false;
    // Changing one parity takes half the steps at twice the size: for 10 pages, ten steps of 5 or
    // five steps of 10 fill the remaining 50.
    const float step =
        (mode == kAllPages ? 50.0f : 100.0f) / static_cast<float>(m_manager.GetDocument().GetPageCount());
    for (bool more = true; more;) {
        more = creation.ProcessNextPage();
        Advance(step, post);
    }
    m_progress.store(100.0f);
    if (post)
        post(100.0f);
    creation.Finish();
    return true;
}

bool HeaderRetain::Process(const Progress& post)
{
    m_progress.store(0.0f);
    ColontitleCreation& creation = m_manager.GetCreation();
    creation.SetSource(m_pageIndex, m_objects, m_ranges);
    const int32_t parity = m_pageIndex % 2;
    if (!ScanPages(parity, post)) {
        m_result.store(kNotFound);
        m_progress.store(100.0f);
        if (post)
            post(100.0f);
        return false;
    }
    // Indexes count from 0, so a selection on index 3 is page 4 and gives kEvenNumberedPages.
    const int32_t mode = ScanPages(1 - parity, post) ? kAllPages
                         : parity == 1               ? kEvenNumberedPages
                                                     : kOddNumberedPages;
    // The second scan may have stopped early, so progress is set to the half it would have
    // reached.
    m_progress.store(50.0f);
    if (post)
        post(50.0f);
    if (!Apply(mode, post)) {
        m_result.store(kNotFound);
        return false;
    }
    m_result.store(mode);
    return true;
}

uint32_t HeaderRetainThread::Run()
{
    m_ready.Wait();
    m_sink.SetTitle(LoadLocalizedString(HeaderRetain::kTitleText));
    const bool retained = m_retain.Process([this](float percent) { m_sink.SetProgress(percent); });
    m_sink.Close();
    return retained ? 1 : 0;
}

} // namespace Zelk::App
