/*
 * Lets an export run from a PDF written on the spot to a readable record, with no word processor
 * or progress window. A test writes its pages, opens the file through DocumentCore, then gives the
 * engine document to a ConvertManager together with the recording sink and host. The sink and the
 * shapes it hands out write to one shared log, so the order of calls is kept across both. The sink
 * also counts text positions, which lets the font ranges in the log be checked against the
 * inserted text.
 */
#pragma once

// Small PDF files for the Word export's tests (pages of chosen sizes and content, with Helvetica
// as F1 and Times-Roman as F2 and an ExtGState GS1 of half opacity), a document opened from one,
// and a sink that records the export's calls as lines of text.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/operations/core/ConvertManager.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/ScriptHost.h"
#include "app/operations/core/WordSink.h"
#include "engine/objects/base/UString.h"
#include "tests/app/operations/DocumentFakes.h"
#include "tests/support/PdfBuilder.h"

namespace ZelkTest {

// The default size is A4 in points: 210 mm / 25.4 * 72 = 595.276. rotate is in degrees and goes
// into /Rotate unchanged.
struct WordTestPage
{
    float width = 595.276f;
    float height = 841.89f;
    std::string content;
    int rotate = 0;
};

// Objects 1 to 5 are shared. Page i takes number 10 + 2i and its content the next one, so the
// third page is 14 with content 15. Object 2 is set after the loop, once the list of kids is
// complete.
inline void WriteWordTestPdf(const std::filesystem::path& path, const std::vector<WordTestPage>& pages)
{
    PdfBuilder builder;
    builder.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    builder.SetObject(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    builder.SetObject(5, "<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        const int number = 10 + 2 * static_cast<int>(i);
        kids += std::to_string(number) + " 0 R ";
        char box[96];
        std::snprintf(box, sizeof box, "[0 0 %.3f %.3f]", pages[i].width, pages[i].height);
        builder.SetObject(number,
                          "<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Rotate " +
                              std::to_string(pages[i].rotate) +
                              " /Resources << /Font << /F1 3 0 R /F2 4 0 R >> /ExtGState << /GS1 5 0 R "
                              ">> >> /Contents " +
                              std::to_string(number + 1) + " 0 R >>");
        builder.SetStream(number + 1, "", pages[i].content);
    }
    builder.SetObject(2,
                      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    // Binary mode keeps the byte offsets true, and the temporary stream closes at the end of this
    // statement, so the file is complete when the caller opens it.
    std::ofstream(path, std::ios::binary) << builder.Build("/Root 1 0 R");
}

// A document opened through the application's document core.
struct OpenedWordTestDocument
{
    explicit OpenedWordTestDocument(const std::filesystem::path& path)
        : prompt({}), core(&prompt, Zelk::App::LoggingScriptHost::Shared(), &resources)
    {
        // A constructor has no return value, so the outcome is stored. Check loaded before calling
        // Engine, which dereferences the document pointer.
        loaded = core.OpenFile(path.string(), Zelk::App::MakeDocumentInfoDefaults());
    }
    Zelk::Document& Engine() { return *core.GetEngineDocument(); }

    // core is given pointers to resources and prompt, so both are declared before it: they are
    // built earlier and destroyed later.
    Zelk::App::ResourceModule resources{};
    ScriptedPasswordPrompt prompt;
    Zelk::App::DocumentCore core;
    bool loaded = false;
};

inline std::string Utf8(std::u16string_view text)
{
    return Zelk::CUString(text).ToUtf8();
}

// 72 points are 2.54 cm, so 200 points read 7.06. Two decimals absorb small float differences.
inline std::string Centimetres(float points)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", points * 2.54f / 72.0f);
    return text;
}

class RecordingShape final : public Zelk::App::WordShape
{
public:
    RecordingShape(std::vector<std::string>& log, float width, float height)
        : m_log(log), m_width(width), m_height(height)
    {
    }
    float Width() const override { return m_width; }
    float Height() const override { return m_height; }
    void ScaleWidth(float factor) override { m_width *= factor; }
    // Only the height call writes a line, so the width must be scaled first. A shape of 100 x 50
    // scaled by 2 both ways logs "picture 7.06x3.53".
    void ScaleHeight(float factor) override
    {
        m_height *= factor;
        m_log.push_back("picture " + Centimetres(m_width) + "x" + Centimetres(m_height));
    }
    void SetRotation(float degrees) override
    {
        m_log.push_back("rotation " + std::to_string(std::lround(degrees)));
    }
    void SetWrapType(int32_t type) override { m_log.push_back("wrap " + std::to_string(type)); }

private:
    // The log belongs to the sink, which also owns the shape and so outlives it.
    std::vector<std::string>& m_log;
    float m_width;
    float m_height;
};

// Keeps the positions as a word processor would: one character per letter, paragraph mark, break
// and picture.
class RecordingWordSink final : public Zelk::App::WordSink
{
public:
    bool Open() override { return opens; }
    bool CanSaveAs(std::string_view) const override { return true; }
    int32_t DocumentCount() const override { return static_cast<int32_t>(names.size()); }
    std::string DocumentFullName(int32_t index) const override
    {
        return names.at(static_cast<size_t>(index));
    }
    std::string AddDocument() override
    {
        log.push_back("add");
        names.push_back("Document" + std::to_string(names.size() + 1));
        return names.back();
    }
    void SetLastSectionPageSize(float width, float height) override
    {
        log.push_back("size " + Centimetres(width) + "x" + Centimetres(height));
    }
    float CentimetersToPoints(float centimetres) const override { return centimetres * 72.0f / 2.54f; }
    // An empty document still has its last paragraph mark, hence the 1: after "abc" the end is 4.
    int32_t LastParagraphEnd() const override { return length + 1; }
    void InsertAfterLastParagraph(std::u16string_view text) override
    {
        log.push_back("text " + Utf8(text));
        // Counts UTF-16 units, so a character outside the basic plane takes two positions.
        length += static_cast<int32_t>(text.size());
    }
    void SetFont(int32_t start, int32_t end, std::string_view name, int32_t size, uint32_t colour, bool bold,
                 bool italic) override
    {
        // Gives a line such as "font 0-5 Courier 11 FF000000 bold". A string_view need not end in
        // a zero, so the name's length is passed with it.
        char text[180];
        std::snprintf(text, sizeof text, "font %d-%d %.*s %d %08X%s%s", start, end,
                      static_cast<int>(name.size()), name.data(), size, colour, bold ? " bold" : "",
                      italic ? " italic" : "");
        log.push_back(text);
    }
    void InsertParagraphAfter() override
    {
        log.push_back("paragraph");
        ++length;
    }
    void InsertBreak(Zelk::App::WordBreak kind) override
    {
        log.push_back(kind == Zelk::App::WordBreak::Page ? "page break" : "section break");
        ++length;
    }
    Zelk::App::WordShape* AddPicture(const std::string& path) override
    {
        // The file is looked for during the call, so a picture deleted afterwards is still logged
        // as present.
        log.push_back(std::filesystem::exists(path) ? "add picture" : "add missing picture");
        ++length;
        // A picture of 100 x 50 points as inserted.
        shapes.push_back(std::make_unique<RecordingShape>(log, 100.0f, 50.0f));
        // The vector holds pointers, so this shape stays where it is when more are added.
        return shapes.back().get();
    }
    // Counted apart, so these calls put no lines into the log.
    void SetProofingChecked() override { ++proofingChecks; }
    bool SaveAs(int32_t index, const std::string& path) override
    {
        log.push_back("save " + path);
        names.at(static_cast<size_t>(index)) = path;
        return true;
    }
    void Close(int32_t index, bool save) override
    {
        log.push_back(save ? "close saving" : "close");
        // Later documents move down one index, which a caller that closes several has to allow
        // for.
        names.erase(names.begin() + index);
    }
    void Quit() override { log.push_back("quit"); }

    // The lines that start with the prefix.
    std::vector<std::string> Lines(std::string_view prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    bool opens = true;
    std::vector<std::string> names;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<RecordingShape>> shapes;
    int32_t length = 0;
    int proofingChecks = 0;
};

class RecordingConvertHost final : public Zelk::App::ConvertHost
{
public:
    void SetTitle(uint32_t textId) override { titles.push_back(textId); }
    void SetProgress(float percentage) override { progress.push_back(percentage); }
    // With stopAtCheck at 3 the answers are no, no, yes, and yes from then on. At 0 the checks are
    // not even counted, because the second operand is not evaluated.
    bool IsStopRequested() const override { return stopAtCheck > 0 && ++checks >= stopAtCheck; }
    void CloseProgress() override { ++closes; }
    void ShowMessage(uint32_t textId, std::string_view detail) override
    {
        messages.push_back(std::to_string(textId) + (detail.empty() ? "" : " " + std::string(detail)));
    }
    void ShowDocument(const std::string& path) override { shown.push_back(path); }

    // The stop is asked at this check of the flag and after it (0: never).
    int stopAtCheck = 0;
    mutable int checks = 0;
    std::vector<uint32_t> titles;
    std::vector<float> progress;
    int closes = 0;
    std::vector<std::string> messages;
    std::vector<std::string> shown;
};

} // namespace ZelkTest
