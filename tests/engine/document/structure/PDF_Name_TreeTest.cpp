#include "engine/document/structure/PDF_Name_Tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/structure/PDF_Names.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"
#include "tests/engine/document/structure/StructureFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::StructureFile;

namespace {

// The keys of a tree as byte strings, in the tree's order.
std::vector<std::string> Keys(const CPDF_Name_Tree& tree)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree)
        keys.push_back(key.Str());
    return keys;
}

std::string ValueOf(const CPDF_Name_Tree& tree, const std::string& key)
{
    std::shared_ptr<PDFObject> value = tree.Find(CAString(key));
    return value ? ZelkTest::Written(*value) : "(none)";
}

// The trees of the file's catalog.
std::unique_ptr<CPDF_Names> LoadNames(CPDF_File& file)
{
    auto names = std::make_unique<CPDF_Names>(file);
    names->Load(ZelkTest::CatalogOf(file)->Get("Names"));
    return names;
}

} // namespace

TEST(CPDF_Name_Tree, ATreeOverThreeLevelsOfKidsIsReadWholeAndWrittenAsOneSortedNode)
{
    StructureFile pdf("/Names << /Dests 20 0 R >>");
    // Limits that are wrong on purpose: they are never read, so they cannot hide a key.
    pdf.SetObject(20, "<< /Kids [21 0 R 22 0 R] /Limits [(x) (y)] >>");
    pdf.SetObject(21, "<< /Kids [23 0 R] /Limits [(a) (b)] >>");
    pdf.SetObject(22, "<< /Names [(z) 30 0 R (c) [3 0 R /XYZ 0 0 0]] /Limits [(zz) (zzz)] >>");
    pdf.SetObject(23, "<< /Names [(b) [3 0 R /Fit] (a) 30 0 R] /Limits [(a) (b)] >>");
    pdf.SetObject(30, "<< /D [3 0 R /FitH 700] >>");
    CPDF_File& file = pdf.Open();
    auto names = LoadNames(file);
    const CPDF_Name_Tree& dests = names->GetTree(CPDF_Names::kDests);
    EXPECT_EQ(Keys(dests), (std::vector<std::string>{"a", "b", "c", "z"}));
    EXPECT_EQ(ValueOf(dests, "a"), "30 0 R");
    EXPECT_EQ(ValueOf(dests, "b"), "[3 0 R /Fit]");
    EXPECT_EQ(ValueOf(dests, "nothing"), "(none)");

    const auto out = pdf.Folder() / "out.pdf";
    ASSERT_TRUE(ZelkTest::SaveWithNames(file, *names, out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    EXPECT_EQ(ZelkTest::QpdfStructure(out), ZelkTest::QpdfStructure(pdf.Path()));
    // One node, no Kids, no Limits, the keys in order.
    auto reread = ZelkTest::Open(out.string());
    const auto* catalog = ObjectCast<PDFObjectDictionary>(
        reread->file.LoadObjByRef(*ObjectCast<PDFObjectReference>(reread->file.GetXrefTable()->GetRoot()))
            .get());
    const auto* namesDictionary = ObjectCast<PDFObjectDictionary>(
        reread->file.LoadObjByRef(*ObjectCast<PDFObjectReference>(catalog->Get("Names"))).get());
    std::shared_ptr<PDFObject> node =
        reread->file.LoadObjByRef(*ObjectCast<PDFObjectReference>(namesDictionary->Get("Dests")));
    EXPECT_EQ(ZelkTest::Written(*node),
              "<</Names[(a) 30 0 R (b) [3 0 R /Fit] (c) [3 0 R /XYZ 0 0 0] (z) 30 0 R]>>");
}

// Trees a file can use to make a reader loop, recurse without end or do work without end: each
// is read to an end, keeping what it can reach.
TEST(CPDF_Name_Tree, HostileTreesEndAndKeepWhatTheyReach)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, std::string>> objects; // the tree's root is object 20
        std::vector<std::string> keys;
    };
    std::string deep;
    std::vector<std::pair<int, std::string>> deepChain;
    for (int n = 20; n < 220; ++n)
        deepChain.emplace_back(n, "<< /Kids [" + std::to_string(n + 1) + " 0 R] >>");
    deepChain.emplace_back(220, "<< /Names [(deep) 1] >>");
    std::vector<std::pair<int, std::string>> shallowChain;
    for (int n = 20; n < 30; ++n)
        shallowChain.emplace_back(n, "<< /Kids [" + std::to_string(n + 1) + " 0 R] >>");
    shallowChain.emplace_back(30, "<< /Names [(ten) 1] >>");
    std::string manyKids;
    for (int n = 0; n < 2000; ++n)
        manyKids += "21 0 R ";

    const std::vector<Case> cases = {
        {"a Kids cycle through an ancestor",
         {{20, "<< /Kids [21 0 R] >>"}, {21, "<< /Kids [20 0 R 22 0 R] >>"}, {22, "<< /Names [(k) 1] >>"}},
         {"k"}},
        {"a node that is its own kid",
         {{20, "<< /Kids [20 0 R 21 0 R] >>"}, {21, "<< /Names [(k) 1] >>"}},
         {"k"}},
        {"a chain deeper than the cap", deepChain, {}},
        {"a chain of ten levels", shallowChain, {"ten"}},
        {"one node shared two thousand times at two levels",
         {{20, "<< /Kids [" + manyKids + "] >>"},
          {21, "<< /Kids [" + manyKids + "22 0 R] >>"},
          {22, "<< /Names [(k) 1] >>"}},
         {"k"}},
        {"an odd Names array", {{20, "<< /Names [(a) 1 (b) 2 (c)] >>"}}, {"a", "b"}},
        {"a key given by reference to an integer or a string",
         {{20, "<< /Names [25 0 R 1 26 0 R 2 27 0 R 3] >>"}, {25, "7"}, {26, "(r)"}, {27, "<6869>"}},
         {"hi", "r"}},
        {"huge Limits and Names beside Kids",
         {{20, "<< /Limits [(a) (" + std::string(100000, 'z') + ")] /Names [(n) 1] /Kids [21 0 R] >>"},
          {21, "<< /Names [(kid) 1] >>"}},
         {"n"}},
        {"Kids and Names of the wrong kind",
         {{20, "<< /Kids [21 0 R 22 0 R 5 (x) 23 0 R] >>"},
          {21, "<< /Names 4 >>"},
          {22, "<< /Kids 9 >>"},
          {23, "<< /Names [(k) 1] >>"}},
         {"k"}},
        {"a root that is no dictionary", {{20, "[(k) 1]"}}, {}},
        {"a key read twice", {{20, "<< /Names [(k) 1 (k) 2] >>"}}, {"k"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StructureFile pdf("/Names << /JavaScript 20 0 R >>");
        for (const auto& [number, body] : c.objects)
            pdf.SetObject(number, body);
        CPDF_File& file = pdf.Open();
        auto names = LoadNames(file);
        EXPECT_EQ(Keys(names->GetTree(CPDF_Names::kJavaScript)), c.keys);
    }
}

// The trees are read at their first use, so the error comes with the first look-up, and again
// with the next: a failed read leaves nothing half read behind.
TEST(CPDF_Name_Tree, ADirectKeyThatIsNoStringEndsTheLoad)
{
    StructureFile pdf("/Names << /Dests << /Names [(a) 1 /b 2] >> /JavaScript << /Names [(j) 3] >> >>");
    CPDF_File& file = pdf.Open();
    std::unique_ptr<CPDF_Names> names;
    ZelkTest::RaisedError none = ZelkTest::CatchEngineError([&] { names = LoadNames(file); });
    EXPECT_EQ(none.code, -1);
    ASSERT_TRUE(names);
    for (int use = 0; use < 2; ++use) {
        ZelkTest::RaisedError error =
            ZelkTest::CatchEngineError([&] { names->GetTree(CPDF_Names::kDests).Find(CAString("a")); });
        EXPECT_EQ(error.code, 15);
        EXPECT_TRUE(error.HasLine("Message: Object type must be literal or hex string"));
    }
    // The other trees do not suffer from it.
    EXPECT_EQ(ValueOf(names->GetTree(CPDF_Names::kJavaScript), "j"), "3");
}

// Keys are the bytes the file holds: é in PDFDocEncoding, é in UTF-16BE and é's UTF-8 bytes are
// three keys, and each is written back with its own bytes; a UTF-16BE key stays UTF-16BE.
TEST(CPDF_Name_Tree, KeysKeepTheirBytesThroughASave)
{
    const std::string pdfDoc = "\xE9t\xE9";
    const std::string utf16 = std::string("\xFE\xFF\x00\xE9\x00t\x00\xE9", 8);
    const std::string utf8 = "\xC3\xA9t\xC3\xA9";
    const std::string utf16Ascii = std::string("\xFE\xFF\x00"
                                               "A",
                                               4);
    StructureFile pdf("/Names << /EmbeddedFiles 20 0 R >>");
    pdf.SetObject(20, "<< /Names [" + ZelkTest::HexString(pdfDoc) + " 1 " + ZelkTest::HexString(utf16) +
                          " 2 " + ZelkTest::HexString(utf8) + " 3 " + ZelkTest::HexString(utf16Ascii) +
                          " 4 (\\200x) 5] >>");
    CPDF_File& file = pdf.Open();
    auto names = LoadNames(file);
    CPDF_Name_Tree& tree = names->GetTree(CPDF_Names::kEmbeddedFiles);
    // Unsigned byte order: 0x80 and above after ASCII, FE FF last.
    const std::vector<std::string> expected{"\x80x", utf8, pdfDoc, utf16Ascii, utf16};
    EXPECT_EQ(Keys(tree), expected);
    EXPECT_EQ(ValueOf(tree, pdfDoc), "1");
    EXPECT_EQ(ValueOf(tree, utf16), "2");
    EXPECT_EQ(ValueOf(tree, utf8), "3");
    // A key made from text is its PDF text string: PDFDocEncoding where the text fits.
    EXPECT_EQ(CPDF_Name_Tree::KeyFromText(CUString(u"été")).Str(), pdfDoc);
    EXPECT_EQ(CPDF_Name_Tree::KeyFromText(CUString(u"Ж")).Str(), std::string("\xFE\xFF\x04\x16", 4));
    EXPECT_TRUE(CPDF_Name_Tree::TextOfKey(CAString(utf16)) == CUString(u"été"));
    tree.Set(CPDF_Name_Tree::KeyFromText(CUString(u"été")), std::make_shared<PDFObjectInt>(9));
    EXPECT_EQ(ValueOf(tree, pdfDoc), "9");
    EXPECT_EQ(tree.Count(), 5);

    const auto out = pdf.Folder() / "out.pdf";
    ASSERT_TRUE(ZelkTest::SaveWithNames(file, *names, out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    auto reread = ZelkTest::Open(out.string());
    auto again = LoadNames(reread->file);
    EXPECT_EQ(Keys(again->GetTree(CPDF_Names::kEmbeddedFiles)), expected);
    EXPECT_EQ(ValueOf(again->GetTree(CPDF_Names::kEmbeddedFiles), pdfDoc), "9");
}

TEST(CPDF_Names, OnlyTreesWithEntriesAreWrittenAndNoneGivesNoNamesDictionary)
{
    StructureFile pdf("/Names << /JavaScript << /Names [] >> /Dests << /Names [(d) [3 0 R /Fit]] >> "
                      "/Foo << /Names [(f) 1] >> >>");
    CPDF_File& file = pdf.Open();
    auto names = LoadNames(file);
    std::shared_ptr<PDFObjectReference> saved = names->Save();
    ASSERT_TRUE(saved);
    std::shared_ptr<PDFObject> written = file.LoadObjByRef(*saved);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(written.get());
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->Count(), 1);
    EXPECT_TRUE(ObjectCast<PDFObjectReference>(dictionary->Get("Dests")));

    // Cleared, as the document clears a tree before refilling it: nothing to write.
    names->GetTree(CPDF_Names::kDests).Clear();
    EXPECT_EQ(names->Save(), nullptr);

    // A document without Names, or whose Names leads to no object, gains one as soon as a tree
    // holds an entry.
    StructureFile dangling("/Names 99 0 R");
    CPDF_File& danglingFile = dangling.Open();
    EXPECT_EQ(LoadNames(danglingFile)->Save(), nullptr);
    StructureFile bare;
    CPDF_File& bareFile = bare.Open();
    auto none = LoadNames(bareFile);
    EXPECT_EQ(none->Save(), nullptr);
    none->GetTree(CPDF_Names::kJavaScript).Set(CAString("init"), std::make_shared<PDFObjectReference>(3, 0));
    const auto out = bare.Folder() / "out.pdf";
    ASSERT_TRUE(ZelkTest::SaveWithNames(bareFile, *none, out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out), "");
    EXPECT_NE(ZelkTest::QpdfStructure(out).find("tree\tJavaScript\tu:init\t\"3 0 R\"\n"), std::string::npos);
}

// The real files with name trees: every tree is read whole, and after a save through the writer
// the file is sound and its trees and labels hold what the input's did, as qpdf reads them.
class CPDF_Names_Corpus : public ::testing::TestWithParam<ZelkTest::CorpusFile>
{
};

TEST_P(CPDF_Names_Corpus, TreesSurviveASave)
{
    const ZelkTest::CorpusFile& entry = GetParam();
    const std::optional<std::string> password = ZelkTest::CorpusFile::Password(entry.userPassword);
    const std::string path = ZelkTest::CorpusPath(entry);
    std::unique_ptr<ZelkTest::OpenFile> open = ZelkTest::OpenCorpusFile(entry);
    if (!open)
        GTEST_SKIP() << "the reader refuses this file";
    const std::string before = ZelkTest::QpdfStructure(path, password.value_or(""));
    ASSERT_EQ(before.rfind("failed", 0), std::string::npos) << before;
    auto names = LoadNames(open->file);
    for (int32_t tree = 0; tree < CPDF_Names::kTreeCount; ++tree) {
        const std::string prefix = std::string("tree\t") + CPDF_Names::KeyOf(CPDF_Names::Tree(tree)) + "\t";
        int32_t listed = 0;
        for (size_t at = before.find(prefix); at != std::string::npos; at = before.find(prefix, at + 1))
            ++listed;
        EXPECT_EQ(names->GetTree(CPDF_Names::Tree(tree)).Count(), listed) << prefix;
    }

    ZelkTest::ScratchFolder folder("names-corpus");
    const auto out = folder / "out.pdf";
    ASSERT_TRUE(ZelkTest::SaveWithNames(open->file, *names, out));
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out, password.value_or("")), "");
    EXPECT_EQ(ZelkTest::QpdfStructure(out, password.value_or("")), before);
}

INSTANTIATE_TEST_SUITE_P(Files, CPDF_Names_Corpus,
                         ::testing::ValuesIn(ZelkTest::SoundCorpusFilesTagged({"named-dests", "page-labels",
                                                                               "embedded-files"})),
                         [](const auto& info) { return info.param.testName; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CPDF_Names_Corpus);
