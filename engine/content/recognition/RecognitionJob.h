#pragma once

// RecognitionJob: text recognition of one picture, for the recognise-text command's worker
// thread. The job turns the picture into the one-byte grey picture the recogniser reads, runs
// Tesseract over it (automatic page segmentation, English language data found at run time) and
// gives the recognised lines. The recogniser's library is loaded when the first job is made.
// Each job owns its own recogniser, so jobs on different threads do
// not meet; one job serves one thread at a time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/base/AString.h"

namespace tesseract {
class TessBaseAPI;
}

namespace Zelk {

struct RecognitionFunctions;

class Image;
class ImageSamples;

class RecognitionJob
{
public:
    // A job with its recogniser set up; without the library or its language data it recognises
    // nothing, and GetProblem says why (the execution log too).
    RecognitionJob();
    ~RecognitionJob();
    RecognitionJob(const RecognitionJob&) = delete;
    RecognitionJob& operator=(const RecognitionJob&) = delete;

    // Whether the recogniser found its language data.
    bool IsReady() const { return m_engine != nullptr; }
    // Why the job is not ready, in words; empty when it is.
    const CAString& GetProblem() const { return m_problem; }

    // Takes the picture of the samples' bitmap (none without a bitmap): drawn over white, each
    // pixel becomes grey = ((R x 117 + 511) >> 10) + ((G x 396 + 511) >> 10) + (((B + 1) x 511) >> 10).
    void SetPicture(const ImageSamples& samples);
    void SetPicture(Image& bitmap);
    // The grey picture, rows from the top, one byte per pixel.
    const std::vector<uint8_t>& GetGreyPicture() const { return m_grey; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

    // Recognises the picture: every text line, in reading order, followed by a line feed (the
    // last one too), UTF-8. The recogniser reads the stop flag as it goes and stores how far it
    // got (0 to 100) in the progress. Empty when the stop flag was set, before or during the
    // work, and when the picture holds no text (or there is no picture).
    CAString Recognize(const std::atomic<bool>& stop, std::atomic<int32_t>& progress);

private:
    struct EngineDeleter
    {
        const RecognitionFunctions* library;
        void operator()(tesseract::TessBaseAPI* engine) const;
    };

    const RecognitionFunctions* m_library = nullptr;
    std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter> m_engine;
    CAString m_problem;
    std::vector<uint8_t> m_grey;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_resolution = 0;
};

} // namespace Zelk
