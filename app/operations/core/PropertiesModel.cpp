/*
 * Turns a document's path, information and first page into display texts, and writes edited
 * descriptions back. The constructor reads everything once and keeps the four editable texts a
 * second time as the reference. Apply compares its input with that reference, so an OK without
 * edits need not touch the document.
 */
#include "app/operations/core/PropertiesModel.h"

#include <cstdio>

#include "app/commands/core/services/PDFDocument.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_File_Info.h"

namespace Zelk::App {

namespace {

// Widens char by char without decoding, so the input must be plain ASCII, as the formatted numbers
// here are.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Cut(std::u16string_view text)
{
    return std::u16string(text.substr(0, PropertiesModel::kMaxTextLength));
}

} // namespace

// 1536 gives "1.5 Kb (1536 bytes)". A negative size gives an empty text, like one of 1 GiB or
// more; sizes between these fit the int that is printed.
std::u16string FormatFileSize(int64_t size)
{
    constexpr int64_t kKilo = 1024;
    constexpr int64_t kMega = 1024 * 1024;
    constexpr int64_t kGiga = 1024 * 1024 * 1024;
    char text[64] = "";
    const int bytes = static_cast<int>(size);
    if (size < 0 || size >= kGiga)
        return {};
    if (size < kKilo)
        std::snprintf(text, sizeof text, "%d bytes", bytes);
    else if (size < kMega)
        std::snprintf(text, sizeof text, "%.1f Kb (%d bytes)",
                      static_cast<double>(static_cast<float>(size) / 1024.0f), bytes);
    else
        std::snprintf(text, sizeof text, "%.1f Mb (%d bytes)",
                      static_cast<double>(static_cast<float>(size) / 1048576.0f), bytes);
    return Ascii(text);
}

std::u16string FormatPageSize(float width, float height)
{
    char text[64];
    // A page 595.28 wide and 841.89 high gives "841 x 595".
    std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(height), static_cast<int>(width));
    return Ascii(text);
}

PropertiesModel::PropertiesModel(PDFDocument& document, bool editable)
    : m_document(document), m_editable(editable)
{
    const std::u16string path = CUString::FromUtf8(document.GetPathName()).Str();
    m_values.location = path;
    const size_t slash = path.find_last_of(u"/\\");
    // A path without a separator is itself the file name.
    m_values.fileName = slash == std::u16string::npos ? path : path.substr(slash + 1);

    Zelk::Document* engine = document.IsLoaded() ? document.GetEngineDocument() : nullptr;
    const std::shared_ptr<FileInfo> info = engine ? engine->GetFileInfo() : nullptr;
    // The path is already stored by now; the other values and the reference texts stay empty.
    if (!info)
        return;
    m_shown = {info->GetTitle().Str(), info->GetAuthor().Str(), info->GetSubject().Str(),
               info->GetKeywords().Str()};
    m_values.title = m_shown.title;
    m_values.author = m_shown.author;
    m_values.subject = m_shown.subject;
    m_values.keywords = m_shown.keywords;
    m_values.created = info->GetCreationDateText().Str();
    m_values.modified = info->GetModDateText().Str();
    m_values.application = info->GetCreator().Str();
    m_values.producer = info->GetProducer().Str();
    char version[32];
    // The major version sits above the low byte: 0x0107 gives "1.7".
    std::snprintf(version, sizeof version, "%d.%d", info->GetVersion() >> 8, info->GetVersion() & 0xFF);
    m_values.version = Ascii(version);
    m_values.fileSize = FormatFileSize(info->GetFileSize());
    const Extent size = engine->GetPageSize(0);
    m_values.pageSize = FormatPageSize(size.width, size.height);
    m_values.pageCount = Ascii(std::to_string(engine->GetPageCount()).c_str());
}

bool PropertiesModel::Apply(const DocumentDescription& texts)
{
    // Cut before comparing, so that typing beyond the limit alone does not count as a change.
    const DocumentDescription cut{Cut(texts.title), Cut(texts.author), Cut(texts.subject),
                                  Cut(texts.keywords)};
    if (!m_editable || cut == m_shown)
        return false;
    // Looked up again, as the model keeps no pointer to the information; without it nothing is
    // written and the document is not marked modified.
    Zelk::Document* engine = m_document.IsLoaded() ? m_document.GetEngineDocument() : nullptr;
    const std::shared_ptr<FileInfo> info = engine ? engine->GetFileInfo() : nullptr;
    if (!info)
        return false;
    info->SetTitle(CUString(cut.title));
    info->SetAuthor(CUString(cut.author));
    info->SetSubject(CUString(cut.subject));
    info->SetKeywords(CUString(cut.keywords));
    info->SetProducer(CUString(kProducer));
    m_document.SetModifiedFlag(true);
    return true;
}

} // namespace Zelk::App
