#pragma once

// The JBIG2Decode filter over jbig2dec: the segments of an embedded JBIG2 stream (those of the
// JBIG2Globals stream first) decode to one page of one bit per pixel, 0 being black as PDF
// image masks have it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

// Decodes the joined segments, replacing `out` with the page's rows (each row in whole bytes).
// False for empty data, when no page results, or when the page or the decoder's own memory would
// pass maxOutput (the decoder's working memory is bounded too, not only the page).
bool DecodeJBIG2(std::span<const uint8_t> data, std::string& out, size_t maxOutput = GetMaxDecodedSize());

} // namespace Zelk
