#include "engine/content/recognition/RecognitionJob.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <string>

#include "engine/content/images/Image.h"
#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {
namespace {

// What the recogniser's callbacks reach: the caller's stop flag and progress.
struct RecognitionWatch
{
    const std::atomic<bool>* stop;
    std::atomic<int32_t>* progress;
};

bool ShouldCancel(void* context, int /*words*/)
{
    return static_cast<RecognitionWatch*>(context)->stop->load();
}

bool ReportProgress(tesseract::ETEXT_DESC* monitor, int, int, int, int)
{
    static_cast<RecognitionWatch*>(monitor->cancel_this)->progress->store(monitor->progress);
    return true;
}

// A straight ARGB pixel drawn over white.
uint8_t OverWhite(uint32_t component, uint32_t alpha)
{
    return static_cast<uint8_t>((component * alpha + 255 * (255 - alpha) + 127) / 255);
}

uint8_t Grey(uint8_t red, uint8_t green, uint8_t blue)
{
    // The three terms add up to at most 29 + 99 + 127 = 255.
    return static_cast<uint8_t>(((red * 117 + 511) >> 10) + ((green * 396 + 511) >> 10) +
                                (((blue + 1) * 511) >> 10));
}

// A recognised line without its line end and trailing blanks.
std::string TrimmedLine(const char* text)
{
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

} // namespace

RecognitionJob::RecognitionJob()
{
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    // No data path: the library looks in TESSDATA_PREFIX, else where the system installs it.
    if (engine->Init(nullptr, "eng") != 0)
        return;
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    m_engine = std::move(engine);
}

RecognitionJob::~RecognitionJob()
{
    if (m_engine)
        m_engine->End();
}

void RecognitionJob::SetPicture(const ImageSamples& samples)
{
    if (const std::shared_ptr<Image> bitmap = samples.GetImage()) {
        SetPicture(*bitmap);
    } else {
        m_grey.clear();
        m_width = 0;
        m_height = 0;
    }
}

void RecognitionJob::SetPicture(Image& bitmap)
{
    m_grey.clear();
    m_width = 0;
    m_height = 0;
    ImageBitsLock lock(bitmap, false, PixelFormat::Argb32);
    if (!lock)
        return;
    const auto width = static_cast<int32_t>(bitmap.GetWidth());
    const auto height = static_cast<int32_t>(bitmap.GetHeight());
    m_grey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t* out = m_grey.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = lock.Pixels(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            *out++ = Grey(OverWhite((pixel >> 16) & 0xFF, alpha), OverWhite((pixel >> 8) & 0xFF, alpha),
                          OverWhite(pixel & 0xFF, alpha));
        }
    }
    m_width = width;
    m_height = height;
    m_resolution = static_cast<int32_t>(std::lround(bitmap.GetHorizontalResolution()));
}

CAString RecognitionJob::Recognize(const std::atomic<bool>& stop, std::atomic<int32_t>& progress)
{
    progress.store(0);
    if (stop.load())
        return CAString();
    if (!m_engine || m_grey.empty()) {
        progress.store(100); // nothing to read: done at once
        return CAString();
    }

    m_engine->SetImage(m_grey.data(), m_width, m_height, 1, m_width);
    if (m_resolution > 0)
        m_engine->SetSourceResolution(m_resolution);
    RecognitionWatch watch{&stop, &progress};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = ShouldCancel;
    monitor.cancel_this = &watch;
    monitor.progress_callback2 = ReportProgress;
    const int outcome = m_engine->Recognize(&monitor);
    // A stop that came after the recogniser's last look still wins.
    if (outcome != 0 || stop.load()) {
        m_engine->Clear();
        return CAString();
    }

    std::string text;
    const std::unique_ptr<tesseract::ResultIterator> lines(m_engine->GetIterator());
    if (lines && !lines->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            const std::unique_ptr<char[]> recognised(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
            const std::string line = TrimmedLine(recognised.get());
            if (!line.empty())
                text += line + "\n";
        } while (lines->Next(tesseract::RIL_TEXTLINE));
    }
    m_engine->Clear();
    progress.store(100);
    return CAString(std::move(text));
}

} // namespace Zelk
