#pragma once
// Page: one page of a document as the editor sees it. Pages are made for every leaf of the page
// tree when a document opens and load their content on demand, under a page lock of their own,
// because the UI thread, the save thread and threads drawing pages for export all reach them (the
// render thread draws a page the UI thread loaded and bound beforehand). Lock order: a page's lock
// before the document's. Loading, binding, unbinding and unloading hold the page's lock and take
// the document's lock only for their short steps (object reads, the resource caches), so that
// several threads load different pages at once; nobody may wait for a page's lock while holding
// the document's. A page whose content could not be read to its end keeps
// what was built before the fault and is marked incomplete: editors refuse or warn, and saving
// keeps its original content. ColontitlePage holds the elements of one header/footer block.
#include "engine/content/images/ReducedDecode.h"
#include "engine/document/pages/Page_Rendering.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Zelk {

class AcroForm;
class Colontitle;
class CPDF_File;
class CPDF_Page_Tree_Element;
class CUString;
class Image;
class PageElement;
class RasterImage;
class Repository;

class Page : public PageRendering
{
public:
    // While it lives, the content of pages read on this thread is read to be drawn once through
    // the transform from page space to a device (an export): the pictures it places are then
    // held no larger than they are drawn, and decoded only while they are drawn. A drawing through
    // another transform reads them again.
    class DeviceScope
    {
    public:
        explicit DeviceScope(const Matrix& device);
        ~DeviceScope();
        DeviceScope(const DeviceScope&) = delete;
        DeviceScope& operator=(const DeviceScope&) = delete;

    private:
        const Matrix* m_previous;
        Matrix m_device;
        DecodeWhenDrawnScope m_decodeWhenDrawn;
    };

    Page(CPDF_Page* page, PredefinedAppStreamsMan* appStreams, ColontitleHooks* colontitles,
         Repository* repository);
    ~Page() override;

    // Reads annotations, resources and content into the page once; errors never escape (what was
    // built before one stays, and the page is marked incomplete). The header/footer manager then
    // takes the page's header and footer artifacts, once the page's lock is released: call it
    // holding no page lock and not the document's.
    void Load(AcroForm* form);
    // Loads the page, or binds its images again when it is loaded but not prepared, in one step
    // under the page lock, so that the page is loaded and prepared when this returns (unless
    // another thread unloads it afterwards). Call it without holding the document's lock.
    void LoadOrBind(AcroForm* form);
    // Takes the elements' image XObjects from the page resources again (when loaded and not
    // prepared), or gives them back (when loaded and prepared).
    void BindElementResources();
    void UnbindElementResources();
    // Drops the elements and the resources' names.
    // Call it (as the three above) without holding the document's lock.
    void Unload();
    bool IsLoaded() const { return m_loaded.load(); }
    // Whether the header/footer manager has still to take the artifacts of the loaded content;
    // the manager clears the flag once it has (and the page's blocks are in its list).
    bool IsColontitlesPending() const { return m_colontitlesPending.load(); }
    void ClearColontitlesPending() { m_colontitlesPending = false; }
    bool IsPrepared() const { return m_prepared.load(); }
    // Whether the page's content could not be read or loaded to its end.
    bool IsIncomplete() const { return m_incomplete; }

    void DrawHighlights(Canvas& canvas, int32_t offsetX, int32_t offsetY) override;
    // The element (or header/footer block) under the page point.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp);
    // The first top-level element from the index on that is a page background (an Artifact
    // block of Type Pagination and Subtype Background); its index goes to index. Null when none.
    PageElement* FindBackground(int32_t& index);
    bool HasBackground();

    // Replaces the page dictionary's Annots with the array the annotations write, if any.
    void SaveAnnotations();
    // Writes the elements as the page's one new content stream with fresh resources and clears
    // the modified flag; true when it did. An incomplete page, and one whose elements cannot be
    // written whole (a resource that cannot be written, a failure while writing), keeps its
    // Contents and Resources as read (only the dictionary is written again, for its
    // annotations): false, with the reason in reason when one is given.
    bool RewriteContent(CAString* reason = nullptr);
    // For an optimised save: reads the page's Resources into its resource dictionary (a page
    // whose content is not loaded enters every name), then writes them back through their
    // writers; names and kinds not entered stay as read, so the page loses no resource.
    void LoadResources();
    void SaveResources();

    // The page lock, for callers that hold it across several steps.
    CriticalSection& GetPageLock() { return m_pageLock; }

    // The pixels of the page's rendered image: its rectangle's |width| x |height|, truncated; 0
    // without one.
    uint32_t GetRenderedArea() const;
    // Gives the rendered image up under the page's lock: the next screen draw renders it again.
    // The caller keeps the render thread off the page meanwhile (Document::ReleasePageRendering).
    void ReleaseRendering();

    // While the page stands outside the page tree (taken out of the document), it owns its page
    // dictionary, so that putting it back restores the same dictionary; the tree owns it again
    // once it is released.
    void HoldDictionary(std::unique_ptr<CPDF_Page_Tree_Element> dictionary);
    std::unique_ptr<CPDF_Page_Tree_Element> ReleaseDictionary();

    // ---- Pictures and image copies (Page_Pictures.cpp; the background is replaced by the editing
    // layer's CreateBackgroundAction) ----

    // The picture of the file (PNG, JPEG, GIF, TIFF, BMP or ICO) as a new image of the page's
    // resources under a new X name, the page marked modified, and a new element placing it on the
    // unit square, for the caller to place, insert and record. A file that cannot be read as a
    // picture changes nothing: null, with the reason in error when one is given.
    std::unique_ptr<RasterImage> InsertImageFile(const CUString& path, std::string* error = nullptr);
    // The same for a bitmap (a pasted one), copied; null without a bitmap.
    std::unique_ptr<RasterImage> InsertImageBitmap(const Image& bitmap);
    // An image element (of an image XObject, or an inline image) drawn onto opaque white: at its
    // own pixel size, upright; or as it lies on the page (its box after its matrix and the page's
    // transformation, truncated to whole pixels, the page's y turned down as the page is shown).
    // Null for any other element, or a box of no pixels.
    static std::shared_ptr<Image> CopyImageAtOwnSize(PageElement& element);
    std::shared_ptr<Image> CopyImageAsShown(PageElement& element);

protected:
    // Load's steps under the page's lock: the content read into elements once.
    void LoadContent(AcroForm* form);
    // Hands freshly loaded content to the header/footer manager; called without the page's lock.
    void FindColontitles();
    // Reads the page's /Annots into its annotation store once; a fault costs the page nothing
    // but the annotations it could not read.
    void LoadAnnotationStore(CPDF_File& file, AcroForm* form);
    // Unload's last step: the copy of the Resources a page of the tree reads again on loading.
    void DropReadResources();

    // Changed under the page lock; read without it for a glance (a count, a decision that the
    // page lock then checks again).
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_prepared{false};
    std::atomic<bool> m_incomplete{false};
    std::atomic<bool> m_colontitlesPending{false};
    CriticalSection m_pageLock;
    // Destroyed after the destructor has unloaded the page, which still reads the dictionary.
    std::unique_ptr<CPDF_Page_Tree_Element> m_heldDictionary;
};

// The page of one header/footer block: no page dictionary, created loaded and prepared.
class ColontitlePage : public Page
{
public:
    ColontitlePage(PredefinedAppStreamsMan* appStreams, ColontitleHooks* colontitles, Colontitle* block,
                   Repository* repository);
    // Invalidates every page of the document on which the block lies.
    void Invalidate() override;
    Colontitle* GetBlock() const { return m_block; }

private:
    Colontitle* m_block;
};

} // namespace Zelk
