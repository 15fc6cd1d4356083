// Threads that load objects of one open file at once: objects are read and parsed without the
// document's lock, each thread guards its own chain of nested loads against cycles, and the cache
// ends with one object per number whoever parsed it first.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/support/Corpus.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/WatchedLock.h"

using namespace Zelk;
using ZelkTest::PdfFixture;

namespace {

constexpr int kThreads = 4;

// An object as written, and for a stream its dictionary and its data: decoded, or only decrypted
// (images would take long to decode on the sanitizer build). Writing a stream brings it into a
// state for writing, so a private copy of a shared stream is written.
std::string Serialised(CPDF_File& file, const std::shared_ptr<PDFObject>& object, bool decode = true)
{
    CMemory_Output_Buffer out;
    const auto* stream = ObjectCast<PDFObjectStream>(object.get());
    if (!stream) {
        object->Save(out);
        return out.GetData();
    }
    std::unique_ptr<PDFObjectStream> copy = file.Copy_Stream(*stream);
    copy->Save(out);
    std::string data;
    bool read = false;
    if (decode) {
        read = file.Read_Decoded_Data(*stream, data);
    } else if ((read = file.Decrypt_Copy(*copy)) && copy->GetDataLength() > 0) {
        data.assign(reinterpret_cast<const char*>(copy->GetData()), copy->GetDataLength());
    }
    return out.GetData() + (read ? "\ndata " + data : "\nunreadable");
}

// The objects of the numbers, serialised as one thread reads them.
std::map<uint32_t, std::string> ReadAlone(const std::string& path, const std::vector<uint32_t>& numbers,
                                          bool decode = true)
{
    CriticalSection lock;
    CPDF_File file(&lock);
    file.Load(CUString::FromUtf8(path));
    SettleFileSecurity(file, CAString());
    std::map<uint32_t, std::string> objects;
    for (uint32_t number : numbers)
        objects[number] = Serialised(file, file.LoadObjByRef(number, 0), decode);
    return objects;
}

std::vector<uint32_t> NumbersOf(const std::string& path)
{
    CPDF_File file(nullptr);
    file.Load(CUString::FromUtf8(path));
    std::vector<uint32_t> numbers;
    for (uint32_t n = 1; n <= file.GetXrefTable()->GetHighestNumber(); ++n)
        numbers.push_back(n);
    return numbers;
}

// Runs body(thread index) on kThreads threads at once and joins them.
void OnThreads(const std::function<void(int)>& body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(body, t);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

// Threads loading the objects of a real file at once, first each its own share of the numbers,
// then all of them from the other end (racing for the same ones), get exactly what one thread
// alone gets: every object, and every stream's data.
TEST(ParallelLoads, ThreadsGetWhatOneThreadGetsFromARealFile)
{
    // A classic table with many streams and fonts; object streams under a cross-reference stream.
    for (const char* name : {"mozilla_pdf.js/tracemonkey_with_editable_annotations.pdf", "mozilla_pdf.js/freeculture.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = ZelkTest::CorpusFolder() + "/" + name;
        const std::vector<uint32_t> numbers = NumbersOf(path);
        ASSERT_GT(numbers.size(), 200u);
        const std::map<uint32_t, std::string> expected = ReadAlone(path, numbers, false);

        CriticalSection lock;
        CPDF_File file(&lock);
        file.Load(CUString::FromUtf8(path));
        SettleFileSecurity(file, CAString());
        std::vector<std::map<uint32_t, std::string>> seen(kThreads);
        std::vector<std::map<uint32_t, const PDFObject*>> held(kThreads);
        OnThreads([&](int t) {
            for (size_t i = static_cast<size_t>(t); i < numbers.size(); i += kThreads)
                seen[t][numbers[i]] = Serialised(file, file.LoadObjByRef(numbers[i], 0), false);
            for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
                const std::shared_ptr<PDFObject> object = file.LoadObjByRef(*number, 0);
                held[t][*number] = object.get();
                std::string text = Serialised(file, object, false);
                if (auto mine = seen[t].find(*number); mine != seen[t].end()) {
                    EXPECT_EQ(text, mine->second) << *number;
                }
                seen[t][*number] = std::move(text);
            }
        });
        for (int t = 0; t < kThreads; ++t) {
            int differing = 0;
            for (const auto& [number, text] : expected)
                if (seen[t][number] != text && ++differing <= 3)
                    ADD_FAILURE() << "thread " << t << " object " << number << ":\n"
                                  << seen[t][number].substr(0, 300) << "\nalone:\n" << text.substr(0, 300);
            EXPECT_EQ(differing, 0) << "thread " << t;
        }
        // One object per number: whoever parsed it first, every thread was given that one.
        for (uint32_t number : numbers)
            for (int t = 0; t < kThreads; ++t)
                ASSERT_EQ(held[t][number], file.LoadObjByRef(number, 0).get()) << number;
    }
}

namespace {

constexpr uint32_t kFirstMember = 100;
constexpr uint32_t kMembers = 200;
constexpr uint32_t kFirstPlain = kFirstMember + kMembers;
constexpr uint32_t kPlain = 200;

// Good objects around reference cycles: 4 is a stream whose Length is object 5; 6 is a stream
// whose Length is itself, 7 and 8 streams whose Lengths are each other; 10 is an object stream
// of good members; 11 is said to lie in itself, 12 and 13 in each other; then plain objects.
std::string CycleFile()
{
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    pdf.Object(4, "<</Length 5 0 R>>\nstream\nabcdefgh\nendstream");
    pdf.Object(5, "8");
    pdf.Object(6, "<</Length 6 0 R>>\nstream\nabcdefgh\nendstream");
    pdf.Object(7, "<</Length 8 0 R>>\nstream\nabcdefgh\nendstream");
    pdf.Object(8, "<</Length 7 0 R>>\nstream\nabcdefgh\nendstream");
    std::vector<std::pair<uint32_t, std::string>> members;
    std::string memberRows;
    for (uint32_t i = 0; i < kMembers; ++i) {
        members.push_back({kFirstMember + i, "(member " + std::to_string(i) + ")"});
        memberRows += PdfFixture::Row({1, 4, 2}, {2, 10, i});
    }
    pdf.ObjectStream(10, members);
    pdf.ObjectStream(11, {{11, "(self)"}});
    pdf.ObjectStream(12, {{13, "(twelve)"}});
    pdf.ObjectStream(13, {{12, "(thirteen)"}});
    std::vector<uint32_t> plain;
    for (uint32_t n = kFirstPlain; n < kFirstPlain + kPlain; ++n) {
        pdf.Object(n, "<</N " + std::to_string(n) + "/A[1 2[3]]>>");
        plain.push_back(n);
    }
    const std::string rows = PdfFixture::Row({1, 4, 2}, {0, 0, 65535}) +
                             pdf.InUseRows({1, 2, 3, 4, 5, 6, 7, 8}) + PdfFixture::Row({1, 4, 2}, {0, 0, 0}) +
                             pdf.InUseRows({10}) + PdfFixture::Row({1, 4, 2}, {2, 11, 0}) +
                             PdfFixture::Row({1, 4, 2}, {2, 13, 0}) + PdfFixture::Row({1, 4, 2}, {2, 12, 0}) +
                             memberRows + pdf.InUseRows(plain);
    const uint32_t xref = kFirstPlain + kPlain;
    pdf.StartXref(pdf.XrefStream(xref, rows,
                                 "/W[1 4 2]/Size " + std::to_string(xref + 1) + "/Index[0 14 " +
                                     std::to_string(kFirstMember) + " " + std::to_string(kMembers + kPlain) +
                                     "]/Root 1 0 R"));
    return pdf.Write();
}

} // namespace

// Each thread walks its own chain of nested loads: a Length that is the stream itself and two
// streams whose Lengths are each other are not followed round (their data runs to "endstream"),
// object streams that hold themselves or each other are refused, in every thread, while the good objects around them, loaded by the other threads at
// the same moment, read whole. The cache is cleared now and then, so cycles are met again.
TEST(ParallelLoads, CyclesAreCaughtInEachThreadWhileOthersLoad)
{
    const std::string path = CycleFile();
    std::vector<uint32_t> numbers;
    for (uint32_t n = 1; n <= 13; ++n)
        numbers.push_back(n);
    for (uint32_t n = kFirstMember; n < kFirstPlain + kPlain; ++n)
        numbers.push_back(n);
    const std::map<uint32_t, std::string> expected = ReadAlone(path, numbers);
    EXPECT_EQ(expected.at(4), "<</Length 0>>stream\r\n\r\nendstream\ndata abcdefgh");
    EXPECT_EQ(expected.at(kFirstMember + 7), "(member 7)");
    EXPECT_EQ(expected.at(kFirstPlain), "<</A[1 2 [3]]/N " + std::to_string(kFirstPlain) + ">>");
    for (uint32_t number : {6u, 7u, 8u})
        EXPECT_EQ(expected.at(number), expected.at(4)) << number;
    for (uint32_t number : {9u, 11u, 12u, 13u})
        EXPECT_EQ(expected.at(number), "null") << number;

    CriticalSection lock;
    CPDF_File file(&lock);
    file.Load(CUString::FromUtf8(path));
    std::atomic<int> wrong{0};
    OnThreads([&](int t) {
        for (int round = 0; round < 6; ++round) {
            // Each thread starts at its own place, and meets the cycles in the middle of a walk.
            for (size_t i = 0; i < numbers.size(); ++i) {
                const uint32_t number = numbers[(i + static_cast<size_t>(t) * 53) % numbers.size()];
                const std::string got = Serialised(file, file.LoadObjByRef(number, 0));
                if (got != expected.at(number) && ++wrong <= 3)
                    ADD_FAILURE() << number << " reads as " << got;
            }
            if (t == 0 && round % 2 == 1)
                file.Clear_Object_Cache();
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    for (uint32_t number : {11u, 12u, 13u}) {
        EXPECT_EQ(file.LoadObjByRef(number, 0)->GetType(), EPOT_Null) << number;
        EXPECT_TRUE(file.HasFailedToLoad(number)) << number;
    }
    const ZelkTest::RaisedError error =
        ZelkTest::CatchEngineError([&] { file.Load_Source_Copy(PDFObjectReference(11, 0)); });
    EXPECT_EQ(error.code, 19);
}

// Reading and parsing an object happen outside the lock; only the look-up and the publishing
// into the cache take it. A nested load (a Length held in another object, the object stream a
// member lies in) therefore never takes the lock inside another hold of it.
TEST(ParallelLoads, ObjectsAreParsedOutsideTheLock)
{
    ZelkTest::WatchedLock lock;
    CPDF_File file(&lock);
    file.Load(CUString::FromUtf8(CycleFile()));
    lock.Reset();
    EXPECT_EQ(Serialised(file, file.LoadObjByRef(4, 0)), "<</Length 0>>stream\r\n\r\nendstream\ndata abcdefgh");
    EXPECT_EQ(Serialised(file, file.LoadObjByRef(kFirstMember + 7, 0)), "(member 7)");
    EXPECT_EQ(Serialised(file, file.LoadObjByRef(7, 0)), "<</Length 0>>stream\r\n\r\nendstream\ndata abcdefgh");
    EXPECT_EQ(file.LoadObjByRef(11, 0)->GetType(), EPOT_Null);
    EXPECT_EQ(lock.Deepest(), 1);
}
