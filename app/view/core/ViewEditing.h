#pragma once

// ViewEditing: the document view's editing operations without the toolkit. It decides what the
// edit commands may do (copy, cut, paste, the object order), steps the view's edit record back
// and forth and shows where the step happened, finds where a pasted or inserted picture goes and
// how large it is, tells which resolution presets apply to an image, and writes selected text as
// a table. The window answers the questions and carries out the steps through EditingHost; the
// record is the view's, borrowed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/view/core/PagePlacement.h"
#include "app/view/core/PagesWindow.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {
class CPhrase;
class CSymbol;
class Document;
class PageElement;
class UndoHistory;
class ZelkColontitleMng;
} // namespace Zelk

namespace Zelk::Gui {

class GUIAnnotation;
class Transformer;

// The header/footer page classes an edit record's location may name instead of a page.
enum HeaderFooterPages : int32_t
{
    kAllHeaderFooterPages = -3,
    kOddHeaderFooterPages = -4,
    kEvenHeaderFooterPages = -5,
};

class EditingHost
{
public:
    virtual ~EditingHost() = default;

    // ---- What the enable states read ----
    virtual bool IsDocumentLoaded() const = 0;
    // The engine document the record's steps act on; null before one is loaded.
    virtual Document* GetEngineDocument() const = 0;
    virtual int32_t GetMode() const = 0;
    // GetClipboardKind's answer.
    virtual int32_t GetClipboardKind() const = 0;
    virtual bool IsCaretPlaced() const = 0;
    virtual bool HasCaretSelection() const = 0;
    // A form field with the keyboard holds selected text.
    virtual bool FieldHasSelection() const = 0;
    virtual uint32_t GetTransformerType() const = 0;
    virtual bool IsTransformerEditable() const = 0;
    // Whether the selected object may move to the front (back): see ObjectMayMove.
    virtual bool SelectedObjectMayMove(bool front) const = 0;

    // ---- Undo and redo ----
    // A form field with the keyboard undoes (redoes) its own typing: whether it did.
    virtual bool FieldUndo(bool redo) = 0;
    virtual void InvalidateAnnotations(bool drop) = 0;
    // After a step of the record: the pages measured and laid out again (a step may bring pages
    // back or take them out).
    virtual void OnRecordStepped() = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void RefreshCommand(uint32_t id) = 0;
    virtual void RefreshGroup(uint32_t group) = 0;

    // ---- Showing a location ----
    // Crop and clipping end (the clipped image selected again), and the mode is 0 again.
    virtual void EndCropAndClipping() = 0;
    virtual void DeleteTransformer() = 0;
    virtual int32_t GetPageCount() const = 0;
    virtual std::vector<PagePlacement> GetPlacements() const = 0;
    // The client point of a page point of a laid-out page; none when the page is not laid out.
    virtual std::optional<ClientPoint> PagePointToClient(int32_t pageIndex, const Point& point) const = 0;
    virtual void InvalidatePage(int32_t pageIndex) = 0;
    // pageNumber: 1-based.
    virtual void GoToPage(int32_t pageNumber) = 0;
    virtual void ScrollToPagePoint(int32_t pageIndex, const Point& point) = 0;
    // The panes refreshed, the pages laid out again, the caret's block selected again and the
    // caret drawn where it is.
    virtual void AfterLocationShown() = 0;
};

// What FindInsertionPoint gives: the placement, the point relative to its page rectangle's
// top-left corner (client pixels), and whether the picture goes into the selected header or
// footer block.
struct InsertionPoint
{
    PagePlacement placement;
    ClientPoint offset;
    bool intoHeaderFooter = false;
};

// Where FindInsertionPoint may look, in its order of preference.
struct InsertionSources
{
    // The last right press on a page: its placement and point relative to the page rectangle.
    std::optional<PagePlacement> contextPlacement;
    ClientPoint contextOffset;
    bool useContextPoint = false;
    // The pointer's client position, when it may be used.
    std::optional<ClientPoint> cursor;
    // The selected header/footer block's client rectangle on each laid-out page it covers.
    std::vector<std::pair<int32_t, WindowRect>> blockRects;
};

// One selected run of text as the table copy reads it: its characters and page-space box (y up),
// its baseline and its height, on its page.
struct TableRun
{
    std::u16string text;
    int32_t page = 0;
    float left = 0;
    float right = 0;
    float baseline = 0;
    float height = 0;
};

// Selected text as rows and cells.
struct TextTable
{
    std::vector<std::vector<std::u16string>> rows;
    // The right edge of each column in points from the leftmost run, for the rich form.
    std::vector<float> columnRights;
};

class ViewEditing
{
public:
    ViewEditing(EditingHost& host, UndoHistory& history) : m_host(host), m_history(history) {}

    // ---- Enable states ----
    bool CanPaste() const;
    bool CanCopy() const;
    bool CanCut() const;
    bool CanUndo() const;
    bool CanRedo() const;
    // An object of a header or footer block may not pass its block's ends; any other may.
    bool CanChangeObjectOrder(bool front) const;
    // An object of a header or footer block may not pass its block's ends (the last one forward,
    // the first one back); any other object, or no manager, may move.
    static bool ObjectMayMove(const ZelkColontitleMng* headers, const PageElement* object, bool front);
    // Whether the record stands elsewhere than where the last save or load left it, or an edit the
    // record does not hold was made since.
    bool HasEditsSinceSave() const;
    // An edit made beside the record (an annotation's width, colour or popup): no step of the
    // record takes it back, so undo and redo leave the document modified until a save or load.
    void NoteEditOutsideRecord() { m_editedOutsideRecord = true; }
    // A save or load: what was edited beside the record is in the file now.
    void ForgetEditsOutsideRecord() { m_editedOutsideRecord = false; }

    // ---- Undo and redo ----
    // The field's own step first; else one step of the record (the selection dropped before it),
    // the modified flag from the record's saved mark, Save refreshed and the step's location
    // shown. Whether a step was taken.
    bool Undo();
    bool Redo();
    void ShowLocation(const ActionLocation& location);

    // ---- Pictures ----
    // Where a new picture goes: see InsertionSources; none while no page is laid out.
    static std::optional<InsertionPoint> FindInsertionPoint(const std::vector<PagePlacement>& placements,
                                                            const InsertionSources& sources);
    // The client rectangle of a picture of its own pixel size whose top-left corner is at the
    // client point: one pixel of it covers zoom / 100 screen pixels each way.
    static WindowRect PictureRect(const ClientPoint& topLeft, int32_t width, int32_t height, float zoom);
    // Whether a preset of that resolution lowers an image of the current one (rounded half away
    // from zero): a preset never raises a resolution.
    static bool ResolutionPresetApplies(double currentDotsPerInch, int32_t presetDotsPerInch);

    // ---- Annotations ----
    // The border width (colour) of the link a link transformer holds, or the line width (colour)
    // of the ink drawing an ink transformer holds, its appearance built again; the annotation, its
    // page and the page's annotations marked modified. False, and nothing changes, for any other
    // transformer or none.
    static bool SetAnnotationWidth(Transformer* transformer, float width);
    static bool SetAnnotationColor(Transformer* transformer, uint32_t colour);

    // ---- Text as a table ----
    // Runs in rows by baseline (within half a line's height of the row's first run), left to
    // right; cells split where the gap between runs exceeds twice a space's width (a quarter of
    // the run's height).
    static TextTable BuildTextTable(std::vector<TableRun> runs);
    // Tab-separated cells, one line per row ("\n" between rows).
    static std::u16string TableAsText(const TextTable& table);
    // An RTF table: \trowd, a \cellx per column at its right edge (twips), \cell after each cell,
    // \row after each row; characters outside ASCII as \u escapes.
    static std::string TableAsRtf(const TextTable& table);
    // The runs of the ranges (each ordered or not, the first and the last selected symbol
    // bounding them), each taken as far as the selection goes.
    static std::vector<TableRun> SelectedRuns(std::vector<CCaret::TextRange> ranges);

private:
    bool Step(bool redo);
    static void AppendRuns(std::vector<TableRun>& runs, const TextIterator& start, const TextIterator& end,
                           const CPhrase* firstRun, const CSymbol* startSymbol, const CSymbol* endSymbol);

    EditingHost& m_host;
    UndoHistory& m_history;
    bool m_editedOutsideRecord = false;
};

} // namespace Zelk::Gui
