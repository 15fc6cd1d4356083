#pragma once

// The undoable replacement of a page's background: every existing background block (a marked
// Artifact of type Pagination and subtype Background) taken out, and a new one at index 0 filling
// the crop box in one DeviceRGB colour. The action is built, not performed: the caller performs
// it, records it and marks the page modified.
#include <memory>

namespace Zelk {

class MultipleAction;
class Page;

// Components from 0 to 1. The page must outlive the action.
std::unique_ptr<MultipleAction> CreateBackgroundAction(Page& page, float r, float g, float b);

} // namespace Zelk
