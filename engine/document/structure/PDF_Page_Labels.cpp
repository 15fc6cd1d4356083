/*
 * Works out the label of every page once, at construction, and answers lookups in both directions
 * from that list. Load turns the Nums pairs into sorted ranges, and LoadRange appends one label
 * per page, so ranges must arrive in ascending order and without gaps for a list position to equal
 * a page index. Page numbers in GetLabel and FindPage count from 1, the list from 0. Without
 * labels, GetLabel gives an empty string and FindPage reads the text as a page number.
 */
#include "engine/document/structure/PDF_Page_Labels.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/document/structure/ResolvedObject.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"

namespace Zelk {
namespace {

CUString Decimal(int64_t number)
{
    return CUString::ConstructFromAString(CAString(std::to_string(number)));
}

// One range as the Nums array gives it: its first page index and its dictionary, if any.
struct Range
{
    int32_t start = 0;
    ResolvedObject dictionary;
};

} // namespace

PDFPageLabels::PDFPageLabels(int32_t pageCount, CPDF_File& file, const PDFObject* pageLabels) : m_file(&file)
{
    // A negative count becomes 0, since Load uses it as a size to reserve and as the end of the
    // last range.
    m_hasLabels = Load(std::max(0, pageCount), pageLabels);
}

std::shared_ptr<PDFPageLabels> PDFPageLabels::Create(int32_t pageCount, CPDF_File& file,
                                                     const PDFObject* pageLabels)
{
    // The constructor lets errors through; this way in gives up the labels instead. Labels made
    // before the failure go with the failed object, so no half-filled list is left.
    try {
        return std::make_shared<PDFPageLabels>(pageCount, file, pageLabels);
    } catch (const CZelk_Exception&) {
        return std::make_shared<PDFPageLabels>(file);
    }
}

bool PDFPageLabels::Load(int32_t pageCount, const PDFObject* pageLabels)
{
    const ResolvedObject root(pageLabels, *m_file);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(root.object);
    if (!dictionary || dictionary->Count() == 0)
        return false;
    const ResolvedObject nums(dictionary->Get("Nums"), *m_file);
    const auto* pairs = ObjectCast<PDFObjectArray>(nums.object);
    // Nums alternates page index and value, so an odd count cannot be paired and means no labels
    // at all.
    if (!pairs || pairs->Count() % 2 != 0)
        return false;

    std::vector<Range> ranges;
    for (int32_t at = 0; at + 1 < pairs->Count(); at += 2) {
        const auto* start = ObjectCast<PDFObjectInt>(pairs->At(at));
        // Such a pair is skipped, and its pages stay with the range before it. A start equal to
        // pageCount passes but gives an empty range.
        if (!start || start->GetInteger() < 0 || start->GetInteger() > pageCount)
            continue;
        Range range;
        range.start = static_cast<int32_t>(start->GetInteger());
        const PDFObject* value = pairs->At(at + 1);
        if (ObjectCast<PDFObjectReference>(value)) {
            // A reference to anything but a dictionary is a range of plain page numbers.
            range.dictionary = ResolvedObject(value, *m_file);
            if (!ObjectCast<PDFObjectDictionary>(range.dictionary.object))
                range.dictionary = {};
        } else if (ObjectCast<PDFObjectDictionary>(value)) {
            // Only pointed to, as the dictionary belongs to the Nums array; the ranges must not be
            // kept beyond this method.
            range.dictionary.object = value;
        } else {
            continue;
        }
        ranges.push_back(std::move(range));
    }
    // Starts out of order would give some pages two labels and others none, shifting every
    // label after them; in the order of their starts each page gets the label of the range it
    // lies in. Of ranges with the same start, the last one counts, as its predecessors are empty.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.start < b.start; });
    // End marker: each range stops where the next one starts, and no start exceeds pageCount. It
    // also keeps front() valid when no pair was usable; all pages then get plain numbers.
    ranges.push_back(Range{pageCount, {}});

    m_labels.reserve(static_cast<size_t>(pageCount));
    // Pages before the first range still need a label to keep the list aligned. With 12 pages and
    // starts 4 and 10, indexes 0 to 3 get "1" to "4" here, and the loop covers 4 to 9 and 10 to
    // 11.
    if (ranges.front().start > 0)
        LoadRange(nullptr, 0, ranges.front().start);
    for (size_t n = 0; n + 1 < ranges.size(); ++n)
        LoadRange(ObjectCast<PDFObjectDictionary>(ranges[n].dictionary.object), ranges[n].start,
                  ranges[n + 1].start);
    return true;
}

void PDFPageLabels::LoadRange(const PDFObjectDictionary* range, int32_t begin, int32_t end)
{
    if (!range) {
        // Plain numbers count from the start of the document, not of the range: index 4 gives "5".
        for (int32_t index = begin; index < end; ++index)
            m_labels.push_back(Decimal(int64_t{index} + 1));
        return;
    }
    // Type may be absent, but a wrong one raises, which through Create costs the document all its
    // labels.
    if (const PDFObject* type = range->Get("Type")) {
        const ResolvedObject name(type, *m_file);
        const auto* typeName = ObjectCast<PDFObjectName>(name.object);
        if (!typeName)
            ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType, "Page Labels: Object type isn't name");
        if (!typeName->GetName().EqualsText("PageLabel"))
            ThrowDecorated<CObjects_Exception>(kErrorWrongObjectValue,
                                               "Page Labels: Object value is not PageLabel");
    }
    const ResolvedObject style(range->Get("S"), *m_file);
    CUString prefix;
    if (const PDFObject* p = range->Get("P")) {
        const ResolvedObject text(p, *m_file);
        if (!ObjectCast<PDFObjectLiteral>(text.object) && !ObjectCast<PDFObjectHexString>(text.object))
            ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType,
                                               "Page Labels: Object type isn't Literal or Hex_String");
        prefix = CUString::Create_Text_String(*text.object);
    }
    // A start given as a real counts by its whole part; one that is no number is left out.
    bool hasStart = false;
    int64_t first = 0;
    const ResolvedObject start(range->Get("St"), *m_file);
    const PDFObjectNumber* number = ObjectCast<PDFObjectInt>(start.object);
    if (!number)
        number = ObjectCast<PDFObjectReal>(start.object);
    if (number) {
        hasStart = true;
        // Clamping to 32 bits keeps the sum with the page offset below from overflowing.
        first = std::clamp<int64_t>(number->GetInteger(), std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max());
    }

    // With prefix "A-", style D, St 5 and begin 10, index 12 gets 5 + 2 and so "A-7"; without St
    // it gets 12 - 10 + 1 and so "A-3".
    for (int32_t index = begin; index < end; ++index) {
        CUString label = prefix;
        if (style.object)
            label += MakeNumberingStyledString(*style.object, hasStart ? first + (index - begin)
                                                                       : int64_t{index} - begin + 1);
        // Happens without prefix and style, or when the style yields nothing; the page then shows
        // its place in the document.
        if (label.IsEmpty())
            label = Decimal(int64_t{index} + 1);
        m_labels.push_back(std::move(label));
    }
}

CUString PDFPageLabels::MakeNumberingStyledString(const PDFObject& style, int64_t number)
{
    const auto* name = ObjectCast<PDFObjectName>(&style);
    if (!name)
        ThrowDecorated<CObjects_Exception>(kErrorWrongObjectType, "Page Labels: Object type isn't name");
    const CAString& kind = name->GetName();
    if (kind.EqualsText("D"))
        return Decimal(number);
    const bool upper = kind.EqualsText("R") || kind.EqualsText("A");
    const bool lower = kind.EqualsText("r") || kind.EqualsText("a");
    if (!upper && !lower)
        return CUString();
    // Roman numerals and letters have no zero or negative form, so only the prefix remains.
    if (number < 1)
        return CUString();
    std::string text;
    if (kind.EqualsText("R") || kind.EqualsText("r")) {
        // Each thousand is one M; a numeral that would not fit is given in decimal.
        if (number / 1000 > kMaxNumberLength - 15)
            return Decimal(number);
        static const std::pair<int32_t, const char*> kNumerals[] = {
            {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
            {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
        // Takes the largest value that fits, with pairs such as CM as entries of their own: 1994
        // gives M, CM, XC, IV. The part below 1000 needs at most 12 letters (888), within the 15
        // set aside above.
        int64_t rest = number;
        for (const auto& [value, numeral] : kNumerals)
            for (; rest >= value; rest -= value)
                text += numeral;
    } else {
        // Letters repeat instead of counting on: 26 is Z, 27 is AA, and 28 gives repeat 27 / 26 +
        // 1 = 2 with letter 27 % 26 = 1, so BB.
        const int64_t repeat = (number - 1) / 26 + 1;
        if (repeat > kMaxNumberLength)
            return Decimal(number);
        text.assign(static_cast<size_t>(repeat), static_cast<char>('A' + (number - 1) % 26));
    }
    if (lower)
        for (char& c : text)
            c = static_cast<char>(c - 'A' + 'a');
    return CUString::ConstructFromAString(CAString(std::move(text)));
}

CUString PDFPageLabels::GetLabel(int32_t pageNumber) const
{
    if (!m_hasLabels)
        return CUString();
    if (pageNumber >= 1 && static_cast<size_t>(pageNumber) <= m_labels.size())
        return m_labels[static_cast<size_t>(pageNumber) - 1];
    // Numbers outside the list, 0 and negative ones included, are given back as decimal text.
    return Decimal(pageNumber);
}

int32_t PDFPageLabels::FindPage(const CUString& label) const
{
    if (!m_hasLabels) {
        // Only leading digits count: "12a" gives 12, and a label that starts otherwise gives 0.
        // The cap at each step keeps a long run of digits from overflowing.
        int64_t value = 0;
        for (char16_t unit : label.View()) {
            if (unit < u'0' || unit > u'9')
                break;
            value = std::min<int64_t>(value * 10 + (unit - u'0'), std::numeric_limits<int32_t>::max());
        }
        return static_cast<int32_t>(value);
    }
    // Labels may repeat between ranges; the first page that bears the label wins, and 0 means none
    // does.
    for (size_t n = 0; n < m_labels.size(); ++n)
        if (m_labels[n] == label)
            return static_cast<int32_t>(n + 1);
    return 0;
}

} // namespace Zelk
