#pragma once

// Numbers for the drawing benchmarks' generated pages: a fixed-seed linear congruential sequence,
// so every run and every peer draws the same shapes.
#include <cstdint>

namespace ZelkBench {

class Random
{
public:
    explicit Random(uint32_t seed) : m_seed(seed) {}
    // The next number, spread evenly over [low, high).
    float operator()(float low, float high)
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(m_seed >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t m_seed;
};

} // namespace ZelkBench
