/*
 * Applies face, bold, italic, colour and size to the active view's text, copies text as a table,
 * and merges or splits text blocks. The face and the two style flags live in separate commands,
 * which BuildTextAttributes finds through the ActionStore and joins with the font catalogue into
 * one set of attributes for ApplyTextStyle. Colour and size each send attributes with only their
 * own value set. The block commands instead work on the caret of a loaded document. Each change
 * waits for the view's permission gate.
 */
#include "app/commands/core/commands/TextCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/commands/core/ActionControl.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/commands/EditCommands.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/shell/core/FontStyle.h"
#include "app/shell/core/FontsManager.h"
#include "engine/editing/caret/Caret.h"
#include "platform/codepage/CodePage.h"

namespace Zelk::App {

namespace {

// Not owned: whoever sets a catalogue keeps it alive until another one, or null, replaces it.
const FontsManager* s_catalogue = nullptr;

// The choice is made at each call, so a replacement counts from the next lookup, and the shared
// instance is not touched while another catalogue is set.
const FontsManager& Catalogue()
{
    return s_catalogue ? *s_catalogue : FontsManager::Instance();
}

// The active view when its gate still offers font changes; null otherwise.
DocumentView* FontChangeView()
{
    DocumentView* view = GetActiveView();
    return view && view->GetPermissionGate().ShouldPrompt(PermissionOperation::ChangeFont) ? view : nullptr;
}

// The style code the flags ask for, within what the face has; the flag just toggled wins.
int32_t ChooseStyle(int32_t styles, bool bold, bool italic, bool boldToggled, bool italicToggled)
{
    // The styles are a set of bits. Regular is the fallback and is returned without being tested.
    const auto has = [styles](int32_t style) { return (styles & style) != 0; };
    // With a face that has bold and italic but no bold italic, and both flags on, switching bold
    // on gives bold; had italic been the one switched on, the result would be italic.
    if (boldToggled) {
        if (bold)
            return italic && has(kFontStyleBoldItalic) ? kFontStyleBoldItalic
                   : has(kFontStyleBold)               ? kFontStyleBold
                                                       : kFontStyleRegular;
        return italic && has(kFontStyleItalic) ? kFontStyleItalic : kFontStyleRegular;
    }
    if (italicToggled) {
        if (italic)
            return bold && has(kFontStyleBoldItalic) ? kFontStyleBoldItalic
                   : has(kFontStyleItalic)           ? kFontStyleItalic
                                                     : kFontStyleRegular;
        return bold && has(kFontStyleBold) ? kFontStyleBold : kFontStyleRegular;
    }
    // With neither flag just toggled, the flags are translated without looking at the face's
    // styles. If the catalogue then has no file for the result, BuildTextAttributes falls back to
    // the face name.
    return FontStyleFromFlags(bold, italic);
}

std::u16string FormatSize(float size)
{
    char text[260];
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(size));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// A size the text attributes can hold: positive and finite as a float.
bool IsUsableSize(double value)
{
    // The check is made on the float because that is what gets stored: 1e39 is finite as a double
    // but beyond a float's range.
    return value > 0 && std::isfinite(static_cast<float>(value));
}

// The engine document of the active view while it is loaded, with the view's caret.
struct LoadedCaret
{
    DocumentView* view = nullptr;
    PDFDocument* document = nullptr;
    Zelk::Document* engine = nullptr;
    Zelk::CCaret* caret = nullptr;
};

// Each pointer is looked up only when the one before it was found, so a caret that is not null
// proves that the view, the document and the engine document are there too. Callers test the caret
// alone. The pointers are borrowed and fetched anew for each command.
LoadedCaret FindLoadedCaret()
{
    LoadedCaret found;
    found.view = GetActiveView();
    found.document = found.view ? found.view->GetDocument() : nullptr;
    found.engine =
        found.document && found.document->IsLoaded() ? found.document->GetEngineDocument() : nullptr;
    found.caret = found.engine ? found.view->GetTextCaret() : nullptr;
    return found;
}

} // namespace

// Null goes back to the shared instance. No command is refreshed here, so enabled states follow at
// the next refresh.
void SetFontCatalogue(const FontsManager* catalogue)
{
    s_catalogue = catalogue;
}

const FontsManager& GetFontCatalogue()
{
    return Catalogue();
}

// The flag changes before the controls are told, so a control that reads it back sees the new
// state.
void FontAttributesAction::ToggleChecked()
{
    m_checked = !m_checked;
    Notify(m_checked ? &ActionControl::Check : &ActionControl::Uncheck);
}

// Besides building the attributes, this enables or disables the bold and italic commands to suit
// the face, which is why a mere refresh calls it as well. A command missing from the store counts
// as an empty face or a flag that is off.
Zelk::TextAttributes FontAttributesAction::BuildTextAttributes(bool boldToggled, bool italicToggled)
{
    Zelk::TextAttributes attributes;
    ActionStore& store = ActionStore::Instance();
    const auto faceCommand = std::dynamic_pointer_cast<FontFaceAction>(store.Get(2331));
    const std::shared_ptr<Action> bold = store.Get(2339);
    const std::shared_ptr<Action> italic = store.Get(2340);
    const std::u16string face = faceCommand ? faceCommand->GetFace() : std::u16string();

    // No face chosen has no styles and no file: the catalogue is not asked (nor read from the disk).
    const int32_t styles = face.empty() ? 0 : Catalogue().GetFontStyles(face);
    // Bold italic alone is enough to enable either button, since each flag can lead to it.
    if (bold)
        bold->SetEnabled((styles & (kFontStyleBoldItalic | kFontStyleBold)) != 0);
    if (italic)
        italic->SetEnabled((styles & (kFontStyleBoldItalic | kFontStyleItalic)) != 0);
    // The flags must be cleared before ChooseStyle reads them below, or a face with only a regular
    // style would be asked for a bold left over from the previous face.
    if (styles == kFontStyleRegular) {
        if (bold)
            bold->Uncheck();
        if (italic)
            italic->Uncheck();
    }
    const int32_t style = ChooseStyle(styles, bold && bold->IsChecked(), italic && italic->IsChecked(),
                                      boldToggled, italicToggled);
    int32_t number = 0;
    const FontFileRef* file = face.empty() ? nullptr : Catalogue().GetFontFile(number, face, style);
    if (file && !file->IsEmpty()) {
        // A path of the catalogue names the font file; the number is the file's in the catalogue.
        attributes.fontName = Zelk::CAString(file->path);
        attributes.style = number;
    } else {
        // Without a font file the attributes carry the face name itself, in the ANSI code page,
        // and the style keeps its default.
        attributes.fontName = Zelk::CAString(Platform::WideToAnsi(face));
    }
    return attributes;
}

// Serves both buttons: true stands for bold and false for italic, so exactly one of the two
// toggled arguments is true.
void FontAttributesAction::ExecuteToggle(bool bold, const ActionParams& params)
{
    if (DocumentView* view = GetActiveView();
        view && IsEnabled() && AllowedOrRefreshed(*this, *view, PermissionOperation::ChangeFont, params)) {
        // The toggle comes after the permission, so a refusal leaves the check mark alone, and
        // before the build, which reads the flags back from the commands.
        ToggleChecked();
        view->ApplyTextStyle(BuildTextAttributes(bold, !bold));
    }
    Action::Execute(params);
}

void FontAttributesAction::RefreshToggle(const ActionParams& params)
{
    // Called for its effect on the two buttons; the attributes are dropped and no text changes.
    if (FontChangeView())
        BuildTextAttributes(false, false);
    else
        Disable();
    Action::Refresh(params);
}

FontFaceAction::FontFaceAction()
{
    AddChildCommands(*this,
                     {2339, 2340, 2331, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 57603, 57643, 57644});
}

void FontFaceAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        if (HoldsValue<std::u16string>(params) &&
            view->GetPermissionGate().IsAllowed(PermissionOperation::ChangeFont, true)) {
            // Stored first, because BuildTextAttributes reads the face back through GetFace. A
            // refusal or a parameter of another type keeps the old face.
            m_face = ParamsAs<std::u16string>(params).value;
            view->ApplyTextStyle(BuildTextAttributes(false, false));
        }
        Refresh(params);
    }
    // The face is not passed on: TextSizeAction::Refresh takes any string for a size, and a name
    // such as "8514oem" would read as 8514.
    Action::Execute(DefaultParams());
}

void FontFaceAction::Refresh(const ActionParams& params)
{
    if (FontChangeView()) {
        if (MainFrame* frame = GetMainFrame())
            frame->UpdateDocumentFonts();
        Enable();
    } else {
        Disable();
    }
    Action::Refresh(params);
}

// The caller's parameter type decides: one that holds no string is left untouched.
void FontFaceAction::GetValue(ActionParams& params)
{
    if (auto* text = dynamic_cast<Params<std::u16string>*>(&params))
        text->value = m_face;
}

BoldAction::BoldAction()
{
    // Italic, 2340, is listed here and bold, 2339, in the italic command, since both depend on the
    // styles of the same face.
    AddChildCommands(*this, {2331, 2340, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 57603, 57643, 57644});
}

ItalicizeAction::ItalicizeAction()
{
    AddChildCommands(*this, {2331, 2333, 2334, 2335, 2332, 2336, 2337, 2338, 2339, 57603, 57643, 57644});
}

TextColorAction::TextColorAction()
{
    AddChildCommands(*this, {2331, 2339, 2340, 2333, 2334, 2332, 2336, 2337, 2338, 57603, 57643, 57644});
}

// Swaps the lowest and third bytes and keeps the other two: 0x00123456 becomes 0x00563412.
// Applying it twice gives the first value back. Where unsigned long is wider than 32 bits, the
// upper part is dropped.
uint32_t TextColorAction::ToAttributeColor(unsigned long controlColor)
{
    const auto colour = static_cast<uint32_t>(controlColor);
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

void TextColorAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        if (HoldsValue<unsigned long>(params) &&
            view->GetPermissionGate().IsAllowed(PermissionOperation::ChangeFont, true)) {
            s_lastColor = ToAttributeColor(ParamsAs<unsigned long>(params).value);
            Zelk::TextAttributes attributes;
            attributes.color = s_lastColor;
            view->ApplyTextStyle(attributes);
        }
        Refresh(params);
    }
    Action::Execute(params);
}

void TextColorAction::Refresh(const ActionParams& params)
{
    SetEnabled(FontChangeView() != nullptr);
    Action::Refresh(params);
}

void TextColorAction::GetValue(ActionParams& params)
{
    if (auto* colour = dynamic_cast<Params<unsigned long>*>(&params))
        colour->value = s_lastColor;
}

TextSizeAction::TextSizeAction()
{
    AddChildCommands(*this, {2331, 2333, 2334, 2335, 2336, 2337, 2338, 2339, 2340, 57603, 57643, 57644});
}

// Zero means that no number was found, and IsUsableSize then refuses it along with negative sizes.
// " 10.5 pt" gives 10.5, and "10,5" gives 10, because std::from_chars takes only a point.
double TextSizeAction::ReadSize(const std::u16string& text)
{
    // Only the characters a number is made of matter; anything after the number ends it.
    std::string digits;
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    // Stopping at the first character outside ASCII keeps the narrowing exact: 0x0131 cut to a
    // byte would be 0x31, the digit 1.
    for (; at < text.size() && text[at] < 0x80; ++at)
        digits += static_cast<char>(text[at]);
    double value = 0;
    const char* first = digits.data();
    // std::from_chars does not accept a leading plus, so it is stepped over here.
    if (!digits.empty() && digits[0] == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), value);
    // The finite test is needed because std::from_chars accepts "inf" and "nan" as numbers; a
    // value too large for a double comes back as an error.
    if (error != std::errc() || end == first || !std::isfinite(value))
        return 0;
    return value;
}

void TextSizeAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled() && HoldsValue<std::u16string>(params)) {
        const double value = ReadSize(ParamsAs<std::u16string>(params).value);
        // The number is tested before the gate, so text that is no size never leads to a
        // permission question.
        if (IsUsableSize(value) &&
            view->GetPermissionGate().IsAllowed(PermissionOperation::ChangeFont, true)) {
            m_size = static_cast<float>(value);
            Zelk::TextAttributes attributes;
            attributes.size = m_size;
            view->ApplyTextStyle(attributes);
            Refresh(params);
        } else {
            // Refused, by the number or by the gate: the controls show the size in force again,
            // which stays as it is (not rounded to the text shown).
            Show(Params<std::u16string>(FormatSize(m_size)));
        }
    }
    // Default parameters keep the size text from the children: the face command, 2331, would pass
    // it on to its own controls.
    Action::Execute(DefaultParams());
}

// Text in the parameters sets the remembered size without changing the document, so no permission
// is needed. Unusable text leaves the last size standing.
void TextSizeAction::Refresh(const ActionParams& params)
{
    if (HoldsValue<std::u16string>(params)) {
        const double value = ReadSize(ParamsAs<std::u16string>(params).value);
        if (IsUsableSize(value))
            m_size = static_cast<float>(value);
    }
    Show(params);
}

// Kept apart from Refresh so that Execute can show a formatted size without reading it back, which
// would turn 12.3456 into 12.35.
void TextSizeAction::Show(const ActionParams& params)
{
    SetEnabled(FontChangeView() != nullptr);
    Action::Refresh(params);
}

// The size is given out as a float although it arrives as text; a string parameter is left
// untouched.
void TextSizeAction::GetValue(ActionParams& params)
{
    if (auto* size = dynamic_cast<Params<float>*>(&params))
        size->value = m_size;
}

CopyTextAsTableAction::CopyTextAsTableAction()
{
    AddChildCommands(*this, {57637, 2450});
}

void CopyTextAsTableAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView();
        view && IsEnabled() && AllowedOrRefreshed(*this, *view, PermissionOperation::Copy, params))
        view->CopyTextAsTable();
    Action::Execute(params);
}

void CopyTextAsTableAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    SetEnabled(view && CanCopyFrom(*view));
    Action::Refresh(params);
}

TextBlockEditAction::TextBlockEditAction(bool merge) : m_merge(merge)
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

bool TextBlockEditAction::CanEdit(const Zelk::CCaret& caret) const
{
    return m_merge ? caret.CanMergeBlocks() : caret.CanSplitBlock();
}

void TextBlockEditAction::Execute(const ActionParams& params)
{
    // The caret's own test comes before the gate, so an edit that is impossible at this place asks
    // for no permission.
    if (const LoadedCaret at = FindLoadedCaret();
        at.caret && IsEnabled() && CanEdit(*at.caret) &&
        AllowedOrRefreshed(*this, *at.view, PermissionOperation::ModifyContents, params)) {
        // The document is marked and the view rebuilt only when the caret reports that blocks
        // really changed.
        if (m_merge ? at.caret->MergeTextBlocks() : at.caret->SplitTextBlock()) {
            at.document->SetModifiedFlag(true);
            // Read after the edit, into a local variable whose address the call below needs. The
            // transformer is rebuilt before scrolling and redrawing, so that the frame fits the
            // new blocks.
            int32_t pageIndex = at.caret->GetPageIndex();
            at.view->CreateTextBlockTransformer(*at.engine, &pageIndex, true);
            at.view->ScrollCaretIntoView();
            at.view->Update();
            at.view->UpdateCaret();
        }
    }
    Action::Execute(params);
}

void TextBlockEditAction::Refresh(const ActionParams& params)
{
    const LoadedCaret at = FindLoadedCaret();
    // The caret test guards the use of the view, which cannot be null once a caret was found.
    SetEnabled(at.caret && CanEdit(*at.caret) &&
               at.view->GetPermissionGate().ShouldPrompt(PermissionOperation::ModifyContents));
    Action::Refresh(params);
}

} // namespace Zelk::App
