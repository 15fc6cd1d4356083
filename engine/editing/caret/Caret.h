#pragma once

// CCaret: the document's text caret, made with its document and kept for the document's life.
// It works in one page list (the document's, or a header or footer's) and is detached while it
// has none; it keeps the results of the last search marked. This is the part of the caret that
// page and document edits rely on (clearing the marks, detaching); the selection and the text
// positions come with text editing. Borrows its document and page list.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zelk {

class Document;
class PageList;
class SearchResult;

class CCaret
{
public:
    explicit CCaret(Document* document) : m_document(document) {}
    CCaret(const CCaret&) = delete;
    CCaret& operator=(const CCaret&) = delete;

    Document* GetDocument() const { return m_document; }

    // The list the caret works in; null detaches it (there is no caret then).
    void SetPageList(PageList* pageList) { m_pageList = pageList; }
    PageList* GetPageList() const { return m_pageList; }
    bool IsAttached() const { return m_pageList != nullptr; }

    // Keeps a search result marked until the marks are cleared.
    void AddMarkedResult(std::shared_ptr<SearchResult> result);
    // Releases every marked result.
    void ClearMarks() { m_markedResults.clear(); }
    int32_t GetMarkedCount() const { return static_cast<int32_t>(m_markedResults.size()); }

private:
    Document* m_document;
    PageList* m_pageList = nullptr;
    std::vector<std::shared_ptr<SearchResult>> m_markedResults;
};

} // namespace Zelk
