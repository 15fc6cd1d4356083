// The document window's clipboard and undo against other programs on the same screen: selected
// text copied through the Copy command reaches xclip as the text pdftotext reads there and as RTF;
// text xclip put there is pasted at the caret, undone and redone (the modified flag following the
// record), and saved where pdftotext finds it; a PNG xclip put there is pasted where the context
// menu was opened at the zoom's size, as pdfimages lists it in the saved file; a link from selected
// text is made only where the context menu was opened on a page; copy as table, cut, merge, split
// and quick find on the window's own caret; a text field of the frame cuts and pastes its own text
// with the frame's keys.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/operations/CreateLinkDialog.h"
#include "app/view/ViewClipboard.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/app/frame/ScreenCompare.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kCopy = 57634;
constexpr uint32_t kCut = 57635;
constexpr uint32_t kPaste = 57637;
constexpr uint32_t kPasteHere = 2450;
constexpr uint32_t kUndo = 57643;
constexpr uint32_t kRedo = 57644;

class EditingWindow : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (RunProcess({"sh", "-c", "command -v xclip"}).exitCode != 0)
            GTEST_SKIP() << "xclip not installed";
    }
    // Opens the file and waits until its pages are painted; the view, null when it did not open.
    DocumentView* Open(const fs::path& file)
    {
        document = OpenFile(file);
        DocumentView* view = document ? document->GetFirstDocumentView() : nullptr;
        return view && WaitPainted(*view) ? view : nullptr;
    }

    PDFDocument* document = nullptr;
};

// Runs the program while the event loop goes on serving the clipboard.
ProcessResult RunPumping(const std::vector<std::string>& arguments)
{
    auto running = std::async(std::launch::async, [arguments] { return RunProcess(arguments, 20); });
    PumpUntil([&] { return running.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    return running.get();
}

// A US Letter page of two lines of Helvetica, the second at the height given (far below the
// first, it is a text block of its own).
fs::path TwoLinePage(const fs::path& folder, int secondLine = 670)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "",
                  "BT /F1 14 Tf 1 0 0 1 72 700 Tm (Alpha beta gamma) Tj ET\n"
                  "BT /F1 14 Tf 1 0 0 1 72 " + std::to_string(secondLine) + " Tm (Second line here) Tj ET\n");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const fs::path path = folder / "two-lines.pdf";
    std::ofstream(path, std::ios::binary) << pdf.Build("/Root 1 0 R");
    return path;
}

std::string PageText(const fs::path& file)
{
    return RunProcess({"pdftotext", "-q", "-f", "1", "-l", "1", file.string(), "-"}).output;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\f'))
        text.pop_back();
    return text;
}

// The words of the text, one space between each two.
std::string Words(const std::string& text)
{
    std::istringstream in(text);
    std::string words;
    for (std::string word; in >> word;)
        words += (words.empty() ? "" : " ") + word;
    return words;
}

std::multiset<std::string> SortedWords(const std::string& text)
{
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

void RunCommand(uint32_t command)
{
    Zelk::App::ActionStore::Instance().Refresh(command);
    Zelk::App::ActionStore::Instance().Execute(command);
}

// Waits until the clipboard holds what another program put there.
bool WaitForClipboardKind(int32_t kind)
{
    return PumpUntil([kind] { return GetClipboardKind() == kind; }, std::chrono::seconds(10));
}

// The widths of the pictures pdfimages lists in the file (their soft masks not counted).
std::vector<int> ImageWidths(const fs::path& file)
{
    std::istringstream listing(RunProcess({"pdfimages", "-list", file.string()}).output);
    std::vector<int> widths;
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        std::string page, number, type;
        int width = 0;
        if (fields >> page >> number >> type >> width && type == "image")
            widths.push_back(width);
    }
    return widths;
}

int ImageCount(const fs::path& file)
{
    return static_cast<int>(ImageWidths(file).size());
}

// Saves the document as the file, for the peers to read.
bool SaveAs(PDFDocument& document, const fs::path& file)
{
    return document.GetEngineDocument()->Save(Zelk::CUString::FromUtf8(file.string()), Zelk::DocumentInfoDefaults{}) ==
           Zelk::Document::kSaved;
}

// Writes a 200 x 100 PNG, red left half and blue right half, into the folder; empty on failure.
fs::path WritePicture(const fs::path& folder)
{
    const fs::path png = folder / "picture.png";
    const std::string script =
        "import struct, zlib, sys\n"
        "w, h = 200, 100\n"
        "rows = b''.join(b'\\x00' + b''.join(b'\\xff\\x00\\x00' if x < 100 else b'\\x00\\x00\\xff' for x in range(w))"
        " for y in range(h))\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))"
        " + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))\n";
    if (RunProcess({"sh", "-c", "python3 -c \"$0\" > '" + png.string() + "'", script}).exitCode != 0)
        return {};
    return png;
}

// Puts that picture on the clipboard through xclip; whether the view sees a picture there.
bool PutPictureOnClipboard(const fs::path& folder)
{
    const fs::path png = WritePicture(folder);
    if (png.empty())
        return false;
    if (RunPumping({"sh", "-c", "xclip -i -selection clipboard -t image/png '" + png.string() + "' >/dev/null 2>&1"})
            .exitCode != 0)
        return false;
    return WaitForClipboardKind(Zelk::App::kClipboardBitmap);
}

} // namespace

TEST_F(EditingWindow, CopiedTextReachesOtherProgramsAndPastedTextIsUndoneAndSaved)
{
    ScratchFolder folder("editing-text");
    const fs::path source = TwoLinePage(folder.Path());
    DocumentView* view = Open(source);
    ASSERT_NE(view, nullptr);
    Zelk::Document* engine = document->GetEngineDocument();
    Zelk::GetTextBlocks(*engine->GetPage(0));

    // The first line selected, as a drag over it leaves it.
    Zelk::CCaret* caret = view->AttachTextCaret();
    ASSERT_NE(caret, nullptr);
    Zelk::PageList& list = engine->GetPageList();
    caret->MoveTo(Zelk::TextIterator::AtPageStart(list, 0));
    caret->BeginSelecting();
    caret->MoveLineEnd();
    caret->EndSelecting();
    caret->MarkSelection(true);
    ASSERT_TRUE(view->CanCopy());
    ASSERT_TRUE(view->CanCut());
    RunCommand(kCopy);
    const ProcessResult plain = RunPumping({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    ASSERT_EQ(plain.exitCode, 0) << plain.errorOutput;
    const std::string firstLine = PageText(source).substr(0, PageText(source).find('\n'));
    EXPECT_EQ(Trimmed(plain.output), firstLine);
    const ProcessResult rich = RunPumping({"xclip", "-o", "-selection", "clipboard", "-t", "text/rtf"});
    ASSERT_EQ(rich.exitCode, 0) << rich.errorOutput;
    EXPECT_EQ(rich.output.rfind("{\\rtf", 0), 0u) << rich.output;
    EXPECT_NE(rich.output.find("gamma"), std::string::npos) << rich.output;

    // Text another program put there goes in at the caret, at the page's start.
    ASSERT_EQ(RunPumping({"sh", "-c", "printf 'Inserted ' | xclip -i -selection clipboard >/dev/null 2>&1"}).exitCode,
              0);
    ASSERT_TRUE(PumpUntil([] { return GetClipboardText() == u"Inserted "; }, std::chrono::seconds(10)));
    caret->MarkSelection(false);
    caret->MoveTo(Zelk::TextIterator::AtPageStart(list, 0));
    ASSERT_FALSE(caret->HasSelection());
    ASSERT_TRUE(view->CanPaste());
    EXPECT_FALSE(document->IsModified());
    RunCommand(kPaste);
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(view->CanUndo());

    // Undoing the only change leaves nothing to save; redoing it brings the change back.
    RunCommand(kUndo);
    EXPECT_FALSE(document->IsModified()) << "back where the file was loaded";
    EXPECT_FALSE(view->HasEditsSinceSave());
    RunCommand(kRedo);
    EXPECT_TRUE(document->IsModified());

    const fs::path saved = folder / "pasted.pdf";
    ASSERT_TRUE(SaveAs(*document, saved));
    EXPECT_EQ(RunProcess({"qpdf", "--check", saved.string()}).exitCode, 0);
    // The block keeps its width: the longer line wraps, its words in order.
    EXPECT_EQ(Words(PageText(saved)), "Inserted Alpha beta gamma Second line here");
    // Taken back, so that xclip ends.
    SetClipboardText(u"done", u"");
}

TEST_F(EditingWindow, APastedPictureLandsAtTheContextPointInItsSizeAtTheZoom)
{
    ScratchFolder folder("editing-picture");
    const fs::path source = TwoLinePage(folder.Path());
    DocumentView* view = Open(source);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ImageCount(source), 0);
    view->SetZoom(200);
    ASSERT_TRUE(WaitPainted(*view));

    ASSERT_TRUE(PutPictureOnClipboard(folder.Path()));
    // The context menu opened 40, 30 pixels into the first page's visible part; the pointer is
    // elsewhere since.
    const PagePlacement first = view->GetPlacements().front();
    const int32_t left = first.visibleRect.left + 40;
    const int32_t top = first.visibleRect.top + 30;
    view->SetContextPoint({left, top});
    RunCommand(kPasteHere);

    // The new picture is selected, its frame 400 x 200 pixels from that point.
    auto* framed = dynamic_cast<GraphicObjectsTransformer*>(view->GetCore().GetTransformer());
    ASSERT_NE(framed, nullptr);
    EXPECT_TRUE(framed->IsEditable());
    const Zelk::Matrix ctm = framed->GetObject().GetCtm();
    const auto corner = [&](float x, float y) {
        Zelk::Point point{x, y};
        ctm.TransformPoint(point);
        return view->GetCore().PagePointToClientByIndex(0, point);
    };
    const ClientPoint lowerLeft = corner(0, 0);
    const ClientPoint upperRight = corner(1, 1);
    EXPECT_NEAR(lowerLeft.x, left, 1);
    EXPECT_NEAR(lowerLeft.y, top + 200, 1);
    EXPECT_NEAR(upperRight.x, left + 400, 1);
    EXPECT_NEAR(upperRight.y, top, 1);
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(WaitPainted(*view));
    const fs::path shot = folder / "pasted-picture.png";
    ASSERT_TRUE(TakeScreenshot(shot, wxRect(view->ClientToScreen(wxPoint(left - 20, top - 20)), wxSize(440, 240))));
    RgbPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(shot.string(), picture, error)) << error;
    // Red on the left half, blue on the right, white outside.
    const uint8_t* red = picture.Pixel(20 + 100, 20 + 100);
    const uint8_t* blue = picture.Pixel(20 + 300, 20 + 100);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
    EXPECT_GT(blue[2], 200);
    EXPECT_LT(blue[0], 60);

    // Undone, the picture goes; redone, it comes back, and the saved file holds it.
    RunCommand(kUndo);
    EXPECT_FALSE(document->IsModified());
    RunCommand(kRedo);
    const fs::path saved = folder / "with-picture.pdf";
    ASSERT_TRUE(SaveAs(*document, saved));
    EXPECT_EQ(RunProcess({"qpdf", "--check", saved.string()}).exitCode, 0);
    EXPECT_EQ(ImageWidths(saved), std::vector<int>{200});
    SetClipboardText(u"done", u"");
}

TEST_F(EditingWindow, ALinkFromSelectedTextNeedsTheContextPointOnAPage)
{
    ScratchFolder folder("editing-link");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    // Half size: the page leaves room beside it in the window.
    view->SetZoom(50);
    ASSERT_TRUE(WaitPainted(*view));
    Zelk::Document* engine = document->GetEngineDocument();
    Zelk::Page& page = *engine->GetPage(0);
    Zelk::GetTextBlocks(page);
    Zelk::CCaret* caret = view->AttachTextCaret();
    ASSERT_NE(caret, nullptr);
    caret->MoveTo(Zelk::TextIterator::AtPageStart(engine->GetPageList(), 0));
    caret->BeginSelecting();
    caret->MoveWordRight();
    caret->EndSelecting();
    caret->MarkSelection(true);
    const PagePlacement first = view->GetPlacements().front();
    const size_t links = page.GetAnnotationsManager().GetLinkAnnotations().size();

    // Right-pressed beside the page: no dialog, no link, the selection kept.
    ASSERT_GT(first.visibleRect.left, 0) << "the page leaves room at its left";
    view->SetContextPoint({first.visibleRect.left - 1, first.visibleRect.top + 10});
    {
        NoDialogs none;
        view->LinkFromText();
    }
    EXPECT_EQ(page.GetAnnotationsManager().GetLinkAnnotations().size(), links);
    EXPECT_TRUE(caret->HasSelection());

    // On the page: the create-link dialog; accepted, one more link, over the word.
    view->SetContextPoint({first.visibleRect.left + 5, first.visibleRect.top + 5});
    wxTEST_DIALOG(view->LinkFromText(), wxExpectDismissableModal<CreateLinkDialog>(wxID_OK));
    ASSERT_EQ(page.GetAnnotationsManager().GetLinkAnnotations().size(), links + 1);
    const Zelk::Rectangle rect = page.GetAnnotationsManager().GetLinkAnnotations().back()->GetRect();
    EXPECT_NEAR(rect.x1, 72, 2);
    EXPECT_GT(rect.y2, 700);
    EXPECT_FALSE(caret->HasSelection()) << "the selection is dropped";
}

TEST_F(EditingWindow, APastedPictureIsResampledOnlyDownwardsAndTheSavedFileHasTheFewerPixels)
{
    ScratchFolder folder("editing-resolution");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PutPictureOnClipboard(folder.Path()));
    RunCommand(kPaste);
    const Zelk::Image* picture = view->GetSelectedImage();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 200u);
    const auto own = static_cast<int32_t>(std::lround(picture->GetHorizontalResolution()));
    ASSERT_GT(own, 2);

    // Its own resolution or more: nothing; half of it: half the pixels each way, undone and redone.
    for (const int32_t dpi : {own, own * 2}) {
        view->ChangeImageResolution(dpi);
        EXPECT_EQ(view->GetSelectedImage()->GetWidth(), 200u) << dpi;
    }
    view->ChangeImageResolution(own / 2);
    ASSERT_NE(view->GetSelectedImage(), nullptr);
    EXPECT_NEAR(view->GetSelectedImage()->GetWidth(), 100u, 1);
    EXPECT_NEAR(view->GetSelectedImage()->GetHeight(), 50u, 1);
    const fs::path saved = folder / "resampled.pdf";
    ASSERT_TRUE(SaveAs(*document, saved));
    EXPECT_EQ(RunProcess({"qpdf", "--check", saved.string()}).exitCode, 0);
    const std::vector<int> widths = ImageWidths(saved);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_NEAR(widths[0], 100, 1);
    SetClipboardText(u"done", u"");
}

TEST_F(EditingWindow, ASaveEndsTheSelectionOfAPictureWithTheUndoChain)
{
    ScratchFolder folder("editing-save-selection");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PutPictureOnClipboard(folder.Path()));
    RunCommand(kPaste);
    ASSERT_NE(view->GetSelectedImage(), nullptr);

    // The save rewrites the page's objects: the picture is no longer selected, and the image
    // commands find nothing to work on.
    const fs::path saved = folder / "saved.pdf";
    ASSERT_TRUE(SaveAs(*document, saved));
    EXPECT_EQ(view->GetSelectedImage(), nullptr);
    view->ChangeImageResolution(10);
    view->MoveObjectToBack();
    RunCommand(kCopy);
    EXPECT_FALSE(view->CanUndo());
    SetClipboardText(u"done", u"");
}

namespace {

// A 3 x 3 grid of Helvetica words, the columns 60 points apart; one cell of two words.
const char* const kGrid[3][3] = {{"Fruit", "Colour", "Price"}, {"Apple", "Red", "1.20"}, {"Lime", "Light green", "0.80"}};

fs::path GridPage(const fs::path& folder)
{
    std::string content;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            content += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(72 + 60 * column) + " " +
                       std::to_string(700 - 20 * row) + " Tm (" + kGrid[row][column] + ") Tj ET\n";
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", content);
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const fs::path path = folder / "grid.pdf";
    std::ofstream(path, std::ios::binary) << pdf.Build("/Root 1 0 R");
    return path;
}

// The caret over the page's text from its start: the whole page, or as far as the moves take it.
Zelk::CCaret& SelectFromPageStart(DocumentView& view, const std::function<void(Zelk::CCaret&)>& moves)
{
    Zelk::Document& engine = *view.GetDocument()->GetEngineDocument();
    Zelk::GetTextBlocks(*engine.GetPage(0));
    Zelk::CCaret& caret = *view.AttachTextCaret();
    caret.MarkSelection(false);
    caret.MoveTo(Zelk::TextIterator::AtPageStart(engine.GetPageList(), 0));
    caret.BeginSelecting();
    moves(caret);
    caret.EndSelecting();
    caret.MarkSelection(true);
    return caret;
}

// Answers the message box, keeping its text.
class MessageAnswer : public wxExpectModalBase<wxMessageDialog, MessageAnswer>
{
public:
    explicit MessageAnswer(wxString* message) : m_message(message) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_message = dialog->GetMessage();
        return wxID_OK;
    }

private:
    wxString* m_message;
};

} // namespace

TEST_F(EditingWindow, CopyAsTableGivesTabbedRowsAndAnRtfTableAndCutTakesTheWordOut)
{
    ScratchFolder folder("editing-table");
    DocumentView* view = Open(GridPage(folder.Path()));
    ASSERT_NE(view, nullptr);
    SelectFromPageStart(*view, [](Zelk::CCaret& caret) { caret.MovePageTextEnd(); });
    RunCommand(2412);
    const ProcessResult plain = RunPumping({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    ASSERT_EQ(plain.exitCode, 0) << plain.errorOutput;
    EXPECT_EQ(plain.output, "Fruit\tColour\tPrice\nApple\tRed\t1.20\nLime\tLight green\t0.80");
    const fs::path rtf = folder / "table.rtf";
    ASSERT_EQ(RunPumping({"sh", "-c", "xclip -o -selection clipboard -t text/rtf > '" + rtf.string() + "'"}).exitCode, 0);
    const std::string html = RunProcess({"unrtf", "--html", rtf.string()}).output;
    size_t rows = 0;
    for (size_t at = html.find("<tr>"); at != std::string::npos; at = html.find("<tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 3u) << html;
    for (const auto& row : kGrid)
        for (const char* cell : row)
            EXPECT_NE(html.find(cell), std::string::npos) << cell;

    // Cut: the first word goes to the clipboard and out of the page; Undo brings it back.
    Zelk::CCaret& caret = SelectFromPageStart(*view, [](Zelk::CCaret& moving) { moving.MoveWordRight(); });
    ASSERT_TRUE(view->CanCut());
    RunCommand(kCut);
    const ProcessResult cut = RunPumping({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    EXPECT_EQ(Words(cut.output), "Fruit");
    EXPECT_FALSE(caret.HasSelection());
    EXPECT_TRUE(document->IsModified());
    const fs::path cutFile = folder / "cut.pdf";
    RunCommand(kUndo);
    EXPECT_FALSE(document->IsModified());
    RunCommand(kRedo);
    ASSERT_TRUE(SaveAs(*document, cutFile));
    EXPECT_EQ(Words(PageText(cutFile)).find("Fruit"), std::string::npos) << PageText(cutFile);
    EXPECT_NE(Words(PageText(cutFile)).find("Colour"), std::string::npos) << PageText(cutFile);
    SetClipboardText(u"done", u"");
}

TEST_F(EditingWindow, MergeAndSplitChangeTheBlocksAndUndoBringsThemBack)
{
    ScratchFolder folder("editing-blocks");
    const fs::path source = TwoLinePage(folder.Path(), 400);
    DocumentView* view = Open(source);
    ASSERT_NE(view, nullptr);
    Zelk::Page& page = *document->GetEngineDocument()->GetPage(0);
    SelectFromPageStart(*view, [](Zelk::CCaret& caret) { caret.MovePageTextEnd(); });
    ASSERT_EQ(Zelk::GetTextBlocks(page).Count(), 2);
    RunCommand(2584);
    EXPECT_EQ(Zelk::GetTextBlocks(page).Count(), 1);
    EXPECT_EQ(view->GetTransformerType(), Zelk::App::kTextBlockTransformer) << "the merged block is selected";
    RunCommand(kUndo);
    EXPECT_EQ(Zelk::GetTextBlocks(page).Count(), 2);
    RunCommand(kRedo);
    EXPECT_EQ(Zelk::GetTextBlocks(page).Count(), 1);

    // The merged block's first line split off into a block of its own.
    SelectFromPageStart(*view, [](Zelk::CCaret& caret) { caret.MoveLineEnd(); });
    RunCommand(2585);
    EXPECT_EQ(Zelk::GetTextBlocks(page).Count(), 2);
    RunCommand(kUndo);
    EXPECT_EQ(Zelk::GetTextBlocks(page).Count(), 1);
    const fs::path saved = folder / "blocks.pdf";
    ASSERT_TRUE(SaveAs(*document, saved));
    EXPECT_EQ(RunProcess({"qpdf", "--check", saved.string()}).exitCode, 0);
    // The merged block holds the same words, its second paragraph now under the first.
    EXPECT_EQ(SortedWords(PageText(saved)), SortedWords(PageText(source))) << PageText(saved);
}

TEST_F(EditingWindow, QuickFindOfAnAbsentTextSaysSoAndLeavesTheCaret)
{
    ScratchFolder folder("editing-find");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    Zelk::CCaret& caret = SelectFromPageStart(*view, [](Zelk::CCaret& moving) { moving.MoveWordRight(); });
    const Zelk::CaretState before = caret.GetState();
    wxString message;
    bool found = true;
    wxTEST_DIALOG(found = view->QuickFind(u"absent words"), MessageAnswer(&message));
    EXPECT_FALSE(found);
    EXPECT_EQ(message, "No matches were found");
    EXPECT_TRUE(caret.GetState() == before);
    EXPECT_TRUE(view->QuickFind(u"Second"));
    EXPECT_FALSE(caret.GetState() == before);
}


TEST_F(EditingWindow, BoldRestylesTheSelectionInTheFacesBoldFile)
{
    if (RunProcess({"sh", "-c", "fc-list | grep -q 'DejaVuSans-Bold.ttf'"}).exitCode != 0)
        GTEST_SKIP() << "DejaVu Sans Bold not installed";
    ScratchFolder folder("editing-bold");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    SelectFromPageStart(*view, [](Zelk::CCaret& caret) { caret.MoveWordRight(); });
    // The face box names DejaVu Sans (as the catalogue of the installed fonts calls it); Bold then
    // takes its bold file.
    Zelk::App::ActionStore& store = Zelk::App::ActionStore::Instance();
    store.Get(2331)->Execute(Zelk::App::TextParams(u"Deja Vu Sans"));
    store.Refresh(2339);
    ASSERT_TRUE(store.Get(2339)->IsEnabled());
    RunCommand(2339);
    EXPECT_TRUE(document->IsModified());
    const fs::path saved = folder / "bold.pdf";
    ASSERT_TRUE(SaveAs(*document, saved));
    EXPECT_EQ(RunProcess({"qpdf", "--check", saved.string()}).exitCode, 0);
    const std::string fonts = RunProcess({"pdffonts", saved.string()}).output;
    EXPECT_NE(fonts.find("+DejaVuSans,Bold "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << "the rest keeps its font\n" << fonts;
    EXPECT_EQ(Words(PageText(saved)), "Alpha beta gamma Second line here");
}

TEST_F(EditingWindow, HighlightingTheSelectionMakesOneHighlightOverItAndEndsTheSelection)
{
    ScratchFolder folder("editing-highlight");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    Zelk::Page& page = *document->GetEngineDocument()->GetPage(0);
    Zelk::CCaret& caret = SelectFromPageStart(*view, [](Zelk::CCaret& moving) { moving.MoveLineEnd(); });
    const size_t before = page.GetAnnotationsManager().GetMarkupAnnotations().size();
    view->HighlightSelection();
    const auto& markups = page.GetAnnotationsManager().GetMarkupAnnotations();
    ASSERT_EQ(markups.size(), before + 1);
    EXPECT_EQ(markups.back()->GetType(), Zelk::Annotation::kTextMarkup);
    // Over the first line: from its left edge, around its baseline at 700.
    const Zelk::Rectangle rect = markups.back()->GetRect();
    EXPECT_NEAR(std::min(rect.x1, rect.x2), 72, 2);
    EXPECT_LT(std::min(rect.y1, rect.y2), 700);
    EXPECT_GT(std::max(rect.y1, rect.y2), 705);
    EXPECT_FALSE(caret.HasSelection());
    EXPECT_EQ(view->GetTransformerType(), Zelk::App::kNoTransformer);
    // Without a selection, nothing more.
    view->HighlightSelection();
    EXPECT_EQ(page.GetAnnotationsManager().GetMarkupAnnotations().size(), before + 1);
}

TEST_F(EditingWindow, CtrlZAndCtrlYUndoAndRedoThroughTheFramesKeys)
{
    ScratchFolder folder("editing-keys");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    Zelk::CCaret& caret = SelectFromPageStart(*view, [](Zelk::CCaret&) {});
    ASSERT_TRUE(caret.IsPlaced());
    SetClipboardText(u"Typed ", u"");
    RunCommand(kPaste);
    ASSERT_TRUE(document->IsModified());
    ASSERT_TRUE(view->CanUndo());

    // The keys as a person presses them, on the window that has the keyboard.
    Frame().Raise();
    view->SetFocus();
    Pump(std::chrono::milliseconds(200));
    wxUIActionSimulator keys;
    keys.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return !view->CanUndo(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(view->CanRedo());
    keys.Char('y', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return view->CanUndo(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(document->IsModified());
    const fs::path saved = folder / "keys.pdf";
    ASSERT_TRUE(SaveAs(*document, saved));
    EXPECT_EQ(Words(PageText(saved)).rfind("Typed Alpha", 0), 0u) << PageText(saved);
}

TEST_F(EditingWindow, ATextFieldOfTheFrameCutsAndPastesItsOwnTextWithTheFramesKeys)
{
    ScratchFolder folder("editing-field-keys");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    // The document has selected text the keys would cut, and a caret they would paste at.
    SelectFromPageStart(*view, [](Zelk::CCaret& caret) { caret.MovePageTextEnd(); });
    Zelk::App::ActionStore::Instance().RefreshAll();
    // A field of the frame, as the ribbon's fields and the find bar are, with the keyboard.
    auto* field = new wxTextCtrl(&Frame(), wxID_ANY, "Zelk field", wxPoint(10, 10), wxSize(200, -1));
    Frame().Raise();
    field->SetFocus();
    field->SelectAll();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }));

    wxUIActionSimulator keys;
    keys.Char('x', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return field->IsEmpty(); }, std::chrono::seconds(10)));
    keys.Char('v', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return field->GetValue() == "Zelk field"; }, std::chrono::seconds(10)))
        << field->GetValue().utf8_string();
    EXPECT_FALSE(document->IsModified()) << "the document's text was cut or pasted at";
    field->Destroy();
    Pump(std::chrono::milliseconds(20));
}

TEST_F(EditingWindow, AnInsertedPictureFileGoesToTheFirstPageInSightAndABadFileIsNamed)
{
    ScratchFolder folder("editing-insert");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    const fs::path png = WritePicture(folder.Path());
    ASSERT_FALSE(png.empty());
    view->InsertImageFromFile(png.string());
    const Zelk::Image* picture = view->GetSelectedImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 200u);
    EXPECT_TRUE(document->IsModified());
    // Its top-left corner at the visible part's top-left corner of the first page.
    auto* framed = dynamic_cast<GraphicObjectsTransformer*>(view->GetCore().GetTransformer());
    ASSERT_NE(framed, nullptr);
    Zelk::Point corner{0, 1};
    framed->GetObject().GetCtm().TransformPoint(corner);
    const PagePlacement first = view->GetPlacements().front();
    const ClientPoint shown = view->GetCore().PagePointToClientByIndex(0, corner);
    EXPECT_NEAR(shown.x, first.visibleRect.left, 1);
    EXPECT_NEAR(shown.y, first.visibleRect.top, 1);
    RunCommand(kUndo);
    EXPECT_FALSE(document->IsModified());

    // A file that is no picture: the reason is shown and nothing changes.
    const fs::path text = folder / "not-a-picture.png";
    std::ofstream(text) << "no picture here";
    wxString message;
    wxTEST_DIALOG(view->InsertImageFromFile(text.string()), MessageAnswer(&message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(view->CanUndo());
}

TEST_F(EditingWindow, PasteHerePutsThePictureWhereTheRightButtonWasPressed)
{
    ScratchFolder folder("editing-paste-here");
    DocumentView* view = Open(TwoLinePage(folder.Path()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PutPictureOnClipboard(folder.Path()));
    const PagePlacement first = view->GetPlacements().front();
    const wxPoint pressed(first.visibleRect.left + 60, first.visibleRect.top + 50);
    // The right press, its menu left without a choice, then the pointer away from the page before
    // the command runs.
    bool offered = false;
    DocumentView::SetMenuChooser([&](const ContextMenu&) -> uint32_t {
        offered = true;
        return 0;
    });
    wxUIActionSimulator mouse;
    mouse.MouseMove(view->ClientToScreen(pressed));
    Pump(std::chrono::milliseconds(100));
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpUntil([&] { return offered; }, std::chrono::seconds(10));
    DocumentView::SetMenuChooser({});
    EXPECT_TRUE(offered) << "the right press offers the page's menu";
    mouse.MouseMove(view->ClientToScreen(wxPoint(first.visibleRect.right - 5, first.visibleRect.bottom - 5)));
    Pump(std::chrono::milliseconds(100));
    RunCommand(kPasteHere);

    auto* framed = dynamic_cast<GraphicObjectsTransformer*>(view->GetCore().GetTransformer());
    ASSERT_NE(framed, nullptr);
    Zelk::Point corner{0, 1};
    framed->GetObject().GetCtm().TransformPoint(corner);
    const ClientPoint shown = view->GetCore().PagePointToClientByIndex(0, corner);
    EXPECT_NEAR(shown.x, pressed.x, 1);
    EXPECT_NEAR(shown.y, pressed.y, 1);
    SetClipboardText(u"done", u"");
}
