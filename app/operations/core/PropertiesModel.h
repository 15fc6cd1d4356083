#pragma once

// PropertiesModel: what the document properties show of one open document and the edit of its
// four descriptive texts. It reads the engine document's information, file facts and first page
// once, when made, and on Apply writes the four texts into the information when any of them
// changed. The application's document is borrowed and outlives the model.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelk::App {

class PDFDocument;

// The values of the two pages, as text.
struct DocumentPropertiesValues
{
    std::u16string fileName; // the path after its last separator
    std::u16string title;
    std::u16string author;
    std::u16string subject;
    std::u16string keywords;
    std::u16string created;
    std::u16string modified;
    std::u16string application; // the creator
    std::u16string producer;
    std::u16string version;  // "%d.%d"
    std::u16string location; // the full path
    std::u16string fileSize;
    std::u16string pageSize;
    std::u16string pageCount;
};

// The four edited texts.
struct DocumentDescription
{
    std::u16string title;
    std::u16string author;
    std::u16string subject;
    std::u16string keywords;

    bool operator==(const DocumentDescription&) const = default;
};

// The size of a file as the advanced page tells it: bytes below 1 KiB, else the size in Kb or Mb
// with one decimal and the bytes; empty from 1 GiB on.
std::u16string FormatFileSize(int64_t size);
// The page's displayed size, height first, each truncated: "%d x %d".
std::u16string FormatPageSize(float width, float height);

class PropertiesModel
{
public:
    // The texts are read as one line of the edits holds them: at most this many characters.
    static constexpr size_t kMaxTextLength = 259;
    // The Producer an accepted edit writes.
    static constexpr std::u16string_view kProducer = u"Zelk PDF";

    // editable: whether the description may be changed. A document not loaded (or without its
    // information) shows the path alone.
    PropertiesModel(PDFDocument& document, bool editable);

    const DocumentPropertiesValues& GetValues() const { return m_values; }
    bool IsEditable() const { return m_editable; }
    // The texts as shown when the model was made.
    const DocumentDescription& GetShown() const { return m_shown; }

    // OK with the edits' texts (each cut to kMaxTextLength): when editable and any differs from
    // what was shown, all four become the information's Title, Author, Subject and Keywords, the
    // Producer becomes kProducer and the document is marked modified. Whether it wrote.
    bool Apply(const DocumentDescription& texts);

private:
    PDFDocument& m_document;
    bool m_editable;
    DocumentPropertiesValues m_values;
    DocumentDescription m_shown;
};

} // namespace Zelk::App
