// The signature widget's wrapper: the signed revision's file name built from the title, kept inside
// the temporary folder whatever the title holds, and the revision written there read-only (again
// over an earlier copy) and opened, from a file signed twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/interactive/widgets/core/GUISignatureWidgetAnnotation.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/objects/startup/PDFZelk.h"
#include "tests/app/interactive/widgets/WidgetFixtures.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using Zelk::CUString;
using Zelk::Gui::GUISignatureWidgetAnnotation;

TEST(SignatureWidget, TheSignedRevisionsNameStaysInTheFolder)
{
    EXPECT_EQ(CUString(GUISignatureWidgetAnnotation::FormatRevisionOf(1, 2)).ToUtf8(), "1 of 2");
    struct Case
    {
        const char16_t* title;
        const char* path;
    };
    const Case cases[] = {
        {u"report", "/tmp/z/report(Revision 1 of 2).pdf"},
        {u"a/b", "/tmp/z/a_b(Revision 1 of 2).pdf"},
        {u"../../etc/x", "/tmp/z/.._.._etc_x(Revision 1 of 2).pdf"},
    };
    for (const Case& c : cases) {
        const std::string path =
            CUString(GUISignatureWidgetAnnotation::SignedRevisionPath(u"/tmp/z", c.title, 1, 2)).ToUtf8();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(fs::path(path).parent_path(), fs::path("/tmp/z"));
    }
}

TEST(SignatureWidget, TheSignedRevisionIsWrittenReadOnlyAndOpened)
{
    ZelkTest::ScratchFolder folder("signature-widget");
    const fs::path copy = folder.Path() / "report.pdf";
    fs::copy_file(
        fs::path(ZELK_CORPUS_DIR) / "MatthiasValvekens_pyHanko/minimal-signed-twice-no-sig-type.pdf", copy);
    ZelkTest::ScriptedDocument document(ZelkTest::ScriptHostForTests(), copy.string());
    ZelkTest::FakeWidgetHost host(document);
    host.LayOut({0});
    Zelk::Gui::GUIWidgetAnnotationsManager widgets(host);
    widgets.BuildWrappers();
    std::vector<GUISignatureWidgetAnnotation*> signatures;
    for (const auto& wrapper : widgets.GetWrappers())
        if (auto* signature = dynamic_cast<GUISignatureWidgetAnnotation*>(wrapper.get()))
            signatures.push_back(signature);
    ASSERT_FALSE(signatures.empty());
    GUISignatureWidgetAnnotation& first = *signatures.front();
    ASSERT_NE(first.GetSignatureValidator(), nullptr);
    const auto [revision, revisions] = first.GetSignatureValidator()->GetRevision();
    ASSERT_GT(revision, 0);

    const std::string temp = CUString(Zelk::PDFZelk::GetTempDirectory()).ToUtf8();
    const std::string path = CUString(first.GetSignedRevisionPath()).ToUtf8();
    EXPECT_EQ(fs::path(path).filename().string(),
              "report(Revision " +
                  CUString(GUISignatureWidgetAnnotation::FormatRevisionOf(revision, revisions)).ToUtf8() +
                  ").pdf");
    EXPECT_EQ(fs::weakly_canonical(fs::path(path).parent_path()), fs::weakly_canonical(temp));

    // Written twice: the second replaces the read-only first; opened when asked.
    for (bool open : {false, true}) {
        EXPECT_EQ(CUString(first.SaveSignedRevision(open)).ToUtf8(), path);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
        EXPECT_FALSE(fs::exists(path + ".part"));
    }
    EXPECT_EQ(host.opened, std::vector<std::string>{path});
    // The revision is the file up to the end of the signed range: a prefix of the signed file.
    std::ifstream whole(copy, std::ios::binary), part(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(whole)), {});
    const std::string signedPart((std::istreambuf_iterator<char>(part)), {});
    EXPECT_FALSE(signedPart.empty());
    EXPECT_TRUE(all.starts_with(signedPart));

    // A view that cannot open it: no path.
    host.opens = false;
    EXPECT_TRUE(first.SaveSignedRevision(true).empty());
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, ignored);
    fs::remove(path, ignored);
}
