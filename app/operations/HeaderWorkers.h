#pragma once

// The document's two workers that run under a modal progress dialog: the header/footer retain
// (closable; the dialog's Esc waits for the worker as Stop does, so the result is read only once
// the worker has ended) and the building of a page's text blocks before its first text edit (not
// closable; shown only when the page's blocks are not built yet).
#include <functional>
#include <vector>

#include "engine/editing/headers/ColontitleCreation.h"

class wxWindow;

namespace Zelk {
class CCaret;
class Page;
class PageElement;
class ZelkColontitleMng;
} // namespace Zelk

namespace Zelk::Gui {

// Runs the retain of the selection under its dialog and answers its result (HeaderRetain::Result),
// read once the worker has ended.
int32_t RunHeaderRetain(ZelkColontitleMng& manager, CCaret& caret, int32_t pageIndex,
                        std::vector<PageElement*> objects, std::vector<ColontitleCreation::Range> ranges,
                        wxWindow* parent);
// The box of the outcome: none for every page, "only on even/odd pages" for the pages of one
// parity, "does not have ..." when nothing was retained.
void TellRetainResult(int32_t result, wxWindow* parent);
// Both; retained runs (before the box) when a block was made. Answers whether one was.
bool RetainHeaders(ZelkColontitleMng& manager, CCaret& caret, int32_t pageIndex,
                   std::vector<PageElement*> objects, std::vector<ColontitleCreation::Range> ranges,
                   wxWindow* parent, const std::function<void()>& retained);

// Builds the page's text blocks on a worker under a dialog titled "Text structuring", which only
// the worker closes; nothing when they are built already.
class TextBlockBuildMng
{
public:
    TextBlockBuildMng(Page& page, wxWindow* parent);
    // Whether a dialog was shown.
    bool Execute();

private:
    Page& m_page;
    wxWindow* m_parent;
};

} // namespace Zelk::Gui
