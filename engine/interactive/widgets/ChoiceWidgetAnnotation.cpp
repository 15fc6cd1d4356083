/*
 * Keeps the selection of a choice field's widget and builds its appearance as a list of options or
 * as a single combo box text. ChangeSelection and ChangeSelections wrap a change in an undoable
 * command, which ends in SelectOption or SelectOptions; these set m_selected and m_alsoSelected
 * and call BuildAppearance. The list path there lays out the rows with BuildListContent and leaves
 * m_listText pointing at them, while the combo path hands the text to VariableText and leaves
 * m_listText null, so other methods test it to tell the two apart. m_alsoSelected has to stay
 * sorted, without duplicates and without m_selected, because the lookups rely on it.
 */
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/colour/Color.h"
#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/resources/Repository.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/widgets/WidgetText.h"

namespace Zelk {

namespace {

// The drop-down button's gradients (left to right), outline and arrow, as RGB.
constexpr uint32_t kButtonLight = 0xEDF0F4u;  // 237, 240, 244
constexpr uint32_t kButtonMiddle = 0xC6D1DFu; // 198, 209, 223
constexpr uint32_t kButtonDark = 0x616F95u;   // 97, 111, 149
constexpr uint32_t kArrow = 0x445171u;        // 68, 81, 113
constexpr float kArrowHalfWidth = 3.0f;

// Sets the top byte, the alpha, to 255 and keeps the RGB bytes: 0x445171 becomes 0xFF445171.
constexpr uint32_t Opaque(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

// Level 0 is black and 1 is white. Without a repository there is no colour space to build on and
// the result is null.
std::shared_ptr<Color> Gray(Repository* repository, float level)
{
    if (!repository)
        return nullptr;
    return std::make_shared<ColorDeviceGray>(repository->GetColorSpaces().GetDeviceGray(), level);
}

} // namespace

// ---- The selection command ----

ChoiceWidgetAnnotation::SelChangeCommand::SelChangeCommand(ChoiceWidgetAnnotation& owner, int32_t index)
    : m_owner(owner), m_index(index), m_previousText(owner.GetCurrentText())
{
}

void ChoiceWidgetAnnotation::SelChangeCommand::Redo()
{
    m_owner.SelectOption(m_index);
}

// Goes back by text and not by index, because the value before the change may have been typed in
// and match no option. The text is read in the constructor, so the command has to be created
// before the selection changes.
void ChoiceWidgetAnnotation::SelChangeCommand::Undo()
{
    m_owner.RestoreText(m_previousText);
}

// The previous options and current index are read from the owner here, so this too must be
// constructed before the new selection is applied. Unlike SelChangeCommand it restores by index,
// which keeps a multiple selection whole.
ChoiceWidgetAnnotation::SelSetCommand::SelSetCommand(ChoiceWidgetAnnotation& owner,
                                                     std::vector<int32_t> options, int32_t current)
    : m_owner(owner), m_options(std::move(options)), m_current(current),
      m_previousOptions(owner.GetSelectedOptions()), m_previousCurrent(owner.GetSelectedIndex())
{
}

void ChoiceWidgetAnnotation::SelSetCommand::Redo()
{
    m_owner.SelectOptions(m_options, m_current);
}

void ChoiceWidgetAnnotation::SelSetCommand::Undo()
{
    m_owner.SelectOptions(m_previousOptions, m_previousCurrent);
}

// ---- Construction and loading ----

ChoiceWidgetAnnotation::ChoiceWidgetAnnotation(Document& document, CPDF_Root& catalog)
    : WidgetAnnotation(document, catalog)
{
}

ChoiceWidgetAnnotation::ChoiceWidgetAnnotation(Document& document, CPDF_Root& catalog, const Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetRect(rect);
    // Without a repository no colour can be made, and the widget is left without this border
    // colour.
    if (std::shared_ptr<Color> black = Gray(document.GetRepository(), 0.0f))
        SetBorderColor(std::move(black));
}

ChoiceWidgetAnnotation::~ChoiceWidgetAnnotation() = default;

// The pop-up list is a second widget on the same field as the combo box. It copies the selected
// index directly, without a build, so its rows exist only once something builds it. Missing
// colours fall back to a black border on a white background.
std::shared_ptr<ChoiceWidgetAnnotation>
ChoiceWidgetAnnotation::MakeDropDownList(ChoiceWidgetAnnotation& combo)
{
    auto list = std::make_shared<ChoiceWidgetAnnotation>(combo.GetDocument(), combo.GetCatalog());
    list->m_dropDown = true;
    list->SetField(combo.GetField());
    list->m_selected = combo.m_selected;
    Repository* repository = combo.GetDocument().GetRepository();
    list->SetBorderColor(combo.GetBorderColor() ? combo.GetBorderColor() : Gray(repository, 0.0f));
    list->SetBackgroundColor(combo.GetBackgroundColor() ? combo.GetBackgroundColor()
                                                        : Gray(repository, 1.0f));
    return list;
}

// Null both when the widget has no field and when the field is of another kind, so callers test
// the result before use.
std::shared_ptr<ChoiceFormField> ChoiceWidgetAnnotation::GetChoiceField() const
{
    return std::dynamic_pointer_cast<ChoiceFormField>(GetField());
}

// The field of a pop-up list is itself a combo box, so the field alone would give the wrong answer
// for it; m_dropDown decides first.
bool ChoiceWidgetAnnotation::BuildsList() const
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    return m_dropDown || (field && !field->IsCombo());
}

// False only when the base load fails. A widget without a choice field still counts as loaded, but
// its selection and appearance are left alone.
bool ChoiceWidgetAnnotation::Load(const PDFObjectDictionary& dictionary, const PDFObject* reference)
{
    if (!WidgetAnnotation::Load(dictionary, reference))
        return false;
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    if (!field)
        return true;
    // The file's own appearance is what every reader shows until the selection or its look
    // changes; it is built anew at load only when there is none or the form asks for new ones.
    const AcroForm* form = field->GetForm();
    const std::vector<int32_t>& several = field->GetSelectedIndices();
    // Two or more selected options take the SelectOptions path, which always rebuilds; the first
    // of them becomes the current one.
    if (field->IsMultiSelect() && several.size() > 1) {
        SelectOptions(several, several.front());
        return true;
    }
    if (!GetAppearances().GetDefaultNormal() || (form && form->GetNeedAppearances()))
        SelectOption(field->GetSelectedIndex());
    else
        m_selected = std::min(field->GetSelectedIndex(), field->GetOptionCount() - 1);
    return true;
}

// ---- Selection ----

int32_t ChoiceWidgetAnnotation::GetOptionCount() const
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    return field ? field->GetOptionCount() : 0;
}

// Makes one option the whole selection, dropping the others. A negative index clears the
// selection, an index past the end is brought back to the last option, and a field without options
// ends at -1.
void ChoiceWidgetAnnotation::SelectOption(int32_t index)
{
    m_alsoSelected.clear();
    if (index < 0) {
        m_selected = -1;
        BuildAppearance();
        SetModified(true);
        return;
    }
    const int32_t count = GetOptionCount();
    m_selected = count == 0 ? -1 : std::min(index, count - 1);
    if (BuildsList()) {
        // The visible count comes from a build: a list never built is built first.
        if (!m_listText)
            BuildAppearance();
        // Scrolls only as far as needed to show the option. With m_topIndex 0 and 5 visible rows,
        // selecting option 7 gives 7 - 5 + 1 = 3, so rows 3 to 7 show; selecting option 1 after
        // that sets the top to 1.
        if (m_listText && m_selected >= 0) {
            if (m_selected < m_topIndex)
                m_topIndex = m_selected;
            else if (m_selected < count && m_selected >= m_topIndex + m_visibleCount)
                m_topIndex = m_selected - m_visibleCount + 1;
        }
    }
    BuildAppearance();
    SetModified(true);
}

// The command is constructed first so that it records the old text, then its own Redo applies the
// change; applying and redoing therefore run the same code.
void ChoiceWidgetAnnotation::ChangeSelection(int32_t index)
{
    auto command = std::make_shared<SelChangeCommand>(*this, index);
    PushCommand(command);
    command->Redo();
}

// Merges the current option into the sorted others at its place, so the result is sorted as well:
// others {1, 4} with current 2 give {1, 2, 4}.
std::vector<int32_t> ChoiceWidgetAnnotation::GetSelectedOptions() const
{
    std::vector<int32_t> options = m_alsoSelected;
    if (m_selected >= 0)
        options.insert(std::upper_bound(options.begin(), options.end(), m_selected), m_selected);
    return options;
}

// Takes indices in any order, with repeats or out of range. With 5 options, {4, 1, 4, 9} and
// current 1 keep 4 beside 1. The current option counts as selected even if the list lacks it.
void ChoiceWidgetAnnotation::SelectOptions(const std::vector<int32_t>& options, int32_t current)
{
    // The current option goes through SelectOption (which scrolls it into view); the others
    // are kept beside it.
    const int32_t count = GetOptionCount();
    std::vector<int32_t> others;
    for (int32_t option : options)
        if (option >= 0 && option < count && option != current)
            others.push_back(option);
    // Sorting is needed twice: unique removes only neighbouring repeats, and BuildListContent
    // finds the options by binary search.
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    // SelectOption would bring an index past the end back to the last option; here an invalid
    // current option clears the whole selection instead.
    if (current < 0 || current >= count) {
        SelectOption(-1);
        return;
    }
    // SelectOption empties m_alsoSelected, so the others can be stored only after it, and a second
    // build is needed to draw their bars.
    SelectOption(current);
    if (others.empty())
        return;
    m_alsoSelected = std::move(others);
    BuildAppearance();
}

void ChoiceWidgetAnnotation::ChangeSelections(const std::vector<int32_t>& options, int32_t current)
{
    auto command = std::make_shared<SelSetCommand>(*this, options, current);
    PushCommand(command);
    command->Redo();
}

// Selects the first option showing this text, so of several options with equal texts the lowest
// index wins. A text that matches none, such as a typed value, is set as plain text.
void ChoiceWidgetAnnotation::RestoreText(const CUString& text)
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    const int32_t count = field ? field->GetOptionCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (field->GetOption(i).second == text) {
            SelectOption(i);
            return;
        }
    SetText(text);
}

// For a built list with a valid selection this is the selected option's text. In every other case,
// a combo box included, it is the text held by VariableText.
CUString ChoiceWidgetAnnotation::GetCurrentText() const
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    if (!m_listText || m_selected < 0 || !field || m_selected >= field->GetOptionCount())
        return GetText();
    return field->GetOption(m_selected).second;
}

// The index is stored unchecked; the list build limits it to the existing options and puts it back
// to 0 when all rows fit.
void ChoiceWidgetAnnotation::SetTopIndex(int32_t index)
{
    if (index == m_topIndex)
        return;
    m_topIndex = index;
    BuildAppearance();
}

// Only the height of the point matters; its x is not tested. Returns -1 when no row is hit or the
// widget shows no list.
int32_t ChoiceWidgetAnnotation::OptionAt(const Point& point)
{
    if (!m_listText)
        BuildAppearance();
    if (!BuildsList() || !m_listText)
        return -1;
    const float y = PageToAppearance(*this, point).y;
    // Rows are numbered from the first one drawn, so the scroll position is added: row 2 with
    // m_topIndex 3 is option 5. Where two boxes touch, the row drawn first wins.
    for (int32_t line = 0; line < m_listText->Count(); ++line) {
        Rectangle box = m_listText->At(line)->GetBoundingRect();
        box.Normalize();
        if (box.y1 <= y && y <= box.y2)
            return line + m_topIndex;
    }
    return -1;
}

// A click outside the rows leaves the selection as it is; a hit goes through the command, so it
// can be undone.
void ChoiceWidgetAnnotation::ClickList(const Point& point)
{
    if (const int32_t option = OptionAt(point); option >= 0)
        ChangeSelection(option);
}

// ---- Appearance ----

void ChoiceWidgetAnnotation::BuildAppearance()
{
    // Without a choice field or a repository there is nothing to lay out, and the base class
    // builds the appearance.
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    Repository* repository = GetDocument().GetRepository();
    if (!field || !repository) {
        WidgetAnnotation::BuildAppearance();
        return;
    }
    AcroForm* acroForm = field->GetForm();
    const std::shared_ptr<PageRepository> defaults = acroForm ? acroForm->GetDefaultResources() : nullptr;
    CAString appearanceString = field->GetDefaultAppearance();
    if (appearanceString.IsEmpty() && acroForm)
        appearanceString = acroForm->GetDefaultAppearance();

    // The text object of the lines goes with the content the new form replaces.
    m_listText = nullptr;
    const TextAppearanceForm appearance = NewTextAppearanceForm(*this, *repository, defaults);
    const std::shared_ptr<XObjectForm>& form = appearance.form;
    if (!form)
        return;
    SelectAppearance(appearance.element);
    GetAppearances().SetDefaultNormal(appearance.element);

    GraphicsState state(*repository);
    CText_Params textState;
    ReadTextAppearance(*this, appearanceString, state, textState, appearance, *repository);
    const float border = TextFrameWidth(*this);
    // The content keeps one unit of space inside the border; BuildListContent uses the same
    // margin, and the two must agree for the height wanted below to fit the rows.
    const float margin = border + 1.0f;
    const bool list = BuildsList();
    // A combo box's text shows the selected option's text; with none, an editable combo box the
    // value typed in (which no option holds), the others nothing.
    CUString shown;
    if (m_selected >= 0 && m_selected < field->GetOptionCount())
        shown = field->GetOption(m_selected).second;
    else if (IsEditable())
        shown = field->GetValue();
    // What the widget shows is drawn whole (a list every option), in another font where the
    // appearance string's cannot show one of its characters.
    CUString shownTexts = list ? CUString() : shown;
    for (int32_t i = 0; list && i < field->GetOptionCount(); ++i)
        shownTexts = shownTexts + CUString(u" ") + field->GetOption(i).second;
    // A combo box's text that no one font shows whole is laid out in runs of several.
    std::vector<CZelk_Font> fonts;
    if (!UseFontShowingText(shownTexts, state, textState, appearance, *repository, defaults) && !list)
        fonts = FontsShowingText(shownTexts, state, textState, appearance, *repository, defaults);

    if (list && m_dropDown) {
        // The list reaches down from the combo box's top as far as its options need, 50 at most;
        // the form is made again at that size.
        const float size =
            textState.GetFont().GetSize() == 0.0f ? kListFontSize : textState.GetFont().GetSize();
        const float wanted = std::min(
            static_cast<float>(GetOptionCount()) * size * kLineSpacing + 2.0f * margin, kMaxDropDownHeight);
        Rectangle rect = GetRect();
        rect.Normalize();
        // Lowers the bottom edge and keeps the top: with y2 700 and a wanted height of 40, y1
        // becomes 660. The nested call makes the form anew at that size and does all the drawing,
        // so this one returns. m_sizing keeps the nested call from resizing again, and the 0.01
        // tolerance avoids a rebuild over rounding.
        if (!m_sizing && std::isfinite(wanted) && std::fabs(rect.Height() - wanted) > 0.01f) {
            rect.y1 = rect.y2 - wanted;
            SetRect(rect);
            m_sizing = true;
            BuildAppearance();
            m_sizing = false;
            return;
        }
    }

    const Extent size = AppearanceSize();
    const std::shared_ptr<ClipList> clips =
        RectangleClip(*repository, border, border, size.width - border, size.height - border);
    state.clipList = clips;
    // PDF marks the variable text of a field's appearance as Tx content, which lets a viewer
    // replace the text and keep the frame around it.
    auto marked = std::make_unique<BMCElement>(CAString("Tx"));
    if (list) {
        std::unique_ptr<TextObject> lines = BuildListContent(*field, state, textState, border);
        // Only a plain pointer is kept; ownership moves with the lines into the marked content and
        // then into the form. That is why each build clears m_listText before replacing the form.
        m_listText = lines.get();
        std::vector<Rectangle> bars = m_alsoBars;
        // A selected row that was not drawn leaves m_selectionRect with zero width, and then no
        // bar is added for it.
        if (m_selected >= 0 && m_selectionRect.x2 > m_selectionRect.x1)
            bars.push_back(m_selectionRect);
        if (!bars.empty()) {
            // The bars behind the selected lines, in the default colour (black), clipped as the
            // lines.
            GraphicsState barState(*repository);
            barState.clipList = clips;
            auto bar = std::make_unique<VectorImage>(barState);
            bar->SetPaintCode(EPOP_f);
            for (const Rectangle& rect : bars)
                bar->AddSubpathElement(std::make_unique<CPE_Rect>(rect));
            // The bars go into the form before the marked content, so they are painted first and
            // the white text stays visible on top of them.
            form->GetContent()->Add(std::move(bar));
        }
        marked->Add(std::move(lines));
    } else {
        const float boxHeight = size.height - 2.0f * margin;
        float fontSize = textState.GetFont().GetSize();
        // Size 0 in a PDF appearance string asks for automatic sizing; here the size becomes a
        // fixed share of the box height.
        if (fontSize == 0.0f) {
            fontSize = boxHeight * kComboSizeShare;
            textState.GetFont().SetSize(fontSize);
        }
        // Moves the text up by half of the free height to centre it: a box 20 high with a font
        // size of 12 gives an offset of 4.
        state.ctm = Matrix(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, (boxHeight - fontSize) * 0.5f);
        auto text = std::make_unique<TextObject>(clips);
        TextObject* lines = text.get();
        // This phrase has no characters yet; it carries the graphics and text state into the text
        // object. The shown text follows at the end, once the object is part of the form.
        text->Add(std::make_unique<CPhrase>(state, lines, textState));
        Init(lines, CUString(),
             Rectangle::ConstructFromValues(margin, size.height - margin, size.width - margin, margin), false,
             field->GetQuadding());
        SetFonts(std::move(fonts));
        marked->Add(std::move(text));
    }
    form->GetContent()->Add(std::move(marked));

    // The base version is called on purpose: the SetText of this class would release the
    // appearance content just built and mark the widget modified.
    if (!list)
        VariableText::SetText(shown);
    form->ReleaseContent();
}

// Lays out the rows from m_topIndex down and records the bar rectangles of the selected ones. It
// also updates m_visibleCount and m_topIndex, which SelectOption and OptionAt rely on afterwards.
std::unique_ptr<TextObject> ChoiceWidgetAnnotation::BuildListContent(ChoiceFormField& field,
                                                                     GraphicsState& state,
                                                                     CText_Params& textState, float border)
{
    float size = textState.GetFont().GetSize();
    if (size == 0.0f) {
        size = kListFontSize;
        textState.GetFont().SetSize(size);
    }
    const int32_t count = field.GetOptionCount();
    const float lineHeight = size * kLineSpacing;
    const float margin = border + 1.0f;
    const Extent extent = AppearanceSize();
    const float available = extent.height - 2.0f * margin;
    m_visibleCount = count;
    // Counts the whole rows that fit: 10 options of height 12 need 120, and in a space of 50
    // trunc(50 / 12) leaves 4. The count is at least 1, even if the box is lower than a row or the
    // division gives no finite number.
    if (static_cast<float>(count) * lineHeight > available) {
        m_overflowing = true;
        const float fitting = std::trunc(available / lineHeight);
        m_visibleCount = std::isfinite(fitting) && fitting >= 1.0f
                             ? static_cast<int32_t>(std::min(fitting, static_cast<float>(count)))
                             : 1;
    } else {
        m_topIndex = 0;
    }
    // The inner max keeps the upper limit at 0 for an empty list, since clamp requires the upper
    // limit not to be below the lower one.
    m_topIndex = std::clamp(m_topIndex, 0, std::max(count - 1, 0));

    // The first baseline lies one font size below the top of the inner box: margin 2, available 96
    // and size 12 give 86.
    state.ctm = Matrix(1.0f, 0.0f, 0.0f, 1.0f, margin, margin + available - size);
    // Starts with zero width, which BuildAppearance reads as no selected row drawn.
    m_selectionRect = Rectangle::ConstructFromValues(0.0f, extent.height, 0.0f, 0.0f);
    m_alsoBars.clear();
    auto text = std::make_unique<TextObject>(state.clipList);
    // One row more than fits is laid out, so that a partly visible last row shows, cut off by the
    // clip. With top 2, 4 visible and 10 options, last is 7 and rows 2 to 6 are made. The 64-bit
    // sum cannot overflow before the limit to count applies.
    const int32_t last =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_topIndex) + m_visibleCount + 1, count));
    Repository* repository = GetDocument().GetRepository();
    for (int32_t i = m_topIndex; i < last; ++i) {
        auto line = std::make_unique<CPhrase>(state, text.get(), textState);
        // The step down follows the creation of the phrase, so the first row sits at the starting
        // baseline and each later one a line height lower.
        state.ctm.Translate(0.0f, -lineHeight, false);
        const CUString& display = field.GetOption(i).second;
        for (int32_t k = 0; k < display.GetLength(); ++k)
            line->InsertSymbol(static_cast<uint32_t>(display[k]), k);
        const bool also = std::binary_search(m_alsoSelected.begin(), m_alsoSelected.end(), i);
        // Selected rows get white text, to be readable on the black bar.
        if (i == m_selected || also) {
            line->SetFillColor(Gray(repository, 1.0f));
            // The box is taken after the symbols are inserted, as it depends on them. Only its
            // height is used; the bar itself runs from 1 to the width less 1, whatever the length
            // of the text.
            Rectangle bar = line->GetBoundingRect();
            bar.Normalize();
            const Rectangle behind =
                Rectangle::ConstructFromValues(1.0f, bar.y2, extent.width - 1.0f, bar.y1);
            if (also)
                m_alsoBars.push_back(behind);
            else
                m_selectionRect = behind;
        }
        text->Add(std::move(line));
    }
    return text;
}

// An equal text returns early and does not mark the widget modified. Otherwise the appearance
// content is released, as it still shows the old text.
void ChoiceWidgetAnnotation::SetText(const CUString& text)
{
    if (text == GetText())
        return;
    VariableText::SetText(text);
    ReleaseAppearanceContent(*this);
    SetModified(true);
}

std::unique_ptr<PDFObjectReference> ChoiceWidgetAnnotation::SaveSubtype(PDFObjectArray* annots,
                                                                        const PDFObject* related)
{
    // A combo box's text set and saved without being drawn is laid out now, so that the
    // appearance written shows it.
    if (GetTextObject() && !m_listText) {
        ReleaseAppearanceContent(*this);
        Layout();
    }
    std::unique_ptr<PDFObjectReference> reference = WidgetAnnotation::SaveSubtype(annots, related);
    // Text attributes set on the widget are passed to the field as its default appearance, which
    // is where BuildAppearance looks first.
    if (!GetTextAttributes().IsEmpty())
        if (const std::shared_ptr<ChoiceFormField> field = GetChoiceField())
            field->SetDefaultAppearance(GetDefaultAppearance());
    return reference;
}

void ChoiceWidgetAnnotation::Draw(Canvas& canvas, bool showHidden)
{
    // The condition is the one SaveSubtype uses: true for a combo box's text object, false for a
    // list, whose rows are already in the form.
    DrawWithText(*this, *this, GetTextObject() && !m_listText, canvas, showHidden);
}

// Paints the button straight onto the canvas at the widget's right edge, inside the border. It is
// not part of the appearance form, so building the appearance does not include it.
void ChoiceWidgetAnnotation::DrawDropDownButton(Canvas& canvas, bool pressed, bool showHidden)
{
    // A hidden or no-view widget shows no button unless the caller asks for hidden ones.
    if (!showHidden && (GetFlags() & (kFlagHidden | kFlagNoView)) != 0)
        return;
    const float border = TextFrameWidth(*this);
    Rectangle rect = GetRect();
    rect.Normalize();
    const float left = rect.x2 - kButtonWidth - border;
    const float bottom = rect.y1 + border;
    const float height = rect.Height() - 2.0f * border;
    // The canvas starts a rectangle at its y2 and extends it by the height toward growing y.
    const Rectangle button =
        Rectangle::ConstructFromValues(left, bottom, left + kButtonWidth, bottom + height);
    // Pressing shifts the gradient one shade darker: light to middle becomes middle to dark.
    const GradientStop stops[] = {{0.0f, Opaque(pressed ? kButtonMiddle : kButtonLight)},
                                  {1.0f, Opaque(pressed ? kButtonDark : kButtonMiddle)}};
    const std::shared_ptr<Brush> gradient =
        Brush::LinearGradient({left, bottom}, {left + kButtonWidth, bottom}, stops, true, true);
    canvas.FillRectangle(button, *gradient, Matrix());
    canvas.StrokeRectangle(button, *canvas.CreatePen(Opaque(kButtonDark), 0.0f), Matrix());
    const float cx = left + kButtonWidth / 2.0f;
    const float cy = bottom + height / 2.0f;
    // A triangle pointing down, as y grows upward on the page: around a centre of (100, 50) its
    // corners are (97, 50), (103, 50) and (100, 47).
    const Point arrow[] = {
        {cx - kArrowHalfWidth, cy}, {cx + kArrowHalfWidth, cy}, {cx, cy - kArrowHalfWidth}};
    canvas.FillPolygon(arrow, *canvas.CreateBrush(Opaque(kArrow)), Matrix());
}

// ---- Field entries through the widget ----

bool ChoiceWidgetAnnotation::IsEditable() const
{
    const std::shared_ptr<FormField> field = GetField();
    return field && (field->GetFlags() & FieldFlags::kEdit) != 0;
}

// The flag belongs to the field, so the change holds for every widget of it. The appearance is not
// rebuilt here; the flag matters at the next build, when no option is selected.
void ChoiceWidgetAnnotation::SetEditable(bool on)
{
    const std::shared_ptr<FormField> field = GetField();
    if (!field)
        return;
    field->SetFlags(on ? field->GetFlags() | FieldFlags::kEdit : field->GetFlags() & ~FieldFlags::kEdit);
    SetModified(true);
}

CUString ChoiceWidgetAnnotation::GetDefaultValue() const
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    return field ? field->GetDefaultValue() : CUString();
}

void ChoiceWidgetAnnotation::SetDefaultValue(const CUString& value)
{
    if (const std::shared_ptr<ChoiceFormField> field = GetChoiceField())
        field->SetDefaultValue(value);
}

int32_t ChoiceWidgetAnnotation::GetQuadding() const
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    return field ? field->GetQuadding() : 0;
}

// The quadding is handed to the text layout during a build, so a new value shows only after the
// rebuild made here.
void ChoiceWidgetAnnotation::SetQuadding(int32_t quadding)
{
    const std::shared_ptr<ChoiceFormField> field = GetChoiceField();
    if (!field)
        return;
    field->SetQuadding(quadding);
    BuildAppearance();
    SetModified(true);
}

Rectangle ChoiceWidgetAnnotation::GetCaretRect()
{
    return CaretRectOnPage(*this, *this);
}

// The anchor is the fixed end of a text selection and SetCaretAt moves the other end; both turn
// the page point into a text position with the same hit test.
void ChoiceWidgetAnnotation::SetAnchorAt(const Point& point)
{
    SetSelectionAnchor(HitTestOnPage(*this, *this, point));
}

void ChoiceWidgetAnnotation::SetCaretAt(const Point& point)
{
    SetCaretPosition(HitTestOnPage(*this, *this, point));
}

} // namespace Zelk
