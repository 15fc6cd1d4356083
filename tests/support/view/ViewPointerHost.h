/*
 * Plays pointer input through the real interaction modes and handlers over a laid-out view core.
 * Send turns a record into a PointerInput and gives it to the modes, which call back RunHandler;
 * the handlers then ask the host for the core, the managers, the caret and the tools. Two small
 * adapters let the annotation managers and the field manager see the same view and undo history.
 * Requests to the outside are logged, and makeForReal decides whether notes, stamps, ink and
 * fields are created as well. The members refer to each other and to the host, so their
 * declaration order matters.
 */
#pragma once

// The pointer over a real view, for the tests and view_drive: the window-free view core laid out
// over an open document with its caret, the interaction modes and the pointer handlers, the
// on-page managers and a pencil and bands on manual timers. What the window, the dialogs and the
// tools' recipes would do is written to a log in order ("group 2234", "capture", "stamp in rect
// 0 [100 500 130 530]", ...); the field tool really makes its field through the recipe when
// makeFields is set. Borrows the document, its application document and its caret.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/annotations/core/GUILinkAnnotation.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/view/core/AnnotationCreation.h"
#include "app/view/core/ClippingMng.h"
#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/FieldCreation.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/InteractionModes.h"
#include "app/view/core/PointerHandlers.h"
#include "app/view/core/ViewSelection.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tests/support/view/ViewInputHost.h"

namespace ZelkTest {

using Zelk::Gui::PointerEventKind;
using Zelk::Gui::PointerHandler;
using Zelk::Gui::PointerInput;

// Page-space numbers as the log shows them: to one decimal, without a trailing ".0".
inline std::string LogNumber(float value)
{
    // The text is rounded first and trimmed after: 100.04 becomes "100.0" and then "100", while
    // 12.34 stays "12.3".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    std::string out = text;
    if (out.size() > 2 && out.substr(out.size() - 2) == ".0")
        out.resize(out.size() - 2);
    // A small negative such as -0.04 prints as "-0.0" and is trimmed to "-0"; it is logged as "0",
    // so rounding noise around zero does not change an entry.
    return out == "-0" ? "0" : out;
}

inline std::string LogRect(const Zelk::Rectangle& rect)
{
    // The corners are written in the order they are stored, x1 y1 x2 y2, without sorting them, so
    // a rectangle given from the other corner reads differently.
    return "[" + LogNumber(rect.x1) + " " + LogNumber(rect.y1) + " " + LogNumber(rect.x2) + " " +
           LogNumber(rect.y2) + "]";
}

inline std::string LogPoint(const Zelk::Point& point)
{
    return "(" + LogNumber(point.x) + " " + LogNumber(point.y) + ")";
}

// The view core as the annotation managers see it: its layout and page matrices over the
// document; what a followed link did and the tips shown go to the log.
class CoreWrapperHost final : public Zelk::Gui::WrapperHost
{
public:
    // Just the references are stored. The host is still being built when this runs, and its modes
    // are declared later, so nothing may be asked of it here. The view is taken as a reference to
    // the owning pointer and looked up anew on each call.
    CoreWrapperHost(Zelk::Gui::PointerHost& host, std::unique_ptr<DocumentViewCore>& view,
                    Zelk::UndoHistory& record, std::vector<std::string>& log)
        : m_host(host), m_view(view), m_record(record), m_log(log)
    {
    }
    Zelk::App::PDFDocument* GetDocument() const override { return m_host.GetDocument(); }
    std::vector<PagePlacement> GetPlacements() const override { return m_view->GetManager().GetPlacements(); }
    bool GetPageDeviceMatrix(int32_t pageIndex, Zelk::Matrix& matrix) const override
    {
        return m_view->GetPageMatrix(pageIndex, matrix);
    }
    int32_t GetMode() const override { return m_host.GetModes().GetMode(); }
    bool AreCommentsHidden() const override { return m_view->AreCommentsHidden(); }
    Zelk::WindowRect GetClientRect() const override
    {
        const ClientSize size = m_view->GetClientSize();
        return {0, 0, size.width, size.height};
    }
    void Invalidate() override { m_view->Invalidate(); }
    // The rectangle is dropped and the whole view is invalidated, so a part repaint cannot be told
    // from a full one.
    void InvalidateRect(const Zelk::WindowRect&) override { m_view->Invalidate(); }
    void Update() override { m_view->Update(); }
    bool IsToolTipVisible() const override { return false; }
    void ShowToolTip(const Zelk::WindowRect&, const ClientPoint&, const std::u16string&,
                     const std::u16string& text) override
    {
        // The title and the two positions are left out of the entry; a test sees the text alone.
        m_log.push_back("link tip " + std::string(text.begin(), text.end()));
    }
    ClientPoint PagePointToClient(const Zelk::Point& point, const PagePlacement& placement) const override
    {
        return m_view->PagePointToClientByIndex(placement.pageIndex, point);
    }
    // "link actions N": the chain's N actions handed to the view (not run here).
    void ExecuteAction(const Zelk::PDFActionTree& actions, bool) override
    {
        m_log.push_back("link actions " + std::to_string(actions.GetActions().size()));
    }
    // "link destination P": the destination shown, P the current page from 1 after it.
    void GoToDestination(const Zelk::CPDF_Destination& destination) override
    {
        // The view moves before the entry is made, since the logged number is the page reached,
        // not the page left.
        m_view->GoToDestination(destination);
        m_log.push_back("link destination " + std::to_string(m_view->FindCurrentPage()));
    }
    void DeleteTransformer() override { m_view->DeleteTransformer(); }
    int32_t EditLink(const PagePlacement&, Zelk::LinkAnnotation&) override { return 0; }
    Zelk::UndoHistory* GetEditRecord() override { return &m_record; }
    ClientPoint GetScreenOrigin() const override { return {}; }
    // The annotation managers are let through here without a question to the host's permission
    // gate, so restricting the gate does not change this answer.
    bool MayChangeAnnotations(bool) override { return true; }
    // No popup windows here: an opened popup is only its Open flag.
    Zelk::Gui::MarkupDialogStore* GetPopupStore() override { return nullptr; }

private:
    Zelk::Gui::PointerHost& m_host;
    std::unique_ptr<DocumentViewCore>& m_view;
    Zelk::UndoHistory& m_record;
    std::vector<std::string>& m_log;
};

// The host is the pointer's host, the modes' host and the view for clipping, snapshots and the
// pencil at once. Members and the page keeper hold its address, so it must stay where it was
// built.
class ViewPointerHost final : public Zelk::Gui::PointerHost,
                              public Zelk::Gui::InteractionHost,
                              public Zelk::Gui::ClippingView,
                              public Zelk::Gui::SnapshotView,
                              public Zelk::Gui::PencilView
{
public:
    ViewPointerHost(Zelk::App::PDFDocument& app, Zelk::Document& document, Zelk::CCaret& caret,
                    ClientSize client, float zoom = 100.0f)
        : view(LaidOutCore(window, document, client, zoom)), m_app(app), m_document(document), m_caret(caret)
    {
        // The body runs when every member is built, so the pencil can be given the complete host.
        // The view was laid out earlier, from the constructor's parameters, because m_document is
        // declared last and was not bound then.
        window.textCaret = &caret;
        pencil = std::make_unique<Zelk::Gui::Pencil>(std::make_unique<Zelk::Gui::ManualTimer>(), *this);
        // The view asks for the clipped picture's page each time it needs it, so the answer
        // follows ArmClipping and FinishClipping without another call. The lambda uses this host
        // and must not be called after it is gone.
        view->SetPageKeeper([this] { return clipping.GetPageIndex(); });
    }

    // Sends one record through the modes, as the window does.
    int32_t Send(PointerEventKind kind, ClientPoint point, bool ctrl = false)
    {
        PointerInput input;
        input.kind = kind;
        input.point = point;
        // A press counts as held at once, a move just between press and release, and a release or
        // any other kind does not. A move sent without a press before it therefore arrives as
        // plain hovering.
        input.leftHeld = kind == PointerEventKind::LeftPress || (kind == PointerEventKind::Move && held);
        input.ctrl = ctrl;
        // The flag changes before the dispatch, so a handler that asks IsLeftButtonDown gets true
        // during the press and false during the release.
        if (kind == PointerEventKind::LeftPress)
            held = true;
        if (kind == PointerEventKind::LeftRelease)
            held = false;
        const int32_t code = modes.Dispatch(input);
        // A handler may switch the mode while it runs, so the view is told the mode after each
        // record. A mode set directly on modes reaches the view with the next Send.
        view->SetInteractionMode(modes.GetMode());
        return code;
    }
    // A press, moves in steps to the end and a release; the cursor codes of each record.
    std::vector<int32_t> Drag(ClientPoint from, ClientPoint to, bool ctrl = false)
    {
        // The control key goes with the press alone; the moves and the release are sent without
        // it.
        std::vector<int32_t> codes{Send(PointerEventKind::LeftPress, from, ctrl)};
        if (from.x != to.x || from.y != to.y) {
            // Multiplying before dividing makes the fourth step land exactly on the end: from x 0
            // to 10 the moves are at 2, 5, 7 and 10. A drag returns six codes, and a press and
            // release at one point returns two.
            for (int32_t step = 1; step <= 4; ++step)
                codes.push_back(Send(PointerEventKind::Move, {from.x + (to.x - from.x) * step / 4,
                                                              from.y + (to.y - from.y) * step / 4}));
        }
        codes.push_back(Send(PointerEventKind::LeftRelease, to));
        return codes;
    }
    bool Logged(const std::string& entry) const
    {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    int32_t Count(const std::string& entry) const
    {
        return static_cast<int32_t>(std::count(log.begin(), log.end(), entry));
    }
    // The client point of a page point of the page.
    ClientPoint At(int32_t pageIndex, Zelk::Point point) const
    {
        // Tests aim with this: they name a place on the page and get the client point to send, at
        // the present zoom and scroll.
        return view->PagePointToClientByIndex(pageIndex, point);
    }
    Zelk::CCaret& Caret() const { return m_caret; }
    // A paint of the view without page images: the rulers are laid out as the window shows them.
    void Paint()
    {
        Zelk::CairoCanvas canvas(Zelk::Image::CreateBlank(window.client.width, window.client.height));
        view->Paint(canvas, nullptr);
    }

    // ---- The pointer's host ----
    DocumentViewCore& GetCore() override { return *view; }
    Zelk::Gui::InteractionModes& GetModes() override { return modes; }
    Zelk::App::PDFDocument* GetDocument() const override { return &m_app; }
    Zelk::CCaret* GetEngineCaret() const override { return &m_caret; }
    bool IsAllowed(Zelk::App::PermissionOperation operation) override
    {
        // The question is logged first, so when the gate refuses through its prompt, "refused" and
        // its number come after "permission" and the operation's number.
        log.push_back("permission " + std::to_string(static_cast<int>(operation)));
        return gate.IsAllowed(operation, true);
    }
    void CaptureMouse() override
    {
        // This count belongs to the host; InputWindow keeps its own for captures the core asks of
        // its window.
        ++captures;
        log.push_back("capture");
    }
    void ReleaseMouse() override { log.push_back("release capture"); }
    void Invalidate() override { view->Invalidate(); }
    void UpdateLayout() override { view->Update(); }
    void RefreshGroup(uint32_t group) override { log.push_back("group " + std::to_string(group)); }
    void RefreshCommand(uint32_t id) override { log.push_back("command " + std::to_string(id)); }
    void RefreshCommandColour(uint32_t id, uint32_t colour) override
    {
        log.push_back("command " + std::to_string(id) + " colour " + std::to_string(colour));
    }
    void RefreshCommandWidth(uint32_t id, float width) override
    {
        log.push_back("command " + std::to_string(id) + " width " + LogNumber(width));
    }
    Zelk::Gui::GUIAnnotationsManager* GetManager(Zelk::Gui::WrapperKind kind) override
    {
        // Each of the five annotation kinds has its manager here. Fields are reached through
        // GetWidgets instead, and any other kind gives null.
        switch (kind) {
        case Zelk::Gui::WrapperKind::Note:
            return &notes;
        case Zelk::Gui::WrapperKind::Stamp:
            return &stamps;
        case Zelk::Gui::WrapperKind::Ink:
            return &inks;
        case Zelk::Gui::WrapperKind::Link:
            return &links;
        case Zelk::Gui::WrapperKind::Markup:
            return &markups;
        }
        return nullptr;
    }
    Zelk::Gui::GUILinkAnnotationManager* GetLinkManager() override { return &links; }
    void BuildWrappers() override
    {
        for (Zelk::Gui::GUIAnnotationsManager* manager :
             std::initializer_list<Zelk::Gui::GUIAnnotationsManager*>{&links, &notes, &markups, &stamps,
                                                                      &inks}) {
            // The wrappers are built before they are placed, as placing works on the wrappers a
            // manager holds. The fields are not part of this loop.
            manager->BuildWrappers();
            manager->UpdatePlacements();
        }
    }
    Zelk::Gui::GUIWidgetAnnotationsManager* GetWidgets() override { return &widgets; }
    void ShowWidgetProperties(Zelk::Gui::GUIWidgetAnnotation* widget) override
    {
        log.push_back(widget ? "properties widget" : "properties none");
    }
    void BuildTextBlocks(Zelk::Page& page) override
    {
        ++blockBuilds;
        // The namespace is needed: the plain name would find this member with the same argument
        // and call itself without end.
        Zelk::BuildTextBlocks(page);
        // Lets go of the button in the middle of a press. The handler finds IsLeftButtonDown false
        // when the build returns, and the later moves of a Drag arrive with leftHeld false.
        if (releaseDuringBuild)
            held = false;
    }
    bool IsLeftButtonDown() const override { return held; }
    void UpdateCaret() override
    {
        // The rectangle is read before the test but used just for a placed caret; without a place
        // the view's line is cleared.
        const auto line = m_caret.GetCaretRect();
        if (m_caret.IsPlaced())
            view->SetCaretPagePoints(m_caret.GetPageIndex(), line[0], line[1]);
        else
            view->ClearCaretPage();
    }
    void HideCaret() override { view->ClearCaretPage(); }
    bool IsToolTipVisible() const override { return tipVisible; }
    void ShowToolTip(const Zelk::WindowRect&, const ClientPoint&, const std::u16string& title,
                     const std::u16string& text) override
    {
        log.push_back("tip " + Narrow(title) + ": " + Narrow(text));
    }
    bool CreateNote(int32_t pageIndex, const Zelk::Point& point) override
    {
        log.push_back("note " + std::to_string(pageIndex) + " " + LogPoint(point));
        // Without makeForReal the recipe is not run and success is reported, so the handler goes
        // on as if the note existed. With it, the recipe's own result is returned. The two stamp
        // calls work the same way.
        return !makeForReal ||
               Zelk::Gui::CreateNote(CreationOn(pageIndex, Zelk::Gui::WrapperKind::Note), point);
    }
    bool CreateStampInRect(int32_t pageIndex, const Zelk::Rectangle& rect) override
    {
        log.push_back("stamp in rect " + std::to_string(pageIndex) + " " + LogRect(rect));
        return !makeForReal ||
               Zelk::Gui::CreateStampInRect(CreationOn(pageIndex, Zelk::Gui::WrapperKind::Stamp), rect, 0);
    }
    bool CreateStampAtPoint(int32_t pageIndex, const Zelk::Point& point) override
    {
        log.push_back("stamp at point " + std::to_string(pageIndex) + " " + LogPoint(point));
        return !makeForReal ||
               Zelk::Gui::CreateStampAtPoint(CreationOn(pageIndex, Zelk::Gui::WrapperKind::Stamp), point, 0);
    }
    bool CreateHighlight(int32_t pageIndex, const Zelk::Rectangle&,
                         const std::vector<Zelk::Quadrangle>& quads) override
    {
        // No highlight is made even with makeForReal. The entry holds the number of quads, not
        // their places, and the rectangle is ignored.
        log.push_back("highlight " + std::to_string(pageIndex) + " quads " + std::to_string(quads.size()));
        return true;
    }
    int32_t CreateField(Zelk::Gui::FieldKind kind, int32_t pageIndex, const Zelk::Rectangle& rect) override
    {
        log.push_back("field " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(pageIndex) +
                      " " + LogRect(rect));
        // The field is made in widgets and recorded in history, and the recipe's result is
        // returned. When nothing is made the answer is -1, as it is for both signature calls below
        // whatever makeForReal says.
        if (makeForReal)
            return Zelk::Gui::CreateFormField(*this, widgets, m_app, pageIndex, kind, rect, &history);
        return -1;
    }
    int32_t CreateSignatureFieldInRect(int32_t pageIndex, const Zelk::Rectangle& rect) override
    {
        log.push_back("signature in rect " + std::to_string(pageIndex) + " " + LogRect(rect));
        return -1;
    }
    int32_t CreateSignatureFieldAtPoint(int32_t pageIndex, const Zelk::Point& point) override
    {
        log.push_back("signature at point " + std::to_string(pageIndex) + " " + LogPoint(point));
        return -1;
    }
    int32_t CreateLink(int32_t pageIndex, const Zelk::Rectangle& rect) override
    {
        log.push_back("link " + std::to_string(pageIndex) + " " + LogRect(rect));
        return 0;
    }
    void PickDestination(int32_t pageIndex, const Zelk::Point& point) override
    {
        log.push_back("destination " + std::to_string(pageIndex) + " " + LogPoint(point));
    }
    std::unique_ptr<Zelk::Gui::ViewSelection> NewBand() override
    {
        return std::make_unique<Zelk::Gui::ViewSelection>(*this);
    }
    std::unique_ptr<Zelk::Gui::Snapshot> NewSnapshot() override
    {
        // The host is passed twice because it fills two roles for the snapshot. The timer is a
        // manual one, so time passes when a test says so.
        return std::make_unique<Zelk::Gui::Snapshot>(*this, std::make_unique<Zelk::Gui::ManualTimer>(),
                                                     *this);
    }
    void CopySnapshot(Zelk::Gui::Snapshot&) override { log.push_back("snapshot copied"); }
    Zelk::Gui::Pencil& GetPencil() override { return *pencil; }
    Zelk::Gui::ClippingMng* GetClipping() override { return &clipping; }
    Zelk::Gui::ClippingView* GetClippingView() override { return this; }

    // ---- The clipping work's view ----
    Zelk::App::PDFDocument* GetLoadedDocument() const override { return &m_app; }
    bool GetPageDeviceMatrix(int32_t pageIndex, Zelk::Matrix& matrix) const override
    {
        return view->GetPageDeviceMatrix(pageIndex, matrix);
    }
    void SetTransformer(std::unique_ptr<Transformer> transformer) override
    {
        view->SetTransformer(std::move(transformer));
    }

    // ---- The modes' host ----
    bool IsDocumentLoaded() const override { return true; }
    // The code is kept, not logged; a test reads the last one from cursor, which is -1 until the
    // first call.
    void SetCursor(int32_t code) override { cursor = code; }
    Transformer* GetTransformer() const override { return view->GetTransformer(); }
    void DeleteTransformer() override { view->DeleteTransformer(); }
    void DropWidgetFocus() override { widgets.SetFocusedWidget(nullptr); }
    void StartNewRadioGroup() override { widgets.EndRadioGroup(); }
    void DeselectAnnotations() override
    {
        // The same five managers as in BuildWrappers; the focus of a field is dropped separately,
        // by DropWidgetFocus.
        for (Zelk::Gui::GUIAnnotationsManager* manager :
             std::initializer_list<Zelk::Gui::GUIAnnotationsManager*>{&links, &notes, &markups, &stamps,
                                                                      &inks})
            manager->DeselectAll();
    }
    void ForgetPressedLink() override { links.ClearPressedLink(); }
    bool ClearHeaderFooterSelection() override { return view->ClearHeaderFooterSelection(); }
    // The picture the clipping mode starts on is the one the clipping work cuts; at its end the
    // picture is the editable selection again.
    void FinishClipping() override
    {
        // The picture is put back first, because restoring works from the object the clipping
        // holds and Reset lets go of it. The restored frame reaches the view through
        // SetTransformer.
        clipping.RestoreObjectTransformer(*this);
        clipping.Reset();
    }
    void ArmClipping(Transformer& transformer) override
    {
        // A selection that is not a picture fails the cast and leaves the clipping as it was. The
        // object's address is stored without ownership, so the picture must outlive the clipping
        // work.
        if (auto* picture = dynamic_cast<Zelk::Gui::GraphicObjectsTransformer*>(&transformer))
            clipping.SetObject(&picture->GetObject(), picture->GetPageIndex());
    }
    void ResetCaret() override
    {
        m_caret.Reset();
        view->ClearCaretPage();
    }
    bool AreCommentsHidden() const override { return view->AreCommentsHidden(); }
    bool RulersHitTest(const ClientPoint& point, int32_t& orientation) const override
    {
        return view->GetRulers().HitTest({static_cast<float>(point.x), static_cast<float>(point.y)},
                                         orientation);
    }
    int32_t RunHandler(PointerHandler handler, const PointerInput& input) override
    {
        // The modes choose which handler gets a record and the handlers do the work; the result
        // travels back through Dispatch to Send.
        return handlers.Run(handler, input);
    }

    // ---- The bands' and the pencil's page space ----
    Zelk::Point ClientToPage(const PagePlacement& placement, const ClientPoint& point) const override
    {
        return view->ClientPointToPage(placement, point);
    }
    ClientPoint PageToClient(const PagePlacement& placement, const Zelk::Point& point) const override
    {
        return view->PagePointToClientByIndex(placement.pageIndex, point);
    }
    void Repaint() override {}
    void ShowCopiedMessage() override { log.push_back("copied message"); }
    void CreateInkAnnotation(const PagePlacement& placement, const Strokes& strokes, uint32_t colour,
                             float width) override
    {
        // The number of strokes is logged in either case; colour and width count just when the ink
        // is really made.
        log.push_back("ink " + std::to_string(placement.pageIndex) + " strokes " +
                      std::to_string(strokes.size()));
        if (makeForReal)
            Zelk::Gui::CreateInk(CreationOn(placement.pageIndex, Zelk::Gui::WrapperKind::Ink), strokes,
                                 colour, width);
    }
    // Repaint requests that name a rectangle end here, while the overload without one goes to the
    // view. Repaint above does nothing either.
    void Invalidate(const Zelk::WindowRect&) override {}

    // The view the field wrappers see: this host's document, layout and record.
    class FieldView final : public Zelk::Gui::WrapperHost
    {
    public:
        // Stores the host and asks it nothing, since it is the first member built. As a nested
        // class it may read the host's private members, which its answers need once the host is
        // complete.
        explicit FieldView(ViewPointerHost& host) : m_host(host) {}
        Zelk::App::PDFDocument* GetDocument() const override { return &m_host.m_app; }
        std::vector<PagePlacement> GetPlacements() const override
        {
            return m_host.view->GetManager().GetPlacements();
        }
        bool GetPageDeviceMatrix(int32_t pageIndex, Zelk::Matrix& matrix) const override
        {
            return m_host.view->GetPageDeviceMatrix(pageIndex, matrix);
        }
        int32_t GetMode() const override { return m_host.modes.GetMode(); }
        bool AreCommentsHidden() const override { return false; }
        Zelk::WindowRect GetClientRect() const override { return m_host.view->GetClientRect(); }
        // Unlike CoreWrapperHost, this adapter drops repaints, updates, tips, actions and
        // destinations without an entry, so what the fields ask for in these ways does not show in
        // the log.
        void Invalidate() override {}
        void InvalidateRect(const Zelk::WindowRect&) override {}
        void Update() override {}
        bool IsToolTipVisible() const override { return false; }
        void ShowToolTip(const Zelk::WindowRect&, const ClientPoint&, const std::u16string&,
                         const std::u16string&) override
        {
        }
        ClientPoint PagePointToClient(const Zelk::Point& point, const PagePlacement& placement) const override
        {
            return m_host.view->PagePointToClientByIndex(placement.pageIndex, point);
        }
        void ExecuteAction(const Zelk::PDFActionTree&, bool) override {}
        void GoToDestination(const Zelk::CPDF_Destination&) override {}
        void DeleteTransformer() override {}
        int32_t EditLink(const PagePlacement&, Zelk::LinkAnnotation&) override { return 0; }
        // The same history the annotation managers get, so changes to fields and annotations are
        // undone in one order.
        Zelk::UndoHistory* GetEditRecord() override { return &m_host.history; }
        ClientPoint GetScreenOrigin() const override { return {}; }
        bool MayChangeAnnotations(bool) override { return true; }
        Zelk::Gui::MarkupDialogStore* GetPopupStore() override { return nullptr; }

    private:
        ViewPointerHost& m_host;
    };
    // Declared before widgets because the manager is built with it and must be destroyed before
    // it.
    FieldView fieldView{*this};
    Zelk::Gui::GUIWidgetAnnotationsManager widgets{fieldView};
    // Comes before the view, which is built over it in the initializer list and refers to it until
    // destroyed.
    InputWindow window;
    std::unique_ptr<DocumentViewCore> view;
    // History and log stand before annotationView, which takes references to both.
    Zelk::UndoHistory history;
    std::vector<std::string> log;
    // The managers go before the view, whose selection may edit one of their wrappers (a
    // transforming wrapper takes the selection with it).
    CoreWrapperHost annotationView{*this, view, history, log};
    Zelk::Gui::GUITextAnnotationsManager notes{annotationView};
    Zelk::Gui::GUITextMarkupAnnotationsManager markups{annotationView};
    Zelk::Gui::GUILinkAnnotationManager links{annotationView};
    Zelk::Gui::GUIStampAnnotationsManager stamps{annotationView};
    Zelk::Gui::GUIInkAnnotationsManager inks{annotationView};
    // Modes and handlers are built with a host that is not finished yet; records may be sent once
    // the constructor has returned.
    Zelk::Gui::InteractionModes modes{*this};
    Zelk::Gui::PointerHandlers handlers{*this};
    std::unique_ptr<Zelk::Gui::Pencil> pencil;
    Zelk::Gui::ClippingMng clipping;
    // The document's permissions (every one until a test restricts them); a refusal is logged.
    Zelk::App::PermissionGate gate{&m_prompt};
    bool tipVisible = false;
    // The notes, stamps, drawings and fields are really made, recorded in history.
    bool makeForReal = false;
    // Stands for the left button. Send and releaseDuringBuild change it, and both IsLeftButtonDown
    // and the leftHeld of moves read it.
    bool held = false;
    int32_t captures = 0;
    // How often the handlers asked for a page's text blocks (the view's modal worker), and
    // whether the button is let go while it runs (its dialog takes that release).
    int32_t blockBuilds = 0;
    bool releaseDuringBuild = false;
    int32_t cursor = -1;

private:
    Zelk::Gui::AnnotationCreation CreationOn(int32_t pageIndex, Zelk::Gui::WrapperKind kind)
    {
        // The kind must be one of the five GetManager knows, because its pointer is used without a
        // test; the callers here pass Note, Stamp and Ink.
        Zelk::Gui::AnnotationCreation context(m_app, pageIndex, *GetManager(kind));
        // A fixed author keeps what is made the same whoever runs the program.
        context.makeAuthor = [] { return Zelk::CUString(u"view_drive"); };
        return context;
    }

    class Prompt final : public Zelk::App::PermissionPrompt
    {
    public:
        explicit Prompt(std::vector<std::string>& log) : m_log(log) {}
        bool ShowRefusal(int32_t type, const Zelk::App::PermissionRefusal&) override
        {
            // A refusal becomes a log entry and the call returns at once, so no test waits for an
            // answer.
            m_log.push_back("refused " + std::to_string(type));
            return true;
        }

    private:
        std::vector<std::string>& m_log;
    };

    static std::string Narrow(const std::u16string& text)
    {
        std::string out;
        for (char16_t unit : text)
            out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        return out;
    }

    // The prompt and the three references below are set after the members above are built, so no
    // constructor of those may ask the host for its document or caret.
    Prompt m_prompt{log};
    Zelk::App::PDFDocument& m_app;
    Zelk::Document& m_document;
    Zelk::CCaret& m_caret;
};

} // namespace ZelkTest
