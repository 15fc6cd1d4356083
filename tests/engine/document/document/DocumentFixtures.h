#pragma once
// Documents for the document tests: one that counts its password requests and answers them with
// a password given, a window stand-in that counts its repaints, small files of pages, and the
// pages of a file as pdfinfo reads them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/CairoHandles.h"
#include "engine/content/images/Image.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/document/RenderTarget.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

// A document whose password request is counted and tries the password given (none: declines).
class CountingDocument : public Zelk::Document
{
public:
    explicit CountingDocument(std::optional<std::string> password = std::nullopt)
        : m_password(std::move(password))
    {
    }
    bool RequestPassword() override
    {
        ++requests;
        // Nothing may have been decrypted yet: the security record still has no key.
        keyBeforeRequest = !GetSecurity().GetKey().IsEmpty();
        if (!m_password)
            return false;
        const Zelk::CAString password(*m_password);
        return GetSecurity().CheckUserPassword(password) || GetSecurity().CheckOwnerPassword(password);
    }
    bool Open(const std::filesystem::path& path)
    {
        return Load(WidePath(path), Zelk::DocumentInfoDefaults{});
    }

    int requests = 0;
    bool keyBeforeRequest = false;

private:
    std::optional<std::string> m_password;
};

// A window of 1000 × 1000 pixels whose page scale is 1 (72 pixels per inch shown at 96 logical
// pixels per inch), counting the repaints it is asked for from any thread.
class CountingTarget final : public Zelk::RenderTarget
{
public:
    CountingTarget() : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 1000)) {}
    int32_t GetDeviceCaps(Zelk::DeviceCap cap) const override
    {
        switch (cap) {
        case Zelk::DeviceCap::HorzRes:
        case Zelk::DeviceCap::VertRes:
            return 1080;
        case Zelk::DeviceCap::HorzSize:
        case Zelk::DeviceCap::VertSize:
            return 381;
        case Zelk::DeviceCap::LogPixelsX:
        case Zelk::DeviceCap::LogPixelsY:
            return 96;
        }
        return 0;
    }
    cairo_surface_t* GetSurface() const override { return m_surface.get(); }
    void Invalidate() override
    {
        std::lock_guard lock(m_mutex);
        ++m_invalidations;
        m_changed.notify_all();
    }
    int Invalidations() const
    {
        std::lock_guard lock(m_mutex);
        return m_invalidations;
    }
    // Waits (at most a minute, so that a fault fails rather than hangs) for the count to reach n.
    bool WaitFor(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_invalidations >= n; });
    }

private:
    Zelk::CairoSurface m_surface;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_invalidations = 0;
};

// A file of pages of the given media boxes, each filled red, under one Pages node.
inline std::filesystem::path PagesPdf(const std::filesystem::path& folder, int count,
                                      const std::string& mediaBox = "[0 0 200 100]")
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < count; ++i) {
        const int number = 10 + 2 * i;
        pdf.SetObject(number, "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Contents " +
                                  std::to_string(number + 1) + " 0 R /Resources << >> >>");
        pdf.SetStream(number + 1, "", "1 0 0 rg 0 0 200 100 re f");
        kids += std::to_string(number) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    const auto path = folder / "pages.pdf";
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// A page as pdfinfo gives it: its size in points and its rotation.
struct PeerPage
{
    double width = 0, height = 0;
    int rotation = 0;
};

// pdfinfo's pages 1 to last (and, when asked, its page count, -1 when it gives none).
inline std::vector<PeerPage> PdfinfoPages(const std::filesystem::path& path, int last, int* count = nullptr)
{
    const ProcessResult result =
        RunProcess({"pdfinfo", "-f", "1", "-l", std::to_string(last), path.string()}, 60);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::vector<PeerPage> pages(static_cast<size_t>(last));
    std::smatch match;
    if (count)
        *count = std::regex_search(result.output, match, std::regex(R"(Pages:\s+(\d+))"))
                     ? std::stoi(match[1])
                     : -1;
    const std::regex size(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
    const std::regex rot(R"(Page\s+(\d+) rot:\s+(-?\d+))");
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), size);
         it != std::sregex_iterator(); ++it)
        if (const size_t index = std::stoul((*it)[1]) - 1; index < pages.size())
            pages[index] = {std::stod((*it)[2]), std::stod((*it)[3]), pages[index].rotation};
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), rot);
         it != std::sregex_iterator(); ++it)
        if (const size_t index = std::stoul((*it)[1]) - 1; index < pages.size())
            pages[index].rotation = std::stoi((*it)[2]);
    return pages;
}

// The page drawn at the resolution onto a white image of its size (through Draw, or as an export
// draws it); its pixels as bytes (empty without the page).
inline std::string DrawPageBytes(Zelk::Document& document, int32_t index, float dpi, bool forExport = false)
{
    // An export drawing finds the page as it is, so that it may give it up again afterwards.
    Zelk::Page* page = !forExport                        ? document.GetPage(index)
                       : index < document.GetPageCount() ? document.GetPageList().PageAt(index)
                                                         : nullptr;
    if (!page)
        return {};
    const Zelk::Extent size = page->GetTurnedPageBoxSize();
    auto image = Zelk::Image::Create(static_cast<int32_t>(std::lround(size.width * dpi / 72.0f)),
                                     static_cast<int32_t>(std::lround(size.height * dpi / 72.0f)),
                                     Zelk::PixelFormat::Argb32);
    {
        Zelk::CairoCanvas canvas(image);
        canvas.Clear(0xFFFFFFFFu);
        document.DrawAtResolution(index, &canvas, dpi, forExport);
    }
    Zelk::ImageBitsLock bits(*image, false);
    std::string bytes;
    for (uint32_t y = 0; y < image->GetHeight(); ++y)
        bytes.append(reinterpret_cast<const char*>(bits.Row(static_cast<int32_t>(y))), image->GetWidth() * 4);
    return bytes;
}

// The text runs of the page's top-level text objects, in order.
inline std::vector<Zelk::CPhrase*> RunsOf(Zelk::Page& page)
{
    std::vector<Zelk::CPhrase*> runs;
    Zelk::PageElementSequence& elements = page.GetElements();
    for (int32_t i = 0; i < elements.Count(); ++i)
        if (auto* text = dynamic_cast<Zelk::TextObject*>(elements.At(i)))
            for (const auto& run : text->GetPhrases())
                runs.push_back(run.get());
    return runs;
}

} // namespace ZelkTest
