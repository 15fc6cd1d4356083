// Where a conversion puts the PDF, and how a version text gives its major version.
#include <gtest/gtest.h>

#include "office/addin/AddinBuild.h"
#include "platform/codepage/CodePage.h"

using namespace Zelk::Addin;

// The folder and the name go in separately, so "v2.1" keeps its dot while "notes.v3.docx" loses
// only ".docx" and gives "v2.1/notes.v3.pdf". A slash is put between them unless the folder is
// empty or already ends in one.
TEST(OutputPathTest, OnlyTheFileNameIsCutAtItsLastDot)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* name;
        const char* expected;
    };
    for (const Case& c : {
             Case{u"C/docs", u"report.docx", "C/docs/report.pdf"},
             Case{u"v2.1", u"notes.v3.docx", "v2.1/notes.v3.pdf"},
             // A dot in the folder is no extension.
             Case{u"my.docs", u"readme", "my.docs/readme.pdf"},
             Case{u"", u"Document1", "Document1.pdf"},
             Case{u"", u"Budget.xlsx", "Budget.pdf"},
             Case{u"/home/a/", u"x.ppt", "/home/a/x.pdf"},
         })
        EXPECT_EQ(Zelk::Platform::WideToAnsi(OutputPathFor(c.path, c.name)), c.expected)
            << Zelk::Platform::WideToAnsi(c.path) << " + " << Zelk::Platform::WideToAnsi(c.name);
}

// The rules differ only for texts with several dots: "11.0.6568.5000" gives "11" by the first and
// "11.0.6568" by the last. Without a dot the whole text is the result.
TEST(OutputPathTest, MajorVersionByTheBuildsRule)
{
    EXPECT_EQ(MajorVersion("11.0.6568.5000", VersionRule::FirstDot), "11");
    EXPECT_EQ(MajorVersion("11.0.6568.5000", VersionRule::LastDot), "11.0.6568");
    EXPECT_EQ(MajorVersion("12.0", VersionRule::LastDot), "12");
    EXPECT_EQ(MajorVersion("11", VersionRule::LastDot), "11");
    EXPECT_EQ(MajorVersion("", VersionRule::FirstDot), "");
}
