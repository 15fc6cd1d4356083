/*
 * Translates between a text attribute record and the state of five font commands found by id in
 * the shared action store. One direction splits the font name into face and style and pushes face,
 * style, size and colour into the commands. The other reads the commands back and asks the font
 * catalogue for a matching file, falling back to the bare face name. The commands themselves hold
 * the state between the two calls.
 */
#include "app/commands/core/commands/FontStyleSync.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/TextCommands.h"
#include "app/shell/core/FontStyle.h"
#include "app/shell/core/FontsManager.h"
#include "platform/codepage/CodePage.h"

namespace Zelk::App {

namespace {

constexpr uint32_t kFaceCommand = 2331;
constexpr uint32_t kSizeCommand = 2332;
constexpr uint32_t kColourCommand = 2333;
constexpr uint32_t kBoldCommand = 2339;
constexpr uint32_t kItalicCommand = 2340;

// Opaque black in the controls stands for the automatic colour.
constexpr unsigned long kAutomaticColour = 0xFF000000ul;

// Rounds to a whole number: 11.6 gives "12". The negated test also turns NaN into an empty text,
// which "size <= 0" would let through. The result holds only ASCII digits, so widening it
// character by character is enough.
std::u16string SizeText(float size)
{
    if (!(size > 0.0f))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.f", static_cast<double>(size));
    const std::string digits(text);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

void UpdateFontActionsFromStyle(const Zelk::TextAttributes& attributes)
{
    ActionStore& store = ActionStore::Instance();
    std::u16string face = Platform::AnsiToWide(attributes.fontName.View());
    // Must run before the face is used below: it takes the style suffix off the face as well as
    // returning the style.
    const int32_t style = GetFontStyleFromName(face);
    store.RefreshWithParams(kFaceCommand, Params<std::u16string>(face));

    // What the face offers decides enabling, while the style found in the name decides the check
    // marks. The two are independent, so a button can be checked and disabled at once.
    const auto available = static_cast<uint8_t>(GetFontCatalogue().GetFontStyles(face));
    const std::shared_ptr<Action> bold = store.Get(kBoldCommand);
    const std::shared_ptr<Action> italic = store.Get(kItalicCommand);
    if (bold) {
        bold->SetEnabled(IsBoldStyle(available));
        bold->SetChecked(style == kFontStyleBold || style == kFontStyleBoldItalic);
    }
    if (italic) {
        italic->SetEnabled(IsItalicStyle(available));
        italic->SetChecked(style == kFontStyleItalic || style == kFontStyleBoldItalic);
    }

    store.RefreshWithParams(kSizeCommand, Params<std::u16string>(SizeText(attributes.size)));

    // The exchange of red and blue is its own inverse: the text colour command's, the top byte
    // dropped.
    const uint32_t colour = attributes.color;
    // For example, 0xFF112233 becomes 0x00332211.
    unsigned long value = TextColorAction::ToAttributeColor(colour) & 0x00FFFFFFu;
    // Black with any non-zero top byte becomes automatic, so 0x80000000 gives 0xFF000000, while
    // 0x00000000 stays plain 0. The test reads the original colour because the top byte is already
    // gone from the value.
    if ((colour >> 24) != 0 && (colour & 0x00FFFFFFu) == 0)
        value = kAutomaticColour;
    store.RefreshWithParams(kColourCommand, Params<unsigned long>(value));
}

Zelk::TextAttributes GetStyleFromFontActions()
{
    ActionStore& store = ActionStore::Instance();
    Zelk::TextAttributes attributes;

    Params<std::u16string> face;
    if (const std::shared_ptr<Action> command = store.Get(kFaceCommand))
        command->GetValue(face);
    const std::shared_ptr<Action> bold = store.Get(kBoldCommand);
    const std::shared_ptr<Action> italic = store.Get(kItalicCommand);
    // A command missing from the store counts as unchecked, so the style falls back towards
    // regular.
    const bool boldChecked = bold && bold->IsChecked();
    const bool italicChecked = italic && italic->IsChecked();
    const int32_t style = FontStyleFromFlags(boldChecked, italicChecked);

    int32_t number = 0;
    // The lookup also fills in the number, which is used only when a file is found.
    const FontFileRef* file = GetFontCatalogue().GetFontFile(number, face.value, style);
    // Either the file's path and number are set or the font name is, never both, so a reader of
    // the result must handle both forms.
    if (file && !file->IsEmpty()) {
        attributes.secondName = Zelk::CAString(file->path);
        attributes.style = number;
    } else {
        attributes.fontName = Zelk::CAString(Platform::WideToAnsi(face.value));
    }

    Params<float> size;
    if (const std::shared_ptr<Action> command = store.Get(kSizeCommand))
        command->GetValue(size);
    attributes.size = size.value;
    Params<unsigned long> colour;
    if (const std::shared_ptr<Action> command = store.Get(kColourCommand))
        command->GetValue(colour);
    // The colour goes in as the command reports it; red and blue are not exchanged here.
    attributes.color = static_cast<uint32_t>(colour.value);
    return attributes;
}

} // namespace Zelk::App
