// Typing and deleting at the caret: keyboard input and pasted text turned into the text actions
// of the caret's page, each keystroke or paste recorded as one entry of the document's history
// that also brings back the caret, the anchor and the selection marks.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/Symbol.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/document/RenderThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/caret/CaretActions.h"
#include "engine/editing/caret/CaretEditSupport.h"
#include "engine/editing/caret/ChangeFontAction.h"
#include "engine/editing/caret/ChangeSpaceAction.h"
#include "engine/editing/page/PageActions.h"
#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/TextMoveActions.h"
#include "engine/editing/text/TextStructureActions.h"
#include "engine/editing/text/Word.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "platform/fonts/SystemFonts.h"

namespace Zelk {

namespace {

constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kSpace = 32;

// Whether the run's font has a glyph for the character that takes room: a subset keeps the code
// of a letter it dropped in its encoding but gives it no width (or no glyph at all). The width is
// the glyph's own, without the run's character spacing, which would make any glyph take room.
bool HasGlyphFor(const CPhrase& run, char16_t character)
{
    if (!run.CanShowChar(character))
        return false;
    FontResource* font = run.GetTextState().GetFont().GetFont().get();
    const CSymbol measured(run.CodeForUnicode(character), run.GetTextState());
    return font && measured.glyphId != 0 && font->GetCharWidth(measured.code) * measured.fontSize != 0.0f;
}

// The installed font that can stand in for the run's font: its catalogue number as the style and
// its file as the second name. False when the run's font proposes none.
bool GetSubstituteFont(const CPhrase& run, TextAttributes& attributes)
{
    int32_t number = 0;
    CAString path;
    run.GetSystemFontInfo(number, path);
    if (path.IsEmpty())
        return false;
    attributes.style = number;
    attributes.secondName = path;
    return true;
}

// What a stand-in for the run's font should be like: the family its name begins with (without a
// subset tag and style), serif or monospaced by its descriptor's flags, bold and italic by the
// flags, weight, angle or name.
Platform::FontLikeness LikenessOf(const CPhrase& run)
{
    constexpr int32_t kFixedPitch = 1;
    constexpr int32_t kSerif = 2;
    constexpr int32_t kItalic = 64;
    constexpr int32_t kForceBold = 1 << 18;
    constexpr int32_t kBoldWeight = 600;
    Platform::FontLikeness like;
    const FontResource* font = run.GetTextState().GetFont().GetFont().get();
    if (!font)
        return like;
    std::string name(StripSubsetTag(font->GetBaseFont()).View());
    std::string lowered;
    for (const char c : name)
        lowered.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    like.family = name.substr(0, name.find_first_of("-,"));
    const auto named = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(),
                           [&](std::string_view word) { return lowered.find(word) != std::string::npos; });
    };
    like.bold = named({"bold", "black", "heavy"});
    like.italic = named({"italic", "oblique"});
    if (const CFont_Descriptor* descriptor = font->GetDescriptor().get()) {
        const int32_t flags = descriptor->GetFlags();
        like.serif = (flags & kSerif) != 0;
        like.monospaced = (flags & kFixedPitch) != 0;
        like.bold = like.bold || (flags & kForceBold) != 0 || descriptor->GetFontWeight() >= kBoldWeight;
        like.italic = like.italic || (flags & kItalic) != 0 || descriptor->GetItalicAngle() != 0.0f;
    }
    return like;
}

// The installed fonts that may show the character in place of the run's font, in the order to
// try them: the run's font's own proposal (its family installed), then the TrueType font
// fontconfig finds most like it among those that have the character. Half of a surrogate pair
// has no font.
std::vector<TextAttributes> SubstituteFontsFor(const CPhrase& run, char16_t character)
{
    std::vector<TextAttributes> fonts;
    if (TextAttributes own; GetSubstituteFont(run, own))
        fonts.push_back(own);
    if (character >= 0xD800 && character <= 0xDFFF)
        return fonts;
    const std::u32string characters(1, static_cast<char32_t>(character));
    const std::optional<Platform::SystemFontFile> file = Platform::FindSystemFontLike(LikenessOf(run), characters);
    // A face inside a collection cannot be named by its file alone.
    if (file && file->faceIndex == 0) {
        TextAttributes like;
        like.style = file->familyNumber;
        like.secondName = CAString(file->path);
        if (fonts.empty() || fonts.front().secondName != like.secondName)
            fonts.push_back(like);
    }
    return fonts;
}

// The installed fonts typing the text at the position may switch a run to: for each run the typed
// characters may join (the position's and the one before it on its page), the fonts that may
// stand in for it for each character it has no glyph for, as the page's resources find them.
// Found before the edit holds the document, since finding a font may load it.
std::vector<std::shared_ptr<FontResource>> SubstitutesFor(std::u16string_view text, const TextIterator& at)
{
    std::vector<std::shared_ptr<FontResource>> fonts;
    Page* page = at.IsAtEnd() ? nullptr : at.GetPage();
    if (!page)
        return fonts;
    std::set<char16_t> shown;
    for (const char16_t character : text)
        if (character > kSpace)
            shown.insert(character);
    std::vector<const CPhrase*> runs{at.GetPhrase()};
    if (!at.IsAtPageStart())
        runs.push_back(at.Previous().GetPhrase());
    for (const CPhrase* run : runs) {
        if (!run)
            continue;
        for (const char16_t character : shown) {
            if (HasGlyphFor(*run, character))
                continue;
            for (const TextAttributes& substitute : SubstituteFontsFor(*run, character))
                if (std::shared_ptr<FontResource> font =
                        page->GetResourceDictionary().GetFont(substitute).GetFont())
                    fonts.push_back(std::move(font));
        }
    }
    return fonts;
}

// The index right after the trailing space's run in its text object (the space the page lacks
// stands after its host run), never past the object's end.
int32_t IndexAfter(const WordTrailer& trailer, const TextObject& textObject)
{
    return std::min(trailer.GetPhraseIndex() + 1, textObject.Count());
}

// Laying a block out widens it to its widest word and nothing narrows it again: an edit that may
// make a word wider than its block first records the block's width, so that undo gives it back.
void KeepBlockWidth(MultipleAction& edits, PageList& pages, const TextIndices& at, Document* document)
{
    const TextIterator block(pages, at);
    Perform(
        edits,
        std::make_unique<ChangeTextBlockWidth>(pages, at.page, at.block, block.GetBlock().GetSize().width),
        document);
}

bool IsPageTextStart(const TextIndices& at)
{
    return at.block == 0 && at.paragraph == 0 && at.word == 0 && at.part == 0 && at.symbol == 0;
}

// What Delete and Backspace do first: nothing while busy or not placed (true: done), else clear
// the marked results and remove the selection when there is one (true: done).
bool DeletesSelectionFirst(CCaret& caret)
{
    if (!caret.CanEdit() || !caret.IsPlaced())
        return true;
    caret.ClearMarks();
    if (!caret.HasSelection())
        return false;
    caret.DeleteSelection();
    return true;
}

} // namespace

// ---- The recorded operations ----

void CCaret::OnChar(char16_t character)
{
    if (!CanEdit() || !IsPlaced())
        return;
    ClearMarks();
    const std::u16string_view typed(&character, 1);
    const auto substitutes = SubstitutesFor(typed, TextIterator(*m_pageList, std::min(m_anchor, m_caret)));
    RecordEdit(EditFrame::Typing, substitutes, [&](MultipleAction& edits) {
        KeepBlockWidth(edits, *m_pageList, std::min(m_anchor, m_caret), m_document);
        if (HasSelection())
            edits.Add(RemoveSelectedText());
        if (character == kCarriageReturn || character == kSpace)
            edits.Add(BreakWord(character == kCarriageReturn));
        else
            edits.Add(InsertSymbol(character));
    });
}

void CCaret::InsertText(const CUString& text)
{
    // Nothing to paste and nothing to replace: no entry either.
    if (!CanEdit() || !IsPlaced() || (text.View().empty() && !HasSelection()))
        return;
    ClearMarks();
    const auto substitutes =
        SubstitutesFor(text.View(), TextIterator(*m_pageList, std::min(m_anchor, m_caret)));
    RecordEdit(EditFrame::Typing, substitutes, [&](MultipleAction& edits) {
        KeepBlockWidth(edits, *m_pageList, std::min(m_anchor, m_caret), m_document);
        if (HasSelection())
            edits.Add(RemoveSelectedText());
        auto typed = std::make_unique<MultipleAction>();
        MultipleAction& all = *typed;
        // Held by the edits from the start, so that a failure half way undoes what was typed.
        edits.Add(std::move(typed));
        for (const char16_t character : text.View()) {
            if (character == kLineFeed)
                continue;
            if (character == kCarriageReturn || character == kSpace)
                all.Add(BreakWord(character == kCarriageReturn));
            else
                all.Add(InsertSymbol(character));
        }
    });
}

void CCaret::DeleteForward()
{
    if (DeletesSelectionFirst(*this))
        return;
    // The last space of a page's text stays, unless it is all the page's text.
    if (GetCaret() != GetLastTextPosition(*m_pageList, m_caret.page) || IsPageTextStart(m_caret))
        DeleteAtCaret(false);
}

void CCaret::DeleteBackward()
{
    if (DeletesSelectionFirst(*this))
        return;
    // Backspace never reaches into the previous page's text.
    if (!IsPageTextStart(m_caret))
        DeleteAtCaret(true);
}

void CCaret::DeleteAtCaret(bool backward)
{
    RecordEdit(EditFrame::DeleteAtCaret, [&](MultipleAction& edits) {
        if (backward) {
            m_caret = GetCaret().Previous().GetIndices();
            m_anchor = m_caret;
        }
        KeepBlockWidth(edits, *m_pageList, m_caret, m_document);
        edits.Add(DeleteSymbol());
    });
}

void CCaret::DeleteSelection()
{
    RecordEdit(EditFrame::DeleteSelection, [&](MultipleAction& edits) {
        KeepBlockWidth(edits, *m_pageList, std::min(m_anchor, m_caret), m_document);
        edits.Add(RemoveSelectedText());
    });
}

void CCaret::RecordEdit(EditFrame frame, const std::vector<std::shared_ptr<FontResource>>& bringsIn,
                        const std::function<void(MultipleAction& edits)>& edit)
{
    Document* document = m_document;
    // Every page the edit can reach is loaded and built first, and its fonts held.
    const CaretEditLock lock(document, m_pageList, std::min(m_anchor.page, m_caret.page),
                             std::max(m_anchor.page, m_caret.page) + 1, bringsIn);

    const bool keepsSelection = frame == EditFrame::Selecting || frame == EditFrame::SelectingAfterEdit;
    const CaretState before = GetState();
    std::unique_ptr<MultipleAction> pages;
    if (frame == EditFrame::DeleteSelection)
        pages = MakeUpdatePagesAction();
    auto unmark = std::make_unique<CaretSelectionAction>(false, *this);
    unmark->Do(document);
    auto edits = std::make_unique<MultipleAction>();
    std::unique_ptr<CaretPositionAction> position;
    std::unique_ptr<CaretSelectionAction> mark;
    std::unique_ptr<UpdateTextBlockAction> layout;
    try {
        edit(*edits);
        CaretState after = GetState();
        // Typing and deleting leave the caret alone; the block and style commands a selection.
        if (!keepsSelection)
            after.anchor = after.caret;
        position = std::make_unique<CaretPositionAction>(*this, before, after);
        position->Do(document);
        mark = std::make_unique<CaretSelectionAction>(true, *this);
        mark->Do(document);
        if (!keepsSelection && !IsEnd(m_caret)) {
            layout = std::make_unique<UpdateTextBlockAction>(false, GetCaret());
            layout->Do(document);
        }
    } catch (...) {
        // Back to the state before, in the reverse order of the performing, the unmarking last.
        if (layout)
            layout->Undo(document);
        if (mark)
            mark->Undo(document);
        edits->Undo(document);
        SetState(before);
        unmark->Undo(document);
        if (pages)
            pages->Undo(document);
        throw;
    }

    auto composite = std::make_unique<MultipleAction>();
    composite->Add(std::move(unmark));
    if (frame == EditFrame::SelectingAfterEdit) {
        composite->Add(std::move(edits));
        composite->Add(std::move(position));
    } else {
        composite->Add(std::move(position));
        composite->Add(std::move(edits));
    }
    composite->Add(std::move(mark));
    if (keepsSelection) {
        // Each step lays its own blocks out: the frame is the entry.
        if (m_history)
            m_history->Push(std::move(composite));
        return;
    }
    auto entry = std::make_unique<CFIFO_Multiple_Action>();
    entry->Add(std::move(composite));
    if (pages)
        entry->Add(std::move(pages));
    if (layout)
        entry->Add(std::move(layout));
    if (m_history)
        m_history->Push(std::move(entry));
}

// ---- Typing ----

std::unique_ptr<MultipleAction> CCaret::InsertSymbol(char16_t character)
{
    Document* document = m_document;
    auto composite = std::make_unique<MultipleAction>();
    const TextIterator caret = GetCaret();
    const TextIndices at = m_caret;
    const Word& word = caret.GetWord();
    const int32_t parts = word.GetPartCount();
    TextIndices target = at;
    if (at.part == 0 && at.symbol == 0 && parts == 0) {
        // A word that is only its space (a paragraph's first, or one whose letters were just
        // deleted, as when typing replaces a selected word): a first part in front of the space's
        // run, like it. The space before may be another font's, a formula's say, that lacks the
        // word's letters.
        const WordTrailer& trailer = word.GetTrailer();
        CPhrase& space = *trailer.GetPhrase();
        TextObject& textObject = *space.GetTextObject();
        const int32_t index = std::clamp(trailer.GetPhraseIndex(), 0, textObject.Count());
        Perform(*composite,
                std::make_unique<WordPartAction>(caret, textObject, index, space.GetTextState(),
                                                 space.GetState(), trailer.GetOffset()),
                document);
    } else if (at.word == 0 && at.part == 0 && at.symbol == 0) {
        // The first word's start: typed into its first part.
    } else if (at.part == 0 && at.symbol == 0) {
        // The start of a later word: a new first part in the format of the space before it.
        TextIndices previous = at;
        --previous.word;
        const WordTrailer& trailer = TextIterator(*m_pageList, previous).GetWord().GetTrailer();
        CPhrase& space = *trailer.GetPhrase();
        TextObject& textObject = *space.GetTextObject();
        Perform(*composite,
                std::make_unique<WordPartAction>(caret, textObject, IndexAfter(trailer, textObject),
                                                 space.GetTextState(), space.GetState(), trailer.GetOffset()),
                document);
    } else if (at.part == parts || at.symbol == 0) {
        // On the trailing space, or at a later part's start: after the symbol before the caret.
        target = caret.Previous().GetIndices();
        ++target.symbol;
    }

    const TextIterator position(*m_pageList, target);
    if (!HasGlyphFor(*position.GetPhrase(), character)) {
        bool shown = false;
        for (const TextAttributes& substitute : SubstituteFontsFor(*position.GetPhrase(), character)) {
            auto attempt = std::make_unique<MultipleAction>();
            Perform(*attempt, std::make_unique<ChangeFontAction>(position, substitute), document);
            // A font that cannot show the character either is no help: the next one is tried.
            shown = HasGlyphFor(*position.GetPhrase(), character);
            if (shown) {
                composite->Add(std::move(attempt));
                break;
            }
            attempt->Undo(document);
        }
        if (!shown && character >= kSpace) {
            composite->Undo(document);
            ThrowDecoratedIn<AbsentProperSystemFontException>("Caret", kErrorNoSystemFont, "");
        }
    }
    Perform(*composite, std::make_unique<SymbolAction>(position, character), document);
    TextIterator next = position;
    next.NextSymbol();
    m_caret = m_anchor = next.GetIndices();
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::BreakWord(bool newParagraph)
{
    Document* document = m_document;
    auto composite = std::make_unique<MultipleAction>();
    const TextIterator caret = GetCaret();
    const TextIndices at = m_caret;
    const Word& word = caret.GetWord();
    const int32_t parts = word.GetPartCount();
    const WordTrailer& trailer = word.GetTrailer();
    TextIndices nextWord = at;
    ++nextWord.word;
    nextWord.part = nextWord.symbol = 0;
    const TextIterator after(*m_pageList, nextWord);
    TextIndices stop = at;
    if (at.part == 0 && at.symbol == 0) {
        // At a word's start: an empty word in front of it, its space like the text around.
        if (at.word == 0) {
            if (parts > 0)
                Perform(*composite, std::make_unique<WordAction>(caret, word.GetPart(0)), document);
            else
                Perform(*composite, std::make_unique<WordAction>(caret, trailer), document);
        } else {
            TextIndices previous = at;
            --previous.word;
            const WordTrailer& before = TextIterator(*m_pageList, previous).GetWord().GetTrailer();
            Perform(*composite, std::make_unique<WordAction>(caret, before), document);
        }
    } else if (at.part == parts) {
        // On the trailing space: one more space after it, the word's own space taking the format
        // of its last letter.
        Perform(*composite, std::make_unique<WordAction>(after, trailer), document);
        // The words moved: the caret's word is looked up again.
        Perform(*composite, std::make_unique<ChangeSpaceAction>(caret, caret.GetWord().GetPart(parts - 1)),
                document);
    } else if (at.symbol > 0) {
        // Inside a part: the part is split, its rest and the later parts go to the new word.
        Perform(*composite, std::make_unique<WordAction>(after, trailer), document);
        const Word& split = caret.GetWord();
        Perform(*composite, std::make_unique<ChangeSpaceAction>(caret, split.GetPart(at.part)), document);
        TextIndices newPart = at;
        ++newPart.part;
        newPart.symbol = 0;
        const TextIterator second(*m_pageList, newPart);
        Perform(*composite, std::make_unique<WordPartAction>(second, caret.GetWord().GetPart(at.part)),
                document);
        TextIndices first = at;
        first.symbol = 0;
        Perform(*composite,
                std::make_unique<MoveSymbolsAction>(TextIterator(*m_pageList, first), second, at.symbol),
                document);
        Perform(*composite, std::make_unique<MoveWordPartAction>(second, after, parts - at.part), document);
        stop = newPart;
    } else {
        // At a later part's start: the parts from there on go to the new word.
        Perform(*composite, std::make_unique<WordAction>(after, trailer), document);
        const Word& split = caret.GetWord();
        Perform(*composite, std::make_unique<ChangeSpaceAction>(caret, split.GetPart(at.part - 1)), document);
        Perform(*composite, std::make_unique<MoveWordPartAction>(caret, after, parts - at.part), document);
        stop.symbol = 0;
    }
    TextIterator next(*m_pageList, stop);
    next.NextSymbol();
    m_caret = next.GetIndices();

    if (newParagraph) {
        // The words from the caret on go to a new paragraph like this one.
        auto paragraphs = std::make_unique<MultipleAction>();
        const TextIterator from(*m_pageList, m_caret);
        TextIndices start = m_caret;
        ++start.paragraph;
        start.word = start.part = start.symbol = 0;
        const TextIterator target(*m_pageList, start);
        const int32_t words = from.GetParagraph().GetWordCount() - m_caret.word;
        Perform(*paragraphs, std::make_unique<ParagraphAction>(from.GetParagraph(), target), document);
        Perform(*paragraphs, std::make_unique<MoveWordAction>(from, target, words), document);
        composite->Add(std::move(paragraphs));
        m_caret = start;
    }
    m_anchor = m_caret;
    return composite;
}

// ---- Deleting ----

std::unique_ptr<MultipleAction> CCaret::DeleteSymbol()
{
    const TextIterator caret = GetCaret();
    if (m_caret.part < caret.GetWord().GetPartCount())
        return RemoveSymbolFromPart();
    const TextIterator last = GetLastTextPosition(*m_pageList, m_caret.page);
    if (caret != last)
        return JoinWithNextWord();
    TextIterator next = caret;
    next.NextSymbol();
    auto composite = std::make_unique<MultipleAction>();
    if (IsPageTextStart(m_caret)) {
        // The page's whole text is one empty word: its block goes.
        Perform(*composite, std::make_unique<WordAction>(caret), m_document);
        Perform(*composite, std::make_unique<ParagraphAction>(caret), m_document);
        Perform(*composite, std::make_unique<TextBlockAction>(caret), m_document);
    }
    // Either way the caret goes on: the last space of a page's text is never deleted.
    m_caret = m_anchor = next.GetIndices();
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::RemoveSymbolFromPart()
{
    auto composite = std::make_unique<MultipleAction>();
    const TextIterator caret = GetCaret();
    const int32_t size = caret.GetPart().Size();
    Perform(*composite, std::make_unique<SymbolAction>(caret), m_document);
    if (size == 1) {
        // The emptied part goes too.
        Perform(*composite, std::make_unique<WordPartAction>(caret), m_document);
    } else if (m_caret.symbol == size - 1) {
        // The part's last symbol: the caret goes to the next part, or to the trailing space.
        ++m_caret.part;
        m_caret.symbol = 0;
        m_anchor = m_caret;
    }
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::JoinWithNextWord()
{
    Document* document = m_document;
    auto composite = std::make_unique<MultipleAction>();
    const TextIterator caret = GetCaret();
    const TextIndices at = m_caret;
    auto iterator = [&](int32_t block, int32_t paragraph, int32_t word, int32_t part = 0) {
        return TextIterator(*m_pageList, TextIndices{at.page, block, paragraph, word, part, 0});
    };
    TextIndices next{at.page, at.block, at.paragraph, at.word + 1, 0, 0};
    if (next.word < caret.GetParagraph().GetWordCount()) {
        // N is the next word of the paragraph.
    } else if (at.paragraph + 1 < caret.GetBlock().GetParagraphCount()) {
        next = {at.page, at.block, at.paragraph + 1, 0, 0, 0};
    } else {
        next = {at.page, at.block + 1, 0, 0, 0, 0};
    }
    if (next.block != at.block) {
        // The next block's paragraphs join this block, turned to its angle first.
        const TextIterator other = iterator(next.block, 0, 0);
        Perform(*composite, std::make_unique<UpdateTextBlockAction>(true, other), document);
        const float angle = caret.GetBlock().GetAngle();
        if (other.GetBlock().GetAngle() != angle)
            Perform(*composite,
                    std::make_unique<ChangeTextBlockRotate>(*m_pageList, next.block, angle, at.page),
                    document);
        Perform(*composite,
                std::make_unique<MoveParagraphAction>(other, iterator(at.block, at.paragraph + 1, 0),
                                                      other.GetBlock().GetParagraphCount()),
                document);
        Perform(*composite, std::make_unique<TextBlockAction>(other), document);
        next = {at.page, at.block, at.paragraph + 1, 0, 0, 0};
    }
    if (next.paragraph != at.paragraph) {
        // The next paragraph's words join this paragraph.
        const TextIterator other = iterator(at.block, next.paragraph, 0);
        Perform(*composite,
                std::make_unique<MoveWordAction>(other, iterator(at.block, at.paragraph, at.word + 1),
                                                 other.GetParagraph().GetWordCount()),
                document);
        Perform(*composite, std::make_unique<ParagraphAction>(other), document);
        next = {at.page, at.block, at.paragraph, at.word + 1, 0, 0};
    }
    const TextIterator following(*m_pageList, next);
    const Word& joined = following.GetWord();
    Perform(*composite, std::make_unique<ChangeSpaceAction>(caret, joined.GetTrailer()), document);
    Perform(*composite,
            std::make_unique<MoveWordPartAction>(
                following, iterator(at.block, at.paragraph, at.word, at.part), joined.GetPartCount()),
            document);
    Perform(*composite, std::make_unique<WordAction>(following), document);
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::RemoveSelectedText()
{
    auto composite = std::make_unique<MultipleAction>();
    const auto [start, end] = GetSelection();
    const int32_t steps = start.StepsTo(end);
    m_anchor = m_caret = start.GetIndices();
    for (int32_t step = 0; step < steps; ++step)
        composite->Add(DeleteSymbol());
    return composite;
}

std::unique_ptr<MultipleAction> CCaret::MakeUpdatePagesAction()
{
    auto composite = std::make_unique<MultipleAction>();
    const auto [start, end] = GetSelection();
    int32_t last = end.GetPageIndex();
    if (IsPageTextStart(end.GetIndices()))
        --last;
    // Only the selection's pages: a page the edit does not touch is left unmodified, so that a
    // save does not write it anew.
    PageList& pages = m_document->GetPageList();
    for (int32_t page = start.GetPageIndex(); page <= last; ++page)
        Perform(*composite, std::make_unique<UpdatePageAction>(page, pages), m_document);
    return composite;
}

} // namespace Zelk
