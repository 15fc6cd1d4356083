/*
 * Takes one document from path to editable page to saved file, writing the reason for a refusal to
 * standard error so that callers need only turn false or null into an exit status. OpenTextPage
 * chains the steps for text edits: load, page checks, then text blocks, stopping at the first
 * failure. Loading comes first because the page checks read the loaded document.
 */
#include "tools/zelktool/CommandDocument.h"

#include <iostream>

#include "engine/document/pages/Page.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/objects/security/FileSecurity.h"

using namespace Zelk;

namespace ZelkTool {

bool PasswordDocument::RequestPassword()
{
    // The owner check runs only when the user check fails.
    const CAString password(m_password);
    return GetSecurity().CheckUserPassword(password) || GetSecurity().CheckOwnerPassword(password);
}

bool LoadDocument(PasswordDocument& document, const std::string& path)
{
    if (document.Load(CUString::FromUtf8(path), DocumentInfoDefaults{}))
        return true;
    std::cerr << "error: Wrong password (code 14)\n";
    return false;
}

Page* PageToEdit(Document& document, int32_t pageNumber)
{
    const int32_t pageCount = document.GetPageCount();
    if (pageNumber < 1 || pageNumber > pageCount) {
        std::cerr << "error: page " << pageNumber << " does not exist (the file has " << pageCount
                  << " pages)\n";
        return nullptr;
    }
    // Page numbers count from 1 and GetPage from 0: in a file of 3 pages, number 3 passes the
    // check and becomes index 2.
    Page* page = document.GetPage(pageNumber - 1);
    if (!page) {
        std::cerr << "error: page " << pageNumber << " cannot be read\n";
        return nullptr;
    }
    if (page->IsIncomplete()) {
        std::cerr << "error: the content of page " << pageNumber << " could not be read whole\n";
        return nullptr;
    }
    return page;
}

Page* OpenTextPage(PasswordDocument& document, const std::string& path, int32_t pageNumber)
{
    if (!LoadDocument(document, path))
        return nullptr;
    Page* page = PageToEdit(document, pageNumber);
    if (page)
        BuildTextBlocks(*page);
    return page;
}

std::string OneLine(const CZelk_Exception& error)
{
    // Works on a copy; a CR LF pair becomes two spaces, so the length stays the same.
    std::string text = error.GetText().Str();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

bool SaveDocument(Document& document, const std::string& outPath)
{
    const int32_t result = document.Save(CUString::FromUtf8(outPath), DocumentInfoDefaults{});
    if (result == Document::kSaved)
        return true;
    std::cerr << "error: cannot write " << outPath;
    // The mask drops the top bit before comparing and printing: 0x80000005 would print as 5, not
    // as a negative number.
    if ((result & 0x7fffffff) == Document::kSaveFailed && document.GetSaveError())
        std::cerr << ": " << OneLine(*document.GetSaveError());
    std::cerr << " (result " << (result & 0x7fffffff) << ")\n";
    return false;
}

} // namespace ZelkTool
