#pragma once

// A copy of a PDF shown in a document window of the program, with the pointer and keys delivered
// to the view as the toolkit delivers them.
#include <wx/event.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/operations/PDFDocument.h"
#include "app/shell/Application.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/support/EventPump.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace ZelkTest {

using namespace Zelk::Gui;

// A copy of the paper shown in a window of the program, closed without a question at the end.
class ShownPaper
{
public:
    explicit ShownPaper(const char* file = "mozilla_pdf.js/TAMReview.pdf")
        : ShownPaper(std::filesystem::path(ZELK_CORPUS_DIR) / file)
    {
    }
    explicit ShownPaper(const std::filesystem::path& original) : m_folder("view-input")
    {
        if (!std::filesystem::exists(original))
            return;
        std::filesystem::copy_file(original, m_folder / "paper.pdf");
        m_document = GetGuiApplication()->GetEmptyTemplate()->OpenDocumentFile(
            (m_folder / "paper.pdf").string(), true);
        if (m_document)
            PumpUntil([&] {
                View().Refresh(false);
                View().wxWindow::Update();
                return View().IsPaintCurrent();
            });
    }
    ~ShownPaper()
    {
        if (!m_document)
            return;
        m_document->Modify(false);
        m_document->DeleteAllViews();
        Pump(std::chrono::milliseconds(50));
    }
    bool IsOpen() const { return m_document != nullptr; }
    DocumentView& View() const { return *m_document->GetFirstDocumentView(); }
    Zelk::CCaret& Caret() const { return *View().GetTextCaret(); }
    Zelk::Page& FirstPage() const { return *View().GetDocument()->GetEngineDocument()->GetPage(0); }

    // The page point the inset in from page 1's top-left corner (no text lies there), and the
    // client point of a page point of page 1.
    Zelk::Point NearTopLeft(float inset) const
    {
        Zelk::Rectangle box = FirstPage().GetPageBox();
        box.Normalize();
        return {box.x1 + inset, box.y2 - inset};
    }
    ClientPoint ClientOf(const Zelk::Point& point) const
    {
        return View().GetCore().PagePointToClientByIndex(0, point);
    }
    // The client point inside the text, two letters after its start.
    ClientPoint PointIn(const std::u16string& text) const
    {
        Zelk::CCaret& caret = Caret();
        Zelk::PageList& pages = View().GetDocument()->GetEngineDocument()->GetPageList();
        caret.SetPageList(&pages);
        caret.MoveTo(FindOnPage(pages, 0, text));
        caret.MoveRight();
        caret.MoveRight();
        const auto line = caret.GetCaretRect();
        caret.Reset();
        return View().GetCore().PagePointToClientByIndex(0, {line[0].x, (line[0].y + line[1].y) / 2});
    }
    void Mouse(wxEventType type, const ClientPoint& at, bool leftHeld = false) const
    {
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = leftHeld;
        event.SetEventObject(&View());
        View().GetEventHandler()->ProcessEvent(event);
    }
    // A key typed as the toolkit delivers it: down, its character unless the key-down kept it, up;
    // with Ctrl held when ctrl is set.
    void Type(int code, wxChar character, bool ctrl = false) const
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_uniChar = character;
        down.SetControlDown(ctrl);
        down.SetEventObject(&View());
        const bool passedOn = !View().GetEventHandler()->ProcessEvent(down) || down.GetSkipped();
        if (passedOn && character != WXK_NONE) {
            wxKeyEvent typed(down);
            typed.SetEventType(wxEVT_CHAR);
            View().GetEventHandler()->ProcessEvent(typed);
        }
        wxKeyEvent up(down);
        up.SetEventType(wxEVT_KEY_UP);
        View().GetEventHandler()->ProcessEvent(up);
    }
    // The commands of the menu a right press at the point offers; none is chosen.
    std::vector<uint32_t> CommandsOfferedAt(const ClientPoint& at) const
    {
        std::vector<uint32_t> offered;
        DocumentView::SetMenuChooser([&](const ContextMenu& menu) -> uint32_t {
            for (const MenuItem& item : menu.items)
                offered.push_back(item.command);
            return 0;
        });
        Mouse(wxEVT_RIGHT_DOWN, at);
        DocumentView::SetMenuChooser({});
        return offered;
    }
    // Double-clicks the first word of the page, "Working"; where it clicked.
    ClientPoint DoubleClickFirstWord() const
    {
        const ClientPoint working = PointIn(u"Working Papers");
        Mouse(wxEVT_LEFT_DCLICK, working);
        return working;
    }
    // The first characters of page 1's text as the caret walks it.
    std::u16string PageStart(size_t count) const
    {
        Zelk::PageList& pages = View().GetDocument()->GetEngineDocument()->GetPageList();
        return TextBetween(Zelk::TextIterator::AtPageStart(pages, 0),
                           Zelk::TextIterator(pages, Zelk::TextIterator::Where::End))
            .substr(0, count);
    }
    std::u16string Selected() const
    {
        const auto [from, to] = Caret().GetSelection();
        return TextBetween(from, to);
    }

private:
    ScratchFolder m_folder;
    PDFDocument* m_document = nullptr;
};

} // namespace ZelkTest
