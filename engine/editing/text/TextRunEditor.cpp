/*
 * Wraps each change of a run, word part or trailer in a lambda and hands it to Edit, which
 * surrounds the call with two scope guards. The pause lasts for one call, so a sequence of edits
 * is a sequence of separate pauses and page invalidations.
 */
#include "engine/editing/text/TextRunEditor.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/WordPart.h"
#include "engine/editing/text/WordTrailer.h"

namespace Zelk {

namespace {

// Marks the page changed when the edit ends, however it ends.
class PageChanged
{
public:
    explicit PageChanged(Page& page) : m_page(page) {}
    ~PageChanged()
    {
        m_page.SetModified(true);
        m_page.Invalidate();
    }
    PageChanged(const PageChanged&) = delete;
    PageChanged& operator=(const PageChanged&) = delete;

private:
    // Borrowed: the page has to outlive the guard, whose destructor still uses it.
    Page& m_page;
};

} // namespace

// Can stay in this source file because it is private and its callers are all here. The result type
// follows the lambda, so one template serves edits that return nothing, a removed symbol or a new
// run.
template <class Change> decltype(auto) TextRunEditor::Edit(Change&& change)
{
    // The order of the two guards matters: locals are destroyed in reverse, so the page is marked
    // and invalidated while the render thread is still held off. The other way round, a rendering
    // could start before the page counts as changed.
    const RenderPauseGuard pause(m_document.GetRenderThread(), &m_page);
    const PageChanged changed(m_page);
    return change();
}

void TextRunEditor::InsertSymbol(CPhrase& run, uint32_t unicode, int32_t index)
{
    Edit([&] { run.InsertSymbol(unicode, index); });
}

void TextRunEditor::InsertCharAt(WordPart& part, char16_t c, int32_t index)
{
    Edit([&] { part.InsertCharAt(c, index); });
}

void TextRunEditor::AppendSymbol(WordPart& part, const CSymbol& symbol)
{
    Edit([&] { part.AppendSymbol(symbol); });
}

CSymbol TextRunEditor::RemoveSymbol(WordPart& part, int32_t index)
{
    return Edit([&] { return part.RemoveSymbol(index); });
}

void TextRunEditor::DeleteSymbol(WordPart& part, int32_t index)
{
    Edit([&] { part.DeleteSymbol(index); });
}

void TextRunEditor::UpdateSymbolMetrics(CPhrase& run)
{
    Edit([&] { run.UpdateSymbolMetrics(); });
}

void TextRunEditor::SetFont(CPhrase& run, const CZelk_Font& font)
{
    Edit([&] { run.SetFont(font); });
}

void TextRunEditor::SetFillColor(CPhrase& run, const std::shared_ptr<Color>& color)
{
    Edit([&] { run.SetFillColor(color); });
}

void TextRunEditor::MoveTo(CPhrase& run, const Point& point)
{
    Edit([&] { run.MoveTo(point); });
}

void TextRunEditor::MoveTo(WordPart& part, const Point& point)
{
    Edit([&] { part.MoveTo(point); });
}

void TextRunEditor::MoveTo(WordTrailer& trailer, const Point& point)
{
    Edit([&] { trailer.MoveTo(point); });
}

void TextRunEditor::SetFontSizeInPage(CPhrase& run, float size)
{
    Edit([&] { run.SetFontSizeInPage(size); });
}

void TextRunEditor::RotateTo(CPhrase& run, float degrees)
{
    Edit([&] { run.RotateTo(degrees); });
}

void TextRunEditor::SetMirrored(CPhrase& run, bool mirrored)
{
    Edit([&] { run.SetMirrored(mirrored); });
}

CPhrase* TextRunEditor::SplitAt(CPhrase& run, int32_t k)
{
    return Edit([&] { return run.SplitAt(k); });
}

void TextRunEditor::DropTextObjectClips(CPhrase& run)
{
    Edit([&] { run.DropTextObjectClips(); });
}

} // namespace Zelk
