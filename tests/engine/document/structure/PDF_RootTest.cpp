/*
 * Checks which entries the catalog dictionary gets when it is written. The first test saves one
 * document twice, compares the text of both catalogs and then reopens the second file. The other
 * builds dictionaries directly, without a save, while the metadata settings are switched on and
 * off. Those settings are shared through a single instance, so the test has to set them back
 * before it ends.
 */
#include "engine/document/structure/PDF_Root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/document/structure/PDF_Document.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "tests/engine/document/structure/PageTreeFiles.h"

using namespace Zelk;
using ZelkTest::ObjectText;
using ZelkTest::PageTreeFile;

namespace {

// The value of the key in a written dictionary, up to the next key or the end.
std::string ValueOf(const std::string& written, const std::string& key)
{
    // The search for the end starts one character after the value begins, so a value that is
    // itself a name is not cut to nothing: /Lang/en gives /en. A value that holds names ends at
    // the first of them, so an inline dictionary gives << and cannot pass for a reference. An
    // absent key gives an empty string.
    const size_t at = written.find("/" + key);
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 1;
    const size_t end = written.find('/', from + 1);
    return written.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

} // namespace

TEST(Catalog, EachSaveWritesANewCatalogWhoseDirectEntriesBecomeObjectsOnce)
{
    // ViewerPreferences and OutputIntents are direct objects, Metadata is already a reference, and
    // Lang is a name where a catalog should hold a string, which makes it an entry of the wrong
    // kind.
    PageTreeFile pdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /HideToolbar true >> "
            "/PageLabels << /Nums [0 << /S /D /St 5 >>] >> /Lang /en /Metadata 5 0 R /OutputIntents [] >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
        {5, "<< /Type /Metadata /Subtype /XML /Length 0 >>\nstream\n\nendstream"},
    });
    CPDF_Document& document = pdf.OpenDocument();
    const std::filesystem::path first = pdf.SaveDocument();
    ASSERT_FALSE(first.empty());
    // A save moves the catalog to a new object number, so the number has to be asked for again
    // after each one.
    const uint32_t firstCatalog = document.GetRoot()->GetOwnReference().GetObjectNumber();
    EXPECT_NE(firstCatalog, 1u);
    const std::string firstText = ObjectText(document.GetFile(), firstCatalog);
    // Direct dictionaries and arrays became objects; PageLabels stayed inline; Lang as read.
    EXPECT_NE(ValueOf(firstText, "ViewerPreferences").find(" 0 R"), std::string::npos) << firstText;
    EXPECT_NE(ValueOf(firstText, "OutputIntents").find(" 0 R"), std::string::npos) << firstText;
    EXPECT_NE(firstText.find("/PageLabels<</Nums[0 <</S/D/St 5>>]>>"), std::string::npos) << firstText;
    EXPECT_NE(firstText.find("/Lang/en"), std::string::npos) << firstText;
    // An entry that the source catalog lacks is not added.
    EXPECT_EQ(firstText.find("/Names"), std::string::npos) << firstText;
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(first), "");
    // pdfinfo reads the labels and the metadata the new catalog names.
    const ZelkTest::ProcessResult info = ZelkTest::RunProcess({"pdfinfo", first.string()}, 60);
    EXPECT_NE(info.output.find("Metadata Stream: yes"), std::string::npos) << info.output;

    // A second save: another catalog, naming the same objects.
    const std::filesystem::path second = pdf.SaveDocument();
    ASSERT_FALSE(second.empty());
    const uint32_t secondCatalog = document.GetRoot()->GetOwnReference().GetObjectNumber();
    EXPECT_NE(secondCatalog, firstCatalog);
    const std::string secondText = ObjectText(document.GetFile(), secondCatalog);
    // Equal references mean that the second save reused the objects made by the first.
    EXPECT_EQ(ValueOf(secondText, "ViewerPreferences"), ValueOf(firstText, "ViewerPreferences"));
    EXPECT_EQ(ValueOf(secondText, "OutputIntents"), ValueOf(firstText, "OutputIntents"));

    // The reopened file reads the same catalog.
    auto reopened = ZelkTest::Open(second.string());
    CPDF_Document again(reopened->file, DocumentInfoDefaults{});
    ASSERT_NE(again.GetRoot()->GetDictionary(CPDF_Root::kViewerPreferences), nullptr);
    EXPECT_NE(again.GetRoot()->GetDictionary(CPDF_Root::kViewerPreferences)->GetReference(), nullptr);
    EXPECT_EQ(again.GetRoot()->GetOtherEntries().Count(), 1); // the Lang of the wrong kind
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(second), "");
}

TEST(Catalog, AnOptimizedSaveThatRemovesDocumentMetadataLeavesItOut)
{
    PageTreeFile pdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Metadata 5 0 R >>"},
        {5, "<< /Type /Metadata /Subtype /XML /Length 0 >>\nstream\n\nendstream"},
    });
    CPDF_Document& document = pdf.OpenDocument();
    MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
    OptimizeSettingsBase::SetOptimizeEnabled(true);
    settings.SetEnabled(true);
    settings.SetDocument(true);
    // The texts are built while the switches are on and compared after they are off again, so no
    // expectation runs with changed settings.
    const std::string catalog =
        ZelkTest::Written(*document.GetRoot()->CreateDictionary(PDFObjectReference(2, 0)));
    CPDF_Page& page = *document.GetPagesTree()->GetPages()[0];
    // The pages switch is not set yet: the document switch alone must leave the page's Metadata in
    // place, even though page and catalog name the same object 5.
    const std::string pageKept = ZelkTest::Written(*page.CreateDictionary(nullptr));
    settings.SetPages(true);
    const std::string pageDropped = ZelkTest::Written(*page.CreateDictionary(nullptr));
    settings.SetDocument(false);
    settings.SetPages(false);
    settings.SetEnabled(false);
    OptimizeSettingsBase::SetOptimizeEnabled(false);
    // The same call with the settings off shows that the entry was left out because of them and
    // not lost when the file was read.
    const std::string plain =
        ZelkTest::Written(*document.GetRoot()->CreateDictionary(PDFObjectReference(2, 0)));

    EXPECT_EQ(catalog.find("/Metadata"), std::string::npos) << catalog;
    EXPECT_NE(plain.find("/Metadata 5 0 R"), std::string::npos) << plain;
    EXPECT_NE(pageKept.find("/Metadata 5 0 R"), std::string::npos) << pageKept;
    EXPECT_EQ(pageDropped.find("/Metadata"), std::string::npos) << pageDropped;
}
