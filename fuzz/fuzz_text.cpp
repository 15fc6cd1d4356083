// Feeds arbitrary bytes to the text editor: opens them as a PDF file, builds the text blocks of
// the first page (lines and words from its runs, paragraphs), reads the page's text as the caret
// walks it, finds the text's first word and replaces its first hit by typing, as `zelktool
// edit-text` does. A page whose text costs far more than its size shows as a libFuzzer timeout
// or an excess of memory. Engine errors are the expected outcome of bad input and are ignored.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/base/Exceptions.h"
#include "fuzz/FuzzFile.h"
#include "tools/zelktool/PageTextHits.h"

using namespace Zelk;

namespace {

// The first word of the text: up to its first space, at most 8 characters.
std::u16string FirstWord(const std::u16string& text)
{
    const size_t start = text.find_first_not_of(u' ');
    if (start == std::u16string::npos)
        return {};
    const size_t end = text.find(u' ', start);
    return text.substr(start, std::min<size_t>(end == std::u16string::npos ? text.size() - start : end - start, 8));
}

void EditFirstPage(const std::string& path)
{
    Document document;
    if (!document.Load(CUString::FromUtf8(path), DocumentInfoDefaults{}) || document.GetPageCount() < 1)
        return;
    Page* page = document.GetPage(0);
    if (!page)
        return;
    BuildTextBlocks(*page);
    for (int32_t i = 0; i < GetTextBlocks(*page).Count(); ++i)
        GetTextBlocks(*page).At(i).GetText();

    PageList& pages = document.GetPageList();
    const ZelkTool::PageText text = ZelkTool::ReadPageText(pages, 0);
    const std::u16string wanted = FirstWord(text.text);
    if (wanted.empty())
        return;
    const std::vector<size_t> hits = ZelkTool::FindHits(text.text, wanted, false);
    if (hits.empty())
        return;
    DocumentEditing editing(document);
    CCaret& caret = editing.GetCaret();
    caret.SetPageList(&pages);
    ZelkTool::SelectHit(caret, text, hits.front(), wanted.size());
    for (const char16_t character : std::u16string_view(u"zelk"))
        caret.OnChar(character);
    caret.Reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ZelkFuzz::RunOnFile("text", data, size, EditFirstPage);
}
