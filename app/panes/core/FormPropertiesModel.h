#pragma once

// FormPropertiesModel: what the form properties pane shows of one form widget and how a change
// made there reaches the widget. It lists the rows of the two pages (the look, font and value
// settings; the action lists of the widget's and its field's events) with their captions, kinds,
// values and read-only flags, and applies a changed row to the widget and its field as one
// undoable step of the view's record, with the rules that tie rows together (transparency and
// the background colour, multiline and password, the font and its styles, renaming).
//
// Ownership: shares the widget; the record and the texts are borrowed from the caller, who keeps
// them longer than the model.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelk {
class Document;
class FormField;
class PDFActionTree;
class UndoHistory;
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::App {

enum class PropertyKind
{
    Text,
    Number,
    Colour,
    YesNo,
    List,
    // A summary the user cannot type into; its button opens a dialog.
    Dialog,
};

struct PropertyRow
{
    // The caption's UI id: what a change names the row by.
    int32_t id = 0;
    PropertyKind kind = PropertyKind::Text;
    std::u16string caption;
    // The text of a text, yes/no, list or dialog row.
    std::u16string text;
    int32_t number = 0;
    int32_t minimum = 0;
    int32_t maximum = 100;
    // 0x00BBGGRR.
    uint32_t colour = 0;
    // A list's (and a yes/no row's) entries and the index shown; -1 for none.
    std::vector<std::u16string> choices;
    int32_t choice = -1;
    bool readOnly = false;
};

struct PropertyCategory
{
    int32_t id = 0;
    std::u16string caption;
    std::vector<PropertyRow> rows;
};

// A row's new value: the part that the row's kind uses.
struct PropertyValue
{
    std::u16string text;
    int32_t number = 0;
    uint32_t colour = 0;
    int32_t choice = -1;
};

class FormPropertiesModel
{
public:
    enum class Page
    {
        Properties,
        Events,
    };
    // The widget kinds (GUIWidgetAnnotation's codes).
    enum Kind : int32_t
    {
        kText = 1,
        kPushButton = 2,
        kRadioButton = 3,
        kCheckBox = 4,
        kListBox = 5,
        kComboBox = 6,
        kSignature = 7,
    };
    // Categories.
    static constexpr int32_t kTypeCategory = 6837;
    static constexpr int32_t kAppearanceCategory = 6820;
    static constexpr int32_t kFontCategory = 6836;
    static constexpr int32_t kValueCategory = 6818;
    static constexpr int32_t kWidgetEvents = 6866;
    static constexpr int32_t kFieldEvents = 6867;
    // Rows that other rows refresh or that open dialogs.
    static constexpr int32_t kName = 6872;
    static constexpr int32_t kBorderColour = 6800;
    static constexpr int32_t kTransparent = 6802;
    static constexpr int32_t kBackground = 6803;
    static constexpr int32_t kFont = 6809;
    static constexpr int32_t kFontModifier = 6838;
    static constexpr int32_t kMultiline = 6812;
    static constexpr int32_t kPassword = 6869;
    static constexpr int32_t kValue = 6818;
    static constexpr int32_t kLengthLimit = 6870;
    static constexpr int32_t kValueList = 6855;
    static constexpr int32_t kIcon = 6873;
    static constexpr int32_t kAction = 6871;
    static constexpr int32_t kCalculate = 6864;
    // The message of a name already taken.
    static constexpr int32_t kNameTaken = 6874;
    // The message of a name that is empty or holds a ".".
    static constexpr int32_t kNameInvalid = 60480;

    struct Context
    {
        // The document the widget belongs to (its colour spaces); the view's edit record, null
        // records nothing.
        Document* document = nullptr;
        UndoHistory* record = nullptr;
        // The UI text of an id in the current language.
        std::function<std::u16string(int32_t)> text;
        // Every font face, in the catalogue's order, and a face's style set (1, 2, 4, 8).
        std::vector<std::u16string> fonts;
        std::function<int32_t(const std::u16string&)> fontStyles;
        // False makes every row read-only (Type always is).
        bool editable = true;
        // The page index the steps are recorded for.
        int32_t pageIndex = -1;
    };

    // What a change did.
    enum class Outcome
    {
        Applied,
        // Nothing changed: the row shows the old value again (Refused gives the message's id).
        Refused,
        // The row is not one a change applies to.
        Ignored,
    };
    struct ChangeResult
    {
        Outcome outcome = Outcome::Ignored;
        // The UI id of the message to show on a refusal; 0 for none.
        int32_t message = 0;
    };

    FormPropertiesModel(std::shared_ptr<WidgetAnnotation> widget, int32_t kind, Context context);
    ~FormPropertiesModel();

    const std::shared_ptr<WidgetAnnotation>& GetWidget() const { return m_widget; }
    int32_t GetKind() const { return m_kind; }

    // The rows of the page, in the categories' order.
    std::vector<PropertyCategory> Build(Page page) const;
    // The row of the page with the id; null when the page has none.
    static const PropertyRow* FindRow(const std::vector<PropertyCategory>& categories, int32_t id);

    // Applies the row's new value (its kind's part) as one step of the record. The rows that
    // depend on it are read again by building anew.
    ChangeResult Apply(int32_t id, const PropertyValue& value);

    // The action list that an event row edits (the id of its caption); null for another id or a
    // widget without that list.
    std::shared_ptr<PDFActionTree> GetEventActions(int32_t id) const;
    // After the Calculate list was edited: a non-empty list joins the form's calculation order
    // when absent, an empty one leaves it.
    void UpdateCalculationOrder();
    // The summary of an action list: each top-level action's kind name and ";".
    std::u16string Summarise(const PDFActionTree* actions) const;
    // Each option's export value followed by ";".
    std::u16string SummariseOptions() const;
    // Runs the edit of a choice field's options (the value list dialog) and records one step that
    // switches between the options before and after it; nothing is recorded when they are the same.
    void EditOptions(const std::function<void()>& edit);

private:
    std::u16string Text(int32_t id) const;
    std::u16string YesNo(bool on) const;
    bool IsYes(const PropertyValue& value) const;
    std::shared_ptr<FormField> Field() const;
    std::vector<PropertyRow> Rows(int32_t category) const;
    PropertyRow MakeRow(int32_t id, PropertyKind kind) const;
    std::vector<std::u16string> StyleNames(const std::u16string& face) const;
    ChangeResult Rename(const std::u16string& name);
    // Sets the value through the setter and records the step that switches between the two.
    void Record(std::function<void(const PropertyValue&)> set, const PropertyValue& before,
                const PropertyValue& after);
    // Runs redo and records the step of the two.
    void Record(std::function<void()> redo, std::function<void()> undo);

    std::shared_ptr<WidgetAnnotation> m_widget;
    int32_t m_kind;
    Context m_context;
};

} // namespace Zelk::App
