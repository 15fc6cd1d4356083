#pragma once

// WordSink: the word processor that the export to a Word document drives, in the shape of the
// automation calls the export makes: documents by full name, the last section's page size,
// text appended after the last paragraph with its font, paragraphs, breaks and pictures, and the
// document saved or closed. Positions count characters from the start of the document; the
// document always ends in a paragraph mark, so the end of its last paragraph lies one past the
// text written. DocxWordSink writes Office Open XML; tests record the calls.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Zelk::App {

// A picture placed in the document; sizes in points.
class WordShape
{
public:
    virtual ~WordShape() = default;
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    // Scale relative to the current size, from the top left corner.
    virtual void ScaleWidth(float factor) = 0;
    virtual void ScaleHeight(float factor) = 0;
    // Degrees, clockwise.
    virtual void SetRotation(float degrees) = 0;
    // 7: in line with the text.
    virtual void SetWrapType(int32_t type) = 0;
};

enum class WordBreak
{
    Page,
    NextPageSection,
};

class WordSink
{
public:
    virtual ~WordSink() = default;

    // Attaches to the word processor or starts it; false when neither works.
    virtual bool Open() = 0;
    // Whether a document can be saved under the path (its type can be written).
    virtual bool CanSaveAs(std::string_view path) const = 0;
    virtual int32_t DocumentCount() const = 0;
    // The full name of the open document at the 0-based index.
    virtual std::string DocumentFullName(int32_t index) const = 0;
    // A new empty document, which the calls below then build; its full name (empty on failure).
    virtual std::string AddDocument() = 0;

    // The page size of the last section, in points.
    virtual void SetLastSectionPageSize(float width, float height) = 0;
    virtual float CentimetersToPoints(float centimetres) const = 0;
    // The end position of the last paragraph (one past its paragraph mark).
    virtual int32_t LastParagraphEnd() const = 0;
    // Appends the text (UTF-16) to the last paragraph, in no particular font.
    virtual void InsertAfterLastParagraph(std::u16string_view text) = 0;
    // The font of the characters from start to end (end excluded); colour is 0x00BBGGRR.
    virtual void SetFont(int32_t start, int32_t end, std::string_view name, int32_t size, uint32_t colour,
                         bool bold, bool italic) = 0;
    // Ends the last paragraph and starts a new one.
    virtual void InsertParagraphAfter() = 0;
    virtual void InsertBreak(WordBreak kind) = 0;
    // Places the PNG file at the end of the document; null when it cannot be placed. The shape is
    // the document's; the pointer stays valid while the document is open.
    virtual WordShape* AddPicture(const std::string& pngPath) = 0;
    // Marks the spelling and grammar as checked.
    virtual void SetProofingChecked() = 0;

    // Saves the document at the index under the path (whose extension names the type); false when
    // nothing could be written there. The document takes the path as its full name.
    virtual bool SaveAs(int32_t index, const std::string& path) = 0;
    // Closes the document at the index, saved first when asked.
    virtual void Close(int32_t index, bool save) = 0;
    virtual void Quit() = 0;
};

} // namespace Zelk::App
