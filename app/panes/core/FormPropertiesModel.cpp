/*
 * Turns a form widget and its field into rows of captions and values, and turns an edited row back
 * into an undoable change. Build collects categories through Rows, and Apply picks the setter for
 * a row id and pairs the value before with the value after. Record performs each change at once
 * and then hands it to the undo history as a PropertyStep. The same ids serve as UI text ids, row
 * ids and switch cases, so a row added in Rows needs its counterpart in Apply or, for event
 * chains, in GetEventActions. Colours travel in rows as 0x00BBGGRR and in text attributes as ARGB.
 */
#include "app/panes/core/FormPropertiesModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/shell/core/FontStyle.h"
#include "app/shell/core/FontsManager.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFAction.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/editing/undo/RollableAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "platform/codepage/CodePage.h"

namespace Zelk::App {

namespace {

constexpr int32_t kYes = 6826;
constexpr int32_t kNo = 6827;

// One change of the pane: switches the widget between the value before and the value after.
class PropertyStep final : public RollableAction
{
public:
    // The closures are moved in and carry all they need, which is why Do and Undo ignore the
    // document they are given.
    PropertyStep(std::function<void()> redo, std::function<void()> undo, int32_t pageIndex)
        : RollableAction(true, pageIndex), m_redo(std::move(redo)), m_undo(std::move(undo))
    {
    }
    void Do(Document*) override { m_redo(); }
    void Undo(Document*) override { m_undo(); }

private:
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};

// 0x00BBGGRR of a colour; black without one.
uint32_t ColourRefOf(const std::shared_ptr<Color>& colour)
{
    if (!colour)
        return 0;
    const uint32_t argb = colour->ToARGB(1.0f);
    // Swaps red and blue and drops the alpha: 0xFF112233 becomes 0x00332211.
    return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
}

uint32_t RgbOf(uint32_t colourRef)
{
    // The reverse swap, 0x00332211 to 0x00112233. The top byte stays zero, so a caller that needs
    // an opaque ARGB value has to add 0xFF000000 itself.
    return (colourRef & 0xFFu) << 16 | (colourRef & 0xFF00u) | (colourRef >> 16 & 0xFFu);
}

std::shared_ptr<Color> ColourFrom(Document* document, uint32_t colourRef)
{
    Repository* repository = document ? document->GetRepository() : nullptr;
    // The device RGB colour space comes from the document's repository; without one the result is
    // null, and callers pass that null on to the widget's setter.
    if (!repository)
        return nullptr;
    return ColorDeviceRGB::FromRGB(repository->GetColorSpaces().GetDeviceRGB(), RgbOf(colourRef));
}

std::u16string Wide(const CAString& text)
{
    return Platform::AnsiToWide(text.Str());
}

// The style codes in the order the Font Modifier list shows them, their names' UI ids and the
// suffixes a font name carries for them.
struct StyleName
{
    // Used in two ways: as a mask against the styles a face offers, and compared for equality with
    // the style read from a font name.
    int32_t style;
    int32_t text;
    std::u16string_view suffix;
};
// The order also decides which style is taken when a new face lacks the current one: the first
// match from the top wins.
constexpr StyleName kStyleNames[] = {
    {kFontStyleRegular, 6847, u""},
    {kFontStyleBold, 6848, u",Bold"},
    {kFontStyleItalic, 6849, u",Italic"},
    {kFontStyleBoldItalic, 6850, u",BoldItalic"},
};

int32_t ClampChoice(int32_t value, int32_t count, int32_t otherwise)
{
    // A value out of range is replaced, not moved to the nearest end: 7 with a count of 5 and a
    // fallback of 0 gives 0, not 4.
    return value >= 0 && value < count ? value : otherwise;
}

} // namespace

// The widget must not be null, since the methods use it without a test. The field may be missing,
// and each use of it checks for that.
FormPropertiesModel::FormPropertiesModel(std::shared_ptr<WidgetAnnotation> widget, int32_t kind,
                                         Context context)
    : m_widget(std::move(widget)), m_kind(kind), m_context(std::move(context))
{
}

FormPropertiesModel::~FormPropertiesModel() = default;

std::u16string FormPropertiesModel::Text(int32_t id) const
{
    return m_context.text ? m_context.text(id) : std::u16string();
}

std::u16string FormPropertiesModel::YesNo(bool on) const
{
    return Text(on ? kYes : kNo);
}

bool FormPropertiesModel::IsYes(const PropertyValue& value) const
{
    // A Yes is recognised by its text in the current language, not by the choice index, so the
    // caller must pass back the string the row offered. Other text counts as No.
    return value.text == Text(kYes);
}

std::shared_ptr<FormField> FormPropertiesModel::Field() const
{
    return m_widget->GetField();
}

namespace {

// The text attributes the widget draws with: its own, else what its default appearance string
// says ("/Helv 12 Tf 0 0 1 rg": the font's resource name, the size and a grey or RGB fill).
TextAttributes AttributesOf(const WidgetAnnotation& widget)
{
    // Attributes set on the widget win as a whole; the appearance string is read only when they
    // are empty, and the two are not merged.
    TextAttributes attributes = widget.GetTextAttributes();
    if (!attributes.IsEmpty())
        return attributes;
    std::string da = widget.GetDefaultAppearance().Str();
    const std::shared_ptr<FormField> field = widget.GetField();
    // The widget's own string comes first, then that of its field. Text and choice fields each
    // have their own getter, so the kind is checked before the cast.
    if (da.empty() && field && field->GetKind() == FormField::kText)
        da = static_cast<const TextFormField&>(*field).GetDefaultAppearance().Str();
    if (da.empty() && field && field->GetKind() == FormField::kChoice)
        da = static_cast<const ChoiceFormField&>(*field).GetDefaultAppearance().Str();
    std::vector<std::string> tokens;
    std::string token;
    // The added space ends the last token, which would otherwise be lost when the string stops
    // without white space.
    for (char c : da + " ") {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            if (!token.empty())
                tokens.push_back(std::move(token));
            // A moved-from string has an unspecified content, so it is cleared before the next
            // token is gathered.
            token.clear();
        } else {
            token += c;
        }
    }
    auto number = [&](size_t i) { return std::strtof(tokens[i].c_str(), nullptr); };
    // Clamps to 0 to 1 and rounds to the nearest of 256 steps: 0.5 gives 127.5 + 0.5 = 128, and 1
    // gives 255.
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // Operands stand before their operator, so each one looks back, and the index tests keep it
    // from reading before the first token. "/Helv 12 Tf 0 0 1 rg" gives the name Helv, size 12 and
    // colour 0xFF0000FF. A later operator overwrites an earlier one.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "Tf" && i >= 2 && tokens[i - 2].starts_with('/')) {
            attributes.fontName = CAString(tokens[i - 2].substr(1));
            attributes.size = number(i - 1);
        } else if (tokens[i] == "g" && i >= 1) {
            const uint32_t grey = channel(number(i - 1));
            attributes.color = 0xFF000000u | grey << 16 | grey << 8 | grey;
        } else if (tokens[i] == "rg" && i >= 3) {
            attributes.color = 0xFF000000u | channel(number(i - 3)) << 16 | channel(number(i - 2)) << 8 |
                               channel(number(i - 1));
        }
    }
    return attributes;
}

// The face and the style of a widget's font name ("Face,Bold").
std::pair<std::u16string, int32_t> FaceAndStyle(const WidgetAnnotation& widget)
{
    std::u16string face = Platform::AnsiToWide(AttributesOf(widget).fontName.Str());
    // Without a font name there is nothing to parse, and the style is 0.
    const int32_t style = face.empty() ? 0 : GetFontStyleFromName(face);
    return {face, style};
}

void SetFontName(WidgetAnnotation& widget, const std::u16string& face, int32_t style)
{
    // The style is written as a suffix of the name, so "Face" in bold becomes "Face,Bold". A style
    // that matches no entry leaves the bare face.
    std::u16string name = face;
    for (const StyleName& entry : kStyleNames)
        if (entry.style == style)
            name += entry.suffix;
    // Starting from the attributes in force keeps size and colour. It also turns values that came
    // from the appearance string into attributes of the widget itself.
    TextAttributes attributes = AttributesOf(widget);
    attributes.fontName = CAString(Platform::WideToAnsi(name));
    attributes.secondName = CAString();
    // The style now lives in the name alone, so the separate style and second name are reset and
    // cannot contradict it.
    attributes.style = 0;
    widget.SetTextAttributes(attributes);
}

TextFormField* AsText(const std::shared_ptr<FormField>& field)
{
    // The kind is tested before the cast, and a missing field or another kind gives null. The
    // result does not own the field, so the caller has to hold the shared pointer while using it.
    return field && field->GetKind() == FormField::kText ? static_cast<TextFormField*>(field.get()) : nullptr;
}

ChoiceFormField* AsChoice(const std::shared_ptr<FormField>& field)
{
    return field && field->GetKind() == FormField::kChoice ? static_cast<ChoiceFormField*>(field.get())
                                                           : nullptr;
}

void SetFieldFlag(WidgetAnnotation& widget, uint32_t flag, bool on)
{
    const std::shared_ptr<FormField> field = widget.GetField();
    if (!field)
        return;
    // Only the given bit changes. The flags are stored before the appearance is rebuilt, so the
    // rebuild works on the changed field.
    field->SetFlags(on ? field->GetFlags() | flag : field->GetFlags() & ~flag);
    widget.BuildAppearance();
    widget.SetModified(true);
}

bool FieldFlag(const WidgetAnnotation& widget, uint32_t flag)
{
    const std::shared_ptr<FormField> field = widget.GetField();
    return field && (field->GetFlags() & flag) != 0;
}

} // namespace

std::vector<std::u16string> FormPropertiesModel::StyleNames(const std::u16string& face) const
{
    // Without a source of font styles the mask is 0 and the list of names is empty.
    const int32_t styles = m_context.fontStyles ? m_context.fontStyles(face) : 0;
    std::vector<std::u16string> names;
    for (const StyleName& entry : kStyleNames)
        if (styles & entry.style)
            names.push_back(Text(entry.text));
    return names;
}

PropertyRow FormPropertiesModel::MakeRow(int32_t id, PropertyKind kind) const
{
    PropertyRow row;
    row.id = id;
    row.kind = kind;
    row.caption = Text(id);
    // A document that may not be edited locks every row from the start. Later code only adds locks
    // to this, so it must combine with the value and not overwrite it with false.
    row.readOnly = !m_context.editable;
    if (kind == PropertyKind::YesNo)
        row.choices = {Text(kYes), Text(kNo)};
    return row;
}

std::vector<PropertyRow> FormPropertiesModel::Rows(int32_t category) const
{
    WidgetAnnotation& widget = *m_widget;
    const std::shared_ptr<FormField> field = Field();
    const bool text = m_kind == kText;
    const bool choice = m_kind == kListBox || m_kind == kComboBox;
    std::vector<PropertyRow> rows;
    // The reference returned points into the vector, and the next add may move the rows. Finish
    // filling one row before adding another.
    auto add = [&](int32_t id, PropertyKind kind) -> PropertyRow& {
        rows.push_back(MakeRow(id, kind));
        return rows.back();
    };
    auto yesNo = [&](int32_t id, bool on) -> PropertyRow& {
        PropertyRow& row = add(id, PropertyKind::YesNo);
        row.text = YesNo(on);
        row.choice = on ? 0 : 1;
        return row;
    };
    // The index is used as a subscript at once, so it must lie within the texts; the callers pass
    // it through ClampChoice for that.
    auto list = [&](int32_t id, std::vector<int32_t> texts, int32_t index) -> PropertyRow& {
        PropertyRow& row = add(id, PropertyKind::List);
        for (int32_t entry : texts)
            row.choices.push_back(Text(entry));
        row.choice = index;
        row.text = row.choices[static_cast<size_t>(index)];
        return row;
    };

    switch (category) {
    case kTypeCategory: {
        PropertyRow& type = add(kTypeCategory, PropertyKind::Text);
        // The type names' text ids follow the order of the kinds, counted from 6839; a kind
        // outside the range shows the text of 6839 itself.
        type.text = Text(m_kind >= kText && m_kind <= kSignature ? 6839 + m_kind : 6839);
        type.readOnly = true;
        add(kName, PropertyKind::Text).text = field ? Wide(field->GetPartialName()) : std::u16string();
        break;
    }
    case kAppearanceCategory: {
        add(kBorderColour, PropertyKind::Colour).colour = ColourRefOf(widget.GetBorderColor());
        PropertyRow& width = add(6801, PropertyKind::Number);
        width.number = static_cast<int32_t>(widget.GetBorderWidth());
        // Transparency is not stored separately: having no background colour is what makes the
        // widget transparent. The colour row is locked in that state.
        const bool transparent = !widget.GetBackgroundColor();
        yesNo(kTransparent, transparent);
        PropertyRow& background = add(kBackground, PropertyKind::Colour);
        background.colour = ColourRefOf(widget.GetBackgroundColor());
        background.readOnly = background.readOnly || transparent;
        list(6804, {6821, 6822, 6823, 6824, 6825}, ClampChoice(widget.GetBorderStyle(), 5, 0));
        // The row asks whether the widget is visible, so it shows the hidden flag inverted.
        yesNo(6805, (widget.GetFlags() & Annotation::kFlagHidden) == 0);
        add(6806, PropertyKind::Text).text = field ? field->GetAlternateName().Str() : std::u16string();
        if (m_kind == kPushButton) {
            add(6807, PropertyKind::Text).text = widget.GetCaption().Str();
            // The text only tells whether a normal icon is present; the icon itself is chosen in a
            // dialog.
            add(kIcon, PropertyKind::Dialog).text =
                widget.GetIcon(WidgetAnnotation::kIconNormal) ? u"..." : u"";
        }
        // A highlight outside 0 to 4 shows the second entry, unlike the border style, which falls
        // back to the first.
        list(6808, {6828, 6829, 6830, 6831, 6832}, ClampChoice(widget.GetHighlight(), 5, 1));
        if (text) {
            // The two modes exclude each other in the pane: while one is on, the other's row is
            // locked, so the user has to turn the first off before choosing the second.
            const bool multiline = FieldFlag(widget, FieldFlags::kMultiline);
            const bool password = FieldFlag(widget, FieldFlags::kPassword);
            yesNo(kMultiline, multiline).readOnly |= password;
            yesNo(kPassword, password).readOnly |= multiline;
        }
        if (text || choice) {
            int32_t quadding = 0;
            if (TextFormField* textField = AsText(field))
                quadding = textField->GetQuadding();
            else if (ChoiceFormField* choiceField = AsChoice(field))
                quadding = choiceField->GetQuadding();
            list(6813, {6833, 6834, 6835}, ClampChoice(quadding, 3, 0));
        }
        break;
    }
    case kFontCategory: {
        const auto [face, style] = FaceAndStyle(widget);
        PropertyRow& font = add(kFont, PropertyKind::List);
        font.choices = m_context.fonts;
        // A face that is not among the offered fonts still appears as the row's text, with -1 as
        // the choice.
        const auto at = std::find(font.choices.begin(), font.choices.end(), face);
        font.choice = at == font.choices.end() ? -1 : static_cast<int32_t>(at - font.choices.begin());
        font.text = face;
        const float size = AttributesOf(widget).size;
        // A negative size shows as 0, and a fraction is cut off, so 9.5 shows as 9.
        add(6810, PropertyKind::Number).number = size < 0 ? 0 : static_cast<int32_t>(size);
        const uint32_t argb = AttributesOf(widget).color;
        add(6811, PropertyKind::Colour).colour =
            (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
        PropertyRow& modifier = add(kFontModifier, PropertyKind::List);
        modifier.choices = StyleNames(face);
        // This text remains only when the style matches no entry in the loop below.
        modifier.text = Text(6828);
        for (const StyleName& entry : kStyleNames)
            if (entry.style == style)
                modifier.text = Text(entry.text);
        // The choices hold just the styles the face offers. A current style outside them keeps its
        // name in the row but has no chosen entry.
        const auto shown = std::find(modifier.choices.begin(), modifier.choices.end(), modifier.text);
        modifier.choice =
            shown == modifier.choices.end() ? -1 : static_cast<int32_t>(shown - modifier.choices.begin());
        // With a single style there is nothing to choose.
        modifier.readOnly = modifier.readOnly || modifier.choices.size() == 1;
        break;
    }
    case kValueCategory: {
        yesNo(6814, widget.IsReadOnly());
        yesNo(6815, widget.IsNoExport());
        yesNo(6816, widget.IsRequired());
        if (m_kind == kComboBox)
            yesNo(6817, FieldFlag(widget, FieldFlags::kEdit));
        // The widget kind and the field's real type must both agree before the field-specific rows
        // appear; otherwise the category ends with the flag rows.
        if (TextFormField* textField = text ? AsText(field) : nullptr) {
            PropertyRow& limit = add(kLengthLimit, PropertyKind::Number);
            limit.number = textField->GetMaxLen();
            // Field lengths may be any non-negative 32-bit number, so the row's upper limit is
            // raised to the largest one.
            limit.maximum = INT32_MAX;
            add(kValue, PropertyKind::Text).text = textField->GetValue().Str();
            add(6819, PropertyKind::Text).text = textField->GetDefaultValue().Str();
        } else if (ChoiceFormField* choiceField = choice ? AsChoice(field) : nullptr) {
            add(6819, PropertyKind::Text).text = choiceField->GetDefaultValue().Str();
            add(kValueList, PropertyKind::Dialog).text = SummariseOptions();
        }
        break;
    }
    case kWidgetEvents:
    case kFieldEvents: {
        std::vector<int32_t> ids;
        // The ids run without gaps, six for the widget's triggers and four for the field's. A push
        // button gets its main action as an extra first row.
        if (category == kWidgetEvents) {
            if (m_kind == kPushButton)
                ids.push_back(kAction);
            for (int32_t id = 6856; id <= 6861; ++id)
                ids.push_back(id);
        } else {
            for (int32_t id = 6862; id <= 6865; ++id)
                ids.push_back(id);
        }
        for (int32_t id : ids)
            add(id, PropertyKind::Dialog).text = Summarise(GetEventActions(id).get());
        break;
    }
    default:
        break;
    }
    return rows;
}

std::vector<PropertyCategory> FormPropertiesModel::Build(Page page) const
{
    std::vector<PropertyCategory> categories;
    auto add = [&](int32_t id, std::u16string caption) {
        // Rows takes the same id, so a category's caption and content are chosen by one number.
        categories.push_back(PropertyCategory{id, std::move(caption), Rows(id)});
    };
    if (page == Page::Properties) {
        for (int32_t id : {kTypeCategory, kAppearanceCategory, kFontCategory, kValueCategory})
            add(id, Text(id));
    } else {
        add(kWidgetEvents, u"Widget Events");
        add(kFieldEvents, u"Field Events");
    }
    return categories;
}

// The pointer leads into the caller's categories and is valid only until they are changed or
// destroyed. Null means that no row has the id.
const PropertyRow* FormPropertiesModel::FindRow(const std::vector<PropertyCategory>& categories, int32_t id)
{
    for (const PropertyCategory& category : categories)
        for (const PropertyRow& row : category.rows)
            if (row.id == id)
                return &row;
    return nullptr;
}

void FormPropertiesModel::Record(std::function<void(const PropertyValue&)> set, const PropertyValue& before,
                                 const PropertyValue& after)
{
    // Both closures get their own copy of the setter and of one value, because the arguments are
    // references that end with this call while the step stays in the history.
    Record([set, after] { set(after); }, [set, before] { set(before); });
}

void FormPropertiesModel::Record(std::function<void()> redo, std::function<void()> undo)
{
    // The change runs before the closures are moved into the step, since a moved-from function
    // can't be relied on to run. It also takes effect when there is no history to record it.
    redo();
    if (m_context.record)
        m_context.record->Push(
            std::make_unique<PropertyStep>(std::move(redo), std::move(undo), m_context.pageIndex));
}

FormPropertiesModel::ChangeResult FormPropertiesModel::Apply(int32_t id, const PropertyValue& value)
{
    // The setters below capture these shared pointers, so a recorded step keeps the widget and the
    // field alive for as long as the history holds it.
    const std::shared_ptr<WidgetAnnotation> widget = m_widget;
    const std::shared_ptr<FormField> field = Field();
    Document* document = m_context.document;
    const ChangeResult applied{Outcome::Applied, 0};
    auto yes = [this](const PropertyValue& v) { return IsYes(v); };
    // The values in a PropertyValue stand in the order text, number, colour, choice; the braces in
    // the cases below rely on it.
    auto asValue = [this](bool on) { return PropertyValue{YesNo(on), 0, 0, on ? 0 : 1}; };
    // A row whose value is one flag of the widget or its field.
    auto flagRow = [&](bool before, std::function<void(bool)> set) {
        // The new value is rebuilt from its yes or no, so the recorded text and choice agree
        // whatever else the caller filled in.
        Record([set, yes](const PropertyValue& v) { set(yes(v)); }, asValue(before), asValue(yes(value)));
        return applied;
    };
    switch (id) {
    case kName:
        return Rename(value.text);
    case kBorderColour:
        Record([widget,
                document](const PropertyValue& v) { widget->SetBorderColor(ColourFrom(document, v.colour)); },
               PropertyValue{{}, 0, ColourRefOf(widget->GetBorderColor()), -1}, value);
        return applied;
    case 6801:
        Record([widget](const PropertyValue& v) { widget->SetBorderWidth(static_cast<float>(v.number)); },
               PropertyValue{{}, static_cast<int32_t>(widget->GetBorderWidth()), 0, -1}, value);
        return applied;
    case kTransparent: {
        // The background row's colour comes with a "No".
        std::shared_ptr<Color> old = widget->GetBackgroundColor();
        // The old colour is saved beside the yes or no, because switching to transparent discards
        // it. For a red background, undo gets "No" with 0x000000FF and builds the red again.
        PropertyValue before = asValue(!old);
        before.colour = ColourRefOf(old);
        PropertyValue after = asValue(yes(value));
        after.colour = value.colour;
        Record(
            [widget, document, yes](const PropertyValue& v) {
                widget->SetBackgroundColor(yes(v) ? nullptr : ColourFrom(document, v.colour));
            },
            before, after);
        return applied;
    }
    case kBackground:
        Record([widget, document](
                   const PropertyValue& v) { widget->SetBackgroundColor(ColourFrom(document, v.colour)); },
               PropertyValue{{}, 0, ColourRefOf(widget->GetBackgroundColor()), -1}, value);
        return applied;
    case 6804:
        // The index is checked before anything is recorded, so a row without a chosen entry (-1)
        // changes nothing and adds no undo step.
        if (value.choice < 0 || value.choice > 4)
            return {};
        Record([widget](const PropertyValue& v) { widget->SetBorderStyle(v.choice); },
               PropertyValue{{}, 0, 0, widget->GetBorderStyle()}, value);
        return applied;
    case 6805:
        return flagRow((widget->GetFlags() & Annotation::kFlagHidden) == 0, [widget](bool on) {
            // The flags are read when the step runs and not when it is made, so undoing it leaves
            // the widget's other flags as they are by then.
            const int32_t flags = widget->GetFlags();
            widget->SetFlags(on ? flags & ~Annotation::kFlagHidden : flags | Annotation::kFlagHidden);
        });
    case 6806:
        if (!field)
            return {};
        Record([field](const PropertyValue& v) { field->SetAlternateName(CUString(v.text)); },
               PropertyValue{field->GetAlternateName().Str()}, value);
        return applied;
    case 6807:
        if (m_kind != kPushButton)
            return {};
        Record([widget](const PropertyValue& v) { widget->SetCaption(CUString(v.text)); },
               PropertyValue{widget->GetCaption().Str()}, value);
        return applied;
    case 6808:
        if (value.choice < 0 || value.choice > 4)
            return {};
        Record([widget](const PropertyValue& v) { widget->SetHighlight(v.choice); },
               PropertyValue{{}, 0, 0, widget->GetHighlight()}, value);
        return applied;
    case kFont: {
        const auto [face, style] = FaceAndStyle(*widget);
        // The new face keeps the style when it has it, else takes its first one.
        const std::u16string newFace = value.text;
        // A mask of 0 means that nothing is known about the face, and the style is then kept. The
        // style travels in the value's number beside the face, so that one step restores both.
        const int32_t styles = m_context.fontStyles ? m_context.fontStyles(newFace) : 0;
        int32_t newStyle = style;
        if (styles != 0 && (styles & style) == 0)
            for (const StyleName& entry : kStyleNames)
                if (styles & entry.style) {
                    newStyle = entry.style;
                    break;
                }
        Record([widget](const PropertyValue& v) { SetFontName(*widget, v.text, v.number); },
               PropertyValue{face, style}, PropertyValue{newFace, newStyle});
        return applied;
    }
    case 6810:
    case 6811: {
        // The whole set is stored for both directions, though only the size or the colour differs.
        // The colour from the row has no alpha, so it is made opaque.
        const TextAttributes before = AttributesOf(*widget);
        TextAttributes after = before;
        if (id == 6810)
            after.size = static_cast<float>(value.number);
        else
            after.color = 0xFF000000u | RgbOf(value.colour);
        Record([widget, after] { widget->SetTextAttributes(after); },
               [widget, before] { widget->SetTextAttributes(before); });
        return applied;
    }
    case kFontModifier: {
        const auto [face, style] = FaceAndStyle(*widget);
        int32_t newStyle = 0;
        // The style is found by its name in the current language, the reverse of what StyleNames
        // does. The face is captured as it is now, so undo and redo change only the style.
        for (const StyleName& entry : kStyleNames)
            if (Text(entry.text) == value.text)
                newStyle = entry.style;
        Record([widget, face](const PropertyValue& v) { SetFontName(*widget, face, v.number); },
               PropertyValue{{}, style}, PropertyValue{{}, newStyle});
        return applied;
    }
    case kMultiline:
    case kPassword: {
        // These flags are offered for text fields only; for another kind nothing is recorded.
        if (!AsText(field))
            return {};
        const uint32_t flag = id == kMultiline ? FieldFlags::kMultiline : FieldFlags::kPassword;
        return flagRow(FieldFlag(*widget, flag),
                       [widget, flag](bool on) { SetFieldFlag(*widget, flag, on); });
    }
    case 6813: {
        if (value.choice < 0 || value.choice > 2)
            return {};
        // Text and choice fields keep their alignment behind separate types, so both the reading
        // here and the setter below try one and then the other.
        auto quadding = [field]() {
            if (TextFormField* text = AsText(field))
                return text->GetQuadding();
            if (ChoiceFormField* choice = AsChoice(field))
                return choice->GetQuadding();
            return 0;
        };
        // Tested before recording, so no empty step enters the history for a field that has no
        // alignment.
        if (!AsText(field) && !AsChoice(field))
            return {};
        Record(
            [widget, field](const PropertyValue& v) {
                if (TextFormField* text = AsText(field))
                    text->SetQuadding(v.choice);
                else if (ChoiceFormField* choice = AsChoice(field))
                    choice->SetQuadding(v.choice);
                widget->BuildAppearance();
                widget->SetModified(true);
            },
            PropertyValue{{}, 0, 0, quadding()}, value);
        return applied;
    }
    case 6814:
    case 6815:
    case 6816: {
        if (!field)
            return {};
        // The three ids share one path and differ only in the flag that SetFieldFlag sets or
        // clears.
        const uint32_t flag = id == 6814   ? FieldFlags::kReadOnly
                              : id == 6815 ? FieldFlags::kNoExport
                                           : FieldFlags::kRequired;
        return flagRow(FieldFlag(*widget, flag),
                       [widget, flag](bool on) { SetFieldFlag(*widget, flag, on); });
    }
    case 6817:
        if (m_kind != kComboBox || !AsChoice(field))
            return {};
        return flagRow(FieldFlag(*widget, FieldFlags::kEdit),
                       [widget](bool on) { SetFieldFlag(*widget, FieldFlags::kEdit, on); });
    case kLengthLimit: {
        TextFormField* text = AsText(field);
        if (!text)
            return {};
        Record(
            [widget, field](const PropertyValue& v) {
                // A negative length becomes 0. The field is cast again inside the step because
                // only the shared pointer is captured.
                AsText(field)->SetMaxLen(std::max(0, v.number));
                widget->BuildAppearance();
                widget->SetModified(true);
            },
            PropertyValue{{}, text->GetMaxLen()}, value);
        return applied;
    }
    case kValue: {
        TextFormField* text = AsText(field);
        if (!text)
            return {};
        // Every widget of the field shows the new value formatted.
        Record(
            [field](const PropertyValue& v) {
                field->SetValue(CUString(v.text));
                // The widgets are listed when the step runs, so undo and redo also reach those
                // added to the field since.
                for (const std::shared_ptr<WidgetAnnotation>& each : field->GetWidgets())
                    each->SetFormatPending(true);
            },
            PropertyValue{text->GetValue().Str()}, value);
        return applied;
    }
    case 6819:
        // Both field types have a default value but no common setter here, so each gets a step of
        // its own; other kinds fall through to the empty result.
        if (TextFormField* text = AsText(field)) {
            Record([field](const PropertyValue& v) { AsText(field)->SetDefaultValue(CUString(v.text)); },
                   PropertyValue{text->GetDefaultValue().Str()}, value);
            return applied;
        }
        if (ChoiceFormField* choice = AsChoice(field)) {
            Record([field](const PropertyValue& v) { AsChoice(field)->SetDefaultValue(CUString(v.text)); },
                   PropertyValue{choice->GetDefaultValue().Str()}, value);
            return applied;
        }
        return {};
    default:
        return {};
    }
}

FormPropertiesModel::ChangeResult FormPropertiesModel::Rename(const std::u16string& name)
{
    const std::shared_ptr<FormField> field = Field();
    AcroForm* form = field ? field->GetForm() : nullptr;
    if (!field || !form)
        return {};
    // A period separates the levels of a full field name, so a single part must not contain one,
    // nor be empty.
    if (name.empty() || name.find(u'.') != std::u16string::npos)
        return {Outcome::Refused, kNameInvalid};
    const CAString newName(Platform::WideToAnsi(name));
    // Compared after the conversion, in the form the field stores. The same name again is no
    // change and skips the search below, which would find the field itself.
    if (newName == field->GetPartialName())
        return {};
    const std::string old = field->GetFullName().Str();
    // Only the last part is replaced: "form.address.city" renamed to "town" is looked up as
    // "form.address.town". A name without a period is replaced whole.
    const size_t dot = old.rfind('.');
    const std::string full =
        dot == std::string::npos ? newName.Str() : old.substr(0, dot + 1) + newName.Str();
    // The search covers the full name, so the same last part may occur under different parents.
    if (form->FindField(CAString(full)))
        return {Outcome::Refused, kNameTaken};
    const std::shared_ptr<WidgetAnnotation> widget = m_widget;
    Record(
        [field, widget](const PropertyValue& v) {
            // Only the part is set, in both directions; the parents' parts are not touched.
            field->SetPartialName(CAString(Platform::WideToAnsi(v.text)));
            widget->SetModified(true);
        },
        PropertyValue{Wide(field->GetPartialName())}, PropertyValue{name});
    return {Outcome::Applied, 0};
}

std::shared_ptr<PDFActionTree> FormPropertiesModel::GetEventActions(int32_t id) const
{
    const WidgetAdditionalActions& widgetActions = m_widget->GetAdditionalActions();
    // Widget triggers are answered first and need no field; an id not found here goes on to the
    // field's chains.
    switch (id) {
    case kAction:
        return m_widget->GetAction();
    case 6856:
        return widgetActions.triggers[WidgetAdditionalActions::kDown];
    case 6857:
        return widgetActions.triggers[WidgetAdditionalActions::kUp];
    case 6858:
        return widgetActions.triggers[WidgetAdditionalActions::kEnter];
    case 6859:
        return widgetActions.triggers[WidgetAdditionalActions::kExit];
    case 6860:
        return widgetActions.triggers[WidgetAdditionalActions::kFocus];
    case 6861:
        return widgetActions.triggers[WidgetAdditionalActions::kBlur];
    default:
        break;
    }
    const std::shared_ptr<FormField> field = Field();
    // Without a field its events have no chain, and Summarise accepts the null.
    if (!field)
        return nullptr;
    const FieldAdditionalActions& fieldActions = field->GetAdditionalActions();
    switch (id) {
    case 6862:
        return fieldActions.keystroke;
    case 6863:
        return fieldActions.validate;
    case kCalculate:
        return fieldActions.calculate;
    case 6865:
        return fieldActions.format;
    default:
        return nullptr;
    }
}

// Brings the form's calculation order into line with the field's calculate chain. It reads the
// chain as stored, so it has to be called after the chain has been changed.
void FormPropertiesModel::UpdateCalculationOrder()
{
    const std::shared_ptr<FormField> field = Field();
    AcroForm* form = field ? field->GetForm() : nullptr;
    if (!form)
        return;
    const std::shared_ptr<PDFActionTree> calculate = field->GetAdditionalActions().calculate;
    // A chain that exists but holds no actions counts as none.
    const bool hasActions = calculate && !calculate->GetActions().empty();
    const std::vector<std::shared_ptr<FormField>> order = form->GetCalculationOrder();
    const bool listed = std::find(order.begin(), order.end(), field) != order.end();
    // A field already listed is left where it is, which keeps its place in the order and avoids a
    // second entry.
    if (hasActions && !listed)
        form->AddToCalculationOrder(field);
    else if (!hasActions)
        form->RemoveFromCalculationOrder(field);
}

std::u16string FormPropertiesModel::Summarise(const PDFActionTree* actions) const
{
    std::u16string summary;
    if (!actions)
        return summary;
    for (const std::shared_ptr<PDFAction>& action : actions->GetActions()) {
        // A null action is treated as kind 0. It and the kinds without a text still add their
        // semicolon, so known, unknown, known reads "A;;C;".
        switch (action ? action->GetKind() : 0) {
        case 1:
            summary += Text(5576);
            break;
        case 4:
            summary += Text(5574);
            break;
        case 6:
            summary += Text(5555);
            break;
        case 14:
            summary += Text(7300);
            break;
        default:
            break;
        }
        summary += u';';
    }
    return summary;
}

std::u16string FormPropertiesModel::SummariseOptions() const
{
    std::u16string summary;
    // Joins the first string of each option, each followed by a semicolon: two options give
    // "Red;Blue;". A field of another kind gives an empty text.
    if (ChoiceFormField* choice = AsChoice(Field()))
        for (int32_t i = 0; i < choice->GetOptionCount(); ++i)
            summary += choice->GetOption(i).first.Str() + u";";
    return summary;
}

// Lets the caller change the options freely and makes one undo step of the result, by comparing
// copies taken before and after. For a field without options the edit runs unrecorded.
void FormPropertiesModel::EditOptions(const std::function<void()>& edit)
{
    const std::shared_ptr<FormField> field = Field();
    ChoiceFormField* choice = AsChoice(field);
    if (!choice) {
        edit();
        return;
    }
    using Options = std::vector<std::pair<std::u16string, std::u16string>>;
    const auto read = [choice] {
        Options options;
        for (int32_t i = 0; i < choice->GetOptionCount(); ++i)
            options.emplace_back(choice->GetOption(i).first.Str(), choice->GetOption(i).second.Str());
        return options;
    };
    const Options before = read();
    edit();
    const Options after = read();
    // Content and order both count, so moving an option is a change, while an edit that ends where
    // it began leaves no step.
    if (after == before)
        return;
    const std::shared_ptr<WidgetAnnotation> widget = m_widget;
    // The plain pointer to the choice field is valid only while the captured shared field lives,
    // so that capture is needed although the body does not use it.
    const auto set = [field, choice, widget](const Options& options) {
        // The list is emptied from its end and refilled, which restores the order as well as the
        // strings. Option strings are copied, so later edits do not alter a recorded step.
        while (choice->GetOptionCount() > 0)
            choice->RemoveOption(choice->GetOptionCount() - 1);
        for (const auto& [exportValue, shown] : options)
            choice->AddOption({CUString(exportValue), CUString(shown)});
        if (widget) {
            widget->BuildAppearance();
            widget->SetModified(true);
        }
    };
    // Record runs the first closure at once, so the edited list is written again here; this is
    // also what rebuilds the widget's appearance after the edit.
    Record([set, after] { set(after); }, [set, before] { set(before); });
}

} // namespace Zelk::App
