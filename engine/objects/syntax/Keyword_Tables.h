#pragma once

// The program-wide vocabulary of bare words: the operator keyword table that numbers the file
// keywords and every content-stream operator (EKN codes 1 to 80), the CMap keywords and the
// operators of calculator functions. The tables are constant arrays, read by any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Zelk {

// Keyword codes: 1-7 the file keywords, 8-80 the content operators in the order of the PDF
// standard's operator categories. "*" is spelt _star, "'" quote and '"' double_quotes.
enum EKN : int32_t
{
    // file structure
    EKN_endobj = 1,
    EKN_endstream,
    EKN_obj,
    EKN_startxref,
    EKN_stream,
    EKN_trailer,
    EKN_xref,
    // general graphics state
    EKN_w,
    EKN_J,
    EKN_j,
    EKN_M,
    EKN_d,
    EKN_ri,
    EKN_i,
    EKN_gs,
    // special graphics state
    EKN_q,
    EKN_Q,
    EKN_cm,
    // path construction
    EKN_m,
    EKN_l,
    EKN_c,
    EKN_v,
    EKN_y,
    EKN_h,
    EKN_re,
    // path painting
    EKN_S,
    EKN_s,
    EKN_f,
    EKN_F,
    EKN_f_star,
    EKN_B,
    EKN_B_star,
    EKN_b,
    EKN_b_star,
    EKN_n,
    // clipping paths
    EKN_W,
    EKN_W_star,
    // text objects
    EKN_BT,
    EKN_ET,
    // text state
    EKN_Tc,
    EKN_Tw,
    EKN_Tz,
    EKN_TL,
    EKN_Tf,
    EKN_Tr,
    EKN_Ts,
    // text positioning
    EKN_Td,
    EKN_TD,
    EKN_Tm,
    EKN_T_star,
    // text showing
    EKN_Tj,
    EKN_TJ,
    EKN_quote,
    EKN_double_quotes,
    // Type 3 fonts
    EKN_d0,
    EKN_d1,
    // colour
    EKN_CS,
    EKN_cs,
    EKN_SC,
    EKN_SCN,
    EKN_sc,
    EKN_scn,
    EKN_G,
    EKN_g,
    EKN_RG,
    EKN_rg,
    EKN_K,
    EKN_k,
    // shading patterns
    EKN_sh,
    // inline images
    EKN_BI,
    EKN_ID,
    EKN_EI,
    // XObjects
    EKN_Do,
    // marked content
    EKN_MP,
    EKN_DP,
    EKN_BMC,
    EKN_BDC,
    EKN_EMC,
    // compatibility
    EKN_BX,
    EKN_EX,
};

// One row of the operator keyword table.
struct OperatorKeyword
{
    std::string_view keyword;
    int32_t code;
};

inline constexpr size_t kOperatorKeywordCount = 80;
// The longest operator keyword ("endstream", "startxref"): a longer word is no keyword.
inline constexpr size_t kLongestOperatorKeyword = 9;
inline constexpr size_t kCMapKeywordCount = 14;
inline constexpr size_t kCalculatorOperatorCount = 42;

// The 80 rows in ascending order of their bytes (a proper prefix first: B, B*, BDC, BI ...).
std::span<const OperatorKeyword, kOperatorKeywordCount> OperatorKeywords();

// The code of a keyword by binary search over OperatorKeywords(), comparing bytes as signed
// values; 0 when the text is no keyword (the lexer turns that into its "Unknown Keyword" error).
int32_t FindOperatorKeyword(std::string_view text);

// The CMap words; the code is the index, row 0 being the empty word.
std::span<const std::string_view, kCMapKeywordCount> CMapKeywords();

// The code 1-13 of a CMap word, 0 for any word that is not listed (the empty word included).
int32_t FindCMapKeyword(std::string_view word);

// The calculator operator names; the code is the index ("ifelse" stands before "if").
std::span<const std::string_view, kCalculatorOperatorCount> CalculatorOperators();

// The first operator, in code order, whose name begins the text at the position; the position
// then moves past the name. The byte after the name is not examined, so the order decides:
// "ifelse" reads as 34, not as "if" (35), and "neg" as 15, not as "ne" (29). Nothing (and the
// position unchanged) when no name begins there or the position is past the end.
std::optional<int32_t> ReadCalculatorOperator(std::string_view text, size_t& position);

} // namespace Zelk
