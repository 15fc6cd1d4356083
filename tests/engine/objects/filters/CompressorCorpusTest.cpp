/*
 * Decodes streams taken from real PDF files with CCompressor and expects the same bytes that
 * mutool prints for the same object. A small recursive parser turns dictionary text into PDF
 * objects, and LoadStream joins such a dictionary with the raw data into a stream in the Decrypted
 * state, from which Decode starts. LoadStream serves both the stream under test and the globals
 * that a JBIG2 filter asks for through the loader. Where the corpus manifest is absent the test
 * skips itself instead of failing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "engine/objects/filters/Compressor.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/support/PdfPeek.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;

// Streams of real files, taken as qpdf reads them (dictionary and raw data), decoded by the
// compressor and compared with what MuPDF decodes from the same files.

namespace {

// Just enough PDF syntax for the dictionaries qpdf prints: names, numbers, booleans, references,
// arrays and dictionaries (qpdf separates every token by blanks).
class DictionaryText
{
public:
    explicit DictionaryText(const std::string& text)
    {
        std::istringstream words(text);
        for (std::string word; words >> word;)
            m_tokens.push_back(word);
    }

    // Reads one object from the current token on and calls itself for the values inside arrays and
    // dictionaries. Past the last token Take gives an empty string, which ends up as a null
    // object, so a text cut short still yields a result.
    std::unique_ptr<PDFObject> Next()
    {
        const std::string token = Take();
        if (token == "<<") {
            auto dict = std::make_unique<PDFObjectDictionary>();
            // The check for an empty token ends the loop when the text stops before its closing
            // mark; without it the loop would keep adding null objects.
            while (Peek() != ">>" && !Peek().empty()) {
                const std::string key = Take().substr(1);
                dict->Set(CAString(key), Next());
            }
            Take();
            return dict;
        }
        if (token == "[") {
            auto array = std::make_unique<PDFObjectArray>();
            while (Peek() != "]" && !Peek().empty())
                array->Add(Next());
            Take();
            return array;
        }
        if (token.starts_with("/"))
            return std::make_unique<PDFObjectName>(CAString(token.substr(1)));
        if (token == "true" || token == "false")
            return std::make_unique<PDFObjectBool>(token == "true");
        if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-')) {
            // The first number is already taken here, so m_next stands on the generation. For "7 0
            // R" the token after that is "R" and both are consumed; for "[ 1 2 3 ]" it is not, and
            // 1 stays an integer.
            if (m_next + 1 < m_tokens.size() && m_tokens[m_next + 1] == "R") {
                const std::string generation = Take();
                Take();
                return std::make_unique<PDFObjectReference>(std::stoul(token), std::stoul(generation));
            }
            if (token.find('.') != std::string::npos)
                return std::make_unique<PDFObjectReal>(std::stof(token));
            return std::make_unique<PDFObjectInt>(std::stoll(token));
        }
        return std::make_unique<PDFObjectNull>(); // strings and the rest: not needed here
    }

private:
    // An empty string marks the end, as reading words by blanks yields no empty token.
    std::string Peek() const { return m_next < m_tokens.size() ? m_tokens[m_next] : std::string(); }
    std::string Take() { return m_next < m_tokens.size() ? m_tokens[m_next++] : std::string(); }

    std::vector<std::string> m_tokens;
    size_t m_next = 0;
};

std::string DictionaryOf(const std::string& shown)
{
    // Whatever precedes the first "<<" is cut off, while the text after the dictionary may stay,
    // since Next reads a single object.
    const size_t start = shown.find("<<");
    return start == std::string::npos ? std::string() : shown.substr(start);
}

// The stream of an object as the reader would hand it over: dictionary with its DecodeParms
// resolved, data decrypted (these files are not encrypted) and still encoded.
std::shared_ptr<PDFObjectStream> LoadStream(const ZelkTest::QpdfPeek& file, int object)
{
    auto parsed = DictionaryText(DictionaryOf(file.ObjectText(object))).Next();
    auto* dict = ObjectCast<PDFObjectDictionary>(parsed.get());
    // Text without a dictionary parses to a null object, so the cast fails and the caller gets no
    // stream.
    if (!dict)
        return nullptr;
    // Only DecodeParms itself is resolved. A reference inside it, such as JBIG2Globals, stays one
    // and is left to the loader passed to Decode.
    if (const auto* reference = ObjectCast<PDFObjectReference>(dict->Get("DecodeParms"))) {
        const int number = static_cast<int>(reference->GetObjectNumber());
        dict->Set("DecodeParms", DictionaryText(file.ObjectText(number)).Next());
    }
    auto stream = std::make_shared<PDFObjectStream>(*dict);
    stream->SetData(file.DecryptedStream(object));
    stream->SetDataState(StreamDataState::Decrypted);
    return stream;
}

} // namespace

TEST(CompressorCorpus, DecodesLikeMuPDF)
{
    struct Case
    {
        const char* file;
        int object;
        const char* what;
    } cases[] = {
        {"pikepdf_pikepdf/ccitt-endofline-true.pdf", 3, "CCITT Group 3, EndOfLine"},
        {"mozilla_pdf.js/issue5747.pdf", 9, "CCITT Group 3, DecodeParms by reference"},
        {"mozilla_pdf.js/issue1985.pdf", 14, "CCITT Group 4"},
        {"mozilla_pdf.js/bitmap-p32-eof.pdf", 6, "JBIG2 with globals"},
        {"mozilla_pdf.js/SimFang-variant.pdf", 11, "ASCII85 then LZW"},
        {"mozilla_pdf.js/SimFang-variant.pdf", 13, "ASCII85 then LZW"},
        {"mozilla_pdf.js/bug864847.pdf", 6, "LZW"},
        {"mozilla_pdf.js/issue19326.pdf", 15, "RunLength"},
        {"mozilla_pdf.js/asciihexdecode.pdf", 4, "ASCIIHex"},
        {"pikepdf_pikepdf/aquamarine-cie.pdf", 6, "Flate with a PNG predictor"},
    };
    const std::filesystem::path corpus = ZELK_CORPUS_DIR;
    if (!std::filesystem::exists(corpus / "MANIFEST.tsv"))
        GTEST_SKIP() << "no corpus at " << corpus;
    for (const auto& c : cases) {
        const std::string path = (corpus / c.file).string();
        const ZelkTest::QpdfPeek file(path, "");
        auto stream = LoadStream(file, c.object);
        ASSERT_TRUE(stream) << c.file << " " << c.object;
        // Globals come decoded through their own filters, as the file gives them.
        DecryptedStreamLoader loader = [&](const PDFObjectReference& reference) {
            // The lambda holds the file by reference, so it may be used only within this round of
            // the loop.
            auto globals = LoadStream(file, static_cast<int>(reference.GetObjectNumber()));
            if (globals)
                CCompressor::Decode(*globals);
            return globals;
        };
        ASSERT_TRUE(CCompressor::Decode(*stream, loader)) << c.what << ": " << c.file;
        const auto mupdf = ZelkTest::RunProcess({"mutool", "show", "-b", path, std::to_string(c.object)});
        ASSERT_EQ(mupdf.exitCode, 0) << c.file;
        const std::string decoded(AsChars(stream->GetDataBytes()));
        EXPECT_EQ(decoded.size(), mupdf.output.size()) << c.what << ": " << c.file;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary strings; the
        // size check above gives the readable hint.
        EXPECT_TRUE(decoded == mupdf.output) << c.what << ": " << c.file;
    }
}
