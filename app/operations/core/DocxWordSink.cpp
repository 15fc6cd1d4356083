/*
 * Builds word-processor documents in memory from a run of append calls, then writes them as .docx
 * packages or hands such a package to an office converter for other formats. Edits go to the
 * newest open document, held as paragraphs of pieces; a running character count gives each piece
 * its position, by which SetFont finds text already appended. GetParts turns that model into XML
 * and picture parts, WritePackage zips them, and SaveAs puts the result at its target. A document
 * must be added before the edits, since without one they do nothing.
 */
#include "app/operations/core/DocxWordSink.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::App {

namespace {

// Three units are written: twips for page sizes and margins, EMU for picture sizes, and 60000ths
// of a degree for rotation. A full turn is 21,600,000 units, which still fits in 32 bits.
constexpr int32_t kTwipsPerPoint = 20;
constexpr int64_t kEmuPerPoint = 12700;
constexpr int32_t kRotationUnitsPerDegree = 60000;
constexpr int32_t kFullTurnUnits = 360 * kRotationUnitsPerDegree;
// A new document's margins: one inch, or a fifth of a smaller page side.
constexpr int32_t kMarginTwips = 1440;
// The size of a new document's pages: A4, in points.
constexpr float kA4Width = 595.3f;
constexpr float kA4Height = 841.9f;
// Pictures without a resolution of their own count 96 pixels per inch.
constexpr float kPointsPerPixel = 72.0f / 96.0f;

constexpr const char* kXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Appends UTF-8 text escaped for both element content and quoted attribute values. The cast to
// unsigned char in the default case matters where char is signed: the bytes of a multi-byte
// character would be negative there, fall below 0x20 and be dropped.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters have no place in XML 1.0; tabs and line breaks become elements.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\v')
                out += c;
        }
    }
}

// UTF-16 as UTF-8; unpaired surrogates and the non-characters U+FFFE and U+FFFF are dropped.
std::string Utf8Of(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                continue;
            // Joins the pair and steps over its second half. D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600, written below as the four bytes F0 9F 98 80.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if ((code >= 0xDC00 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) {
            continue;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// Six digits and the closing zero need seven bytes; the mask keeps a value with high bits set from
// needing more.
std::string Hex6(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

// The pixel size in a PNG file's header; (0, 0) when it is no PNG file.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes)
{
    // The signature takes 8 bytes, the first chunk's length and type 8 more, so the width lies at
    // byte 16 and the height at byte 20, both big-endian. Hence at least 24 bytes are needed
    // before anything is read.
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 ||
        !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
        return {0, 0};
    auto word = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

// The comparison is exact, upper and lower case included.
bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Rounds to the nearest twip instead of cutting off: the A4 width of 595.3 points becomes 11906,
// the height of 841.9 becomes 16838.
int32_t Twips(float points)
{
    return static_cast<int32_t>(std::lround(points * kTwipsPerPoint));
}

} // namespace

namespace DocxParts {

// A picture as the caller adjusts it after AddPicture. Sizes are in points. Scaling multiplies the
// present size, so repeated calls add up, while a rotation replaces the one before. Factors that
// are zero, negative or not finite are ignored.
struct Picture final : WordShape
{
    float Width() const override { return width; }
    float Height() const override { return height; }
    void ScaleWidth(float factor) override
    {
        if (std::isfinite(factor) && factor > 0.0f)
            width *= factor;
    }
    void ScaleHeight(float factor) override
    {
        if (std::isfinite(factor) && factor > 0.0f)
            height *= factor;
    }
    void SetRotation(float degrees) override
    {
        if (std::isfinite(degrees))
            rotation = degrees;
    }
    void SetWrapType(int32_t type) override { wrap = type; }

    std::string bytes;
    float width = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;
    int32_t wrap = 7;
};

// One piece of a paragraph: text with an optional format, a page break or a picture. Each takes
// its length in characters from the document's positions; a break and a picture count one.
struct Piece
{
    enum class Kind
    {
        Text,
        PageBreak,
        Picture,
    };
    Kind kind = Kind::Text;
    // Position of the piece's first character in the document. Positions rise from piece to piece
    // and across paragraphs, which SetFont relies on to stop early.
    int32_t start = 0;
    std::u16string text;
    bool formatted = false;
    std::string font;
    // In points; written as half-points.
    int32_t size = 0;
    uint32_t colour = 0; // 0x00BBGGRR
    bool bold = false;
    bool italic = false;
    // Index into the document's pictures, counted from 0; the part names and relationship ids
    // count from 1.
    size_t picture = 0;
};

struct PageSize
{
    float width = kA4Width;
    float height = kA4Height;
};

struct Paragraph
{
    std::vector<Piece> pieces;
    // Set on the last paragraph of a section that a section break ended: its page size.
    std::optional<PageSize> sectionEnd;
};

} // namespace DocxParts

using namespace DocxParts;

struct DocxWordSink::Document
{
    std::string fullName;
    // There is one empty paragraph from the start and none is ever removed, so the edits may use
    // back() without a check.
    std::vector<Paragraph> paragraphs{Paragraph{}};
    // Held by pointer so that the shapes AddPicture has handed out stay where they are when the
    // vector grows.
    std::vector<std::unique_ptr<Picture>> pictures;
    // Page size of the section still open at the end; a section break copies it into the paragraph
    // that closes the section.
    PageSize lastSection;
    int32_t length = 0; // characters before the final paragraph mark
    bool proofingChecked = false;
};

DocxWordSink::DocxWordSink(std::string soffice) : m_soffice(std::move(soffice)) {}

// Defined here, where Document is a complete type, as destroying the owned documents requires.
DocxWordSink::~DocxWordSink() = default;

// Nothing has to be started: the documents live in memory until they are saved.
bool DocxWordSink::Open()
{
    return true;
}

// A .docx is written by this class itself; every other ending needs the converter, and so a
// non-empty path to it.
bool DocxWordSink::CanSaveAs(std::string_view path) const
{
    return EndsWith(path, ".docx") || !m_soffice.empty();
}

std::string DocxWordSink::DocumentFullName(int32_t index) const
{
    if (index < 0 || index >= DocumentCount())
        return {};
    return m_documents[static_cast<size_t>(index)]->fullName;
}

// The name given to an unsaved document holds no slash, by which Close tells it from a saved path.
// The counter is not lowered when a document closes, so numbers are not reused.
std::string DocxWordSink::AddDocument()
{
    auto document = std::make_unique<Document>();
    document->fullName = "Document" + std::to_string(++m_made);
    m_documents.push_back(std::move(document));
    return m_documents.back()->fullName;
}

// The document added last among those still open, or null. Closing it makes the one before it
// current again.
DocxWordSink::Document* DocxWordSink::Current()
{
    return m_documents.empty() ? nullptr : m_documents.back().get();
}

const DocxWordSink::Document* DocxWordSink::Current() const
{
    return m_documents.empty() ? nullptr : m_documents.back().get();
}

// Affects the open last section only; sections already ended keep the size copied at their break.
void DocxWordSink::SetLastSectionPageSize(float width, float height)
{
    if (Document* document = Current())
        document->lastSection = {width, height};
}

// One more than the length, for the final paragraph mark: an empty document answers 1, and 0 means
// there is no document.
int32_t DocxWordSink::LastParagraphEnd() const
{
    const Document* document = Current();
    return document ? document->length + 1 : 0;
}

// Adds to the last paragraph, in front of its mark. Positions count UTF-16 units: with a length of
// 5, "abc" starts at 5 and the length becomes 8. A line feed in the text starts no new paragraph;
// it is counted but left out when the text is escaped.
void DocxWordSink::InsertAfterLastParagraph(std::u16string_view text)
{
    Document* document = Current();
    if (!document || text.empty())
        return;
    Piece piece;
    piece.start = document->length;
    piece.text = text;
    document->length += static_cast<int32_t>(text.size());
    document->paragraphs.back().pieces.push_back(std::move(piece));
}

// Formats whole pieces only; none is split. With pieces at 0 to 5 and 5 to 8, the range 5 to 8
// formats the second, then meets the first, which starts before 5, and stops. A later call on the
// same piece replaces its whole format.
void DocxWordSink::SetFont(int32_t start, int32_t end, std::string_view name, int32_t size, uint32_t colour,
                           bool bold, bool italic)
{
    Document* document = Current();
    if (!document)
        return;
    // The export formats the text it has just appended: the pieces of text within the range,
    // looked for from the end, where they lie.
    for (auto paragraph = document->paragraphs.rbegin(); paragraph != document->paragraphs.rend();
         ++paragraph) {
        for (auto piece = paragraph->pieces.rbegin(); piece != paragraph->pieces.rend(); ++piece) {
            if (piece->start < start)
                return; // this piece and all before it start before the range
            // Breaks, pictures and text reaching beyond the end are passed over, but the search
            // goes on, as earlier pieces may still lie within the range.
            if (piece->kind != Piece::Kind::Text ||
                piece->start + static_cast<int32_t>(piece->text.size()) > end)
                continue;
            piece->formatted = true;
            piece->font = name;
            piece->size = size;
            piece->colour = colour;
            piece->bold = bold;
            piece->italic = italic;
        }
    }
}

// The mark that ends the paragraph before counts as one character, so later positions move on by
// one.
void DocxWordSink::InsertParagraphAfter()
{
    if (Document* document = Current()) {
        document->paragraphs.emplace_back();
        ++document->length;
    }
}

void DocxWordSink::InsertBreak(WordBreak kind)
{
    Document* document = Current();
    if (!document)
        return;
    // A page break is a piece inside the paragraph, and text appended next stays in that same
    // paragraph. A section break instead closes the paragraph.
    if (kind == WordBreak::Page) {
        Piece piece;
        piece.kind = Piece::Kind::PageBreak;
        piece.start = document->length++;
        document->paragraphs.back().pieces.push_back(std::move(piece));
        return;
    }
    // The section ends with the last paragraph; the next one starts on a new page, its size that
    // of the section before until it is set.
    document->paragraphs.back().sectionEnd = document->lastSection;
    // The closed paragraph's mark is the one character a section break takes.
    document->paragraphs.emplace_back();
    ++document->length;
}

// Reads the whole file into the document, so the file is not needed once this returns. Null
// without a document, or when the file cannot be read or is no PNG with a non-zero size.
WordShape* DocxWordSink::AddPicture(const std::string& pngPath)
{
    Document* document = Current();
    if (!document)
        return nullptr;
    std::ifstream file(pngPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size has to be taken before the bytes are moved into the picture.
    const auto [pixelsWide, pixelsHigh] = PngSize(bytes);
    if (!file.good() && !file.eof())
        return nullptr;
    if (pixelsWide == 0 || pixelsHigh == 0)
        return nullptr;
    auto picture = std::make_unique<Picture>();
    picture->bytes = std::move(bytes);
    // At three quarters of a point per pixel, 800 by 600 pixels become 600 by 450 points.
    picture->width = static_cast<float>(pixelsWide) * kPointsPerPixel;
    picture->height = static_cast<float>(pixelsHigh) * kPointsPerPixel;
    Piece piece;
    piece.kind = Piece::Kind::Picture;
    piece.start = document->length++;
    // Taken before the picture is stored, so the count is the index it is about to get.
    piece.picture = document->pictures.size();
    document->paragraphs.back().pieces.push_back(std::move(piece));
    document->pictures.push_back(std::move(picture));
    // The document keeps ownership: the pointer survives further additions but ends with Close or
    // Quit.
    return document->pictures.back().get();
}

void DocxWordSink::SetProofingChecked()
{
    if (Document* document = Current())
        document->proofingChecked = true;
}

namespace {

// Page size and margins of one section, in twips. A side is at least 1, and the margins follow
// each side separately: a side of 11906 has a fifth of 2381 and keeps the full 1440, while one of
// 5760 gets 1152.
std::string SectionProperties(const PageSize& size)
{
    const int32_t width = std::max(1, Twips(size.width));
    const int32_t height = std::max(1, Twips(size.height));
    const int32_t vertical = std::min(kMarginTwips, height / 5);
    const int32_t horizontal = std::min(kMarginTwips, width / 5);
    std::string xml =
        "<w:sectPr><w:pgSz w:w=\"" + std::to_string(width) + "\" w:h=\"" + std::to_string(height) + "\"";
    if (width > height)
        xml += " w:orient=\"landscape\"";
    xml += "/><w:pgMar w:top=\"" + std::to_string(vertical) + "\" w:right=\"" + std::to_string(horizontal) +
           "\" w:bottom=\"" + std::to_string(vertical) + "\" w:left=\"" + std::to_string(horizontal) +
           "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>";
    return xml;
}

// A run of text: tabs and manual line breaks (vertical tabs, as the word processor takes them) as
// their own elements, everything else in w:t.
void AppendTextRun(std::string& xml, const Piece& piece)
{
    xml += "<w:r>";
    if (piece.formatted) {
        // The name goes into quoted attributes, so it is escaped as the text is.
        std::string font;
        AppendEscaped(font, piece.font);
        // 0x00BBGGRR back to RRGGBB.
        const uint32_t rgb =
            ((piece.colour & 0xFFu) << 16) | (piece.colour & 0xFF00u) | ((piece.colour >> 16) & 0xFFu);
        // 12 points become 24 half-points; a size of zero or less is written as 1.
        const std::string halfPoints = std::to_string(std::max(1, piece.size * 2));
        xml += "<w:rPr><w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\" w:cs=\"" + font + "\"/>" +
               (piece.bold ? "<w:b/><w:bCs/>" : "") + (piece.italic ? "<w:i/><w:iCs/>" : "") +
               "<w:color w:val=\"" + Hex6(rgb) + "\"/><w:sz w:val=\"" + halfPoints + "\"/><w:szCs w:val=\"" +
               halfPoints + "\"/></w:rPr>";
    }
    std::string text;
    // Escaping comes before the split, which is sound because it keeps tabs and vertical tabs and
    // adds none. Searching bytes is sound too, as no byte of a multi-byte UTF-8 character equals
    // either mark.
    AppendEscaped(text, Utf8Of(piece.text));
    size_t from = 0;
    for (;;) {
        const size_t mark = text.find_first_of("\t\v", from);
        const std::string_view part =
            std::string_view(text).substr(from, mark == std::string::npos ? mark : mark - from);
        // Empty stretches, as between two adjacent tabs, get no element. The preserve attribute
        // keeps spaces at the ends of a stretch, which are common once text is cut at tabs.
        if (!part.empty())
            xml += "<w:t xml:space=\"preserve\">" + std::string(part) + "</w:t>";
        if (mark == std::string::npos)
            break;
        xml += text[mark] == '\t' ? "<w:tab/>" : "<w:br/>";
        from = mark + 1;
    }
    xml += "</w:r>";
}

// The number counts from 1 and must match the rIdImage relationship and the media part name that
// GetParts writes for the same picture.
void AppendPictureRun(std::string& xml, const Picture& picture, size_t number)
{
    const std::string id = std::to_string(number);
    const std::string cx = std::to_string(std::llround(static_cast<double>(picture.width) * kEmuPerPoint));
    const std::string cy = std::to_string(std::llround(static_cast<double>(picture.height) * kEmuPerPoint));
    // The remainder keeps the sign of the angle, so negative turns are lifted by a full one: -90
    // degrees gives -5,400,000 and then 16,200,000, while 450 degrees gives 5,400,000.
    int64_t rotation =
        std::llround(static_cast<double>(picture.rotation) * kRotationUnitsPerDegree) % kFullTurnUnits;
    if (rotation < 0)
        rotation += kFullTurnUnits;
    xml +=
        "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" + cx +
        "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
        "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
        id + "\" name=\"image" + id +
        ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImage" + id +
        "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm rot=\"" +
        std::to_string(rotation) + "\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></w:r>";
}

} // namespace

// Builds the package as pairs of part name and content, leaving the document unchanged. An index
// out of range gives an empty list.
std::vector<std::pair<std::string, std::string>> DocxWordSink::GetParts(int32_t index) const
{
    std::vector<std::pair<std::string, std::string>> parts;
    if (index < 0 || index >= DocumentCount())
        return parts;
    const Document& document = *m_documents[static_cast<size_t>(index)];

    parts.emplace_back("[Content_Types].xml",
                       std::string(kXmlHeader) +
                           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                           "<Default Extension=\"rels\" "
                           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                           "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/></Types>");
    parts.emplace_back("_rels/.rels",
                       std::string(kXmlHeader) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                           "relationships\"><Relationship Id=\"rId1\" "
                           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/officeDocument\" Target=\"word/document.xml\"/>"
                           "</Relationships>");

    std::string relations =
        std::string(kXmlHeader) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdSettings\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>";
    // One relationship per picture, numbered like the media parts added at the end; a picture run
    // finds its image only through this id.
    for (size_t number = 1; number <= document.pictures.size(); ++number)
        relations += "<Relationship Id=\"rIdImage" + std::to_string(number) +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                     "Target=\"media/image" +
                     std::to_string(number) + ".png\"/>";
    relations += "</Relationships>";

    std::string body = std::string(kXmlHeader) +
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                       "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>";
    for (const Paragraph& paragraph : document.paragraphs) {
        body += "<w:p>";
        // WordprocessingML keeps the properties of an ended section in its last paragraph, and
        // those of the final section at the end of the body.
        if (paragraph.sectionEnd)
            body += "<w:pPr>" + SectionProperties(*paragraph.sectionEnd) + "</w:pPr>";
        for (const Piece& piece : paragraph.pieces) {
            switch (piece.kind) {
            case Piece::Kind::Text:
                AppendTextRun(body, piece);
                break;
            case Piece::Kind::PageBreak:
                body += "<w:r><w:br w:type=\"page\"/></w:r>";
                break;
            case Piece::Kind::Picture:
                AppendPictureRun(body, *document.pictures[piece.picture], piece.picture + 1);
                break;
            }
        }
        body += "</w:p>";
    }
    body += SectionProperties(document.lastSection) + "</w:body></w:document>";
    parts.emplace_back("word/document.xml", std::move(body));
    parts.emplace_back("word/_rels/document.xml.rels", std::move(relations));
    parts.emplace_back(
        "word/settings.xml",
        std::string(kXmlHeader) +
            "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
            (document.proofingChecked ? "<w:proofState w:spelling=\"clean\" w:grammar=\"clean\"/>" : "") +
            "</w:settings>");
    for (size_t number = 1; number <= document.pictures.size(); ++number)
        parts.emplace_back("word/media/image" + std::to_string(number) + ".png",
                           document.pictures[number - 1]->bytes);
    return parts;
}

// Zips the parts into a new file, replacing one already at the path. On a failure the archive is
// discarded and the path removed, so no partial package stays behind. SaveAs checks the index
// beforehand.
bool DocxWordSink::WritePackage(int32_t index, const std::string& path) const
{
    const std::vector<std::pair<std::string, std::string>> parts = GetParts(index);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, data] : parts) {
        // The parts outlive the archive's close, which reads them.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        // The archive owns the source only once the file is added, so a source that was refused is
        // freed here.
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            unlink(path.c_str());
            return false;
        }
    }
    // libzip writes the file at this point. A failed close leaves the archive open, so it still
    // has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        unlink(path.c_str());
        return false;
    }
    return true;
}

// Saves in the format the path's ending calls for and renames the document to the path only when
// everything succeeded.
bool DocxWordSink::SaveAs(int32_t index, const std::string& path)
{
    if (index < 0 || index >= DocumentCount() || !CanSaveAs(path))
        return false;
    Document& document = *m_documents[static_cast<size_t>(index)];
    // The partial file lies in the target's own folder, so the rename stays within one file system
    // and replaces the target in one step. Until then an existing target is untouched.
    if (EndsWith(path, ".docx")) {
        // Written beside the target and renamed over it.
        const std::string partial = path + ".part-" + PDFZelk::NewGuidName().ToUtf8();
        if (!WritePackage(index, partial))
            return false;
        if (std::rename(partial.c_str(), path.c_str()) != 0) {
            unlink(partial.c_str());
            return false;
        }
    } else {
        // Other formats take a detour: a temporary .docx is written and converted to the target.
        const std::string package = PDFZelk::MakeTempFileName(u"docx").ToUtf8();
        if (!WritePackage(index, package))
            return false;
        OfficeConverter converter(m_soffice);
        const int result = converter.Convert(package, path, "doc:MS Word 97", ".doc");
        // The package is removed before the result is looked at, so it goes away after a failed
        // conversion too.
        unlink(package.c_str());
        if (result != PDFUtilities::kPrinted)
            return false;
    }
    document.fullName = path;
    return true;
}

// A document that still has its made-up name has no place to be saved to and is dropped even when
// saving was asked for.
void DocxWordSink::Close(int32_t index, bool save)
{
    if (index < 0 || index >= DocumentCount())
        return;
    const std::string name = m_documents[static_cast<size_t>(index)]->fullName;
    if (save && name.find('/') != std::string::npos)
        SaveAs(index, name);
    // The documents after this one move down by one index, so indices the caller holds for them
    // change.
    m_documents.erase(m_documents.begin() + index);
}

// Drops every document without saving; shapes handed out for their pictures end here as well.
void DocxWordSink::Quit()
{
    m_documents.clear();
}

} // namespace Zelk::App
