// The band's output names from page names, and the browser events the helper's sink answers.
#include <gtest/gtest.h>

#include <string>

#include "shell/iebho/PDFHelperBHO.h"
#include "shell/ietoolbar/PDFIEConverter.h"

using namespace Zelk::Shell;

TEST(BandOutputName, DroppedCharactersCutAndTheExtension)
{
    const std::u16string long300(300, u'x');
    const struct
    {
        const char* name;
        std::u16string page;
        std::u16string file;
    } cases[] = {
        {"dropped, not replaced", u"a/b:c?d", u"abcd.pdf"},
        {"every reserved character", u"\"q*u/o:t<e>s?\\|", u"quotes.pdf"},
        {"control characters", u"tab\there\nnow\x7f", u"tabherenow.pdf"},
        {"cut at 260 units first", long300, std::u16string(260, u'x') + u".pdf"},
        // The cut comes before the drop: the reserved characters inside the first 260 go too.
        {"cut, then dropped", std::u16string(259, u'y') + u"::zz", std::u16string(259, u'y') + u".pdf"},
        {"nothing left", u"\"*:<>?|", u""},
        {"empty", u"", u""},
        {"kept as it is", u"Quarterly Report", u"Quarterly Report.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeOutputFileName(c.page), c.file) << c.name;
}

TEST(HelperEvents, TheSinkAnswersItsFifteenEventsOnly)
{
    for (const int32_t id : {104, 105, 106, 113, 250, 252, 253, 262, 263, 264, 265, 266, 267, 270, 273})
        EXPECT_TRUE(IsHandledBrowserEvent(id)) << id;
    for (const int32_t id : {0, 102, 251, 259, 271, 1000})
        EXPECT_FALSE(IsHandledBrowserEvent(id)) << id;
}
