#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"

using namespace Zelk;

namespace {

// "type offset generation" for every entry, in number order: "3:1/15/0 ...".
std::string Describe(const CPDF_Xref_Table& table)
{
    std::string text;
    for (const auto& [number, entry] : table.GetEntries())
        text += (text.empty() ? "" : " ") + std::to_string(number) + ":" + std::to_string(entry.type) + "/" +
                std::to_string(entry.offset) + "/" + std::to_string(entry.generation);
    return text;
}

void LoadClassic(CPDF_Xref_Table& table, const std::string& text, int64_t first, int64_t count)
{
    CMemory_Input_Buffer in(static_cast<int64_t>(text.size()), text.data());
    table.Load_Subsection(in, first, count);
}

// Reads a cross-reference stream held in memory (already decoded) with the dictionary entries.
std::string LoadStream(const std::string& entries, const std::string& data, CPDF_Xref_Table& table)
{
    CPDF_File file(nullptr);
    PDFObjectStream stream;
    // Parse the entries as a file's dictionary would be.
    std::string text = "<<" + entries + ">>";
    CMemory_Input_Buffer in(static_cast<int64_t>(text.size()), text.data());
    in.GetChar();
    in.GetChar();
    std::unique_ptr<PDFObjectDictionary> dictionary = file.Load_Dictionary(in, 0, 0);
    for (const auto& [key, value] : *dictionary)
        stream.Set(key, *value);
    stream.SetData(data);
    stream.SetDataState(StreamDataState::Decoded);
    table.Load_Xref_Stream(stream, file);
    return Describe(table);
}

std::string LoadStream(const std::string& entries, const std::string& data)
{
    CPDF_Xref_Table table;
    return LoadStream(entries, data, table);
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

} // namespace

TEST(Xref_Table, ClassicEntriesWithEveryEndOfLine)
{
    struct Case
    {
        const char* eol;
    };
    for (const char* eol : {" \r", " \n", "\r\n", "\n", "\r", " \r\n"}) {
        CPDF_Xref_Table table;
        std::string text = std::string("0000000000 65535 f") + eol + "0000000017 00000 n" + eol +
                           "0000001234 00007 n" + eol + "0000000099 00000 f" + eol + "9999999999 00001 n" +
                           eol;
        LoadClassic(table, text, 0, 5);
        // Free entries are kept as type 0, so that they hide older sections' entries.
        EXPECT_EQ(Describe(table), "0:0/0/65535 1:1/17/0 2:1/1234/7 3:0/99/0 4:1/9999999999/1")
            << "eol " << int(eol[0]);
        EXPECT_EQ(table.Count_In_Use(), 3);
    }
}

TEST(Xref_Table, ClassicEntriesKeepTheFirstValueAndStopAtTheEnd)
{
    CPDF_Xref_Table table;
    LoadClassic(table, "0000000017 00000 n \n0000000000 00001 f \n", 5, 2);
    // An older section naming 5 and 6 again changes nothing (6 stays free); 7 is new, and a
    // line with another letter than n or f is skipped.
    LoadClassic(table, "0000000099 00000 n \n0000000100 00000 n \n0000000101 00000 n \n0000000102 00000 x \n",
                5, 4);
    EXPECT_EQ(Describe(table), "5:1/17/0 6:0/0/1 7:1/101/0");

    // A huge count over little data reads what is there and stops.
    CPDF_Xref_Table huge;
    LoadClassic(huge, "0000000017 00000 n \n0000000018 00000 n", 1, INT64_MAX);
    EXPECT_EQ(Describe(huge), "1:1/17/0 2:1/18/0");

    // Numbers outside 0 .. 8388607 are not kept, nor is anything after a negative count.
    CPDF_Xref_Table range;
    LoadClassic(range, "0000000017 00000 n \n0000000018 00000 n \n", CPDF_Xref_Table::kMaxObjectNumber, 2);
    LoadClassic(range, "0000000017 00000 n \n", -1, 1);
    LoadClassic(range, "0000000017 00000 n \n", 3, -1);
    EXPECT_EQ(Describe(range), "8388607:1/17/0");
}

TEST(Xref_Table, TrailerValuesFirstSectionWins)
{
    CPDF_File file(nullptr);
    auto parse = [&](std::string text) {
        CMemory_Input_Buffer in(static_cast<int64_t>(text.size()), text.data());
        in.GetChar();
        in.GetChar();
        return file.Load_Dictionary(in, 0, 0);
    };
    CPDF_Xref_Table table;
    table.Merge_Trailer(*parse("<</Size 10/Root 1 0 R/Prev 500/XRefStm 700/ID[<01><02>]>>"));
    EXPECT_EQ(table.GetPrev(), 500);
    EXPECT_EQ(table.GetXRefStm(), 700);
    table.Merge_Trailer(*parse("<</Size 5/Root 9 0 R/Info 3 0 R/Encrypt 4 0 R/ID[<03><04>]>>"));
    EXPECT_EQ(table.GetSize(), 10);
    ASSERT_NE(table.GetRoot(), nullptr);
    EXPECT_EQ(ObjectCast<PDFObjectReference>(table.GetRoot())->GetObjectNumber(), 1u);
    EXPECT_EQ(ObjectCast<PDFObjectReference>(table.GetInfo())->GetObjectNumber(), 3u);
    EXPECT_EQ(ObjectCast<PDFObjectReference>(table.GetEncrypt())->GetObjectNumber(), 4u);
    EXPECT_EQ(ObjectCast<PDFObjectHexString>(ObjectCast<PDFObjectArray>(table.GetID())->At(0))->GetBytes(),
              CAString("\x01"));
    // Prev and XRefStm describe the section just read: the older trailer has none.
    EXPECT_EQ(table.GetPrev(), 0);
    EXPECT_EQ(table.GetXRefStm(), 0);
}

TEST(Xref_Table, StreamEntries)
{
    struct Case
    {
        const char* entries;
        std::string data;
        const char* expected;
    };
    const Case cases[] = {
        {"/W[1 2 1]/Index[3 1]", Bytes({1, 0, 15, 0}), "3:1/15/0"},
        {"/W[0 2 0]/Index[3 1]", Bytes({0, 15}), "3:1/15/0"},
        {"/W[1 2 1]/Index[3 1]", Bytes({2, 0, 7, 1}), "3:2/7/1"},
        {"/W[1 2 1]/Index[3 1]", Bytes({0, 0, 15, 0}), "3:0/15/0"},
        // Without Index the entries run from 0 to Size - 1.
        {"/W[1 1 1]/Size 6", Bytes({1, 1, 0, 1, 2, 0, 1, 3, 0, 1, 4, 0, 1, 5, 0, 1, 6, 0, 1, 7, 0}),
         "0:1/1/0 1:1/2/0 2:1/3/0 3:1/4/0 4:1/5/0 5:1/6/0"},
        // Offsets keep all 64 bits; the third field (a generation) is kept whole, as far as 32
        // bits hold it.
        {"/W[1 8 3]/Index[1 1]", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 16, 1, 0, 2}), "1:1/4294967312/65538"},
        {"/W[1 1 5]/Index[1 1]", Bytes({1, 7, 1, 0, 0, 0, 0}), "1:1/7/4294967295"},
        // Several subsections, and a type other than 0, 1 and 2 stored as it is.
        {"/W[1 1 0]/Index[2 1 10 2]", Bytes({1, 9, 2, 4, 5, 1}), "2:1/9/0 10:2/4/0 11:5/1/0"},
        // Counts are bounded by the rows the data holds; a short last row reads zeros past the end.
        {"/W[1 2 1]/Index[0 2000000000]", Bytes({1, 0, 15, 0, 1, 0, 16}), "0:1/15/0 1:1/16/0"},
        {"/W[1 2 1]/Index[0 1 5 2000000000 7 3]", Bytes({1, 0, 15, 0, 1, 0, 16, 0}), "0:1/15/0 5:1/16/0"},
        // Negative firsts and counts name nothing.
        {"/W[1 1 1]/Index[-1 1 4 -3 6 1]", Bytes({1, 1, 0, 1, 2, 0}), "6:1/2/0"},
        // Numbers far apart, and up to the highest the table keeps (the one above is dropped).
        {"/W[1 1 0]/Index[8388606 3 1023 2]", Bytes({1, 1, 1, 2, 1, 3, 1, 4, 1, 5}),
         "1023:1/4/0 1024:1/5/0 8388606:1/1/0 8388607:1/2/0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadStream(c.entries, c.data), c.expected) << c.entries;
}

TEST(Xref_Table, StreamTrailerValues)
{
    CPDF_Xref_Table table;
    table.SetPrev(123);
    LoadStream("/W[1 1 0]/Index[1 1]/Size 9/Root 1 0 R/Info 2 0 R", Bytes({1, 5}), table);
    EXPECT_EQ(table.GetSize(), 9);
    EXPECT_EQ(table.GetPrev(), 0);
    EXPECT_NE(table.GetRoot(), nullptr);
    EXPECT_EQ(table.GetW(), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(table.GetIndex(), (std::vector<int32_t>{1, 1}));
    LoadStream("/W[1 1 0]/Index[1 1]/Size 20/Prev 77", Bytes({1, 6}), table);
    EXPECT_EQ(table.GetSize(), 9);
    EXPECT_EQ(table.GetPrev(), 77);
    EXPECT_EQ(Describe(table), "1:1/5/0");
}

TEST(Xref_Table, UnusableStreamsAreRefused)
{
    for (const char* entries : {"/Index[0 1]", "/W[1 2]/Index[0 1]", "/W[1 9 1]/Index[0 1]",
                                "/W[1 -1 1]/Index[0 1]", "/W[0 0 0]/Index[0 1]", "/W[1 2 1]/Index[0 1 2]",
                                "/W[1 2 1]/Index[0 /A]", "/W 5/Index[0 1]", "/W[1 2.5 1]/Index[0 1]"}) {
        try {
            LoadStream(entries, Bytes({1, 0, 15, 0}));
            ADD_FAILURE() << entries << " was read";
        } catch (const CObjects_Exception& error) {
            EXPECT_EQ(error.GetCode(), 18) << entries;
            EXPECT_NE(error.GetText().Str().find("Message: Wrong stream format\n"), std::string::npos);
        }
    }
}

TEST(Xref_Table, WritesAClassicTableAndTrailer)
{
    CPDF_Xref_Table table;
    for (uint32_t number : {1u, 2u, 3u, 7u, 8u})
        table.SetEntry(number, XrefEntry{number * 100, static_cast<uint16_t>(number == 8 ? 2 : 0), 1});
    table.SetEntry(9, XrefEntry{0, 65535, 0});
    table.SetSize(10);
    PDFObjectReference root(1, 0);
    table.SetRoot(&root);
    CMemory_Output_Buffer out;
    table.Save(out);
    EXPECT_EQ(out.GetData(), "xref\r\n"
                             "0 4\r\n"
                             "0000000000 65535 f\r\n"
                             "0000000100 00000 n\r\n"
                             "0000000200 00000 n\r\n"
                             "0000000300 00000 n\r\n"
                             "7 3\r\n"
                             "0000000700 00000 n\r\n"
                             "0000000800 00002 n\r\n"
                             "0000000000 65535 f\r\n"
                             "trailer\n"
                             "<</Root 1 0 R/Size 10>>");
    EXPECT_EQ(table.Count_In_Use(), 5);

    // Prev, Encrypt, Info and ID only when present; offsets past 4 GiB are written whole.
    CPDF_Xref_Table full;
    full.SetEntry(5, XrefEntry{5000000000ull, 0, 1});
    full.SetSize(6);
    full.SetPrev(1234);
    PDFObjectReference info(4, 0);
    PDFObjectReference encrypt(3, 0);
    PDFObjectArray id;
    id.Add(std::make_unique<PDFObjectHexString>(CAString("\xAB")));
    full.SetInfo(&info);
    full.SetEncrypt(&encrypt);
    full.SetID(&id);
    CMemory_Output_Buffer fullOut;
    full.Save(fullOut);
    EXPECT_EQ(fullOut.GetData(), "xref\r\n0 1\r\n0000000000 65535 f\r\n5 1\r\n5000000000 00000 n\r\n"
                                 "trailer\n<</Encrypt 3 0 R/ID[<ab>]/Info 4 0 R/Prev 1234/Size 6>>");
}

// A run of numbers is one subsection wherever it lies; numbers far apart are subsections of their
// own, and a later entry of a number replaces what the writer set before.
TEST(Xref_Table, WritesRunsOfNumbersFarApart)
{
    CPDF_Xref_Table table;
    for (uint32_t number : {8388607u, 1025u, 1022u, 1023u, 1024u})
        table.SetEntry(number, XrefEntry{number, 0, 1});
    table.SetEntry(1023, XrefEntry{99, 0, 1});
    EXPECT_EQ(table.GetHighestNumber(), 8388607u);
    EXPECT_EQ(table.Count_In_Use(), 5);
    XrefEntry entry;
    EXPECT_FALSE(table.FindEntry(1026, entry));
    EXPECT_FALSE(table.FindEntry(4000000, entry));
    ASSERT_TRUE(table.FindEntry(1023, entry));
    EXPECT_EQ(entry.offset, 99u);
    CMemory_Output_Buffer out;
    table.Save(out);
    EXPECT_EQ(out.GetData(), "xref\r\n"
                             "0 1\r\n"
                             "0000000000 65535 f\r\n"
                             "1022 4\r\n"
                             "0000001022 00000 n\r\n"
                             "0000000099 00000 n\r\n"
                             "0000001024 00000 n\r\n"
                             "0000001025 00000 n\r\n"
                             "8388607 1\r\n"
                             "0008388607 00000 n\r\n"
                             "trailer\n"
                             "<</Size 0>>");
}

TEST(Xref_Table, AnOffsetBeyondTenDigitsCannotBeWritten)
{
    // Ten digits are the most a 20-byte entry holds; a table that cut the offset down would send
    // every reader to the wrong place.
    CPDF_Xref_Table table;
    table.SetEntry(1, XrefEntry{CPDF_Xref_Table::kMaxEntryOffset, 0, 1});
    CMemory_Output_Buffer out;
    table.Save(out);
    EXPECT_NE(out.GetData().find("9999999999 00000 n\r\n"), std::string::npos);

    table.SetEntry(2, XrefEntry{CPDF_Xref_Table::kMaxEntryOffset + 1, 0, 1});
    CMemory_Output_Buffer tooFar;
    try {
        table.Save(tooFar);
        ADD_FAILURE() << "an offset of eleven digits was written";
    } catch (const CBuffer_Exception& error) {
        EXPECT_EQ(error.GetCode(), 5);
    }
}
