#pragma once

// The process-wide bound on the decoded size of one stream. Every decoder checks it while it
// produces data, so that a few hundred bytes of chained RunLength, LZW or Flate data (a
// decompression bomb) fail cleanly instead of exhausting memory. The default, 1 GiB, is far
// above any real page content or image; stream data lengths are 32-bit, so the bound never
// exceeds 2^31 - 1.
#include <cstddef>

namespace Zelk {

inline constexpr size_t kDefaultMaxDecodedSize = size_t{1} << 30;

// The bound in force (bytes).
size_t GetMaxDecodedSize();

// Sets the bound; 0 restores the default and values above 2^31 - 1 are lowered to it.
void SetMaxDecodedSize(size_t bytes);

} // namespace Zelk
