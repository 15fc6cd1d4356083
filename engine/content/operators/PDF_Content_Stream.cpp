#include "engine/content/operators/PDF_Content_Stream.h"

#include <array>
#include <exception>
#include <memory>
#include <string>

#include "engine/content/elements/PathBudget.h"
#include "engine/content/operators/Content_Stream_Errors.h"
#include "engine/content/operators/POP_BI.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/filters/Compressor.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/Keyword_Tables.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/Tokens.h"

namespace Zelk {

using namespace ContentStreamErrors;
using ObjectList = CPDF_Content_Stream::ObjectList;

namespace {

// The lexer's code for a word that is not in the keyword table.
constexpr int32_t kUnknownKeyword = 29;

// Damaged operators dropped before the rest of a stream is given up: bytes that are no content
// at all (a picture read as content) would otherwise raise and log an error every few bytes.
constexpr int32_t kMostDamagedOperators = 1000;

// Whether an array or dictionary holds a keyword at any depth. A keyword cannot be written back,
// so an operand holding one would make an operator that fails to write; such content is refused
// while it is read.
bool HoldsKeyword(const PDFObject& object)
{
    if (object.GetType() == EPOT_Keyword)
        return true;
    if (const auto* array = ObjectCast<PDFObjectArray>(&object)) {
        for (const auto& element : *array)
            if (HoldsKeyword(*element))
                return true;
    } else if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(&object)) {
        for (const auto& [key, value] : *dictionary)
            if (HoldsKeyword(*value))
                return true;
    }
    return false;
}

// The colour components of an inline image's colour space, 0 when the dictionary alone does not
// tell (a named resource, an ICC profile).
int32_t InlineComponents(const PDFObject& space)
{
    if (const auto* name = ObjectCast<PDFObjectName>(&space)) {
        const CAString& n = name->GetName();
        if (n.EqualsText("G") || n.EqualsText("DeviceGray"))
            return 1;
        if (n.EqualsText("RGB") || n.EqualsText("DeviceRGB"))
            return 3;
        if (n.EqualsText("CMYK") || n.EqualsText("DeviceCMYK"))
            return 4;
        return 0;
    }
    const auto* array = ObjectCast<PDFObjectArray>(&space);
    const auto* family = array && array->Count() > 0 ? ObjectCast<PDFObjectName>(array->At(0)) : nullptr;
    if (!family)
        return 0;
    const CAString& n = family->GetName();
    if (n.EqualsText("I") || n.EqualsText("Indexed") || n.EqualsText("CalGray"))
        return 1;
    if (n.EqualsText("CalRGB") || n.EqualsText("Lab"))
        return 3;
    return 0;
}

// The length of an inline image's data when its dictionary (the key and value objects from
// index first on) fixes it: unfiltered samples of a known width, height, depth and colour
// space. -1 otherwise: the data then ends at the first "EI" that stands as a word.
int64_t InlineDataLength(const ObjectList& objects, size_t first)
{
    int64_t width = 0, height = 0, bits = 0;
    int32_t components = 1;
    bool mask = false;
    bool spaceKnown = false;
    const auto& items = objects.Items();
    for (size_t i = first; i + 1 < items.size(); i += 2) {
        const auto* key = ObjectCast<PDFObjectName>(items[i].get());
        if (!key)
            return -1;
        const PDFObject& value = *items[i + 1];
        const CAString& k = key->GetName();
        auto is = [&](const char* shortKey, const char* longKey) {
            return k.EqualsText(shortKey) || k.EqualsText(longKey);
        };
        const auto* integer = ObjectCast<PDFObjectInt>(&value);
        if (is("W", "Width") && integer)
            width = integer->GetInteger();
        else if (is("H", "Height") && integer)
            height = integer->GetInteger();
        else if (is("BPC", "BitsPerComponent") && integer)
            bits = integer->GetInteger();
        else if (is("IM", "ImageMask")) {
            const auto* boolean = ObjectCast<PDFObjectBool>(&value);
            mask = boolean && boolean->GetValue();
        } else if (is("CS", "ColorSpace")) {
            components = InlineComponents(value);
            spaceKnown = components > 0;
        } else if (is("F", "Filter")) {
            const auto* array = ObjectCast<PDFObjectArray>(&value);
            if (!array || array->Count() > 0)
                return -1;
        }
    }
    if (mask) {
        components = 1;
        bits = 1;
        spaceKnown = true;
    }
    if (!spaceKnown || width <= 0 || height <= 0 ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return -1;
    // Each product is bounded before it is formed: no overflow.
    const int64_t limit = CToken::MaxTokenBytes();
    if (width > limit || height > limit)
        return -1;
    const int64_t rowBytes = (width * components * bits + 7) / 8;
    if (rowBytes > limit / height)
        return -1;
    return rowBytes * height;
}

// Whether the objects after an inline image's BI (at index start) are complete enough for the
// image to be made: a keyword, or an object that is no name, stands where a key belongs, and an
// ID there has the object after it. Making it earlier would only look at the same objects.
bool InlineImageReady(const ObjectList& window, int32_t start)
{
    for (int32_t i = start + 1; i < window.Count(); i += 2) {
        const PDFObject& key = *window[i];
        if (const auto* keyword = ObjectCast<PDFObjectKeyword>(&key))
            return keyword->GetCode() != EKN_ID || i + 1 < window.Count();
        if (key.GetType() != EPOT_Name)
            return true;
    }
    return false;
}

// The number, string, array and keyword objects of operators already made. An operator takes
// the values of its number operands and the code of its keyword and keeps none of those objects,
// and a TJ keeps a copy of its array: so the next operators' operands, arrays and keywords are
// read into them instead of into new ones each.
class SpareOperands : public SpareObjects
{
public:
    // An object holding the token, taken from the spares; null when none fits (the token is then
    // made into a new object).
    std::unique_ptr<PDFObject> Take(TokenValue& token)
    {
        if (token.kind == TokenKind::Keyword) {
            if (token.inlineData.empty() && Slot(token.code))
                return std::move(*Slot(token.code));
            return nullptr;
        }
        return TakeElement(token);
    }

    // A number or a string (its bytes swapped with the token's, which keeps the spare's room for
    // the next string).
    std::unique_ptr<PDFObject> TakeElement(TokenValue& token) override
    {
        switch (token.kind) {
        case TokenKind::Int:
            if (std::unique_ptr<PDFObjectInt> number = Pop(m_ints)) {
                number->SetValue(token.value);
                return number;
            }
            break;
        case TokenKind::Real:
            if (std::unique_ptr<PDFObjectReal> number = Pop(m_reals)) {
                number->SetValue(token.real);
                return number;
            }
            break;
        case TokenKind::Literal_String:
            if (std::unique_ptr<PDFObjectLiteral> literal = Pop(m_literals)) {
                literal->SwapBytes(token.bytes);
                return literal;
            }
            break;
        case TokenKind::Hex_String:
            if (std::unique_ptr<PDFObjectHexString> hex = Pop(m_hexes)) {
                hex->SwapBytes(token.bytes);
                return hex;
            }
            break;
        default:
            break;
        }
        return nullptr;
    }

    // An emptied array kept from an operator before, or null.
    std::unique_ptr<PDFObjectArray> TakeArray() { return Pop(m_arrays); }

    // Keeps the numbers, strings, arrays (their numbers and strings among the rest) and the
    // keywords (those without inline data) left in the window, up to a bound; the rest goes when
    // the window is cleared.
    void Keep(ObjectList& window)
    {
        for (std::unique_ptr<PDFObject>& item : window.Items()) {
            if (!item)
                continue;
            if (item->GetType() == EPOT_Array) {
                auto& array = static_cast<PDFObjectArray&>(*item);
                array.ReleaseElements([&](std::unique_ptr<PDFObject> element) { KeepElement(element); });
                Push(m_arrays, item, kMostArrays);
            } else if (const auto* keyword = ObjectCast<PDFObjectKeyword>(item.get())) {
                std::unique_ptr<PDFObjectKeyword>* slot = Slot(keyword->GetCode());
                if (slot && !*slot && keyword->GetBytes().IsEmpty())
                    slot->reset(static_cast<PDFObjectKeyword*>(item.release()));
            } else {
                KeepElement(item);
            }
        }
    }

    // What is kept from one content stream to the next: the objects, without the room of their
    // strings or the arrays (a damaged stream's huge string or array would otherwise stay held).
    void Trim()
    {
        for (std::unique_ptr<PDFObjectLiteral>& literal : m_literals)
            literal->SetBytes(CAString());
        for (std::unique_ptr<PDFObjectHexString>& hex : m_hexes)
            hex->SetBytes(CAString());
        m_arrays.clear();
    }

private:
    // More numbers or strings than an operator or the TJ array of a line takes; damaged content
    // may hold many more.
    static constexpr size_t kMostElements = 256;
    // An operator takes one array, or two (a dash pattern among damaged operands).
    static constexpr size_t kMostArrays = 2;

    void KeepElement(std::unique_ptr<PDFObject>& item)
    {
        if (!item)
            return;
        switch (item->GetType()) {
        case EPOT_Int:
            Push(m_ints, item, kMostElements);
            break;
        case EPOT_Real:
            Push(m_reals, item, kMostElements);
            break;
        case EPOT_Literal:
            Push(m_literals, item, kMostElements);
            break;
        case EPOT_Hex_String:
            Push(m_hexes, item, kMostElements);
            break;
        default:
            break;
        }
    }

    template <class T> static std::unique_ptr<T> Pop(std::vector<std::unique_ptr<T>>& spares)
    {
        if (spares.empty())
            return nullptr;
        std::unique_ptr<T> object = std::move(spares.back());
        spares.pop_back();
        return object;
    }
    template <class T>
    static void Push(std::vector<std::unique_ptr<T>>& spares, std::unique_ptr<PDFObject>& item, size_t most)
    {
        if (spares.size() < most)
            spares.emplace_back(static_cast<T*>(item.release()));
    }
    std::unique_ptr<PDFObjectKeyword>* Slot(int32_t code)
    {
        if (code < 1 || static_cast<size_t>(code) > m_keywords.size())
            return nullptr;
        return &m_keywords[static_cast<size_t>(code) - 1];
    }

    std::vector<std::unique_ptr<PDFObjectInt>> m_ints;
    std::vector<std::unique_ptr<PDFObjectReal>> m_reals;
    std::vector<std::unique_ptr<PDFObjectLiteral>> m_literals;
    std::vector<std::unique_ptr<PDFObjectHexString>> m_hexes;
    std::vector<std::unique_ptr<PDFObjectArray>> m_arrays;
    std::array<std::unique_ptr<PDFObjectKeyword>, kOperatorKeywordCount> m_keywords;
};

// A thread keeps its spare operands from one content stream to the next, so that the operators
// of a page are read into the objects of the pages before. A lease takes the thread's set (a
// read nested in another gets a set of its own) and gives it back, trimmed, when it ends.
class SpareOperandsLease
{
public:
    SpareOperandsLease() : m_spares(t_kept ? std::move(t_kept) : std::make_unique<SpareOperands>()) {}
    ~SpareOperandsLease()
    {
        m_spares->Trim();
        if (!t_kept)
            t_kept = std::move(m_spares);
    }
    SpareOperandsLease(const SpareOperandsLease&) = delete;
    SpareOperandsLease& operator=(const SpareOperandsLease&) = delete;

    SpareOperands& operator*() { return *m_spares; }

private:
    static thread_local std::unique_ptr<SpareOperands> t_kept;
    std::unique_ptr<SpareOperands> m_spares;
};

thread_local std::unique_ptr<SpareOperands> SpareOperandsLease::t_kept;

// Reads the objects of the input one at a time and makes each keyword with the objects since
// the previous keyword into an operator, the window of objects reused from one operator to the
// next. A damaged operator does not end the content, as no reader of PDF lets it: a fault of
// reading (the lexer, a keyword inside an array or dictionary) or of making an operator (a wrong
// operand) drops that operator with its operands, the exception having logged itself, and the
// reading goes on after it. The list then holds every operator that could be made, and the first
// fault is raised once the input has been read, so that the caller knows the content is not
// whole (a page keeps its original content on save).
// Inside a compatibility section (BX ... EX, nesting counted) a word the keyword table lacks is
// dropped together with its operands without counting as a fault.
void ReadAndMake(CInput_Buffer& in, CPDF_File& file, OperatorList& operators)
{
    OperatorList made;
    std::exception_ptr firstFault;
    int32_t damaged = 0;
    ObjectList window;
    int32_t compatibility = 0;
    // The objects of the window up to the last keyword in it (one of an inline image's dictionary).
    size_t afterKeyword = 0;
    // The index of an inline image's BI in the window, which waits for its dictionary, ID and
    // EI; -1 when none.
    int32_t inlineImage = -1;
    SpareOperandsLease lease;
    SpareOperands& spares = *lease;
    auto clearWindow = [&] {
        spares.Keep(window);
        // Emptied, its room kept for the next operator (Clear would give it back).
        window.Items().clear();
        afterKeyword = 0;
        inlineImage = -1;
    };
    // The points and subpaths of the open path. Once they pass a path budget the loader drops
    // the path whole, so its further construction operators are not kept: a few kilobytes of
    // compressed content can name tens of millions, each an operator held until the loader has
    // read them all. The content is then not whole, which the caller is told as of a fault.
    size_t pathPoints = 0;
    size_t pathSubpaths = 0;
    bool pathCut = false;
    auto keepPathStep = [&](EPOP type) {
        switch (type) {
        case EPOP_S:
        case EPOP_s:
        case EPOP_f:
        case EPOP_F:
        case EPOP_f_star:
        case EPOP_B:
        case EPOP_B_star:
        case EPOP_b:
        case EPOP_b_star:
        case EPOP_n:
            pathPoints = 0;
            pathSubpaths = 0;
            return true;
        case EPOP_m:
        case EPOP_l:
        case EPOP_c:
        case EPOP_v:
        case EPOP_y:
        case EPOP_re:
        case EPOP_h:
            break;
        default:
            return true;
        }
        // The operator that passes a budget is kept, so that the loader sees the path refused.
        if (pathPoints > PathPointBudget() || pathSubpaths > PathSubpathBudget()) {
            pathCut = true;
            return false;
        }
        CountPathStep(type, pathPoints, pathSubpaths);
        return true;
    };
    auto skipUnknownOperator = [&](const CToken_Exception& error) {
        if (error.GetCode() != kUnknownKeyword || compatibility == 0)
            return false;
        window.Items().resize(afterKeyword);
        return true;
    };
    // The window's keyword (its last object, or an inline image's BI) made into an operator; the
    // window emptied for the next.
    auto make = [&] {
        try {
            int32_t keywordIndex = inlineImage >= 0 ? inlineImage : window.Count() - 1;
            if (std::unique_ptr<PDFOperator> op =
                    CPDF_Content_Stream::Make_Operation(window, 0, keywordIndex))
                if (keepPathStep(op->GetType()))
                    made.Add(std::move(op));
        } catch (...) {
            ++damaged;
            if (!firstFault)
                firstFault = std::current_exception();
        }
        clearWindow();
    };
    // One object read into the window (and an operator made when it completes one); false at the
    // end of the input.
    // The token being read, kept from one read to the next.
    TokenValue token;
    auto readOne = [&]() -> bool {
        try {
            // While an inline image's dictionary is read (no keyword after the BI yet), the
            // length of its data when the dictionary fixes it.
            const int64_t inlineLength =
                inlineImage >= 0 && afterKeyword == static_cast<size_t>(inlineImage) + 1
                    ? InlineDataLength(window, afterKeyword)
                    : -1;
            if (!CToken::Read_Token(in, token, inlineLength))
                return false;
        } catch (const CToken_Exception& error) {
            if (!skipUnknownOperator(error))
                throw;
            return true;
        }
        const bool dictionary = token.kind == TokenKind::Dictionary_Begin;
        std::unique_ptr<PDFObject> object = spares.Take(token);
        if (!object) {
            try {
                // Object number 0: strings inside content are never decrypted on their own (the
                // stream as a whole was).
                object = token.kind == TokenKind::Array_Begin
                             ? file.Load_Array(in, 0, 0, &spares, spares.TakeArray())
                             : file.Get_Obj_From_Token(in, token, 0, 0, CAString());
            } catch (const CToken_Exception& error) {
                // After a dictionary the reader looks at the next word (for "stream"); an unknown
                // operator there is the dictionary's own operator.
                if (!dictionary || !skipUnknownOperator(error))
                    throw;
                return true;
            }
            if (!object)
                return true;
        }
        const auto* keyword = ObjectCast<PDFObjectKeyword>(object.get());
        if (!keyword) {
            if ((object->GetType() == EPOT_Array || object->GetType() == EPOT_Dictionary) &&
                HoldsKeyword(*object))
                WrongObject("Wrong object. Keyword inside an array or dictionary");
            window.Add(std::move(object));
            if (inlineImage >= 0 && InlineImageReady(window, inlineImage))
                make();
            return true;
        }
        const int32_t code = keyword->GetCode();
        if (code == EKN_BX)
            ++compatibility;
        else if (code == EKN_EX && compatibility > 0)
            --compatibility;
        window.Add(std::move(object));
        afterKeyword = window.Items().size();
        if (inlineImage >= 0) {
            if (InlineImageReady(window, inlineImage))
                make();
        } else if (code == EKN_BI) {
            inlineImage = window.Count() - 1;
        } else {
            make();
        }
        return true;
    };
    while (!in.IsEmpty() && !in.IsExhausted() && damaged < kMostDamagedOperators) {
        const int64_t before = in.Tell();
        const int32_t marks = in.GetMarkCount();
        // The damaged operator goes with the operands read for it; the reading resumes after
        // the bytes the fault consumed (at least one, so that it always moves on).
        auto dropDamaged = [&] {
            ++damaged;
            if (!firstFault)
                firstFault = std::current_exception();
            clearWindow();
            while (in.GetMarkCount() > marks)
                in.DropMark();
            if (in.Tell() == before)
                in.GetChar();
        };
        try {
            if (!readOne())
                break;
        } catch (const CZelk_Exception&) {
            dropDamaged();
        }
    }
    // An inline image the input ends in fails as it is made.
    if (inlineImage >= 0)
        make();
    operators = std::move(made);
    if (firstFault)
        std::rethrow_exception(firstFault);
    if (pathCut)
        ThrowDecoratedIn<CContent_Stream_Exception>(
            ContentStreamErrors::kSourceFile, kErrorPathCut,
            "A path of more points or subpaths than a page draws was cut");
}

// The decoded bytes of a private copy of a stream (which the caller alone holds): decoded without
// the document's lock, so that pages loading at once decode their content at once.
std::string TakeDecodedCopy(CPDF_File& file, PDFObjectStream& copy)
{
    // A stream made in memory without data (an empty content written) has nothing to read.
    if (copy.GetDataState() == StreamDataState::NotRead && copy.GetDataPosition() == 0 &&
        copy.GetSourceFile().IsEmpty())
        return {};
    if (!file.Decode_Copy(copy))
        UnreadableContent("Content stream cannot be decoded");
    if (copy.GetDataState() != StreamDataState::Decoded)
        return {};
    return copy.TakeData();
}

// The stream's decoded bytes, made in a copy: the stream itself, which other pages or threads
// may share, is left as it is (holding no data when it was read from the file).
std::string TakeDecodedData(CPDF_File& file, const PDFObjectStream& stream)
{
    std::unique_ptr<PDFObjectStream> copy = file.Copy_Stream(stream);
    return TakeDecodedCopy(file, *copy);
}

// A page's Contents value, a reference resolved (held by held). Read once to be made into
// operators, the stream stays out of the file's object cache unless it is there already (an
// edited one is): the streams of the pages drawn are not held for as long as the file is open.
PDFObject* ResolvedContent(PDFObject& content, CPDF_File& file, std::shared_ptr<PDFObject>& held)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(&content)) {
        bool cached = false;
        held = file.LoadObjUncached(*reference, cached);
        return held.get();
    }
    return &content;
}

// The content as the file holds it, followed by "endstream": a stream may end right after a
// comment or a name, which the lexer only ends at a delimiter.
void EndWithLineFeed(std::string& content)
{
    content.push_back('\n');
}

} // namespace

void CPDF_Content_Stream::Read(PDFObject& content, CPDF_File& file, OperatorList& operators)
{
    std::shared_ptr<PDFObject> held;
    PDFObject* value = ResolvedContent(content, file, held);
    if (const auto* array = ObjectCast<PDFObjectArray>(value))
        ReadStreamArray(file, *array, operators);
    else if (auto* stream = ObjectCast<PDFObjectStream>(value))
        ReadStream(file, *stream, operators);
}

void CPDF_Content_Stream::ReadStream(CPDF_File& file, PDFObjectStream& stream, OperatorList& operators)
{
    std::string data = TakeDecodedData(file, stream);
    EndWithLineFeed(data);
    CMemory_Input_Buffer in(std::move(data));
    ReadObjects(operators, in, file);
}

void CPDF_Content_Stream::ReadStreamArray(CPDF_File& file, const PDFObjectArray& streams,
                                          OperatorList& operators)
{
    std::string joined = JoinStreams(file, streams);
    EndWithLineFeed(joined);
    CMemory_Input_Buffer in(std::move(joined));
    ReadObjects(operators, in, file);
}

std::string CPDF_Content_Stream::DecodedContent(PDFObject& content, CPDF_File& file)
{
    std::shared_ptr<PDFObject> held;
    PDFObject* value = ResolvedContent(content, file, held);
    if (const auto* array = ObjectCast<PDFObjectArray>(value))
        return JoinStreams(file, *array);
    if (auto* stream = ObjectCast<PDFObjectStream>(value))
        return TakeDecodedData(file, *stream);
    return {};
}

std::string CPDF_Content_Stream::JoinStreams(CPDF_File& file, const PDFObjectArray& streams)
{
    std::string joined;
    bool any = false;
    for (const auto& element : streams) {
        const auto* reference = ObjectCast<PDFObjectReference>(element.get());
        if (!reference)
            continue;
        std::unique_ptr<PDFObjectStream> copy = file.Load_Source_Copy(*reference);
        const std::string data = TakeDecodedCopy(file, *copy);
        // One line feed between two streams: a stream may end in the middle of nothing but a
        // word, and the next one must not continue it ("q" and "Q" are not "qQ").
        if (any)
            joined.push_back('\n');
        any = true;
        if (data.size() > GetMaxDecodedSize() - std::min(joined.size(), GetMaxDecodedSize()))
            UnreadableContent("Content streams too large");
        joined += data;
    }
    return joined;
}

void CPDF_Content_Stream::ReadObjects(OperatorList& operators, CInput_Buffer& in, CPDF_File& file)
{
    ReadAndMake(in, file, operators);
}

std::shared_ptr<PDFObjectReference> CPDF_Content_Stream::WriteOperators(const OperatorList& operators,
                                                                        CPDF_File& file)
{
    CMemory_Output_Buffer out(OutputBuffer::kDefaultBlockSize);
    for (const auto& op : operators)
        op->Write(out);
    std::string text = out.GetData();
    std::shared_ptr<PDFObjectStream> stream;
    std::string packed;
    if (text.empty())
        stream = std::make_shared<PDFObjectStream>();
    else if (FlateEncodeBytes(AsBytes(text), packed))
        stream = std::make_shared<PDFObjectStream>(std::move(packed), FilterType::FlateDecode);
    else
        // Without memory for the compressed copy the content is still kept, uncompressed.
        stream = std::make_shared<PDFObjectStream>(std::move(text), FilterType::None);
    // No file holds these bytes: they must survive a reader releasing the stream's data.
    stream->SetReleasable(false);
    std::shared_ptr<PDFObjectReference> reference = file.Add_Object(stream);
    stream->SetObjectNumber(reference->GetObjectNumber(), reference->GetGeneration());
    return std::make_shared<PDFObjectReference>(*reference);
}

std::unique_ptr<CPOP_BI> CPDF_Content_Stream::Load_Inline_Image(int32_t first, const ObjectList& objects,
                                                                int32_t& keywordIndex)
{
    if (first != keywordIndex)
        WrongSequence("Wrong operator sequence EKN_BI");
    auto image = std::make_unique<CPOP_BI>();
    for (int32_t i = keywordIndex + 1; i < objects.Count(); i += 2) {
        const PDFObject* key = objects[i].get();
        if (const auto* keyword = ObjectCast<PDFObjectKeyword>(key)) {
            if (keyword->GetCode() == EKN_ID) {
                if (keyword->GetBytes().IsEmpty())
                    WrongSequence("EKN_BI: empty ID");
                const auto* end =
                    i + 1 < objects.Count() ? ObjectCast<PDFObjectKeyword>(objects[i + 1].get()) : nullptr;
                if (!end || end->GetCode() != EKN_EI)
                    WrongSequence("EKN_BI: ID without EI");
                image->SetData(keyword->GetBytes().Str());
                keywordIndex = i + 1;
                return image;
            }
            if (keyword->GetCode() == EKN_EI)
                WrongSequence("EKN_BI: EI without ID");
            WrongSequence("EKN_BI: expecting ID");
        }
        const auto* name = ObjectCast<PDFObjectName>(key);
        if (!name)
            WrongObject("Wrong object. Expected name object. EKN_BI");
        const PDFObject* value = objects.At(i + 1).get();
        const CAString& k = name->GetName();
        auto is = [&](const char* shortKey, const char* longKey) {
            return k.EqualsText(shortKey) || k.EqualsText(longKey);
        };
        const auto* integer = ObjectCast<PDFObjectInt>(value);
        const auto* boolean = ObjectCast<PDFObjectBool>(value);
        const auto* nameValue = ObjectCast<PDFObjectName>(value);
        const auto* array = ObjectCast<PDFObjectArray>(value);
        auto low32 = [](const PDFObjectInt& number) {
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number.GetInteger())));
        };
        if (is("BPC", "BitsPerComponent")) {
            if (!integer)
                WrongObject("Wrong object. Expected int object. EKN_BI");
            image->SetBitsPerComponent(low32(*integer));
        } else if (is("CS", "ColorSpace")) {
            if (!nameValue && !array)
                WrongObject("Wrong object. Expected name or array object. EKN_BI");
            // The last value given counts: the other form is dropped.
            image->SetColorSpaceName(nameValue ? CloneAs(*nameValue) : nullptr);
            image->SetColorSpaceArray(array ? CloneAs(*array) : nullptr);
        } else if (is("D", "Decode")) {
            if (value->GetType() == EPOT_Keyword)
                WrongObject("Wrong object. Unexpected keyword. EKN_BI: D");
            image->SetDecode(value->Clone());
        } else if (is("DP", "DecodeParms")) {
            const auto* dictionary = ObjectCast<PDFObjectDictionary>(value);
            if (!dictionary && !array)
                WrongObject("Wrong object. Expected dictionary or array object. EKN_BI: DP");
            image->SetDecodeParms(dictionary ? CloneAs(*dictionary) : nullptr);
            image->SetDecodeParmsArray(array ? CloneAs(*array) : nullptr);
        } else if (is("F", "Filter")) {
            if (!nameValue && !array)
                WrongObject("Wrong object. Expected name or array object. EKN_BI: F");
            image->SetFilterName(nameValue ? CloneAs(*nameValue) : nullptr);
            image->SetFilterArray(array ? CloneAs(*array) : nullptr);
        } else if (is("H", "Height")) {
            if (!integer)
                WrongObject("Wrong object. Expected int object. EKN_BI: H");
            image->SetHeight(low32(*integer));
        } else if (is("IM", "ImageMask")) {
            if (!boolean)
                WrongObject("Wrong object. Expected bool object. EKN_BI: IM");
            image->SetImageMask(boolean->GetValue());
        } else if (k.EqualsText("Intent")) {
            if (!nameValue)
                WrongObject("Wrong object. Expected name object. EKN_BI: Intent");
            image->SetIntent(nameValue->GetName());
        } else if (is("I", "Interpolate")) {
            if (!boolean)
                WrongObject("Wrong object. Expected bool object. EKN_BI: I");
            image->SetInterpolate(boolean->GetValue());
        } else if (is("W", "Width")) {
            if (!integer)
                WrongObject("Wrong object. Expected int object. EKN_BI: W");
            image->SetWidth(low32(*integer));
        }
        // Any other key is skipped with its value.
    }
    WrongSequence("Wrong operator sequence EKN_BI: BI without EI");
}

} // namespace Zelk
