#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/resources/Font_Descriptor.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type3.h"
#include "tests/engine/fonts/resources/FontFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/PdfFontsListing.h"
#include "tests/support/RaisedError.h"
#include "tests/support/RunProcess.h"

namespace Zelk {
namespace {

using ZelkTest::FontDocument;
using ZelkTest::RunProcess;

// A value that mutool shows: a number, null, or an array of numbers (an element that is not a
// number, such as a reference, is NaN).
struct ShownValue
{
    bool present = false;
    std::vector<double> numbers;
};

// The values of the paths as mutool shows them, in order.
std::vector<ShownValue> ShowValues(const std::string& path, uint32_t number,
                                   const std::vector<std::string>& keys)
{
    std::vector<std::string> arguments = {"mutool", "show", path};
    for (const std::string& key : keys)
        arguments.push_back(std::to_string(number) + "/" + key);
    const ZelkTest::ProcessResult result = RunProcess(arguments);
    std::istringstream tokens(result.output);
    std::vector<ShownValue> values;
    std::string token;
    bool inArray = false;
    auto number_of = [](const std::string& text) {
        try {
            size_t used = 0;
            const double value = std::stod(text, &used);
            return used == text.size() ? value : NAN;
        } catch (...) {
            return double(NAN);
        }
    };
    while (tokens >> token) {
        if (token == "obj" && !inArray && values.size() >= 2) {
            values.resize(values.size() - 2); // "n g obj" before an indirect object's value
        } else if (token == "endobj") {
        } else if (token == "[") {
            values.push_back({true, {}});
            inArray = true;
        } else if (token == "]") {
            inArray = false;
        } else if (inArray) {
            if (token == "R" && values.back().numbers.size() >= 2) {
                values.back().numbers.resize(values.back().numbers.size() - 2);
                values.back().numbers.push_back(NAN);
            } else {
                values.back().numbers.push_back(number_of(token));
            }
        } else if (token == "null") {
            values.push_back({false, {}});
        } else {
            values.push_back({true, {number_of(token)}});
        }
    }
    return values;
}

// Real files with simple fonts of every kind: for each font, the kind and whether it draws with
// its own program agree with pdffonts, and the width of every one-byte code is the one that
// FirstChar, LastChar, Widths, MissingWidth (and for Type 3 the FontMatrix) give as mutool reads
// them.
TEST(SimpleFontCorpus, KindsAndWidthsAgreeWithPeers)
{
    struct File
    {
        const char* name;
        std::set<uint32_t> refused; // fonts whose dictionaries are malformed
    };
    const File files[] = {
        {"Hopding_pdf-lib/dod_character.pdf", {}},
        {"mozilla_pdf.js/SimFang-variant.pdf", {4}}, // a FontName given as a string
        {"mozilla_pdf.js/TAMReview.pdf", {}},
        {"mikehaertl_php-pdftk/document1.pdf", {}},
        {"pdf-association_safedocs/ContentStreamCycleType3insideType3.pdf", {}},
        {"Hopding_pdf-lib/with_annots.pdf", {}},
    };
    for (const auto& [name, refused] : files) {
        SCOPED_TRACE(name);
        const std::string path = ZelkTest::CorpusFolder() + "/" + name;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "corpus not present";
        FontDocument document{std::filesystem::path(path)};
        const std::vector<ZelkTest::ListedFont> listed = ZelkTest::PdfFonts(path);
        ASSERT_FALSE(listed.empty());
        for (const ZelkTest::ListedFont& entry : listed) {
            if (entry.type != "Type 1" && entry.type != "Type 1C" && entry.type != "TrueType" &&
                entry.type != "Type 3")
                continue;
            SCOPED_TRACE(entry.object);
            if (refused.count(entry.object) != 0) {
                EXPECT_EQ(ZelkTest::CatchEngineError([&] { document.Font(entry.object); }).code, 65);
                continue;
            }
            std::shared_ptr<FontResource> font = document.Font(entry.object);
            ASSERT_NE(font, nullptr);
            ASSERT_TRUE(font->IsLoaded());
            const FontKind kind = font->GetFontKind();
            if (entry.type == "Type 3") {
                EXPECT_EQ(kind, FontKind::Type3);
            } else {
                const FontKind declared = entry.type == "TrueType" ? FontKind::TrueType : FontKind::Type1;
                // A font without a program to draw with falls back on a built-in one.
                EXPECT_TRUE(kind == declared || kind == FontKind::StandardType1) << static_cast<int>(kind);
                if (entry.embedded) {
                    EXPECT_TRUE(font->GetDescriptorFlag());
                }
                if (kind == FontKind::StandardType1) {
                    EXPECT_FALSE(font->GetDescriptorFlag());
                }
                ASSERT_NE(font->GetDescriptor(), nullptr);
                EXPECT_NE(font->GetDescriptor()->GetFace(), nullptr);
            }

            const std::vector<ShownValue> shown =
                ShowValues(path, entry.object,
                           {"FirstChar", "LastChar", "Widths", "FontDescriptor/MissingWidth", "FontMatrix"});
            ASSERT_EQ(shown.size(), 5u);
            if (!shown[2].present)
                continue; // widths from the font program
            const double first = shown[0].present ? shown[0].numbers[0] : 0;
            const double last = shown[1].present ? shown[1].numbers[0] : 255;
            const double missing = shown[3].present ? shown[3].numbers[0] : 0;
            const double scale = entry.type == "Type 3" ? std::abs(shown[4].numbers.at(0)) : 0.001;
            for (uint32_t code = 0; code < 256; ++code) {
                double expected = entry.type == "Type 3" ? 0 : missing;
                if (code >= first && code <= last) {
                    const size_t index = static_cast<size_t>(code - first);
                    if (index < shown[2].numbers.size())
                        expected = std::isnan(shown[2].numbers[index]) ? 0 : shown[2].numbers[index];
                }
                if (entry.type != "Type 3")
                    expected *= scale;
                else
                    expected = std::abs(expected * scale);
                EXPECT_NEAR(font->GetCharWidth(code), expected, 1e-4) << "code " << code;
            }
        }
    }
}

} // namespace
} // namespace Zelk
