#pragma once

// ColontitleCreation: turning content selected on one page (images and ranges of text) into a
// header/footer block. The selection is looked for at the same place on the other pages, first
// on those of the source page's parity, then on the others; then, page by page, the source page's
// content moves into a new block and the copies on the other pages of the block's range are
// deleted, all recorded as one undoable edit. The manager owns the creation state; the calls run
// on one thread while nothing else edits the document. The state borrows the document, the
// manager, the caret and the elements it found: the pages searched stay loaded until Finish.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/editing/text/TextIterator.h"

namespace Zelk {

class CCaret;
class Colontitle;
class Document;
class MultipleAction;
class PageElement;
class PageElementSequence;
class ZelkColontitleMng;

class ColontitleCreation
{
public:
    // A selected range of text: start and end positions of the document's page list.
    using Range = std::pair<TextIterator, TextIterator>;
    // Progress in percent, from 0 to 100.
    using Progress = std::function<void(double)>;

    explicit ColontitleCreation(ZelkColontitleMng& manager);
    ~ColontitleCreation();
    ColontitleCreation(const ColontitleCreation&) = delete;
    ColontitleCreation& operator=(const ColontitleCreation&) = delete;

    // Starts a creation from the selection on the source page; the records of an earlier search
    // are emptied. The ranges' ends may come in either order.
    void SetSource(int32_t sourcePage, std::vector<PageElement*> images, std::vector<Range> ranges);
    // Whether the selection stands on the page: every selected image has an equal one
    // (ImageElementsEqual) anywhere in the page's content, and every selected range the same
    // characters at the same place (same code, equal symbol rectangles, blocks of the same angle
    // and mirroring, runs of equal fonts and equal clips). When it does, the page's record is
    // added. When it does not, the records of the page's parity are emptied (all of them on the
    // source page's parity, where a miss means that no block is made).
    bool FindOnPage(int32_t pageIndex);
    // The two walks: the pages of the source page's parity from the first (the source page
    // included), then those of the other parity, each stopping at its first miss. The mode found:
    // 1 when the selection stands on every page, else 2 for an odd source page and 3 for an even
    // one; 0 when a page of the source page's parity lacks it (nothing recorded). Progress goes
    // up by 50 / page count for each page searched.
    int32_t FindMode(const Progress& progress = {});

    // Starts the edit for the mode: the records the mode leaves out are dropped, the caret's
    // marks cleared, and a new block of the mode put at the end of the manager's list. False, and
    // nothing changes, for a mode that would leave out the source page (2 for an even source
    // page, 3 for an odd one), an unknown mode, no record, no selection, or while the caret
    // cannot edit. The caret is borrowed until Finish.
    bool Begin(int32_t mode, CCaret& caret);
    // Moves the next record's selection into the block (the source page) or deletes it (another
    // page), and marks the page modified; whether records remain. False when not begun. When a
    // step fails, everything done since Begin is undone, the state is idle again and the error
    // goes on to the caller.
    bool ProcessNextPage();
    // Builds the block's text blocks when text was selected and records the whole edit, already
    // performed, as one entry of the manager's history; the state is idle again. Nothing when
    // not begun.
    void Finish();

    // Begin, every page, Finish: false when Begin refuses. Progress goes on from the search's by
    // (mode 1: 50, else 100) / page count for each page processed, and reaches 100 at the end.
    bool Create(int32_t mode, CCaret& caret, const Progress& progress = {});

    int32_t GetSourcePage() const { return m_sourcePage; }
    bool IsRunning() const { return m_composite != nullptr; }
    // The indices of the pages recorded, in page order.
    std::vector<int32_t> GetRecordedPages() const;
    // The block being built; null outside a creation.
    Colontitle* GetBlock() const { return m_block; }

private:
    struct FoundImage
    {
        PageElement* image;
        PageElementSequence* sequence;
    };
    struct PageRecord
    {
        int32_t index;
        std::vector<FoundImage> images;
        std::vector<std::pair<TextIndices, TextIndices>> ranges;
    };

    // The equal image found for each selected one on the page; false when one is missing.
    bool FindImages(int32_t pageIndex, PageRecord& record);
    // The same characters for each selected range on the page; false when one is missing.
    bool FindRanges(int32_t pageIndex, PageRecord& record);
    // Drops the records of pages whose index has the parity of the index.
    void DropParityOf(int32_t pageIndex);
    void ProcessImages(const PageRecord& record);
    void ProcessText(const PageRecord& record);
    void Reset();

    ZelkColontitleMng& m_manager;
    Document& m_document;
    CCaret* m_caret = nullptr;
    Colontitle* m_block = nullptr;
    std::unique_ptr<MultipleAction> m_composite;
    int32_t m_sourcePage = -1;
    std::vector<PageElement*> m_images;
    std::vector<Range> m_ranges;
    std::vector<PageRecord> m_records;
    size_t m_cursor = 0;
    // The progress reported so far, from SetSource on.
    double m_progress = 0.0;
};

} // namespace Zelk
