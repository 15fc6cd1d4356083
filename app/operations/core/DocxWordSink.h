#pragma once

// DocxWordSink: the word processor of the Word export on a system without Word. It builds its
// documents in memory and saves them as Office Open XML (.docx, zipped by libzip): sections with
// their page sizes, paragraphs of runs with font, size and colour, page breaks and inline
// pictures. A ".doc" target is the binary Word 97-2003 format: the .docx is written to the private
// temporary folder and LibreOffice converts it, so that type needs soffice; ".docx" never does.
// A save writes beside the target and renames over it, so the user's file is never half written.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/operations/core/OfficeConverter.h"
#include "app/operations/core/WordSink.h"

namespace Zelk::App {

class DocxWordSink final : public WordSink
{
public:
    // soffice: the LibreOffice program for ".doc" targets (empty: that type cannot be saved).
    explicit DocxWordSink(std::string soffice = OfficeConverter::FindOnPath("soffice"));
    ~DocxWordSink() override;

    bool Open() override;
    bool CanSaveAs(std::string_view path) const override;
    int32_t DocumentCount() const override { return static_cast<int32_t>(m_documents.size()); }
    std::string DocumentFullName(int32_t index) const override;
    std::string AddDocument() override;

    void SetLastSectionPageSize(float width, float height) override;
    float CentimetersToPoints(float centimetres) const override { return centimetres * 72.0f / 2.54f; }
    int32_t LastParagraphEnd() const override;
    void InsertAfterLastParagraph(std::u16string_view text) override;
    void SetFont(int32_t start, int32_t end, std::string_view name, int32_t size, uint32_t colour, bool bold,
                 bool italic) override;
    void InsertParagraphAfter() override;
    void InsertBreak(WordBreak kind) override;
    WordShape* AddPicture(const std::string& pngPath) override;
    void SetProofingChecked() override;

    bool SaveAs(int32_t index, const std::string& path) override;
    void Close(int32_t index, bool save) override;
    void Quit() override;

    // The document's parts by name, as the save zips them.
    std::vector<std::pair<std::string, std::string>> GetParts(int32_t index) const;

    struct Document;

private:
    Document* Current();
    const Document* Current() const;
    // Writes the document's .docx package to the path; false (nothing left there) when it cannot
    // be written whole.
    bool WritePackage(int32_t index, const std::string& path) const;

    std::string m_soffice;
    std::vector<std::unique_ptr<Document>> m_documents;
    int32_t m_made = 0;
};

} // namespace Zelk::App
