#pragma once

// The fax code tables as direct lookup tables: a table indexed by the next `kBits` input bits
// gives the value and the length of the code they start with. Run tables give run lengths
// (terminating codes 0-63, make-up codes 64-1728 of each colour and the shared extended make-up
// codes 1792-2560); the mode table gives the two-dimensional modes. Bit patterns that start no
// code give kInvalidCode with length 0.
#include <array>
#include <cstddef>
#include <cstdint>

namespace Zelk {

inline constexpr int16_t kInvalidCode = -1;

// Values of the two-dimensional mode table besides the vertical modes 0 to 6 (VR3, VR2, VR1,
// V0, VL1, VL2, VL3: the offset of a1 from b1 is 3 minus the value).
inline constexpr int16_t kModePass = -4;
inline constexpr int16_t kModeHorizontal = -5;

struct FaxCode
{
    int16_t value = kInvalidCode;
    uint8_t length = 0;
};

template <int Bits> struct FaxCodeTable
{
    static constexpr int kBits = Bits;
    std::array<FaxCode, std::size_t{1} << Bits> entries{};
};

const FaxCodeTable<13>& WhiteRunTable();
const FaxCodeTable<13>& BlackRunTable();
const FaxCodeTable<7>& ModeTable();

} // namespace Zelk
