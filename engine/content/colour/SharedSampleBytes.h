#pragma once

// SharedSampleBytes: the sample tables of sampled functions, held once however many functions
// hold equal bytes. A file may give every shading a function of its own whose samples are alike
// (a chart's bars, each filled with the same gradient); each function then shares one table
// instead of holding a copy. A table lives while a function holds it; the index of the process
// refers to the tables without holding them, under a leaf lock of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zelk {

class SharedSampleBytes
{
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    // Tables smaller than this are not looked up: the index would cost about as much as they do.
    static constexpr size_t kSharedFrom = 256;

    // The bytes as a table equal to one a function holds now, or as a new table the next
    // function with equal bytes shares. Never null.
    static Bytes Share(std::vector<uint8_t> bytes);
};

} // namespace Zelk
