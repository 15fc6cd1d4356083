/*
 * Checks the PDF object classes by building small object trees and looking at what they write, how
 * they compare, how they copy and who owns their members. The helpers in the unnamed namespace
 * return owning base pointers, so trees nest as plain expressions, and Written turns an object
 * into the bytes its Save produces. The larger tests run tables of cases through one loop, while
 * the dictionary is also replayed against a std::map. Raised errors are caught by CatchEngineError
 * and judged by code and text. The last tests follow signature placeholders through cloning and
 * saving, on one thread and on several.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "engine/objects/base/UString.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using namespace ZelkTest;
using namespace std::string_literals;

namespace {

// Returns a std::string of its own because the buffer that holds the bytes is destroyed on return.
std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out(0);
    object.Save(out);
    return std::string(out.GetAString().View());
}

std::unique_ptr<PDFObject> Int(int64_t v)
{
    return std::make_unique<PDFObjectInt>(v);
}
std::unique_ptr<PDFObject> Real(float v)
{
    return std::make_unique<PDFObjectReal>(v);
}
std::unique_ptr<PDFObject> Name(const char* v)
{
    return std::make_unique<PDFObjectName>(v);
}
// Takes a string_view so that a caller can give an explicit length and keep zero bytes; a plain
// "a\0b" would end at the first of them.
std::unique_ptr<PDFObject> Literal(std::string_view v)
{
    return std::make_unique<PDFObjectLiteral>(CAString(v));
}
std::unique_ptr<PDFObject> Hex(std::string_view v)
{
    return std::make_unique<PDFObjectHexString>(v.data(), static_cast<int32_t>(v.size()));
}
std::unique_ptr<PDFObject> Ref(uint32_t n, uint16_t g)
{
    return std::make_unique<PDFObjectReference>(n, g);
}
std::unique_ptr<PDFObject> Array(std::vector<std::unique_ptr<PDFObject>> elements)
{
    auto array = std::make_unique<PDFObjectArray>();
    for (auto& e : elements)
        array->Add(std::move(e));
    return array;
}
// Exists because the elements are move-only and so cannot come out of a braced list. The comma
// fold pushes them left to right, which keeps the argument order, and with no arguments it yields
// an empty array.
template <class... Elements>
std::unique_ptr<PDFObject> ArrayOf(Elements... elements)
{
    std::vector<std::unique_ptr<PDFObject>> list;
    (list.push_back(std::move(elements)), ...);
    return Array(std::move(list));
}
// Entries are set one after another, so the order given here is only the insertion order; the
// dictionary sorts the keys itself.
std::unique_ptr<PDFObject> Dict(std::vector<std::pair<std::string, std::unique_ptr<PDFObject>>> entries)
{
    auto dict = std::make_unique<PDFObjectDictionary>();
    for (auto& [key, value] : entries)
        dict->Set(CAString(key), std::move(value));
    return dict;
}
template <class... Pairs>
std::unique_ptr<PDFObject> DictOf(Pairs... pairs)
{
    std::vector<std::pair<std::string, std::unique_ptr<PDFObject>>> list;
    (list.push_back(std::move(pairs)), ...);
    return Dict(std::move(list));
}
// Converts the value to the base pointer type, so that DictOf can deduce its pack and put an entry
// made from a PDFObjectBool in the same list as the others.
std::pair<std::string, std::unique_ptr<PDFObject>> Entry(std::string key, std::unique_ptr<PDFObject> value)
{
    return {std::move(key), std::move(value)};
}

} // namespace

TEST(PDFObjectSave, WritesEveryKindByteExactly)
{
    struct Case
    {
        // A factory and not a finished object: the table is filled from an initializer list, which
        // copies its elements, and a unique_ptr cannot be copied.
        std::function<std::unique_ptr<PDFObject>()> make;
        std::string expected;
    };
    // The expected bytes fix the escaping. In a literal string, parentheses, backslash, CR and LF
    // get a backslash, while tab, form feed, zero and 0xff go out raw. In a name, '#' itself
    // becomes #23 and a blank #20, so "A B#1" gives /A#20B#231; braces and percent stay as they
    // are. Strings with a zero byte need an explicit length, 5 in and 9 out, or the comparison
    // would stop short.
    const std::vector<Case> cases = {
        {[] { return std::make_unique<PDFObjectNull>(); }, "null"},
        {[] { return std::make_unique<PDFObjectBool>(true); }, "true"},
        {[] { return std::make_unique<PDFObjectBool>(false); }, "false"},
        {[] { return Int(-7); }, "-7"},
        {[] { return Int(0); }, "0"},
        {[] { return Int(12345678901234); }, "12345678901234"},
        {[] { return Int(std::numeric_limits<int64_t>::min()); }, "-9223372036854775808"},
        {[] { return Real(3.0f); }, "3"},
        {[] { return Real(1.5f); }, "1.5"},
        {[] { return Real(-0.25f); }, "-0.25"},
        // Four decimals would read back as another number: the shortest exact form is written.
        {[] { return Real(0.7f); }, "0.7"},
        {[] { return Real(0.00001f); }, "0.00001"},
        {[] { return Real(1e20f); }, "100000002004087734272.0"},
        {[] { return std::make_unique<PDFObjectReal>(int64_t{612}); }, "612"},
        {[] { return Literal("a(b)c\n"); }, "(a\\(b\\)c\\n)"},
        {[] { return Literal("tab\there"); }, "(tab\there)"},
        {[] { return Literal(std::string_view("\\\r\f\0\xff", 5)); }, std::string("(\\\\\\r\f\0\xff)", 9)},
        {[] { return Literal(""); }, "()"},
        {[] { return Hex("\x0a\xff"); }, "<0aff>"},
        {[] { return Hex(""); }, "<>"},
        {[] { return Name("A B#1"); }, "/A#20B#231"},
        {[] { return Name("\xe9"); }, "/#e9"},
        {[] { return Name("{x}%"); }, "/{x}%"},
        {[] { return Name("a/b(c)<d>[e]\x7f"); }, "/a#2fb#28c#29#3cd#3e#5be#5d#7f"},
        {[] { return Name(""); }, "/"},
        {[] { return Array({}); }, "[]"},
        {[] { return ArrayOf(Int(1), Name("Type"), Literal("x")); }, "[1 /Type (x)]"},
        {[] { return ArrayOf(ArrayOf(Int(1)), DictOf(), Hex("\x01")); }, "[[1] <<>> <01>]"},
        {[] { return DictOf(); }, "<<>>"},
        {[] {
             // Type is entered first but written last, since members come out in key order:
             // Contents, MediaBox, Parent, Type.
             return DictOf(Entry("Type", Name("Page")), Entry("Parent", Ref(3, 0)), Entry("Contents", Ref(4, 0)),
                           Entry("MediaBox", ArrayOf(Int(0), Int(0), Int(612), Int(792))));
         },
         "<</Contents 4 0 R/MediaBox[0 0 612 792]/Parent 3 0 R/Type/Page>>"},
        // A blank follows a key only before a value that does not open with a delimiter.
        {[] {
             return DictOf(Entry("A", Literal("s")), Entry("B", Hex("\x01")), Entry("C", DictOf()),
                           Entry("D", std::make_unique<PDFObjectBool>(true)), Entry("E", Real(0.5f)),
                           Entry("F", std::make_unique<PDFObjectNull>()), Entry("G", Int(-1)),
                           Entry("K e y", Name("v")));
         },
         "<</A(s)/B<01>/C<<>>/D true/E 0.5/F null/G -1/K#20e#20y/v>>"},
        {[] { return Ref(12, 0); }, "12 0 R"},
        {[] { return Ref(8388607, 65535); }, "8388607 65535 R"},
        {[] { return std::make_unique<PDFObjectIndirect>(5, 0, std::make_shared<PDFObjectInt>(42)); },
         "5 0 obj\r\n42\r\nendobj\r\n"},
        {[] { return std::make_unique<PDFObjectIndirect>(7, 2, std::shared_ptr<PDFObject>(DictOf())); },
         "7 2 obj\r\n<<>>\r\nendobj\r\n"},
        {[] { return std::make_unique<PDFObjectHexSignature>("\0\0", 2); }, "<0000>"},
        {[] {
             // Once it has members, a signature array writes exactly like a plain one.
             auto a = std::make_unique<PDFObjectArraySignature>();
             a->Add(Int(0));
             a->Add(Int(1234567890));
             return a;
         },
         "[0 1234567890]"},
    };
    for (const auto& c : cases) {
        auto object = c.make();
        EXPECT_EQ(Written(*object), c.expected);
    }
}

// A keyword has no written form, so Save raises. That is also why the clone test leaves keywords
// out when it compares written bytes.
TEST(PDFObjectSave, KeywordCannotBeWritten)
{
    PDFObjectKeyword keyword(12, "xy", 2);
    RaisedError r = CatchEngineError([&] { Written(keyword); });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.text.find("Message: Object keyword save is not implemented yet\n"), std::string::npos);
    EXPECT_NE(r.text.find("In file: PDF_Objects\n"), std::string::npos);
    EXPECT_NE(r.text.find("In function: Zelk::PDFObjectKeyword::Save\n"), std::string::npos);
}

// Bytes compare as signed char, so 0xc4 counts as -60 and sorts before 'A' (65), while 0x7f (127)
// comes last. A key that is a prefix of another goes first, as Type before Typed.
TEST(PDFObjectDictionary, KeysFollowSignedByteOrderNotInsertionOrder)
{
    PDFObjectDictionary dict;
    for (const char* key : {"Typed", "A", "Type", "\xc4key", "Contents", "a", "\x7f"})
        dict.Set(key, PDFObjectNull());
    std::vector<std::string> order;
    for (const auto& [key, value] : dict)
        order.push_back(key.Str());
    EXPECT_EQ(order, (std::vector<std::string>{"\xc4key", "A", "Contents", "Type", "Typed", "a", "\x7f"}));
    // Save walks the same order, so the written bytes depend on this comparison; changing it would
    // change the output for keys with high bytes.
    EXPECT_EQ(Written(dict), "<</#c4key null/A null/Contents null/Type null/Typed null/a null/#7f null>>");
}

// The entries against a plain ordered map fed the same operations: keys in and out of order,
// replaced, detached and looked up, among them keys that differ only in a high byte or a prefix.
TEST(PDFObjectDictionary, InsertReplaceDetachAndLookupAgreeWithAnOrderedMap)
{
    struct Step
    {
        char op; // s: set, d: detach
        std::string key;
        int64_t value;
    };
    // The short list covers replacing (Type goes from 1 to 5), detaching a key that was never set,
    // setting a key again after its removal (A, 0xc4) and the empty key. Seven of its keys are
    // left at the end: the empty one, 0xc4, A, Ty, Typed, Z and 0x7f.
    std::vector<Step> steps = {
        {'s', "Type", 1}, {'s', "A", 2},    {'s', "Z", 3},      {'s', "Ty", 4},      {'s', "Type", 5},
        {'s', "\xc4", 6}, {'s', "\x7f", 7}, {'d', "A", 0},      {'d', "Missing", 0}, {'s', "A", 8},
        {'s', "", 9},     {'d', "Type", 0}, {'s', "Typed", 10}, {'d', "\xc4", 0},    {'s', "\xc4", 11},
    };
    // Many keys given in falling order, then every other one detached: the block grows and
    // closes its gaps.
    for (int i = 300; i > 0; --i)
        steps.push_back({'s', "K" + std::to_string(i), i});
    // The odd numbers go and K2, K4 up to K300 stay, 150 keys, so the dictionary ends with 157
    // entries. Keys compare as text, which puts K99 after K300, so the inserts above also landed
    // behind existing keys.
    for (int i = 1; i <= 300; i += 2)
        steps.push_back({'d', "K" + std::to_string(i), 0});

    PDFObjectDictionary dict;
    // Sorted by CAString's own less-than, so walking both side by side later also proves that the
    // dictionary uses that order.
    std::map<CAString, int64_t> model;
    for (const Step& step : steps) {
        const CAString key(step.key);
        if (step.op == 's') {
            dict.Set(key, PDFObjectInt(step.value));
            model[key] = step.value;
        } else {
            std::unique_ptr<PDFObject> detached = dict.Detach(key.GetData());
            auto found = model.find(key);
            // Both sides must agree on whether the key was there. It has to be an ASSERT, because
            // found is dereferenced below whenever something was detached.
            ASSERT_EQ(detached != nullptr, found != model.end()) << step.key;
            if (detached) {
                EXPECT_EQ(static_cast<PDFObjectInt&>(*detached).GetInteger(), found->second);
                model.erase(found);
            }
        }
        // Counting after each step makes a mismatch show up at the operation that caused it and
        // not at the end.
        ASSERT_EQ(dict.Count(), static_cast<int32_t>(model.size()));
    }
    auto entry = dict.begin();
    for (const auto& [key, value] : model) {
        // Stops the test if the dictionary runs out first, before entry is dereferenced past the
        // end.
        ASSERT_NE(entry, dict.end());
        EXPECT_EQ(entry->first, key);
        EXPECT_EQ(static_cast<PDFObjectInt&>(*entry->second).GetInteger(), value);
        // Lookup by text and lookup by CAString are separate overloads; both have to reach the
        // entry that the iteration shows.
        const auto* byText = ObjectCast<PDFObjectInt>(dict.Get(key.GetData()));
        ASSERT_NE(byText, nullptr) << key.Str();
        EXPECT_EQ(byText->GetInteger(), value);
        EXPECT_EQ(dict.Get(key), entry->second.get());
        ++entry;
    }
    EXPECT_EQ(entry, dict.end());
    // Near misses for the search: K1 and Type were detached, K301 lies just past the range, Typ
    // falls between the present Ty and Typed, and 0xc5 is next to 0xc4.
    for (const char* absent : {"K1", "K301", "Typ", "Type", "B", "\xc5"})
        EXPECT_EQ(dict.Get(absent), nullptr) << absent;
    // The cast picks the text overload, since Get also accepts a CAString. A null key counts as
    // absent and does not raise.
    EXPECT_EQ(dict.Get(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(dict.Detach(nullptr), nullptr);

    // A copy holds the same entries in the same order and is equal; a changed value is not.
    std::unique_ptr<PDFObject> copy = dict.Clone();
    EXPECT_TRUE(copy->IsEqual(&dict));
    EXPECT_EQ(Written(*copy), Written(dict));
    // K2 is still present, so this replaces its value and leaves the count and the keys alike;
    // only comparing the values can tell the two apart.
    static_cast<PDFObjectDictionary&>(*copy).Set(CAString("K2"), PDFObjectInt(-1));
    EXPECT_FALSE(copy->IsEqual(&dict));
}

// A value lent by Get stays valid while other keys come and go around it.
TEST(PDFObjectDictionary, LentValueSurvivesOtherEntriesChanging)
{
    // The hundred A keys all sort before M, so its entry is pushed back again and again. The entry
    // owns its value through a pointer, so moving the entry leaves the object at the address that
    // Get lent out.
    PDFObjectDictionary dict;
    dict.Set("M", PDFObjectInt(42));
    PDFObject* lent = dict.Get("M");
    for (int i = 0; i < 100; ++i)
        dict.Set(CAString("A" + std::to_string(i)), PDFObjectNull());
    dict.Detach("A5");
    EXPECT_EQ(dict.Get("M"), lent);
    EXPECT_EQ(static_cast<PDFObjectInt*>(lent)->GetInteger(), 42);
}

TEST(PDFObjectClone, CopiesDeeplyIntoTheSameClass)
{
    // The position in this list matters: the checks after the loop pick the keyword by index 7 and
    // the nested dictionary by index 9, so new kinds belong at the end.
    std::vector<std::unique_ptr<PDFObject>> originals;
    originals.push_back(std::make_unique<PDFObjectNull>());
    originals.push_back(std::make_unique<PDFObjectBool>(true));
    originals.push_back(Int(-5));
    originals.push_back(Real(2.25f));
    originals.push_back(Literal(std::string_view("a\0b", 3)));
    originals.push_back(Hex("\xde\xad"));
    originals.push_back(Name("N"));
    originals.push_back(std::make_unique<PDFObjectKeyword>(47, "\x01\x02", 2));
    originals.push_back(ArrayOf(Int(1), ArrayOf(Name("x")), DictOf(Entry("K", Literal("v")))));
    originals.push_back(DictOf(Entry("A", ArrayOf(Int(1), Int(2))), Entry("B", DictOf(Entry("C", Ref(9, 1))))));
    originals.push_back(Ref(3, 7));
    originals.push_back(std::make_unique<PDFObjectHexSignature>("\x01", 1));
    originals.push_back(std::make_unique<PDFObjectArraySignature>());

    for (const auto& original : originals) {
        std::unique_ptr<PDFObject> copy = original->Clone();
        ASSERT_NE(copy.get(), original.get());
        EXPECT_EQ(copy->GetType(), original->GetType());
        // The type code alone is not enough: a hex signature passes for a hex string by its code,
        // so a Clone that fell back to the base class would go unnoticed without typeid.
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_TRUE(copy->IsEqual(original.get()));
        EXPECT_TRUE(original->IsEqual(copy.get()));
        if (original->GetType() != EPOT_Keyword) {
            EXPECT_EQ(Written(*copy), Written(*original));
        }
    }

    // Equality of keywords looks at the code and ignores the bytes, so the loop above cannot show
    // that the bytes were copied. The released pointer is owned here and must be deleted by hand.
    const auto* keyword = static_cast<const PDFObjectKeyword*>(originals[7]->Clone().release());
    EXPECT_EQ(keyword->GetCode(), 47);
    EXPECT_EQ(keyword->GetBytes().Str(), "\x01\x02");
    delete keyword;

    // Containers hold their own members: changing the original's nested value leaves the clone.
    auto dict = CloneAs(*static_cast<PDFObjectDictionary*>(originals[9].get()));
    // Replaces C inside the original's nested B, changing 9 1 R to 1. A clone that shared B would
    // now write 1 as well.
    static_cast<PDFObjectDictionary*>(static_cast<PDFObjectDictionary*>(originals[9].get())->Get("B"))
        ->Set("C", PDFObjectInt(1));
    EXPECT_EQ(Written(*dict), "<</A[1 2]/B<</C 9 1 R>>>>");
    EXPECT_FALSE(dict->IsEqual(originals[9].get()));
}

TEST(PDFObjectClone, IndirectObjectsCannotBeCloned)
{
    PDFObjectIndirect indirect(1, 0, std::make_shared<PDFObjectNull>());
    RaisedError r = CatchEngineError([&] { indirect.Clone(); });
    EXPECT_EQ(r.code, 1);
    // This message carries no file or function line, unlike the other errors checked here, so the
    // whole text can be compared.
    EXPECT_EQ(r.text, "Exception thrown: \nIndirect objects can not be clonedError code: 1");
}

// The object on the left decides the outcome. When the right side is of another kind, null objects
// and references answer false, while the other kinds raise code 15 under the name of their own
// IsEqual.
TEST(PDFObjectIsEqual, ComparesValuesAndRaisesForOtherKinds)
{
    struct Case
    {
        std::unique_ptr<PDFObject> a, b;
        bool equal;
        const char* raises; // the message when the comparison raises code 15
        // Must be given together with raises: the loop appends it to a std::string, which does not
        // accept a null pointer.
        const char* function = nullptr;
    };
    auto shared = [](std::unique_ptr<PDFObject> o) { return std::shared_ptr<PDFObject>(std::move(o)); };
    auto indirect = [&](uint32_t n, std::unique_ptr<PDFObject> o) {
        return std::make_unique<PDFObjectIndirect>(n, 0, shared(std::move(o)));
    };
    // Filled by push_back because the cases hold unique_ptrs and cannot be copied from an
    // initializer list.
    std::vector<Case> cases;
    cases.push_back({Int(1), Int(1), true, nullptr});
    cases.push_back({Int(1), Int(2), false, nullptr});
    cases.push_back({Int(1), Real(1.0f), false, "Object type isn't Int", "Zelk::PDFObjectInt::IsEqual"});
    cases.push_back({Real(1.0f), Int(1), false, "Object type isn't Real", "Zelk::PDFObjectReal::IsEqual"});
    cases.push_back({Real(0.5f), Real(0.5f), true, nullptr});
    // Two separate NaNs differ, yet the loop also expects every object to equal itself. IsEqual
    // therefore has to test for the same address before it compares the values.
    cases.push_back({Real(NAN), Real(NAN), false, nullptr});
    cases.push_back({std::make_unique<PDFObjectNull>(), Int(1), false, nullptr});
    cases.push_back({std::make_unique<PDFObjectNull>(), std::make_unique<PDFObjectNull>(), true, nullptr});
    cases.push_back({std::make_unique<PDFObjectBool>(true), std::make_unique<PDFObjectBool>(false), false, nullptr});
    cases.push_back({std::make_unique<PDFObjectBool>(true), Int(1), false, "Object type isn't Bool",
                     "Zelk::PDFObjectBool::IsEqual"});
    cases.push_back({Literal("ab"), Literal("ab"), true, nullptr});
    cases.push_back({Literal("ab"), Literal("abc"), false, nullptr});
    cases.push_back({Literal("ab"), Hex("ab"), false, "Object type isn't Literal", "Zelk::PDFObjectLiteral::IsEqual"});
    cases.push_back({Hex("ab"), Literal("ab"), false, "Object type isn't String", "Zelk::PDFObjectHexString::IsEqual"});
    // The signature class counts as a hex string in both directions; the next case shows it
    // raising under the base class's function name.
    cases.push_back({Hex("ab"), std::make_unique<PDFObjectHexSignature>("ab", 2), true, nullptr});
    cases.push_back({std::make_unique<PDFObjectHexSignature>("ab", 2), Name("ab"), false, "Object type isn't String",
                     "Zelk::PDFObjectHexString::IsEqual"});
    cases.push_back({Name("N"), Name("N"), true, nullptr});
    cases.push_back({Name("N"), Literal("N"), false, "Object type isn't Name", "Zelk::PDFObjectName::IsEqual"});
    // Same code, different bytes: still equal.
    cases.push_back({std::make_unique<PDFObjectKeyword>(3, "a", 1), std::make_unique<PDFObjectKeyword>(3, "b", 1),
                     true, nullptr});
    cases.push_back({std::make_unique<PDFObjectKeyword>(3, nullptr, 0), Int(3), false, "Object type isn't Keyword",
                     "Zelk::PDFObjectKeyword::IsEqual"});
    cases.push_back({ArrayOf(Int(1), Name("a")), ArrayOf(Int(1), Name("a")), true, nullptr});
    cases.push_back({ArrayOf(Int(1)), ArrayOf(Int(1), Int(2)), false, nullptr});
    // The arrays match in kind and length, so the comparison goes down to the elements, and the
    // error of the inner Int comes out unchanged. The lengths in the case before differ, and that
    // gives false without raising.
    cases.push_back({ArrayOf(Int(1)), ArrayOf(Real(1.0f)), false, "Object type isn't Int", "Zelk::PDFObjectInt::IsEqual"});
    cases.push_back({ArrayOf(Int(1)), DictOf(), false, "Object type isn't Array", "Zelk::PDFObjectArray::IsEqual"});
    cases.push_back({std::make_unique<PDFObjectArraySignature>(), ArrayOf(), true, nullptr});
    // The insertion order plays no part, since both sides hold their entries sorted by key.
    cases.push_back({DictOf(Entry("B", Int(2)), Entry("A", Int(1))), DictOf(Entry("A", Int(1)), Entry("B", Int(2))),
                     true, nullptr});
    cases.push_back({DictOf(Entry("A", Int(1))), DictOf(Entry("B", Int(1))), false, nullptr});
    cases.push_back({DictOf(Entry("A", Int(1))), DictOf(Entry("A", Int(1)), Entry("B", Int(1))), false, nullptr});
    cases.push_back({DictOf(), ArrayOf(), false, "Object type isn't Dictionary", "Zelk::PDFObjectDictionary::IsEqual"});
    cases.push_back({Ref(3, 0), Ref(3, 0), true, nullptr});
    cases.push_back({Ref(3, 0), Ref(3, 1), false, nullptr});
    cases.push_back({Ref(3, 0), Int(3), false, nullptr});
    // Both the object number and the wrapped value count, as the two cases after this one show by
    // changing one at a time.
    cases.push_back({indirect(4, Int(1)), indirect(4, Int(1)), true, nullptr});
    cases.push_back({indirect(4, Int(1)), indirect(5, Int(1)), false, nullptr});
    cases.push_back({indirect(4, Int(1)), indirect(4, Int(2)), false, nullptr});
    cases.push_back({indirect(4, Int(1)), Ref(4, 0), false, "Object type isn't Indirect",
                     "Zelk::PDFObjectIndirect::IsEqual"});

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        // A null argument gives false even for the kinds that raise on a mismatch.
        EXPECT_FALSE(c.a->IsEqual(nullptr));
        EXPECT_TRUE(c.a->IsEqual(c.a.get()));
        if (!c.raises) {
            EXPECT_EQ(c.a->IsEqual(c.b.get()), c.equal);
            continue;
        }
        RaisedError r = CatchEngineError([&] { c.a->IsEqual(c.b.get()); });
        EXPECT_EQ(r.code, 15);
        EXPECT_NE(r.text.find(std::string("Message: ") + c.raises + "\n"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find(std::string("In function: ") + c.function + "\n"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("In file: PDF_Objects\n"), std::string::npos);
    }
}

namespace {

// An object that counts how many of its kind are alive, to see that containers delete each
// value exactly once.
class Tracked : public PDFObjectNull
{
public:
    // Only default construction counts up, while each destruction counts down, so Tracked objects
    // must not be made by copying.
    Tracked() { ++s_alive; }
    ~Tracked() override { --s_alive; }
    // Overridden so that the clones a container stores are counted too, and made by the default
    // constructor so that the count stays balanced.
    std::unique_ptr<PDFObject> Clone() const override { return std::make_unique<Tracked>(); }
    static inline int s_alive = 0;
};

} // namespace

TEST(PDFObjectOwnership, SetStoresClonesAndDetachHandsOver)
{
    {
        PDFObjectDictionary dict;
        Tracked mine;
        dict.Set("K", mine);
        EXPECT_EQ(Tracked::s_alive, 2); // the stored clone and the caller's own
        EXPECT_NE(dict.Get("K"), &mine);
        dict.Set("K", mine);
        EXPECT_EQ(Tracked::s_alive, 2); // the old value was deleted
        EXPECT_EQ(dict.Count(), 1);
        // The argument is the very object about to be replaced. Set has to clone it before
        // deleting the old value, or it would copy from a destroyed object.
        dict.Set("K", *dict.Get("K")); // storing an entry's own value again
        EXPECT_EQ(Tracked::s_alive, 2);

        std::unique_ptr<PDFObject> detached = dict.Detach("K");
        ASSERT_NE(detached, nullptr);
        EXPECT_EQ(dict.Count(), 0);
        EXPECT_EQ(dict.Get("K"), nullptr);
        EXPECT_EQ(dict.Detach("K"), nullptr);
        EXPECT_EQ(dict.Detach(nullptr), nullptr);
        EXPECT_EQ(dict.Get(static_cast<const char*>(nullptr)), nullptr);
        detached.reset();
        // Only the caller's own object is left: the detached value belonged to the returned
        // pointer, and the dictionary kept no part of it.
        EXPECT_EQ(Tracked::s_alive, 1);

        // This overload takes the pointer over without cloning, so each call adds one live object
        // and not two.
        dict.Set("A", std::make_unique<Tracked>());
        dict.Set("B", std::make_unique<Tracked>());
        PDFObjectArray array;
        array.AddClone(mine);
        array.Add(std::make_unique<Tracked>());
        // A null pointer is dropped and leaves no hole, so the count stays at 2.
        array.Add(nullptr);
        EXPECT_EQ(array.Count(), 2);
        // The caller's own object, A and B in the dictionary, and the clone and the moved object
        // in the array make 5.
        EXPECT_EQ(Tracked::s_alive, 5);
    }
    // A leaked value would leave the count above zero, and a second delete would take it below.
    EXPECT_EQ(Tracked::s_alive, 0);
}

TEST(PDFObjectOwnership, FailedSetLeavesTheDictionaryUnchanged)
{
    PDFObjectDictionary dict;
    dict.Set("K", PDFObjectInt(1));
    PDFObjectIndirect indirect(2, 0, std::make_shared<PDFObjectInt>(5));
    // Cloning an indirect object raises with code 1. Set must get past the clone before it touches
    // the entry, so K still holds 1 afterwards.
    EXPECT_EQ(CatchEngineError([&] { dict.Set("K", indirect); }).code, 1);
    EXPECT_EQ(Written(dict), "<</K 1>>");
}

TEST(PDFObjectArray, AtLendsInRangeAndGivesNullOutside)
{
    auto array = ArrayOf(Int(10), Name("x"));
    auto& a = static_cast<PDFObjectArray&>(*array);
    EXPECT_EQ(static_cast<PDFObjectNumber*>(a.At(0))->GetInteger(), 10);
    EXPECT_EQ(a.At(1)->GetType(), EPOT_Name);
    EXPECT_EQ(a.At(2), nullptr);
    // The index is signed, and a negative one gives null just like one past the end.
    EXPECT_EQ(a.At(-1), nullptr);
}

TEST(PDFObjectCast, FollowsTheTypeCode)
{
    PDFObjectHexSignature signature("a", 1);
    PDFObject* object = &signature;
    // A signature shares the type code of a hex string, so the cast to the base class succeeds
    // although the object is of a derived class.
    EXPECT_EQ(ObjectCast<PDFObjectHexString>(object), &signature);
    EXPECT_EQ(ObjectCast<PDFObjectLiteral>(object), nullptr);
    EXPECT_EQ(ObjectCast<PDFObjectDictionary>(static_cast<PDFObject*>(nullptr)), nullptr);
}

TEST(PDFObjectNumber, IntegerAndRealViews)
{
    struct Case
    {
        std::unique_ptr<PDFObjectNumber> number;
        int64_t integer;
        float real;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<PDFObjectInt>(7), 7, 7.0f});
    cases.push_back({std::make_unique<PDFObjectInt>(-3), -3, -3.0f});
    // The integer view cuts towards zero: -2.9 gives -2, where rounding down would give -3.
    cases.push_back({std::make_unique<PDFObjectReal>(-2.9f), -2, -2.9f});
    cases.push_back({std::make_unique<PDFObjectReal>(2.9f), 2, 2.9f});
    cases.push_back({std::make_unique<PDFObjectReal>(), 0, 0.0f});
    // Reals read from a file may be far outside the integer range: the view saturates.
    cases.push_back({std::make_unique<PDFObjectReal>(1e30f), std::numeric_limits<int64_t>::max(), 1e30f});
    cases.push_back({std::make_unique<PDFObjectReal>(-1e30f), std::numeric_limits<int64_t>::min(), -1e30f});
    for (const auto& c : cases) {
        EXPECT_EQ(c.number->GetInteger(), c.integer);
        EXPECT_EQ(c.number->GetReal(), c.real);
    }
    // NaN has no place in the integer range and is defined as 0. A plain C++ conversion of NaN or
    // of an out-of-range value is undefined, so the view has to handle these before converting.
    EXPECT_EQ(PDFObjectReal(std::numeric_limits<float>::quiet_NaN()).GetInteger(), 0);
    EXPECT_EQ(PDFObjectReal(std::numeric_limits<float>::infinity()).GetInteger(),
              std::numeric_limits<int64_t>::max());
}

TEST(PDFObjectString, BytesAndTextStrings)
{
    // A negative length or a null pointer gives an empty string, whatever the other argument says.
    EXPECT_EQ(PDFObjectHexString("ab", -1).GetString().Str(), "");
    EXPECT_EQ(PDFObjectHexString(nullptr, 4).GetString().Str(), "");
    EXPECT_EQ(PDFObjectHexString("a\0b", 3).GetString().Str(), std::string("a\0b", 3));
    // Text is stored as big-endian UTF-16 behind the mark FE FF, so "AB" takes six bytes. Empty
    // text gets no mark. The s suffix keeps the zero bytes in the expected string.
    EXPECT_EQ(PDFObjectLiteral(CUString(u"AB")).GetString().Str(), "\xfe\xff\0A\0B"s);
    EXPECT_EQ(PDFObjectLiteral(CUString(u"")).GetString().Str(), "");

    EXPECT_EQ(CUString::Create_Text_String(PDFObjectLiteral(CUString(u"Zürich"))).Str(), u"Zürich");
    // Without the FE FF mark the bytes are read as PDFDocEncoding, where 0x80 is the bullet.
    EXPECT_EQ(CUString::Create_Text_String(PDFObjectHexString("\x80", 1)).Str(), u"\u2022");
    RaisedError r = CatchEngineError([] { CUString::Create_Text_String(PDFObjectName("x")); });
    EXPECT_EQ(r.code, 15);
    EXPECT_NE(r.text.find("Message: Object type must be literal or hex string\n"), std::string::npos);
    EXPECT_NE(r.text.find("In function: Zelk::CUString::Create_Text_String\n"), std::string::npos);
}

TEST(SignaturePlaceholders, RecordWhereTheCopyWrittenLanded)
{
    PDFObjectHexSignature contents("\0\0\0\0", 4);
    PDFObjectArraySignature byteRange;
    // Until some copy has been saved, the position reads -1.
    EXPECT_EQ(contents.HexSignaturePosition(), -1);
    EXPECT_EQ(byteRange.ArraySignaturePosition(), -1);

    // The file keeps the placeholders; the signature dictionary holds clones of them, and the
    // writer writes clones of that dictionary.
    PDFObjectDictionary signature;
    signature.Set("Contents", contents);
    signature.Set("ByteRange", byteRange);
    // By now the objects to be written are clones of clones. The originals can only learn the
    // positions if cloning shares the place where the position is recorded.
    auto written = CloneAs(signature);

    CMemory_Output_Buffer out(0);
    PDFObjectIndirect object(9, 0, std::shared_ptr<PDFObject>(written.release()));
    // Nine bytes go ahead of the object, which shows that positions count from the start of the
    // output and not from the start of the object.
    out.Write("%PDF-1.7\n", 9);
    object.Save(out);
    const std::string text(out.GetAString().View());
    EXPECT_EQ(text, "%PDF-1.7\n9 0 obj\r\n<</ByteRange[]/Contents<00000000>>>\r\nendobj\r\n");
    // The search starts at Contents because the first '<' in the text opens the dictionary.
    // Counting it out, the header and the "9 0 obj" line take 9 bytes each, so the dictionary
    // opens at 18, '[' stands at 30 and the '<' of Contents at 41.
    EXPECT_EQ(contents.HexSignaturePosition(), static_cast<int64_t>(text.find('<', text.find("Contents"))));
    EXPECT_EQ(byteRange.ArraySignaturePosition(), static_cast<int64_t>(text.find('[')));
}

TEST(SignaturePlaceholders, SavesOnSeveralThreadsKeepTheirOwnPositions)
{
    // Each thread stands for one document being saved: it writes its own placeholders after a
    // prefix of its own length and checks, as the signing step would, where they landed.
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    // One slot per thread, so no two threads write the same element and no lock is needed; the
    // slots are read only after the joins.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // thread runs.
        threads.emplace_back([t, &wrong] {
            PDFObjectHexSignature contents("\0", 1);
            PDFObjectArraySignature byteRange;
            // The lengths 100, 200, 300 and 400 differ, so a position that leaked over from
            // another thread cannot pass for the right one.
            const std::string prefix(static_cast<size_t>(100 * (t + 1)), ' ');
            for (int round = 0; round < kRounds; ++round) {
                // A fresh buffer each round starts the positions from zero again, so every round
                // expects the same two numbers.
                CMemory_Output_Buffer out(0);
                out.Write(prefix.data(), static_cast<int64_t>(prefix.size()));
                auto c = contents.Clone();
                c->Save(out);
                auto b = byteRange.Clone();
                b->Save(out);
                // One zero byte is written as <00>, four characters, so the array follows four
                // bytes after the prefix: for the first thread the positions are 100 and 104. The
                // originals are asked although only their clones were saved.
                if (contents.HexSignaturePosition() != static_cast<int64_t>(prefix.size()) ||
                    byteRange.ArraySignaturePosition() != static_cast<int64_t>(prefix.size() + 4))
                    ++wrong[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}
