#pragma once

// ZelkColontitleMng: the header/footer manager of one document. It owns the document's blocks
// (Colontitle), knows the selected block and the one under the mouse, draws and hit-tests the
// blocks on the pages through the page hooks, and records every header/footer edit in the undo
// history wrapped in a ColontitleActionWrapper, which redraws the block's pages and marks them
// modified after each do and undo. The document owns the manager (set before it loads); the
// manager borrows the document and the undo history its editor keeps.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/document/pages/ColontitleHooks.h"
#include "engine/editing/headers/Colontitle.h"

namespace Zelk {

class Canvas;
class ColontitleCreation;
class Document;
class HeaderArtifact;
class Page;
class Matrix;
class MultipleAction;
class PageList;
class RollableAction;
class UndoHistory;

class ZelkColontitleMng : public ColontitleHooks
{
public:
    explicit ZelkColontitleMng(Document& document);
    // Deletes every block.
    ~ZelkColontitleMng() override;
    ZelkColontitleMng(const ZelkColontitleMng&) = delete;
    ZelkColontitleMng& operator=(const ZelkColontitleMng&) = delete;

    Document& GetDocument() const { return m_document; }
    // The history the Record operations push onto; the document's editor sets it (null to stop).
    void SetUndoHistory(UndoHistory* history) { m_history = history; }
    UndoHistory* GetUndoHistory() const { return m_history; }

    // ---- The blocks ----

    bool IsEmpty() const { return m_blocks.empty(); }
    int32_t GetBlockCount() const { return static_cast<int32_t>(m_blocks.size()); }
    // Null for an index outside the list.
    Colontitle* GetBlock(int32_t index) const;
    // Puts the block before the block at the position: -1, or a position at or past the end,
    // appends. The manager owns it from then on.
    void InsertBlock(std::unique_ptr<Colontitle> block, int32_t position);
    // Takes the block out of the list and hands it back (no longer selected or highlighted); null
    // when the manager does not hold it.
    std::unique_ptr<Colontitle> RemoveBlock(const Colontitle* block);
    // The block's position in the list; the list size when it is not there.
    int32_t IndexOfBlock(const Colontitle* block) const;

    Colontitle* GetSelected() const { return m_selected; }
    Colontitle* GetHighlighted() const { return m_highlighted; }
    void ClearSelection() { m_selected = nullptr; }

    // The first block that holds the element (an image, a content element or a run); null when none.
    Colontitle* FindByElement(const PageElement* element) const;
    // Selects the block that holds the element; nothing changes when none does.
    void SelectByElement(const PageElement* element);
    // The page list of the block that holds the element (the caret edits its page 0 instead of
    // the document's pages); null when none does.
    PageList* GetPageListOfElement(const PageElement* element) const;
    // The blocks' page lists in block order.
    std::vector<PageList*> GetAllPageLists() const;

    // The parity code of the page from its index in the document (Colontitle::ParityCodeOf); 0
    // for a page that is not one of the document's (a block's own content page).
    int32_t GetParityCode(const BasePage& page) const;

    // ---- What the pages ask (ColontitleHooks) ----

    // Takes the header artifacts of a freshly loaded page: those of blocks the manager has are
    // dropped from the page, empty ones too; the others are compared with the pages of the same
    // parity and then of the other, and every one found on all pages of a range becomes a block
    // of that range and leaves the page content of every loaded page of it. The rest stays page
    // content. Runs serialised by the manager's own lock, out of every page lock; the pages it
    // compares are loaded one at a time, examined under their own lock, and unloaded again unless
    // in use; a page's elements change only with its rendering paused.
    void LoadBlocksFromPage(BasePage& page) override;
    // Colontitle::WriteToPage of every block for the page's parity code, in list order.
    void WriteBlocksToPage(BasePage& page, OperatorList& operators, PageRepository& resources,
                           GraphicsStateStack& stack, CPDF_File& file) override;
    // Before the pages of a save are written: every block's form.
    void BuildForms() override;
    // Colontitle::Draw (DrawSelection) of every block for the page's parity code, stopping between
    // blocks once the stop flag is set; nothing for a page that is not the document's.
    void DrawPage(const DrawContext& context, BasePage& page) override;
    void DrawPageSelection(const DrawContext& context, BasePage& page) override;
    // The first block, in list order, with an element under the point on the page.
    bool HitTestPage(BasePage& page, const Point& point, PageElement*& hit, int32_t& stamp) override;
    // Redraws every page of the block's range and marks it modified, so that it is drawn and
    // written again: all pages when forced or without a block, else every page (mode 1), the
    // pages of odd index (mode 2) or of even index (mode 3). A page that is not loaded stays
    // unloaded: the save loads and rewrites it as any modified page.
    void InvalidatePages(Colontitle* block, bool force) override;
    // After a save has written every page: releases the forms, deletes every block and clears the
    // selection and the highlight. Pages still loaded gave their artifacts to the blocks; they are
    // unloaded, so that they find them again in their content when they load next.
    void ReleaseAll() override;

    void InvalidateAllPages() { InvalidatePages(nullptr, true); }
    // InvalidatePages for the block that holds the element; nothing when none does.
    void InvalidateBlockOf(const PageElement* element);

    // ---- The view ----

    // The first block whose frame (Colontitle::HitTestFrame) holds the point on a page of the
    // parity code; null when none.
    Colontitle* BlockAtPoint(const Point& point, const Matrix& matrix, int32_t parityCode) const;
    // Page index -1 clears the highlighted block and returns true; otherwise the highlighted block
    // becomes BlockAtPoint on that page, and the answer is whether it changed.
    bool Highlight(const Point& point, int32_t pageIndex, const Matrix& matrix);
    // The same for the selected block; page index -1 clears both selected and highlighted.
    bool Select(const Point& point, int32_t pageIndex, const Matrix& matrix);
    // The frame of the selected block, or of the highlighted one when none is selected, on the
    // page of the index.
    void DrawSelectedFrame(Canvas& canvas, const Matrix& matrix, int32_t pageIndex) const;
    // The page the view goes to for a block location (-3 all pages, -4 even-numbered pages, -5
    // odd-numbered pages) among the pages it shows: the first of them for -3, the first of
    // odd index for -4 and of even index for -5; when none is of that parity, the page before the
    // first shown, or the one after it when the first is page 0. 0 when none is shown; the first
    // shown for any other location.
    static int32_t PickPageForLocation(std::span<const int32_t> pages, int32_t location);

    // ---- Undo recording (the caller builds the action; on false it keeps it) ----

    // Without blocks (or without a history), false and nothing happens: the caller records the
    // action itself. Otherwise the action, wrapped for all blocks, is performed (or every page
    // invalidated when it has been performed already) and pushed; true.
    bool RecordAction(std::unique_ptr<RollableAction>& action, bool perform);
    // False when no block holds the element (or without a history). Otherwise the action, wrapped
    // for that block, is performed (or the block's pages invalidated) and pushed; true.
    bool RecordBlockAction(const PageElement* element, std::unique_ptr<RollableAction>& action, bool perform);
    // False without blocks. Otherwise the action, wrapped for all blocks, is performed when asked
    // and added to the composite instead of the history; true.
    bool RecordIntoComposite(std::unique_ptr<RollableAction>& action, MultipleAction& composite,
                             bool perform);

    // False without a history. Otherwise the action, already performed, is wrapped for the
    // block, the block's pages are invalidated and the wrapper is pushed; true.
    bool RecordPerformed(std::unique_ptr<RollableAction>& action, Colontitle& block);

    // ---- Creating a block from page content ----

    // The state of a creation, idle until its SetSource.
    ColontitleCreation& GetCreation() { return *m_creation; }

    // ---- A block's images ----

    // Deletes the image from the block that holds it, recorded for that block and performed;
    // false when no block holds it (or without a history).
    bool DeleteImage(PageElement& image);
    // The deletion performed at once and handed back unwrapped, for a composite the caller
    // records through RecordAction; null when no block holds the image.
    std::unique_ptr<RollableAction> CreateDeleteImageAction(PageElement& image);
    // Moves the image a step forward (drawn later) or backward in its block, recorded for all
    // blocks and performed (every page redrawn); false when no block holds it.
    bool MoveImage(PageElement& image, bool forward);
    // Whether the move is possible: not for the last image forward or the first backward; true
    // for an object no block holds (the page's own layout moves it).
    bool CanMoveImage(const PageElement& image, bool forward) const;

    // An artifact of the page that started a loader pass (ColontitleLoading.cpp).
    struct Reference;

private:
    // The block whose images hold the image; null when none does.
    Colontitle* BlockOfImage(const PageElement& image) const;

    // The blocks as they are now, for the threads that draw and write pages while pages load.
    std::vector<Colontitle*> Blocks() const;
    // The loader's steps for one page (LoadBlocksFromPage), under the load lock.
    void TakeArtifacts(Page& page, int32_t index);
    // Checks the references against the pages of the start index's parity from the start, one
    // by two (the pass's own page skipped): a reference stays matched while every page has an
    // artifact equal to it. False as soon as none is left.
    bool CheckPages(std::vector<Reference>& references, int32_t start, int32_t passPage);
    // The references' artifacts equal to one on the loaded page, each used once, as the page
    // lacks or has them.
    void MatchPage(Page& page, std::vector<Reference>& references);
    // Deletes the artifacts that are blocks now from the loaded page (another than the pass's):
    // one equal artifact per reference whose block applies to the page.
    void DropBlockArtifacts(Page& page, int32_t index, std::vector<Reference>& references);

    // Points the target (the selected or the highlighted block) at the block whose frame holds
    // the point on the page; whether it changed.
    bool PointAtBlock(Colontitle*& target, const Point& point, int32_t pageIndex, const Matrix& matrix) const;
    // Wraps the action for the block (null: all blocks), performs it or invalidates the block's
    // pages, and pushes it.
    void Record(std::unique_ptr<RollableAction>& action, Colontitle* block, bool perform);

    Document& m_document;
    UndoHistory* m_history = nullptr;
    std::vector<std::unique_ptr<Colontitle>> m_blocks;
    // Guards the list against the threads that draw while a load appends to it.
    mutable std::mutex m_blocksLock;
    // Serialises the loader; recursive, as the pages a pass loads come back to it.
    std::recursive_mutex m_loadLock;
    // A pass is running (on the thread holding the load lock).
    bool m_passActive = false;
    Colontitle* m_selected = nullptr;
    Colontitle* m_highlighted = nullptr;
    // Last: a running creation goes before the blocks it points at.
    std::unique_ptr<ColontitleCreation> m_creation;
};

} // namespace Zelk
