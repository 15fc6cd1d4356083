#include <gtest/gtest.h>

#include <string>

#include "engine/interactive/annotations/Annotation.h"
#include "tests/engine/interactive/annotations/AnnotationFixtures.h"
#include "tests/support/ContentPictures.h"

// Appearances drawn onto their rectangles beside mutool's drawing of the same page: forms with a
// turned, moved matrix and a box away from the origin, scaled unevenly onto Rect; hidden
// annotations left out, or drawn at half opacity when hidden ones are shown; appearances without
// area drawn as nothing.

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr int kPageWidth = 200;
constexpr int kPageHeight = 150;
constexpr int kDpi = 72;

// A file of one annotation (object 20, flags as given) whose normal appearance is form 5 of the
// box, matrix and content given; the form's resources have an ExtGState G0 of half opacity.
std::map<int, std::string> OneAnnotation(const std::string& box, const std::string& matrix,
                                         const std::string& content, int flags,
                                         const std::string& rect = "[40 30 120 70]")
{
    const std::string form = "<< /Type /XObject /Subtype /Form /BBox " + box + " /Matrix " + matrix +
                             " /Resources << /ExtGState << /G0 << /ca 0.5 /CA 0.5 >> >> >> /Length " +
                             std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    return {{5, form},
            {20, "<< /Type /Annot /Subtype /Square /Rect " + rect + " /F " + std::to_string(flags) +
                     " /AP << /N 5 0 R >> >>"}};
}

// Two squares side by side in the box [5 5 45 25], red and blue.
const std::string kSquares = "1 0 0 rg 5 5 20 20 re f 0 0 1 rg 25 5 20 20 re f";
// The same at half opacity.
const std::string kHalfSquares = "/G0 gs " + kSquares;
// A quarter turn and a move.
const std::string kTurned = "[0 1 -1 0 30 10]";

// The file's annotation 20 drawn as the page shows it, onto a white page.
Picture DrawnAnnotation(AnnotatedFile& file, bool showHidden)
{
    PlainAnnotation annotation(file.document);
    EXPECT_TRUE(annotation.Load(*file.Dictionary(20), nullptr));
    AnnotationElement element(annotation, showHidden);
    return DrawElementsPicture(element, kPageWidth, kPageHeight, kDpi);
}

Picture Mutool(AnnotatedFile& file)
{
    return MutoolPicture(file.path, kDpi);
}

void ExpectSame(const Picture& ours, const Picture& theirs, const std::string& name)
{
    std::string where;
    EXPECT_EQ(UnmatchedPixels(ours, theirs, name, where), 0) << name << ": see " << where;
}

bool IsBlank(const Picture& picture)
{
    for (uint8_t byte : picture.bytes)
        if (byte != 255)
            return false;
    return !picture.bytes.empty();
}

} // namespace

TEST(AnnotationDrawing, TheFormsBoxIsFittedOntoRectAsMutoolDrawsIt)
{
    const struct
    {
        const char* name;
        std::string box;
        std::string matrix;
        std::string rect;
    } cases[] = {
        {"turned and moved", "[5 5 45 25]", kTurned, "[40 30 120 70]"},
        {"plain box away from the origin", "[5 5 45 25]", "[1 0 0 1 0 0]", "[40 30 120 70]"},
        {"moved", "[5 5 45 25]", "[1 0 0 1 -20 35]", "[30 80 190 90]"},
        {"mirrored and scaled", "[5 5 45 25]", "[-2 0 0 0.5 100 -3]", "[120 70 40 30]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotatedFile file(OneAnnotation(c.box, c.matrix, kSquares, 0, c.rect), "[20 0 R]", "[0 0 200 150]");
        ASSERT_TRUE(file.opened);
        const Picture ours = DrawnAnnotation(file, false);
        EXPECT_FALSE(IsBlank(ours));
        ExpectSame(ours, Mutool(file), std::string("annotation-fit-") + c.name);
    }
}

// Hidden (2) and not viewed (0x20) annotations are left out unless hidden ones are shown; then
// they are drawn at half opacity, as the same appearance drawn at half opacity by mutool.
TEST(AnnotationDrawing, HiddenAnnotationsAreLeftOutOrDrawnAtHalfOpacity)
{
    AnnotatedFile half(OneAnnotation("[5 5 45 25]", kTurned, kHalfSquares, 0), "[20 0 R]", "[0 0 200 150]");
    ASSERT_TRUE(half.opened);
    const Picture halfPicture = Mutool(half);
    EXPECT_FALSE(IsBlank(halfPicture));
    AnnotatedFile full(OneAnnotation("[5 5 45 25]", kTurned, kSquares, 4), "[20 0 R]", "[0 0 200 150]");
    ASSERT_TRUE(full.opened);
    const Picture fullPicture = Mutool(full);

    for (int flags : {2, 0x20, 0x22}) {
        SCOPED_TRACE(flags);
        AnnotatedFile file(OneAnnotation("[5 5 45 25]", kTurned, kSquares, flags), "[20 0 R]",
                           "[0 0 200 150]");
        ASSERT_TRUE(file.opened);
        const Picture hidden = DrawnAnnotation(file, false);
        EXPECT_TRUE(IsBlank(hidden));
        ExpectSame(hidden, Mutool(file), "annotation-hidden-" + std::to_string(flags));
        ExpectSame(DrawnAnnotation(file, true), halfPicture, "annotation-shown-" + std::to_string(flags));
    }
    // A visible annotation is drawn whole whether hidden ones are shown or not.
    ExpectSame(DrawnAnnotation(full, true), fullPicture, "annotation-visible-shown");
    ExpectSame(DrawnAnnotation(full, false), fullPicture, "annotation-visible");
}

// A box or rectangle without width or height gives no finite scale: nothing is drawn (and the
// canvas stays usable for what follows).
TEST(AnnotationDrawing, AnAppearanceWithoutAreaDrawsNothing)
{
    const struct
    {
        const char* box;
        const char* rect;
    } cases[] = {{"[5 5 5 25]", "[40 30 120 70]"},
                 {"[5 5 45 5]", "[40 30 120 70]"},
                 {"[5 5 45 25]", "[40 30 40 70]"},
                 {"[5 5 45 25]", "[40 30 120 30]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.rect);
        AnnotatedFile file(OneAnnotation(c.box, "[1 0 0 1 0 0]", kSquares, 0, c.rect), "[20 0 R]",
                           "[0 0 200 150]");
        ASSERT_TRUE(file.opened);
        EXPECT_TRUE(IsBlank(DrawnAnnotation(file, false)));
    }
}
