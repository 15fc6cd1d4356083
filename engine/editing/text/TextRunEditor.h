#pragma once

// TextRunEditor: the way the editor and the GUI change the text runs of one page of a document.
// The render thread draws a page's runs and their symbol lists holding no lock that the UI thread
// takes, so every change made here first holds the render thread off the page (a rendering of the
// page is stopped and waited for, and no rendering starts until the change is done) and afterwards
// marks the page modified and due for a new image. Borrows the document and the page. Used on the
// UI thread, never under the document lock (see RenderPauseGuard).
#include <cstdint>
#include <memory>

#include "engine/content/text/Phrase.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class Color;
class Document;
class Page;
class WordPart;
class WordTrailer;

class TextRunEditor
{
public:
    TextRunEditor(Document& document, Page& page) : m_document(document), m_page(page) {}

    // The run operations of the same names (see CPhrase), each one change of the page.
    void InsertSymbol(CPhrase& run, uint32_t unicode, int32_t index);
    void InsertCharAt(WordPart& part, char16_t c, int32_t index);
    void AppendSymbol(WordPart& part, const CSymbol& symbol);
    CSymbol RemoveSymbol(WordPart& part, int32_t index);
    void DeleteSymbol(WordPart& part, int32_t index);
    void UpdateSymbolMetrics(CPhrase& run);
    void SetFont(CPhrase& run, const CZelk_Font& font);
    void SetFillColor(CPhrase& run, const std::shared_ptr<Color>& color);
    void MoveTo(CPhrase& run, const Point& point);
    void MoveTo(WordPart& part, const Point& point);
    void MoveTo(WordTrailer& trailer, const Point& point);
    void SetFontSizeInPage(CPhrase& run, float size);
    void RotateTo(CPhrase& run, float degrees);
    void SetMirrored(CPhrase& run, bool mirrored);
    CPhrase* SplitAt(CPhrase& run, int32_t k);
    void DropTextObjectClips(CPhrase& run);

    Page& GetPage() const { return m_page; }

private:
    // Runs the change with the render thread held off the page; the page is marked modified and
    // invalidated afterwards, also when the change failed part way.
    template <class Change> decltype(auto) Edit(Change&& change);

    Document& m_document;
    Page& m_page;
};

} // namespace Zelk
