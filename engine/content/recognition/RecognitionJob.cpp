/*
 * Turns a picture into one-byte grey samples and has Tesseract read text lines from them. The
 * constructor takes the function table from LoadRecognitionLibrary and sets up an engine,
 * SetPicture fills the grey buffer, and Recognize passes that buffer to the engine and collects
 * the lines. A job whose setup failed still accepts pictures, but Recognize then returns empty
 * text at once. Recognize leaves the grey buffer in place and clears the engine's results, so the
 * same job can run again on this picture or another.
 */
#include "engine/content/recognition/RecognitionJob.h"

#include <cmath>
#include <string>

#include "engine/content/images/Image.h"
#include "engine/content/recognition/RecognitionLibrary.h"
#include "engine/objects/base/Execution_Log.h"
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

// This callback receives the monitor instead of the context, so the watch is reached through
// cancel_this, the same pointer that ShouldCancel is given.
bool ReportProgress(ETEXT_DESC* monitor, int, int, int, int)
{
    static_cast<RecognitionWatch*>(monitor->cancel_this)->progress->store(monitor->progress);
    return true;
}

// Owners of what the recogniser hands out.
struct IteratorDeleter
{
    const RecognitionFunctions* library;
    void operator()(TessResultIterator* iterator) const { library->iteratorDelete(iterator); }
};

// The text is allocated inside Tesseract, so it must go back through the library's own delete
// function and not through delete[] here.
struct TextDeleter
{
    const RecognitionFunctions* library;
    void operator()(char* text) const { library->deleteText(text); }
};

// A straight ARGB pixel drawn over white.
uint8_t OverWhite(uint32_t component, uint32_t alpha)
{
    // Adding 127 rounds the division to the nearest value. Alpha 255 returns the component
    // unchanged, alpha 0 gives 255, and component 0 at alpha 128 gives (0 + 32385 + 127) / 255 =
    // 127.
    return static_cast<uint8_t>((component * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The weights 117, 396 and 511 add up to 1024, which the shift by 10 divides out. A grey of 128
// stays 128 (15 + 49 + 64), and black stays 0 because 511 >> 10 is 0.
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
    // Leading blanks stay. A line of blanks alone ends up empty, which Recognize then leaves out.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

} // namespace

// The engine is shut down before its object is freed. unique_ptr calls this for a non-null engine
// only, so the null library set in the constructor's initialiser is not dereferenced.
void RecognitionJob::EngineDeleter::operator()(TessBaseAPI* engine) const
{
    library->end(engine);
    library->destroy(engine);
}

RecognitionJob::RecognitionJob() : m_engine(nullptr, EngineDeleter{nullptr})
{
    m_library = LoadRecognitionLibrary(&m_problem);
    if (!m_library) {
        WriteExecutionLog(m_problem);
        return;
    }
    // A local owner, so that the early return after a failed init also ends and destroys the
    // engine.
    std::unique_ptr<TessBaseAPI, EngineDeleter> engine(m_library->create(), EngineDeleter{m_library});
    if (!engine) {
        m_problem = "The text recognizer could not be made";
        WriteExecutionLog(m_problem);
        return;
    }
    // No data path: the library looks in TESSDATA_PREFIX, else where the system installs it.
    if (m_library->init(engine.get(), nullptr, "eng") != 0) {
        m_problem = "The English language data for text recognition was not found";
        WriteExecutionLog(m_problem);
        return;
    }
    m_library->setPageSegMode(engine.get(), tesseract::PSM_AUTO);
    // The move brings the deleter with its library pointer along, replacing the null one. It comes
    // last, so a non-null m_engine means that every setup step succeeded.
    m_engine = std::move(engine);
}

RecognitionJob::~RecognitionJob() = default;

void RecognitionJob::SetPicture(const ImageSamples& samples)
{
    // The shared pointer keeps the bitmap alive until the conversion is over.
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
    // The old picture is dropped first: if the lock fails, the job holds no picture instead of the
    // previous one.
    m_grey.clear();
    m_width = 0;
    m_height = 0;
    ImageBitsLock lock(bitmap, false, PixelFormat::Argb32);
    if (!lock)
        return;
    const auto width = static_cast<int32_t>(bitmap.GetWidth());
    const auto height = static_cast<int32_t>(bitmap.GetHeight());
    // Widened before multiplying, since 50000 x 50000 would overflow 32 bits. Rows are packed
    // without padding, which is why Recognize passes m_width as the bytes per line.
    m_grey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t* out = m_grey.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = lock.Pixels(y);
        for (int32_t x = 0; x < width; ++x) {
            // For 0x80FF0000 alpha is 128, so over white red stays 255 while green and blue become
            // 127; the grey is 29 + 49 + 63 = 141.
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
    // A missing engine and a missing picture both count as finished work, unlike a stop, which
    // leaves the progress where it was.
    if (!m_engine || m_grey.empty()) {
        progress.store(100); // nothing to read: done at once
        return CAString();
    }

    const RecognitionFunctions& library = *m_library;
    TessBaseAPI* engine = m_engine.get();
    library.setImage(engine, m_grey.data(), m_width, m_height, 1, m_width);
    // Tesseract applies the resolution to the image already set, so this must follow setImage.
    // Without a positive value it is left to its own estimate.
    if (m_resolution > 0)
        library.setSourceResolution(engine, m_resolution);
    // The watch and the monitor live on the stack, which is enough because recognize returns only
    // when the work is over.
    RecognitionWatch watch{&stop, &progress};
    ETEXT_DESC monitor;
    monitor.cancel = ShouldCancel;
    monitor.cancel_this = &watch;
    monitor.progress_callback2 = ReportProgress;
    const int outcome = library.recognize(engine, &monitor);
    // A stop that came after the recogniser's last look still wins.
    if (outcome != 0 || stop.load()) {
        // Drops the image and any partial results but keeps the language data, so the engine is
        // ready for the next call.
        library.clear(engine);
        return CAString();
    }

    // An empty page gives no line text and no next line.
    std::string text;
    const std::unique_ptr<TessResultIterator, IteratorDeleter> lines(library.getIterator(engine),
                                                                     IteratorDeleter{m_library});
    if (lines) {
        // The iterator already stands on the first line, so the text is read before advancing; a
        // plain while loop would skip that line.
        do {
            const std::unique_ptr<char, TextDeleter> recognised(
                library.iteratorText(lines.get(), tesseract::RIL_TEXTLINE), TextDeleter{m_library});
            const std::string line = TrimmedLine(recognised.get());
            if (!line.empty())
                text += line + "\n";
        } while (library.iteratorNext(lines.get(), tesseract::RIL_TEXTLINE));
    }
    library.clear(engine);
    progress.store(100);
    return CAString(std::move(text));
}

} // namespace Zelk
