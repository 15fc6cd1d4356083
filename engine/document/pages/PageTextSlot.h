#pragma once
// PageTextSlot: the place on a page for its editable text, the text blocks the editing layer lays
// over the page's runs. The page owns what is put there and drops it when it unloads; only the
// editing layer knows what it holds, so the page layer never reaches up to it.
namespace Zelk {

class PageTextSlot
{
public:
    virtual ~PageTextSlot() = default;
};

} // namespace Zelk
