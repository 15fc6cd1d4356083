#pragma once

// One libjpeg decompression as the JPEG decoders run it: the library's record, our error manager
// (JpegErrors.h) and a progress monitor that bounds the scans of progressive data, destroyed
// together. The steps that call into the library are functions of their own, each with its own
// jump target and nothing on its frame that needs destroying; each sets info.progress to
// &progress.library after jpeg_create_decompress.
#include "engine/content/images/JpegErrors.h"

namespace Zelk {

// A progressive JPEG may hold any number of scans, each of which makes the library go over the
// whole picture again; a few hundred bytes of scans could keep a page busy for minutes. Real
// encoders write about a dozen.
inline constexpr int kMaxProgressiveScans = 500;

struct JpegProgressMonitor
{
    jpeg_progress_mgr library; // first: libjpeg's progress pointer points here
    JpegErrorManager* errors = nullptr;
};

inline void CheckJpegScanCount(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= kMaxProgressiveScans)
        return;
    auto* monitor = reinterpret_cast<JpegProgressMonitor*>(info->progress);
    std::snprintf(monitor->errors->message, sizeof monitor->errors->message, "more than %d scans",
                  kMaxProgressiveScans);
    std::longjmp(monitor->errors->jump, 1);
}

class JpegDecompression
{
public:
    JpegDecompression()
    {
        info.err = errors.Install();
        progress.library.progress_monitor = CheckJpegScanCount;
        progress.errors = &errors;
    }
    ~JpegDecompression()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    JpegDecompression(const JpegDecompression&) = delete;
    JpegDecompression& operator=(const JpegDecompression&) = delete;

    jpeg_decompress_struct info{};
    JpegErrorManager errors;
    JpegProgressMonitor progress;
    bool created = false;
};

} // namespace Zelk
