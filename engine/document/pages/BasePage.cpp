/*
 * Constructs a page's shared state with a page repository of its own, and raises its modified
 * flag.
 */
#include "engine/document/pages/BasePage.h"

#include "engine/document/structure/PDF_Page.h"

namespace Zelk {

BasePage::BasePage(CPDF_Page* page, PredefinedAppStreamsMan* appStreams, ColontitleHooks* colontitles,
                   Repository* repository)
    : m_page(page), m_annotations(appStreams),
      m_resources(std::make_shared<PageRepository>(repository, PageRepository::Uses::Page)),
      m_colontitles(colontitles)
{
}

BasePage::~BasePage() = default;

bool BasePage::SetModified(bool modified)
{
    // False leaves the flag alone, making the call a plain read.
    if (modified)
        m_modified = true;
    return m_modified;
}

} // namespace Zelk
