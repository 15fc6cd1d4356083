// The document properties without their window: the size and page-size texts, the values of a
// corpus file against what pdfinfo reads from it, and what OK writes, checked in the saved file
// by pdfinfo and qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/operations/core/PropertiesModel.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_File_Info.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The tests work on copies of this file, so the corpus stays as it is.
const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";

// The model's texts are UTF-16 and pdfinfo's output is UTF-8; this brings the expected side to the
// model's form.
std::u16string U(std::string_view text)
{
    return Zelk::CUString::FromUtf8(text).Str();
}

// pdfinfo's "Key: value" lines.
std::map<std::string, std::string> PdfInfo(const fs::path& path)
{
    // A failed run is reported but does not end the test here; the map may then lack keys, and a
    // later at() throws.
    const ProcessResult result = RunProcess({"pdfinfo", path.string()}, 60);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::map<std::string, std::string> fields;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // The first colon ends the key, so a value with colons of its own, such as a time of day,
        // stays whole.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // pdfinfo pads its values into a column. A line with nothing but spaces after the colon
        // gives npos, which substr would answer with an exception, hence the empty text.
        const size_t value = line.find_first_not_of(' ', colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

// A corpus file opened as the application opens it, under a path of the test's own.
struct OpenedCopy
{
    explicit OpenedCopy(const fs::path& source) : path(folder.Path() / source.filename())
    {
        fs::copy_file(source, path);
        // No defaults: the information shows what the file holds.
        EXPECT_TRUE(engine.Load(Zelk::CUString::FromUtf8(path.string()), {}));
        // The fake document gets a plain pointer to this object's own engine, so an OpenedCopy has
        // to stay where it was made.
        document.engineDocument = &engine;
        document.pathName = path.string();
    }

    ScratchFolder folder{"properties"}; // made first: the path is inside it
    fs::path path;
    // Declared before the document that points to it, and so destroyed after it.
    Zelk::Document engine;
    FakePDFDocument document;
};

} // namespace

TEST(PropertiesModel, FileSizeTexts)
{
    const struct
    {
        // 64 bits wide for the last row: the low 32 bits of 5 << 32 are all zero, so a size cut to
        // 32 bits would read "0 bytes" and not the empty text expected from 1073741824 bytes on.
        // The unit follows from the byte count before rounding: 1048575 / 1024 is 1023.999, shown
        // as 1024.0 and still Kb.
        int64_t size;
        const char16_t* text;
    } cases[] = {
        {0, u"0 bytes"},
        {1023, u"1023 bytes"},
        {1024, u"1.0 Kb (1024 bytes)"},
        {1536, u"1.5 Kb (1536 bytes)"},
        {23040, u"22.5 Kb (23040 bytes)"},
        {1048575, u"1024.0 Kb (1048575 bytes)"},
        {1048576, u"1.0 Mb (1048576 bytes)"},
        {1073741823, u"1024.0 Mb (1073741823 bytes)"},
        {1073741824, u""},
        {int64_t{5} << 32, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.size), c.text) << c.size;
}

TEST(PropertiesModel, PageSizeGivesTheHeightFirstTruncated)
{
    // The second argument comes out first, and 612.9 becomes 612 where rounding would give 613.
    EXPECT_EQ(FormatPageSize(612.9f, 792.4f), u"792 x 612");
    EXPECT_EQ(FormatPageSize(0.0f, 0.0f), u"0 x 0");
}

TEST(PropertiesModel, ShowsWhatPdfinfoReads)
{
    OpenedCopy copy(kFourPages);
    // Not const, because operator[] is wanted: a key pdfinfo does not print gives an empty text,
    // which is what the model has to show for it.
    auto info = PdfInfo(copy.path);
    PropertiesModel model(copy.document, true);
    const DocumentPropertiesValues& values = model.GetValues();
    EXPECT_EQ(values.fileName, u"fourpages.pdf");
    EXPECT_EQ(values.location, U(copy.path.string()));
    EXPECT_EQ(values.title, U(info["Title"]));
    EXPECT_EQ(values.author, U(info["Author"]));
    EXPECT_EQ(values.subject, U(info["Subject"]));
    EXPECT_EQ(values.application, U(info["Creator"]));
    EXPECT_EQ(values.producer, U(info["Producer"]));
    EXPECT_EQ(values.version, U(info["PDF version"]));
    EXPECT_EQ(values.pageCount, U(info["Pages"]));
    // 2916 / 1024 is 2.85, cut or rounded to one decimal as 2.8; pdfinfo's value already ends in
    // "bytes".
    EXPECT_EQ(values.fileSize, u"2.8 Kb (" + U(info["File size"]) + u")"); // pdfinfo: "2916 bytes"
    EXPECT_FALSE(values.created.empty());
    EXPECT_EQ(values.pageSize, u"0 x 0"); // never drawn
}

TEST(PropertiesModel, OkWritesOnlyWhenATextChanged)
{
    OpenedCopy copy(kFourPages);
    const auto before = PdfInfo(copy.path);
    PropertiesModel model(copy.document, true);
    // Starts from the shown texts, so the first Apply gets exactly what the model holds and has
    // nothing to write.
    DocumentDescription texts = model.GetShown();
    EXPECT_FALSE(model.Apply(texts));
    EXPECT_FALSE(copy.document.modified);
    // The Producer is checked too, since an Apply that writes replaces it, as the end of this test
    // shows.
    EXPECT_EQ(copy.engine.GetFileInfo()->GetProducer().Str(), U(before.at("Producer")));
    EXPECT_FALSE(copy.engine.GetFileInfo()->IsChanged());

    // Only the keywords changed: all four are written, with our Producer.
    texts.keywords = u"alpha, beta";
    ASSERT_TRUE(model.Apply(texts));
    EXPECT_TRUE(copy.document.modified);
    // A new name beside the copy, so that pdfinfo and qpdf look at what Save wrote and not at the
    // file that was opened.
    const fs::path saved = copy.folder.Path() / "saved.pdf";
    ASSERT_EQ(copy.engine.Save(Zelk::CUString::FromUtf8(saved.string()), {}), Zelk::Document::kSaved);
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const auto after = PdfInfo(saved);
    // These three were written again along with the keywords; they have to come through with their
    // old values.
    EXPECT_EQ(after.at("Title"), before.at("Title"));
    EXPECT_EQ(after.at("Author"), before.at("Author"));
    EXPECT_EQ(after.at("Subject"), before.at("Subject"));
    EXPECT_EQ(after.at("Keywords"), "alpha, beta");
    EXPECT_EQ(after.at("Producer"), "Zelk PDF");
}

TEST(PropertiesModel, LongTextsAreCutAndReadOnlyWritesNothing)
{
    OpenedCopy copy(kFourPages);
    PropertiesModel readOnly(copy.document, false);
    EXPECT_FALSE(readOnly.IsEditable());
    DocumentDescription texts = readOnly.GetShown();
    texts.title = u"Changed";
    // The title differs from the shown one, so only the model's read-only state can be the reason
    // for the refusal.
    EXPECT_FALSE(readOnly.Apply(texts));
    EXPECT_FALSE(copy.document.modified);
    EXPECT_EQ(copy.engine.GetFileInfo()->GetTitle().Str(), readOnly.GetShown().title);

    // A second model over the same document, which the refused Apply left untouched.
    PropertiesModel editable(copy.document, true);
    // Longer than kMaxTextLength: Apply still accepts it, and the engine receives only the first
    // kMaxTextLength characters.
    texts.title = std::u16string(400, u'x');
    ASSERT_TRUE(editable.Apply(texts));
    EXPECT_EQ(copy.engine.GetFileInfo()->GetTitle().Str(),
              std::u16string(PropertiesModel::kMaxTextLength, u'x'));
}
