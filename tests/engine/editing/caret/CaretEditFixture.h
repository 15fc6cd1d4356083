#pragma once

// Pages of Courier text opened with the document's editing record (history and caret), for the
// tests of edits through the caret: positions, selections, the text of every page and a dump of
// every page's blocks and runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/engine/editing/text/TextDump.h"
#include "tests/engine/editing/text/TextModelFixtures.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

class EditedPages
{
public:
    EditedPages(const std::string& name, const std::vector<std::vector<CourierLine>>& pages) : folder(name)
    {
        EXPECT_TRUE(document.Open(CourierPdf(folder.Path() / (name + ".pdf"), pages)));
        list = &document.GetPageList();
        // Laid out once, so that the layouts of undo give the same places again.
        for (int32_t page = 0; page < list->Count(); ++page)
            for (Zelk::TextBlock& block : Zelk::GetTextBlocks(*list->GetPage(page)))
                block.Layout();
        caret.SetPageList(list);
    }

    Zelk::TextIterator Pos(const Zelk::TextIndices& indices) const
    {
        return Zelk::TextIterator(*list, indices);
    }
    void Select(const Zelk::TextIndices& anchor, const Zelk::TextIndices& to)
    {
        caret.EndSelecting();
        caret.MoveTo(Pos(anchor));
        caret.BeginSelecting();
        caret.MoveTo(Pos(to));
        caret.EndSelecting();
    }
    // The words of every page, paragraphs apart by "/", blocks by "|", pages by "#".
    std::string Text()
    {
        std::string out;
        for (int32_t page = 0; page < list->Count(); ++page) {
            if (page > 0)
                out += "#";
            out += BlocksText(*list->GetPage(page));
        }
        return out;
    }
    std::string DumpAll()
    {
        std::string out;
        for (int32_t page = 0; page < list->Count(); ++page)
            out += "page " + std::to_string(page) + "\n" + Dump(*list->GetPage(page)) + "\n";
        return out;
    }
    Zelk::TextBlock& Block(int32_t page, int32_t block)
    {
        return Zelk::GetTextBlock(*list->GetPage(page), block);
    }

    ScratchFolder folder;
    CountingDocument document;
    Zelk::PageList* list = nullptr;
    Zelk::DocumentEditing editing{document};
    Zelk::CCaret& caret = editing.GetCaret();
    Zelk::UndoHistory& history = editing.GetUndoHistory();
};

} // namespace ZelkTest
