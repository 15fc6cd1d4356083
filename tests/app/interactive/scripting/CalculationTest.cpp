// The form's calculation pass run by the document over a real form with scripts.
#include <gtest/gtest.h>

#include "tests/app/interactive/scripting/ScriptEval.h"

using namespace ZelkTest;

TEST(Calculation, FieldsTakeWhatTheirScriptsComputed)
{
    ScriptedDocument document(ScriptHostForTests(), FormPath("calc"));
    document.Core().RunCalculations();
    EXPECT_EQ(document.Value("answer"), "42");
    // rc false: the field keeps its value.
    EXPECT_EQ(document.Value("refused"), "keep");
    // A script that sets the value only when its condition holds leaves it otherwise.
    EXPECT_EQ(document.Value("conditional"), "old");
    // A script stored as UTF-16 arrives whole; one in PDFDocEncoding is read as such (0x80 is a
    // bullet).
    EXPECT_EQ(document.Field("utf16").GetValue().Str(), u"Zo\u00eb");
    EXPECT_EQ(document.Field("pdfdoc").GetValue().Str(), u"\u2022");
    // The global "event" is gone again.
    EXPECT_EQ(Eval(document, "typeof event"), "undefined");
}
