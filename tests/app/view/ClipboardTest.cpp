// The clipboard against another program on the same X server: xclip reads what the view put
// there (Unicode text, the RTF copy under "text/rtf", a picture as PNG) and puts text the view
// reads back. xclip runs while the test pumps the toolkit's events, which serves the selection.
#include "app/view/ViewClipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/commands/core/services/DocumentView.h"
#include "engine/content/images/Image.h"
#include "engine/objects/base/UString.h"
#include "tests/support/EventPump.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

bool HaveXclip()
{
    return RunProcess({"sh", "-c", "command -v xclip"}).exitCode == 0;
}

// Runs the program while the event loop goes on serving the clipboard.
ProcessResult RunPumping(const std::vector<std::string>& arguments)
{
    auto running = std::async(std::launch::async, [arguments] { return RunProcess(arguments, 20); });
    PumpUntil([&] { return running.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    return running.get();
}

ProcessResult ReadClipboard(const std::string& target)
{
    return RunPumping({"xclip", "-o", "-selection", "clipboard", "-t", target});
}

} // namespace

TEST(Clipboard, TextAndRichTextReachAnotherProgramAndBack)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip not installed";
    const std::u16string text = u"Grüße – Ωμέγα – 日本";
    const std::u16string rtf = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\f0 Gr\\u252?\\u223?e}";
    const struct
    {
        const char* name;
        std::u16string rtf;
    } cases[] = {{"with rich text", rtf}, {"text alone", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gui::SetClipboardText(text, c.rtf);
        const ProcessResult plain = ReadClipboard("UTF8_STRING");
        ASSERT_EQ(plain.exitCode, 0) << plain.errorOutput;
        EXPECT_EQ(plain.output, CUString(text).ToUtf8());
        const ProcessResult targets = ReadClipboard("TARGETS");
        ASSERT_EQ(targets.exitCode, 0) << targets.errorOutput;
        if (c.rtf.empty()) {
            EXPECT_EQ(targets.output.find("text/rtf"), std::string::npos) << targets.output;
        } else {
            const ProcessResult rich = ReadClipboard("text/rtf");
            ASSERT_EQ(rich.exitCode, 0) << rich.errorOutput;
            EXPECT_EQ(rich.output, CUString(c.rtf).ToUtf8());
        }
        EXPECT_EQ(Gui::GetClipboardKind(), App::kClipboardUnicodeText);
        EXPECT_EQ(Gui::GetClipboardText(), text);
    }

    // Text another program put there, up to its first NUL.
    const ProcessResult put = RunPumping(
        {"sh", "-c",
         "printf 'from xclip \\316\\251\\000tail' | xclip -i -selection clipboard >/dev/null 2>&1"});
    ASSERT_EQ(put.exitCode, 0);
    // Asked once xclip holds the clipboard (xclip itself says so), not polled: a reply that
    // arrives after a request gave up would find the request gone.
    PumpUntil([&] { return ReadClipboard("UTF8_STRING").output.rfind("from xclip", 0) == 0; },
              std::chrono::seconds(10));
    const std::u16string read = Gui::GetClipboardText();
    EXPECT_EQ(read, u"from xclip Ω");
    EXPECT_EQ(Gui::GetClipboardKind(), App::kClipboardUnicodeText);
    // Taken back, so that xclip ends.
    Gui::SetClipboardText(u"done", u"");
}

TEST(Clipboard, APictureIsOfferedAsPng)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip not installed";
    // Four pixels of different colours in a 2 x 2 picture, then grown to 40 x 30 by blocks.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFC8C8C8u};
    std::shared_ptr<Image> image = Image::CreateBlank(40, 30);
    ASSERT_TRUE(image);
    {
        const LockedBits bits = image->LockBits(true, PixelFormat::Argb32);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                std::memcpy(bits.scan0 + y * bits.stride + 4 * x, &colours[(y >= 15) * 2 + (x >= 20)], 4);
        image->UnlockBits();
    }
    Gui::CopyBitmapToClipboard(*image);
    EXPECT_EQ(Gui::GetClipboardKind(), App::kClipboardBitmap);

    ScratchFolder folder("clipboard");
    const std::string png = (folder.Path() / "pasted.png").string();
    const ProcessResult saved =
        RunPumping({"sh", "-c", "xclip -o -selection clipboard -t image/png > '" + png + "'"});
    ASSERT_EQ(saved.exitCode, 0) << saved.errorOutput;
    RgbPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(png, picture, error)) << error;
    ASSERT_EQ(picture.width, 40);
    ASSERT_EQ(picture.height, 30);
    const struct
    {
        int32_t x, y;
        uint32_t argb;
    } probes[] = {{0, 0, colours[0]},   {39, 0, colours[1]},  {0, 29, colours[2]},
                  {39, 29, colours[3]}, {19, 14, colours[0]}, {20, 15, colours[3]}};
    for (const auto& p : probes) {
        const uint8_t* rgb = picture.Pixel(p.x, p.y);
        EXPECT_EQ((rgb[0] << 16) | (rgb[1] << 8) | rgb[2], static_cast<int>(p.argb & 0xFFFFFFu))
            << p.x << "," << p.y;
    }
    const std::shared_ptr<Image> back = Gui::GetClipboardBitmap();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWidth(), 40u);
    EXPECT_EQ(back->GetHeight(), 30u);
}
