/*
 * Shows a form widget's properties and events in a property grid, and supplies the tree for the
 * hierarchy pane. ShowWidget takes over the widget's data, and Rebuild makes a new model from it
 * and turns the model's categories into grid rows. Each row is named by its id, which is how an
 * edit finds its way back: OnChanged converts the grid's value, applies it through the model and
 * refreshes the rows tied to it. Rows edited in a dialog go through OnItemButton instead.
 */
#include "app/panes/FormPaneViews.h"

#include <wx/artprov.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/toolbar.h>

#include <sstream>
#include <string>
#include <utility>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"
#include "app/panes/FormEventDialog.h"
#include "app/panes/TreeView.h"
#include "app/panes/ValueListDlg.h"
#include "app/shell/core/FontsManager.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

#include "app/panes/TreeView.h"

namespace Zelk::Gui {

namespace {

using App::PropertyKind;
using App::PropertyRow;
using Model = App::FormPropertiesModel;

constexpr int32_t kModifyOperation = 8;

wxColour ColourOf(uint32_t colourRef)
{
    // Red sits in the lowest byte: 0x000000FF is pure red and 0x00FF0000 pure blue.
    return wxColour(colourRef & 0xFF, colourRef >> 8 & 0xFF, colourRef >> 16 & 0xFF);
}

uint32_t ColourRefOf(const wxColour& colour)
{
    return static_cast<uint32_t>(colour.Red()) | static_cast<uint32_t>(colour.Green()) << 8 |
           static_cast<uint32_t>(colour.Blue()) << 16;
}

wxString RowName(int32_t id)
{
    // The grid looks properties up by name, so the decimal id is the key that FindRow, OnChanged
    // and DescribeForReadyFile rely on.
    return wxString::Format("%d", id);
}

wxFont UiFont(bool bold)
{
    return wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                  bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false,
                  App::ToWxString(App::GetUIFontName()));
}

// A row whose value only its dialog changes: a text that cannot be typed into, with a "..."
// button that stays active on the read-only row.
class DialogProperty final : public wxStringProperty
{
public:
    DialogProperty(const wxString& label, const wxString& name, const wxString& value,
                   std::function<void()> press)
        : wxStringProperty(label, name, value), m_press(std::move(press))
    {
    }
    const wxPGEditor* DoGetEditorClass() const override { return wxPGEditor_TextCtrlAndButton; }
    bool OnEvent(wxPropertyGrid*, wxWindow*, wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_BUTTON && m_press)
            m_press();
        // False tells the grid that this event changed no value; the text shown is renewed later,
        // once the dialog has closed.
        return false;
    }

private:
    std::function<void()> m_press;
};

// A list row's entries and the index shown: a value outside the list (a font of the document's
// own) is shown as one more entry.
std::pair<wxPGChoices, int> ChoicesOf(const PropertyRow& row)
{
    wxPGChoices choices;
    for (const std::u16string& entry : row.choices)
        choices.Add(App::ToWxString(entry));
    // A value of the list keeps its own index, and an empty text falls back to the first entry.
    // Otherwise the text is appended and selected: with three choices, choice -1 and a text, the
    // index is 3.
    if (row.choice >= 0 || row.text.empty())
        return {choices, std::max(0, row.choice)};
    choices.Add(App::ToWxString(row.text));
    return {choices, static_cast<int>(choices.GetCount() - 1)};
}

} // namespace

wxWindow* FormPropertiesPaneView::CreateContent()
{
    m_grid = new wxPropertyGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxPG_SPLITTER_AUTO_CENTER | wxPG_BOLD_MODIFIED | wxTAB_TRAVERSAL);
    // The spin editor that Rebuild gives to number rows exists only after this call, so it has to
    // come before the first Rebuild.
    wxPropertyGrid::RegisterAdditionalEditors();
    m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT);
    const wxSize size = FromDIP(wxSize(32, 32));
    m_toolBar->SetToolBitmapSize(size);
    m_toolBar->AddRadioTool(kPropertiesTool, App::ToWxString(App::LoadLocalizedString(kPropertiesTool)),
                            wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_TOOLBAR, size));
    m_toolBar->AddRadioTool(kEventsTool, App::ToWxString(App::LoadLocalizedString(kEventsTool)),
                            wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size));
    m_toolBar->Realize();
    m_toolBar->ToggleTool(kPropertiesTool, true);
    m_toolBar->Bind(wxEVT_TOOL, &FormPropertiesPaneView::OnTool, this);
    m_grid->Bind(wxEVT_PG_CHANGED, &FormPropertiesPaneView::OnChanged, this);
    Bind(wxEVT_SIZE, &FormPropertiesPaneView::OnSize, this);
    Rebuild();
    return m_grid;
}

void FormPropertiesPaneView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Put off until the other handlers of the size event have run, so that the placing done in
    // LayOut comes last.
    CallAfter([this] { LayOut(); });
}

void FormPropertiesPaneView::LayOut()
{
    const wxSize client = GetClientSize();
    int top = 0;
    if (m_toolBar) {
        top = m_toolBar->GetBestSize().y;
        m_toolBar->SetSize(0, 0, client.x, top);
    }
    if (m_grid)
        m_grid->SetSize(0, top, client.x, std::max(0, client.y - top));
}

void FormPropertiesPaneView::OnTool(wxCommandEvent& event)
{
    ShowPage(event.GetId() == kEventsTool ? Model::Page::Events : Model::Page::Properties);
}

void FormPropertiesPaneView::ShowPage(Model::Page page)
{
    m_page = page;
    if (m_toolBar) {
        // Toggling from code sends no tool event, so this does not come back through OnTool. It
        // keeps the buttons right when the page is changed by a caller.
        m_toolBar->ToggleTool(kPropertiesTool, page == Model::Page::Properties);
        m_toolBar->ToggleTool(kEventsTool, page == Model::Page::Events);
    }
    Rebuild();
}

void FormPropertiesPaneView::ShowWidget(GUIWidgetAnnotation* widget)
{
    // A null widget empties the pane: Rebuild clears the grid and stops. The view, kind and page
    // index are taken over here because MakeModel reads these fields and does not ask the wrapper
    // again.
    m_widget = widget;
    m_shown = widget ? widget->GetSharedWidget() : nullptr;
    m_view = widget ? widget->GetView() : nullptr;
    m_kind = widget ? widget->GetWidgetKind() : 0;
    m_pageIndex = widget ? widget->GetPageIndex() : -1;
    Rebuild();
}

void FormPropertiesPaneView::UpdateTexts()
{
    ++m_textUpdates;
    if (m_toolBar) {
        for (int id : {kPropertiesTool, kEventsTool})
            if (wxToolBarToolBase* tool = m_toolBar->FindById(id))
                tool->SetLabel(App::ToWxString(App::LoadLocalizedString(static_cast<uint32_t>(id))));
        // The bar has to be realized again to lay out its tools for the new label widths.
        m_toolBar->Realize();
    }
    // The captions are texts built into the rows, so a change of language needs new rows.
    Rebuild();
}

std::unique_ptr<Model> FormPropertiesPaneView::MakeModel() const
{
    if (!m_shown)
        return nullptr;
    Model::Context context;
    WrapperHost* view = m_view;
    App::PDFDocument* document = view ? view->GetDocument() : nullptr;
    // The engine document is handed over only when loaded; otherwise the context keeps its
    // default.
    if (document && document->IsLoaded())
        context.document = document->GetEngineDocument();
    context.record = view ? view->GetEditRecord() : nullptr;
    context.text = [](int32_t id) { return App::LoadLocalizedString(static_cast<uint32_t>(id)); };
    App::FontsManager& fonts = App::FontsManager::Instance();
    // The font manager keeps the position of this walk itself, and an empty name ends it.
    for (std::u16string face = fonts.GetFirstFontName(); !face.empty(); face = fonts.GetNextFontName())
        context.fonts.push_back(face);
    context.fontStyles = [&fonts](const std::u16string& face) { return fonts.GetFontStyles(face); };
    context.editable = m_editable;
    context.pageIndex = m_pageIndex;
    return std::make_unique<Model>(m_shown, m_kind, std::move(context));
}

void FormPropertiesPaneView::Rebuild()
{
    // The model goes first, so with no widget shown it stays null, and OnChanged and OnItemButton
    // return at once.
    m_model.reset();
    if (!m_grid)
        return;
    m_grid->Clear();
    if (!m_shown)
        return;
    // The active view's gate decides; without one the pane keeps what it had.
    if (App::MainFrame* frame = App::GetMainFrame())
        if (App::DocumentView* view = frame->GetActiveDocumentView())
            m_editable = view->GetPermissionGate().IsAllowed(kModifyOperation, false);
    // Must follow the permission check, because the context takes its own copy of m_editable.
    m_model = MakeModel();
    const wxFont normal = UiFont(false);
    const wxFont bold = UiFont(true);
    m_grid->SetFont(normal);
    m_grid->SetCaptionTextColour(*wxBLACK);
    for (const App::PropertyCategory& category : m_model->Build(m_page)) {
        wxPGProperty* parent =
            m_grid->Append(new wxPropertyCategory(App::ToWxString(category.caption), RowName(-category.id)));
        parent->SetAttribute(wxPG_BOOL_USE_CHECKBOX, false);
        for (const PropertyRow& row : category.rows) {
            const wxString caption = App::ToWxString(row.caption);
            const wxString name = RowName(row.id);
            wxPGProperty* property = nullptr;
            switch (row.kind) {
            case PropertyKind::Text:
                property = new wxStringProperty(caption, name, App::ToWxString(row.text));
                break;
            case PropertyKind::Number:
                property = new wxIntProperty(caption, name, row.number);
                break;
            case PropertyKind::Colour:
                property = new wxColourProperty(caption, name, ColourOf(row.colour));
                break;
            case PropertyKind::YesNo:
            case PropertyKind::List: {
                auto [choices, index] = ChoicesOf(row);
                property = new wxEnumProperty(caption, name, choices, index);
                break;
            }
            case PropertyKind::Dialog: {
                const int32_t id = row.id;
                property = new DialogProperty(caption, name, App::ToWxString(row.text),
                                              [this, id] { CallAfter([this, id] { OnItemButton(id); }); });
                break;
            }
            }
            m_grid->AppendIn(parent, property);
            if (row.kind == PropertyKind::Number) {
                m_grid->SetPropertyEditor(property, wxPGEditor_SpinCtrl);
                property->SetAttribute(wxPG_ATTR_MIN, row.minimum);
                property->SetAttribute(wxPG_ATTR_MAX, row.maximum);
            }
            if (row.kind == PropertyKind::Dialog) {
                // Read-only stops typing in the text, while the second flag keeps the "..." button
                // working. A row the model marks read-only loses the button too.
                property->ChangeFlag(wxPG_PROP_READONLY, true);
                property->ChangeFlag(wxPG_PROP_ACTIVE_BTN, !row.readOnly);
            } else if (row.kind == PropertyKind::List && row.choices.size() == 1) {
                // With a single entry there is nothing to choose.
                property->ChangeFlag(wxPG_PROP_READONLY, true);
            } else {
                property->ChangeFlag(wxPG_PROP_READONLY, row.readOnly);
            }
        }
        m_grid->SetPropertyCell(parent, 0, App::ToWxString(category.caption), wxNullBitmap, *wxBLACK);
        parent->GetCell(0).SetFont(bold);
    }
    m_grid->ExpandAll();
    m_grid->Refresh();
}

wxPGProperty* FormPropertiesPaneView::FindRow(int32_t id) const
{
    // Null when the grid does not exist yet or the page shown has no such row.
    return m_grid ? m_grid->GetPropertyByName(RowName(id)) : nullptr;
}

void FormPropertiesPaneView::OnChanged(wxPropertyGridEvent& event)
{
    wxPGProperty* property = event.GetProperty();
    if (!m_model || !property)
        return;
    long id = 0;
    if (!property->GetName().ToLong(&id))
        return;
    // Built before the change is applied, so the row still holds the old value, which a refusal
    // puts back. The row points into this list, which must therefore stay alive to the end of the
    // method.
    const auto rows = m_model->Build(m_page);
    const PropertyRow* row = Model::FindRow(rows, static_cast<int32_t>(id));
    if (!row)
        return;
    App::PropertyValue value;
    switch (row->kind) {
    case PropertyKind::Number:
        value.number = static_cast<int32_t>(property->GetValue().GetLong());
        break;
    case PropertyKind::Colour: {
        wxColour colour;
        colour << property->GetValue();
        value.colour = ColourRefOf(colour);
        break;
    }
    case PropertyKind::YesNo:
    case PropertyKind::List:
        value.choice = property->GetChoiceSelection();
        // The text goes along with the index, since the extra entry that ChoicesOf may add lies
        // past the end of the model's own choices.
        value.text = App::ToU16String(property->GetValueAsString());
        break;
    default:
        value.text = App::ToU16String(property->GetValueAsString());
        break;
    }
    // The yes or no answer carries no colour, so the one shown in the background row is sent with
    // it.
    if (id == Model::kTransparent)
        if (wxPGProperty* background = FindRow(Model::kBackground)) {
            wxColour colour;
            colour << background->GetValue();
            value.colour = ColourRefOf(colour);
        }
    // A name is changed only while the view has a loaded document; without one the edit ends
    // before it reaches the model.
    if (id == Model::kName) {
        App::PDFDocument* document = m_view ? m_view->GetDocument() : nullptr;
        if (!document || !document->IsLoaded())
            return;
    }
    const Model::ChangeResult result = m_model->Apply(static_cast<int32_t>(id), value);
    if (result.outcome == Model::Outcome::Refused) {
        // Puts back the text from before the edit. Setting a value from code sends no change
        // event, so this does not call OnChanged again.
        property->SetValueFromString(App::ToWxString(row->text));
        const int32_t message = result.message;
        // The message box runs its own event loop, so it waits until the grid has finished with
        // this event. The message id is copied, as the result is gone by then.
        CallAfter([this, message] {
            wxMessageBox(App::ToWxString(App::LoadLocalizedString(static_cast<uint32_t>(message))),
                         "Zelk PDF", wxOK | wxICON_WARNING, this);
        });
        return;
    }
    if (result.outcome != Model::Outcome::Applied)
        return;
    // The rows this one ties to show what the widget holds now.
    const auto after = m_model->Build(m_page);
    // These rows are updated in place, because a Rebuild here would delete the property whose
    // event is still being handled. Rows that the current page lacks are passed over.
    for (int32_t tied :
         {Model::kBackground, Model::kMultiline, Model::kPassword, Model::kValue, Model::kFontModifier})
        if (const PropertyRow* refreshed = Model::FindRow(after, tied))
            Refresh(*refreshed);
    AfterChange();
}

void FormPropertiesPaneView::Refresh(const PropertyRow& row)
{
    wxPGProperty* property = FindRow(row.id);
    if (!property)
        return;
    if (row.kind == PropertyKind::List || row.kind == PropertyKind::YesNo) {
        const auto [choices, index] = ChoicesOf(row);
        // The entries are replaced before the selection is set, since the index counts within the
        // new list.
        property->SetChoices(choices);
        property->SetChoiceSelection(index);
        property->ChangeFlag(wxPG_PROP_READONLY, row.readOnly || row.choices.size() == 1);
    } else if (row.kind == PropertyKind::Text) {
        property->SetValueFromString(App::ToWxString(row.text));
        property->ChangeFlag(wxPG_PROP_READONLY, row.readOnly);
    } else {
        // For the other kinds, colours among them, only the read-only state is renewed; the value
        // shown stays as it is.
        property->ChangeFlag(wxPG_PROP_READONLY, row.readOnly);
    }
    m_grid->RefreshProperty(property);
}

void FormPropertiesPaneView::AfterChange()
{
    if (m_view) {
        if (App::PDFDocument* document = m_view->GetDocument())
            document->SetModifiedFlag(true);
        m_view->Invalidate();
    }
}

void FormPropertiesPaneView::OnItemButton(int32_t id)
{
    // The press was deferred, so the pane may have been emptied since, leaving no model.
    if (!m_model)
        return;
    if (id == Model::kValueList) {
        // Only a choice field has a list of values to edit; for another kind of field the button
        // does nothing.
        const auto field = std::dynamic_pointer_cast<ChoiceFormField>(m_shown->GetField());
        if (!field)
            return;
        // The callback uses the local field by reference, so it relies on being run before
        // EditOptions returns. The changes made in the dialog thus fall within that call, and the
        // summary is read after it.
        m_model->EditOptions([&] {
            ValueListDlg dialog(this, *field, m_model->GetWidget());
            dialog.ShowModal();
        });
        AfterChange();
        if (wxPGProperty* row = FindRow(Model::kValueList))
            row->SetValueFromString(App::ToWxString(m_model->SummariseOptions()));
        return;
    }
    // The action row and the ids 6856 to 6865 share one way: their actions are edited in the same
    // dialog, with the row's own text as its title.
    if (id == Model::kAction || (id >= 6856 && id <= 6865)) {
        std::shared_ptr<PDFActionTree> actions = m_model->GetEventActions(id);
        if (!actions)
            return;
        FormEventDialog dialog(this, actions,
                               App::ToWxString(App::LoadLocalizedString(static_cast<uint32_t>(id))));
        dialog.ShowModal();
        // Done after the dialog has closed, when the list of calculation actions is in its final
        // state.
        if (id == Model::kCalculate)
            m_model->UpdateCalculationOrder();
        // The dialog edits the list in place and its result is not looked at, so closing it counts
        // as a change even if nothing was edited.
        m_shown->SetModified(true);
        AfterChange();
        // Comes last, as it replaces the model used above.
        Rebuild();
    }
}

std::string FormPropertiesPaneView::DescribeForReadyFile() const
{
    std::ostringstream lines;
    // A pane that is not on screen has no useful coordinates, so the answer is empty.
    if (!m_toolBar || !m_grid || !IsShownOnScreen())
        return {};
    const wxPoint barOrigin = m_toolBar->GetScreenPosition();
    for (int id : {kPropertiesTool, kEventsTool}) {
        const int position = m_toolBar->GetToolPos(id);
        if (position == wxNOT_FOUND)
            continue;
        const wxSize tool = m_toolBar->GetToolSize();
        // Tools are taken to be equally wide. For a bar at 100, a margin of 2, tools 40 wide and a
        // packing of 1, the tool at position 1 starts at 100 + 2 + 41 = 143.
        const int x =
            barOrigin.x + m_toolBar->GetMargins().x + position * (tool.x + m_toolBar->GetToolPacking());
        lines << "tool " << id << ' ' << x << ' ' << barOrigin.y << ' ' << tool.x << ' ' << tool.y << ' '
              << (m_toolBar->GetToolState(id) ? "down" : "up") << '\n';
    }
    const wxPoint gridOrigin = m_grid->GetScreenPosition();
    const int split = m_grid->GetSplitterPosition();
    for (wxPropertyGridIterator it = m_grid->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) {
        const wxPGProperty* property = *it;
        const wxRect rect = m_grid->GetPropertyRect(property, property);
        long id = 0;
        property->GetName().ToLong(&id);
        if (property->IsCategory()) {
            // The name holds the negated id, so negating it again gives the category's own number.
            lines << "cat " << -id << ' ' << gridOrigin.x + rect.x << ' ' << gridOrigin.y + rect.y << ' '
                  << rect.width << ' ' << rect.height << '\n';
            continue;
        }
        // Only the value column is reported: in a row 300 wide with the splitter at 120, the
        // rectangle starts 120 in and is 180 wide. The label and value close the line, since they
        // may contain spaces.
        lines << "grid " << id << ' ' << gridOrigin.x + split << ' ' << gridOrigin.y + rect.y << ' '
              << rect.width - split << ' ' << rect.height << ' '
              << (property->HasFlag(wxPG_PROP_READONLY) ? "ro " : "rw ") << property->GetLabel().utf8_string()
              << '=' << property->GetValueAsString().utf8_string() << '\n';
    }
    return lines.str();
}

wxWindow* FormHierarchyPaneView::CreateContent()
{
    // A tree without a controller: the pane shows no rows.
    return new TreeView(this, kTreeId);
}

} // namespace Zelk::Gui
