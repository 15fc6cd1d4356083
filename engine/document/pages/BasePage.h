#pragma once
// BasePage: what every page of a document holds: its page dictionary (borrowed from the page
// tree; none for a header/footer page), its element tree, its annotations, its resources and the
// flags the editor, the view and the render thread share. The page owns its elements, its
// annotations and (shared with the colour spaces that select patterns) its resources; the
// header/footer manager and the resource cache are the document's.
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/document/pages/PageTextSlot.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/objects/geometry/Matrix.h"
#include <atomic>
#include <memory>

namespace Zelk {

class CPDF_Page;
class PredefinedAppStreamsMan;
class Repository;
class ColontitleHooks;

class BasePage
{
public:
    BasePage(CPDF_Page* page, PredefinedAppStreamsMan* appStreams, ColontitleHooks* colontitles,
             Repository* repository);
    virtual ~BasePage();
    BasePage(const BasePage&) = delete;
    BasePage& operator=(const BasePage&) = delete;

    CPDF_Page* GetPageDictionary() const { return m_page; }
    PageElementSequence& GetElements() { return m_elements; }
    AnnotationsManager& GetAnnotationsManager() { return m_annotations; }
    PageRepository& GetResourceDictionary() { return *m_resources; }
    const std::shared_ptr<PageRepository>& GetResources() const { return m_resources; }
    ColontitleHooks* GetColontitleManager() const { return m_colontitles; }

    // Sets the modified flag when modified is true (a set flag stays set); returns the flag.
    bool SetModified(bool modified);
    bool IsModified() const { return m_modified; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Applied when the page is drawn; page-level edits change it.
    Matrix& GetTransformation() { return m_transformation; }

    // The page's text blocks, filled by the editing layer (null until it first asks), and the flag
    // that says they are built. Unloading the page empties both.
    PageTextSlot* GetTextSlot() const { return m_text.get(); }
    void SetTextSlot(std::unique_ptr<PageTextSlot> text) { m_text = std::move(text); }
    bool AreTextBlocksBuilt() const { return m_textBlocksBuilt; }
    void SetTextBlocksBuilt(bool built) { m_textBlocksBuilt = built; }

protected:
    CPDF_Page* m_page;
    PageElementSequence m_elements;
    AnnotationsManager m_annotations;
    bool m_visible = false;
    // Set by the UI thread, read by the render thread.
    std::atomic<bool> m_redraw{false};
    Matrix m_transformation;
    // Page space to device pixels of the last prepared rendering or direct drawing.
    Matrix m_deviceMatrix;
    std::atomic<bool> m_modified{false};
    std::shared_ptr<PageRepository> m_resources;
    ColontitleHooks* m_colontitles;
    // Set by whichever thread builds the blocks, read by any.
    std::atomic<bool> m_textBlocksBuilt{false};
    // Declared after the elements, so that the blocks go before the runs they refer to.
    std::unique_ptr<PageTextSlot> m_text;
};

} // namespace Zelk
