// Making operators: each keyword with its operands becomes one operator object, the operands
// checked by the operator's rule (numbers read from the front, an exact count, typed operands).
#include <array>
#include <cstddef>

#include "engine/content/operators/Color_Operators.h"
#include "engine/content/operators/Content_Stream_Errors.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/Marked_Content_Operators.h"
#include "engine/content/operators/Other_Operators.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/syntax/Keyword_Tables.h"

namespace Zelk {

using namespace ContentStreamErrors;
using ObjectList = CPDF_Content_Stream::ObjectList;

namespace {

// Shared by the checks that don't name the operator; Get_Name_Parameter puts the operator's name
// only into its count error.
constexpr const char* kExpectedName = "Wrong object. Expected name object";
constexpr const char* kExpectedInt = "Wrong object. Expected int object";

// An exact number of operands, else 52 with the operator's text.
void RequireCount(int32_t first, int32_t keywordIndex, int32_t count, const char* countError,
                  std::source_location where = std::source_location::current())
{
    // Both indices point into the same list: first is the operator's first operand and
    // keywordIndex the keyword just after its last one, so the difference is the operand count.
    // With first 4 and keywordIndex 6 there are two operands. The helpers pass their own where on,
    // so the error names the Make_ function that asked for the check and not the helper.
    if (keywordIndex - first != count)
        WrongSequence(countError, where);
}

// Returns the object as a string whichever way it was written, literal or hexadecimal, and null
// for any other type. The result is lent; ownership moves only in TakeString.
const PDFObjectString* AsString(const PDFObject* object)
{
    // The null test also covers a slot already emptied by TakeString, which is then reported as a
    // wrong type instead of being dereferenced.
    if (!object || (object->GetType() != EPOT_Literal && object->GetType() != EPOT_Hex_String))
        return nullptr;
    // The cast is unchecked and relies on the two type tags tested above.
    return static_cast<const PDFObjectString*>(object);
}

// The string operand at the index, taken out of the list (whose slot is left empty): the
// operator keeps the object the reader made instead of a copy of it.
std::unique_ptr<PDFObjectString> TakeString(ObjectList& objects, int32_t index, const char* typeError,
                                            std::source_location where = std::source_location::current())
{
    // A reference, not a copy of the pointer value, because the release below has to empty the
    // slot in the list itself.
    std::unique_ptr<PDFObject>& slot = objects.At(index);
    if (!AsString(slot.get()))
        WrongObject(typeError, where);
    // The type was checked before this release, so a wrong operand stays owned by the list when
    // the error is thrown. The cast is needed because a unique_ptr to the base does not convert to
    // one of a derived class.
    return std::unique_ptr<PDFObjectString>(static_cast<PDFObjectString*>(slot.release()));
}

// The one string operand of Tj and ', checked and taken.
std::unique_ptr<PDFObjectString> StringOperand(int32_t first, ObjectList& objects, int32_t keywordIndex,
                                               const char* countError, const char* typeError,
                                               std::source_location where = std::source_location::current())
{
    // The count comes first: with no operand, first would be the keyword's own index, and the
    // error would be about a type instead of the sequence.
    RequireCount(first, keywordIndex, 1, countError, where);
    return TakeString(objects, first, typeError, where);
}

} // namespace

// Reads the operand at first + offset as a float, from either an int or a real object. It does not
// check the count: an offset that lands on the keyword fails both casts and ends in WrongObject.
// Callers that need an exact count call RequireCount before it.
float CPDF_Content_Stream::Get_Real_Or_Int_Parameter(int32_t offset, const ObjectList& objects, int32_t first)
{
    const PDFObject* object = objects.At(first + offset).get();
    if (const auto* integer = ObjectCast<PDFObjectInt>(object))
        return integer->GetReal();
    if (const auto* real = ObjectCast<PDFObjectReal>(object))
        return real->GetReal();
    WrongObject("Wrong object. Expected real or int object");
}

// Reads the single int operand of an operator. Unlike Get_Real_Or_Int_Parameter it demands an
// exact count and refuses a real. Larger values wrap instead of failing: 4294967297 comes out as
// 1, and 2147483648 as -2147483648.
int32_t CPDF_Content_Stream::Get_Int_Parameter(const char* countError, int32_t first, const ObjectList& objects,
                                               int32_t keywordIndex)
{
    // Exactly one operand lies between first and the keyword. This runs before the list is read,
    // so that the object at first is known to be an operand and not the keyword.
    if (first + 1 != keywordIndex)
        WrongSequence(countError);
    const auto* integer = ObjectCast<PDFObjectInt>(objects.At(first).get());
    if (!integer)
        WrongObject(kExpectedInt);
    // The low 32 bits, as the operators hold an int.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(integer->GetInteger())));
}

// The name counterpart of Get_Int_Parameter: one operand exactly, else error 52 with the caller's
// text, then the type check with error 15. The name is returned by value, so the result does not
// depend on the operand staying in the list.
CAString CPDF_Content_Stream::Get_Name_Parameter(const char* countError, int32_t first, const ObjectList& objects,
                                                 int32_t keywordIndex)
{
    if (first + 1 != keywordIndex)
        WrongSequence(countError);
    const auto* name = ObjectCast<PDFObjectName>(objects.At(first).get());
    if (!name)
        WrongObject(kExpectedName);
    return name->GetName();
}

namespace {

// The first N operands as numbers; extra operands are ignored, missing ones fail on the keyword.
template <size_t N, class Reader> std::array<float, N> Numbers(Reader read)
{
    // The values are collected in an array before the operator is constructed, because C++ leaves
    // the evaluation order of constructor arguments open. Reading them directly as arguments would
    // leave open which operand is reported first.
    std::array<float, N> values{};
    // Ascending order is what makes a missing operand fail cleanly: the first index without an
    // operand is the keyword's, and reading it throws before anything past the keyword is touched.
    // For "10 m" index 0 gives 10 and index 1 meets the keyword m, so the error is 15 and not 52.
    for (size_t i = 0; i < N; ++i)
        values[i] = read(static_cast<int32_t>(i));
    return values;
}

// Spreads the array over the constructor's parameters in order; with N = 2 the call becomes
// Op(values[0], values[1]). An operator whose constructor does not accept N floats fails to
// compile, which ties the count given to ZELK_NUMBERS to the class.
template <class Op, size_t N, size_t... I>
std::unique_ptr<PDFOperator> MakeFrom(const std::array<float, N>& values, std::index_sequence<I...>)
{
    return std::make_unique<Op>(values[I]...);
}

} // namespace

// An operator of N number operands, read from the front of the window.
#define ZELK_NUMBERS(Op, N)                                                                                  \
    MakeFrom<Op>(Numbers<N>([&](int32_t i) { return Get_Real_Or_Int_Parameter(i, objects, first); }),          \
                 std::make_index_sequence<N>())

// Offers the keyword's code to each group in turn until one accepts it. Operands lie from first up
// to keywordIndex, and the object at keywordIndex must be the keyword. The result may be null: a
// stray EI is accepted without making an operator, so callers have to allow for it. Operand errors
// thrown by a group pass straight through.
std::unique_ptr<PDFOperator> CPDF_Content_Stream::Make_Operation(ObjectList& objects, int32_t first,
                                                                 int32_t& keywordIndex)
{
    const auto* keyword = ObjectCast<PDFObjectKeyword>(objects.At(keywordIndex).get());
    if (!keyword)
        WrongObject("Object type is not a keyword");
    // No keyword is listed in two groups, so the order only decides how many switches are tried. A
    // new group has to be added here to be reached at all, and its signature must match Group.
    static constexpr Group kGroups[] = {
        Make_Graphics_State_Operation, Make_Path_Construction_Operation,      Make_Path_Painting_Operation,
        Make_Text_Objects_And_State_Operation, Make_Text_Other_Operation, Make_Color_Operation,
        Make_Marked_Content_Operation,  Make_Other_Operation,
    };
    std::unique_ptr<PDFOperator> op;
    for (Group group : kGroups) {
        // True means the keyword was recognised, not that op is set. A group that returns false
        // has changed neither op nor the list, so the keyword pointer is still good for the next
        // one.
        if (group(keyword->GetCode(), first, objects, keywordIndex, op))
            return op;
    }
    ThrowDecoratedIn<COperator_Exception>(kSourceFile, kErrorUnknownOperator,
                                          "Unknown Content Stream Operator");
}

// Two rules meet here: number operators take what they need from the front and ignore the rest,
// while int, name and bare operators insist on the exact count. "5 2 w" gives a width of 5, but "1
// 2 J" is a sequence error.
bool CPDF_Content_Stream::Make_Graphics_State_Operation(int32_t code, int32_t first, ObjectList& objects,
                                                        int32_t& keywordIndex,
                                                        std::unique_ptr<PDFOperator>& op)
{
    switch (code) {
    case EKN_w:
        op = ZELK_NUMBERS(CPOP_w, 1);
        return true;
    case EKN_J:
        op = std::make_unique<CPOP_J>(Get_Int_Parameter("EKN_J", first, objects, keywordIndex));
        return true;
    case EKN_j:
        op = std::make_unique<CPOP_j>(Get_Int_Parameter("EKN_j", first, objects, keywordIndex));
        return true;
    case EKN_M:
        op = ZELK_NUMBERS(CPOP_M, 1);
        return true;
    case EKN_d: {
        // Without this check a surplus operand would go unnoticed, since the lines below read only
        // the first two.
        RequireCount(first, keywordIndex, 2, "Wrong Operator Sequence EKN_d 1");
        const auto* dashes = ObjectCast<PDFObjectArray>(objects.At(first).get());
        if (!dashes)
            WrongObject("Wrong object type EKN_d. Expected Array");
        // CPOP_d clones the array, so the original stays owned by the list. The phase sits at
        // offset 1, right after the array.
        op = std::make_unique<CPOP_d>(*dashes, Get_Real_Or_Int_Parameter(1, objects, first));
        return true;
    }
    case EKN_ri:
        op = std::make_unique<CPOP_ri>(Get_Name_Parameter("EKN_ri", first, objects, keywordIndex));
        return true;
    case EKN_i:
        op = ZELK_NUMBERS(CPOP_i, 1);
        return true;
    case EKN_gs:
        op = std::make_unique<CPOP_gs>(Get_Name_Parameter("EKN_gs", first, objects, keywordIndex));
        return true;
    case EKN_q:
        RequireCount(first, keywordIndex, 0, "Wrong operator sequence EKN_q");
        op = std::make_unique<CPOP_q>();
        return true;
    case EKN_Q:
        RequireCount(first, keywordIndex, 0, "Wrong operator sequence EKN_Q");
        op = std::make_unique<CPOP_Q>();
        return true;
    case EKN_cm:
        // Offsets 0 to 5 become a to f in the order written, so "1 0 0 1 50 70 cm" passes 50 as e
        // and 70 as f.
        op = ZELK_NUMBERS(CPOP_cm, 6);
        return true;
    default:
        return false;
    }
}

// All path construction operators except h read numbers from the front, so "10 20 30 l" uses 10
// and 20 and drops 30. Only h, which has no operands to read, checks the count.
bool CPDF_Content_Stream::Make_Path_Construction_Operation(int32_t code, int32_t first, ObjectList& objects,
                                                           int32_t& keywordIndex,
                                                           std::unique_ptr<PDFOperator>& op)
{
    switch (code) {
    case EKN_m:
        op = ZELK_NUMBERS(MoveCurrentPointOperator, 2);
        return true;
    case EKN_l:
        op = ZELK_NUMBERS(LineSegmentOperator, 2);
        return true;
    case EKN_c:
        op = ZELK_NUMBERS(BezierCurveOperator, 6);
        return true;
    case EKN_v:
        op = ZELK_NUMBERS(CPOP_v, 4);
        return true;
    case EKN_y:
        op = ZELK_NUMBERS(CPOP_y, 4);
        return true;
    case EKN_h:
        RequireCount(first, keywordIndex, 0, "Wrong operator sequence EKN_h");
        op = std::make_unique<CloseSubpathOperator>();
        return true;
    case EKN_re:
        op = ZELK_NUMBERS(CPOP_re, 4);
        return true;
    default:
        return false;
    }
}

namespace {

// A painting or clipping operator: no operands.
template <class Op>
std::unique_ptr<PDFOperator> Bare(int32_t first, int32_t keywordIndex, const char* countError,
                                  std::source_location where = std::source_location::current())
{
    // Nothing is read from the list, so a stray operand shows up only through this count: "5 S"
    // has first one below keywordIndex and fails with 52.
    RequireCount(first, keywordIndex, 0, countError, where);
    return std::make_unique<Op>();
}

} // namespace

// The list parameter is unnamed because no operator here has operands; it remains in the signature
// so that the function fits the Group table in Make_Operation.
bool CPDF_Content_Stream::Make_Path_Painting_Operation(int32_t code, int32_t first, ObjectList&,
                                                       int32_t& keywordIndex,
                                                       std::unique_ptr<PDFOperator>& op)
{
    switch (code) {
    case EKN_S:
        op = Bare<CPOP_S>(first, keywordIndex, "Wrong operator sequence EKN_S");
        return true;
    case EKN_s:
        op = Bare<CPOP_s>(first, keywordIndex, "Wrong operator sequence EKN_s");
        return true;
    case EKN_f:
        op = Bare<CPOP_f>(first, keywordIndex, "Wrong operator sequence EKN_f");
        return true;
    // F fills just as f does in PDF, but it gets its own class, so the two keywords remain
    // distinct after parsing.
    case EKN_F:
        op = Bare<CPOP_F>(first, keywordIndex, "Wrong operator sequence EKN_F");
        return true;
    case EKN_f_star:
        op = Bare<CPOP_f_star>(first, keywordIndex, "Wrong operator sequence EKN_f_star");
        return true;
    case EKN_B:
        op = Bare<CPOP_B>(first, keywordIndex, "Wrong operator sequence EKN_B");
        return true;
    case EKN_B_star:
        op = Bare<CPOP_B_star>(first, keywordIndex, "Wrong operator sequence EKN_B_star");
        return true;
    case EKN_b:
        op = Bare<CPOP_b>(first, keywordIndex, "Wrong operator sequence EKN_b");
        return true;
    case EKN_b_star:
        op = Bare<CPOP_b_star>(first, keywordIndex, "Wrong operator sequence EKN_b_star");
        return true;
    case EKN_n:
        op = Bare<CPOP_n>(first, keywordIndex, "Wrong operator sequence EKN_n");
        return true;
    // The clipping operators follow the same rule as the painting ones: any operand before them is
    // an error.
    case EKN_W:
        op = Bare<CPOP_W>(first, keywordIndex, "Wrong operator sequence EKN_W");
        return true;
    case EKN_W_star:
        op = Bare<CPOP_W_star>(first, keywordIndex, "Wrong operator sequence EKN_W_star");
        return true;
    default:
        return false;
    }
}

bool CPDF_Content_Stream::Make_Text_Objects_And_State_Operation(int32_t code, int32_t first,
                                                                ObjectList& objects, int32_t& keywordIndex,
                                                                std::unique_ptr<PDFOperator>& op)
{
    switch (code) {
    case EKN_BT:
        op = Bare<CPOP_BT>(first, keywordIndex, "Wrong operator sequence EKN_BT");
        return true;
    case EKN_ET:
        op = Bare<CPOP_ET>(first, keywordIndex, "Wrong operator sequence EKN_ET");
        return true;
    case EKN_Tc:
        op = ZELK_NUMBERS(CPOP_Tc, 1);
        return true;
    case EKN_Tw:
        op = ZELK_NUMBERS(CPOP_Tw, 1);
        return true;
    case EKN_Tz:
        op = ZELK_NUMBERS(CPOP_Tz, 1);
        return true;
    case EKN_TL:
        op = ZELK_NUMBERS(CPOP_TL, 1);
        return true;
    case EKN_Tf: {
        // The exact count guarantees that first is the font name and first + 1 the size, so
        // neither read below can land on the keyword.
        RequireCount(first, keywordIndex, 2, "Wrong operator sequence EKN_Tf");
        const auto* font = ObjectCast<PDFObjectName>(objects.At(first).get());
        if (!font)
            WrongObject("Wrong object. Expected name object. EKN_Tf");
        // The size may be an int or a real. If it is neither, the error is thrown before op is
        // assigned.
        op = std::make_unique<CPOP_Tf>(font->GetName(), Get_Real_Or_Int_Parameter(1, objects, first));
        return true;
    }
    case EKN_Tr:
        // The rendering mode must be an int object, whereas the spacing and scaling operators
        // around it accept a real as well.
        op = std::make_unique<CPOP_Tr>(Get_Int_Parameter("EKN_Tr", first, objects, keywordIndex));
        return true;
    case EKN_Ts:
        op = ZELK_NUMBERS(CPOP_Ts, 1);
        return true;
    default:
        return false;
    }
}

// String operands are moved out of the list for Tj and both quote operators, whereas the TJ array
// is only lent to the operator. After a string operator the slot of its string is null, so code
// that walks the window afterwards must expect that.
bool CPDF_Content_Stream::Make_Text_Other_Operation(int32_t code, int32_t first, ObjectList& objects,
                                                    int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op)
{
    switch (code) {
    case EKN_Td:
        op = ZELK_NUMBERS(CPOP_Td, 2);
        return true;
    case EKN_TD:
        op = ZELK_NUMBERS(CPOP_TD, 2);
        return true;
    case EKN_Tm:
        op = ZELK_NUMBERS(CPOP_Tm, 6);
        return true;
    case EKN_T_star:
        op = Bare<CPOP_T_star>(first, keywordIndex, "Wrong operator sequence EKN_T_star");
        return true;
    case EKN_Tj:
        op = std::make_unique<CPOP_Tj>(StringOperand(first, objects, keywordIndex, "Wrong operator sequence EKN_Tj",
                                                     "Wrong object. Expected string object. EKN_Tj"));
        return true;
    case EKN_TJ: {
        RequireCount(first, keywordIndex, 1, "Wrong operator sequence EKN_TJ");
        // The array stays in the window: the reader reuses it and its elements for the next one.
        const auto* elements = ObjectCast<PDFObjectArray>(objects.At(first).get());
        if (!elements)
            WrongObject("Wrong object. Expected array object. EKN_TJ");
        // The operator receives the array by const reference, so the list keeps its ownership.
        op = std::make_unique<CPOP_TJ>(*elements);
        return true;
    }
    case EKN_quote:
        op = std::make_unique<CPOP_quote>(StringOperand(first, objects, keywordIndex,
                                                        "Wrong operator sequence EKN_quote",
                                                        "Wrong object. Expected string object. EKN_quote"));
        return true;
    case EKN_double_quotes: {
        // Three operands exactly: word spacing, character spacing and string, in that order. In "1
        // 2 (x)" before the keyword, 1 is the word spacing, 2 the character spacing and the string
        // sits at first + 2.
        RequireCount(first, keywordIndex, 3, "Wrong operator sequence EKN_double_quotes");
        // Both numbers are read before the string is taken. If either is of a wrong type, the
        // error leaves the string in its slot; as constructor arguments the three would be
        // evaluated in no fixed order.
        const float wordSpacing = Get_Real_Or_Int_Parameter(0, objects, first);
        const float characterSpacing = Get_Real_Or_Int_Parameter(1, objects, first);
        op = std::make_unique<CPOP_double_quotes>(
            TakeString(objects, first + 2, "Wrong object. Expected string object. EKN_double_quotes"),
            wordSpacing, characterSpacing);
        return true;
    }
    case EKN_d0:
        // d0 and d1 give the glyph width, and d1 also the bounding box, in Type 3 font glyph
        // descriptions; hence two and six numbers.
        op = ZELK_NUMBERS(CPOP_d0, 2);
        return true;
    case EKN_d1:
        op = ZELK_NUMBERS(CPOP_d1, 6);
        return true;
    default:
        return false;
    }
}

namespace {

// The components of SC, sc, SCN and scn: count operands from the front, every one a number; the
// first 32 are kept.
struct Components
{
    // Only the first count entries come from operands; the rest stay zero and are not part of
    // View. The count never exceeds the size of the array.
    std::array<float, CPOP_Color_Base::kMaxComponents> values{};
    size_t count = 0;

    // The span points into this object and must not outlive it. The callers use it on a temporary,
    // which lives until the end of the full expression and so through the operator's constructor.
    std::span<const float> View() const { return {values.data(), count}; }
};

template <class Read> Components ReadComponents(int32_t count, Read read)
{
    Components components;
    for (int32_t i = 0; i < count; ++i) {
        // The read stands outside the size test on purpose of the type check: operands beyond the
        // kept ones must still be numbers. With 40 operands all 40 are read and checked, and 32
        // are stored.
        const float value = read(i);
        if (components.count < components.values.size())
            components.values[components.count++] = value;
    }
    return components;
}

// SCN and scn: at least one operand; a name in last place is the pattern, the others components.
template <class Op, class Read>
std::unique_ptr<PDFOperator> PatternColor(int32_t first, const ObjectList& objects, int32_t keywordIndex,
                                          const char* countError, Read read,
                                          std::source_location where = std::source_location::current())
{
    // Also guards the read of the last operand below: with no operands, keywordIndex - 1 would
    // point in front of this operator's window.
    if (keywordIndex == first)
        WrongSequence(countError, where);
    const int32_t count = keywordIndex - first;
    // The pattern name is left out of the components. For "0.5 0.2 /P1 scn" with first 0 and
    // keywordIndex 3, count is 3, the name is at index 2 and two components are read. For "/P1
    // scn" the component list is empty.
    if (const auto* pattern = ObjectCast<PDFObjectName>(objects.At(keywordIndex - 1).get()))
        return std::make_unique<Op>(ReadComponents(count - 1, read).View(), pattern->GetName());
    // Here the last operand is not a name, so all of them must be numbers; a name further forward,
    // as in "/P1 0.5 scn", fails in read with error 15.
    return std::make_unique<Op>(ReadComponents(count, read).View());
}

} // namespace

bool CPDF_Content_Stream::Make_Color_Operation(int32_t code, int32_t first, ObjectList& objects,
                                               int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op)
{
    // Captures the list and first by reference, which is sound because the helpers call it only
    // before they return.
    auto read = [&](int32_t i) { return Get_Real_Or_Int_Parameter(i, objects, first); };
    switch (code) {
    case EKN_CS:
        op = std::make_unique<CPOP_CS>(Get_Name_Parameter("EKN_CS", first, objects, keywordIndex));
        return true;
    case EKN_cs:
        op = std::make_unique<CPOP_cs>(Get_Name_Parameter("EKN_cs", first, objects, keywordIndex));
        return true;
    case EKN_SC:
        // The component count is taken from the operands themselves, since the current colour
        // space is not known here. Unlike SCN, no operands at all are accepted and give an empty
        // list.
        op = std::make_unique<CPOP_SC>(ReadComponents(keywordIndex - first, read).View());
        return true;
    case EKN_SCN:
        op = PatternColor<CPOP_SCN>(first, objects, keywordIndex, "Wrong operator sequence EKN_SCN", read);
        return true;
    case EKN_sc:
        op = std::make_unique<CPOP_sc>(ReadComponents(keywordIndex - first, read).View());
        return true;
    case EKN_scn:
        op = PatternColor<CPOP_scn>(first, objects, keywordIndex, "Wrong operator sequence EKN_scn", read);
        return true;
    // The device colour operators have fixed counts: one for gray, three for RGB, four for CMYK.
    // They read from the front, so "0.1 0.2 0.3 0.4 rg" uses the first three.
    case EKN_G:
        op = ZELK_NUMBERS(CPOP_G, 1);
        return true;
    case EKN_g:
        op = ZELK_NUMBERS(CPOP_g, 1);
        return true;
    case EKN_RG:
        op = ZELK_NUMBERS(CPOP_RG, 3);
        return true;
    case EKN_rg:
        op = ZELK_NUMBERS(CPOP_rg, 3);
        return true;
    case EKN_K:
        op = ZELK_NUMBERS(CPOP_K, 4);
        return true;
    case EKN_k:
        op = ZELK_NUMBERS(CPOP_k, 4);
        return true;
    default:
        return false;
    }
}

namespace {

// DP and BDC: a tag and either a property-list name or an inline dictionary.
template <class Op>
std::unique_ptr<PDFOperator> TaggedProperties(int32_t first, const ObjectList& objects, int32_t keywordIndex,
                                              const char* countError, const char* tagError,
                                              const char* propertiesError,
                                              std::source_location where = std::source_location::current())
{
    // Both operands are known to exist after this, so the reads at first and first + 1 stay in
    // front of the keyword.
    RequireCount(first, keywordIndex, 2, countError, where);
    const auto* tag = ObjectCast<PDFObjectName>(objects.At(first).get());
    if (!tag)
        WrongObject(tagError, where);
    const PDFObject* properties = objects.At(first + 1).get();
    // The argument order picks the constructor: tag then name here, dictionary then tag below. Tag
    // and property name have the same type, so swapping them would still compile and silently
    // exchange their meaning.
    if (const auto* name = ObjectCast<PDFObjectName>(properties))
        return std::make_unique<Op>(tag->GetName(), name->GetName());
    // The operator's base clones the dictionary, which is why a const list is enough and the
    // original stays in it.
    if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(properties))
        return std::make_unique<Op>(*dictionary, tag->GetName());
    // Does not return, so no value is needed on this path. It is reached when the second operand
    // is neither a name nor a dictionary, for instance a number.
    WrongObject(propertiesError, where);
}

} // namespace

// The two operators without properties, MP and BMC, take just the tag; DP and BDC share
// TaggedProperties, and EMC allows no operand. Whether BMC or BDC and EMC pair up is not checked
// here, as each keyword is handled alone.
bool CPDF_Content_Stream::Make_Marked_Content_Operation(int32_t code, int32_t first, ObjectList& objects,
                                                        int32_t& keywordIndex,
                                                        std::unique_ptr<PDFOperator>& op)
{
    switch (code) {
    case EKN_MP:
        op = std::make_unique<CPOP_MP>(Get_Name_Parameter("EKN_MP", first, objects, keywordIndex));
        return true;
    case EKN_DP:
        op = TaggedProperties<CPOP_DP>(first, objects, keywordIndex, "Wrong operator sequence EKN_DP",
                                       "Wrong object. Expected name object. EKN_DP",
                                       "Wrong object. Expected name or dictionary object. EKN_DP");
        return true;
    case EKN_BMC:
        op = std::make_unique<CPOP_BMC>(Get_Name_Parameter("EKN_BMC", first, objects, keywordIndex));
        return true;
    case EKN_BDC:
        op = TaggedProperties<CPOP_BDC>(first, objects, keywordIndex, "Wrong operator sequence EKN_BDC",
                                        "Wrong object. Expected name object. EKN_BDC",
                                        "Wrong object. Expected name or dictionary object. EKN_BDC");
        return true;
    case EKN_EMC:
        op = Bare<CPOP_EMC>(first, keywordIndex, "Wrong operator sequence EKN_EMC");
        return true;
    default:
        return false;
    }
}

bool CPDF_Content_Stream::Make_Other_Operation(int32_t code, int32_t first, ObjectList& objects,
                                               int32_t& keywordIndex, std::unique_ptr<PDFOperator>& op)
{
    switch (code) {
    case EKN_sh:
        op = std::make_unique<CPOP_sh>(Get_Name_Parameter("EKN_sh", first, objects, keywordIndex));
        return true;
    case EKN_BI:
        // No count is checked here; the window and keywordIndex are handed on, and whatever
        // operator comes back is stored.
        op = Load_Inline_Image(first, objects, keywordIndex);
        return true;
    // WrongSequence does not return, so control cannot fall through into the EI case below.
    case EKN_ID:
        // Not taken up by a BI: the bytes after it were read as image data up to the next EI,
        // so the content around it is lost; the stream is damaged there.
        WrongSequence("Wrong operator sequence EKN_ID");
    // Returning true keeps Make_Operation from reporting an unknown operator; its result is then
    // null.
    case EKN_EI:
        // Not taken up by a BI: nothing is made, and the operands go with it.
        op.reset();
        return true;
    case EKN_Do:
        op = std::make_unique<CPOP_Do>(Get_Name_Parameter("EKN_Do", first, objects, keywordIndex));
        return true;
    // BX and EX bracket a compatibility section in PDF. Each is made as a separate operator, and
    // nothing here changes how unknown keywords between them are treated: Make_Operation still
    // throws.
    case EKN_BX:
        op = Bare<CPOP_BX>(first, keywordIndex, "Wrong operator sequence EKN_BX");
        return true;
    case EKN_EX:
        op = Bare<CPOP_EX>(first, keywordIndex, "Wrong operator sequence EKN_EX");
        return true;
    default:
        return false;
    }
}

#undef ZELK_NUMBERS

} // namespace Zelk
