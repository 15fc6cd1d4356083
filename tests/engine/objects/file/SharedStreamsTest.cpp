// Threads that share one open file: they decode the same streams and read the objects of the same
// object streams at once, through the file's shared objects, and each gets the whole data.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;

namespace {

constexpr uint32_t kFirstStream = 4;
constexpr uint32_t kStreamCount = 3;
constexpr uint32_t kFirstSmall = 10;
constexpr uint32_t kSmallCount = 40;
constexpr size_t kStreamBytes = 256 * 1024;

// The content of a stream: text that compresses, but not to nothing.
std::string StreamContent(uint32_t number)
{
    std::string text;
    for (uint32_t line = 0; text.size() < kStreamBytes; ++line)
        text += std::to_string(number) + " " + std::to_string(line * 7919u % 100003u) + " Td (line) Tj\n";
    return text;
}

std::string SmallBody(uint32_t number)
{
    return "<</Index " + std::to_string(number) + "/Name (small " + std::to_string(number) + ")>>";
}

// One page with three large content streams, and small dictionaries that the catalog reaches;
// written plainly, then by qpdf with Flate streams and object streams, then that encrypted.
class SharedFiles
{
public:
    SharedFiles() : m_folder("shared-streams")
    {
        ZelkTest::PdfFixture pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Small 7 0 R>>");
        pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents[4 0 R 5 0 R 6 0 R]>>");
        std::vector<uint32_t> numbers{1, 2, 3};
        for (uint32_t i = 0; i < kStreamCount; ++i) {
            pdf.Stream(kFirstStream + i, "", StreamContent(kFirstStream + i));
            numbers.push_back(kFirstStream + i);
        }
        std::string small = "[";
        for (uint32_t n = kFirstSmall; n < kFirstSmall + kSmallCount; ++n) {
            pdf.Object(n, SmallBody(n));
            numbers.push_back(n);
            small += std::to_string(n) + " 0 R ";
        }
        pdf.Object(7, small + "]");
        numbers.push_back(7);
        pdf.StartXref(pdf.ClassicSection(numbers, "/Size 50/Root 1 0 R"));
        const std::string plain = (m_folder / "plain.pdf").string();
        ZelkTest::WriteFile(plain, pdf.Bytes());
        m_packed = (m_folder / "packed.pdf").string();
        m_encrypted = (m_folder / "encrypted.pdf").string();
        m_ok = ZelkTest::RunProcess({"qpdf", "--object-streams=generate", "--compress-streams=y", plain,
                                     m_packed})
                       .exitCode == 0 &&
               ZelkTest::RunProcess({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--",
                                     m_packed, m_encrypted})
                       .exitCode == 0;
    }

    bool Ok() const { return m_ok; }
    const std::string& Packed() const { return m_packed; }
    const std::string& Encrypted() const { return m_encrypted; }

private:
    ZelkTest::ScratchFolder m_folder;
    std::string m_packed;
    std::string m_encrypted;
    bool m_ok = false;
};

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out);
    return out.GetData();
}

// qpdf numbers the objects anew: the streams are found as the page's Contents, the small objects
// as the catalog's Small array, in the order they were written.
struct Numbers
{
    std::vector<uint32_t> streams;
    std::vector<uint32_t> small;
};

std::vector<uint32_t> ReferencesOf(const PDFObject* value)
{
    std::vector<uint32_t> numbers;
    if (const auto* array = ObjectCast<PDFObjectArray>(value))
        for (const auto& element : *array)
            if (const auto* reference = ObjectCast<PDFObjectReference>(element.get()))
                numbers.push_back(reference->GetObjectNumber());
    return numbers;
}

PDFObject* Entry(CPDF_File& file, const PDFObject* dictionary, const char* key, std::shared_ptr<PDFObject>& held)
{
    const auto* entries = ObjectCast<PDFObjectDictionary>(dictionary);
    PDFObject* value = entries ? entries->Get(key) : nullptr;
    if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
        held = file.LoadObjByRef(*reference);
        return held.get();
    }
    return value;
}

Numbers FindNumbers(CPDF_File& file)
{
    Numbers numbers;
    std::shared_ptr<PDFObject> catalog = file.LoadObjByRef(*ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetRoot()));
    std::shared_ptr<PDFObject> pages, small, kids, page;
    numbers.small = ReferencesOf(Entry(file, catalog.get(), "Small", small));
    const std::vector<uint32_t> pageNumbers =
        ReferencesOf(Entry(file, Entry(file, catalog.get(), "Pages", pages), "Kids", kids));
    if (!pageNumbers.empty()) {
        page = file.LoadObjByRef(pageNumbers.front(), 0);
        std::shared_ptr<PDFObject> contents;
        numbers.streams = ReferencesOf(Entry(file, page.get(), "Contents", contents));
    }
    return numbers;
}

// Four threads decode every large stream and read every small object, many times, through one
// file; now and then one of them clears the object cache, so that objects are read again while
// others still hold the ones read before.
void ReadFromSeveralThreads(CPDF_File& file)
{
    const Numbers numbers = FindNumbers(file);
    ASSERT_EQ(numbers.streams.size(), kStreamCount);
    ASSERT_EQ(numbers.small.size(), kSmallCount);
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < kStreamCount; ++i)
        expected.push_back(StreamContent(kFirstStream + i));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                for (uint32_t i = 0; i < kStreamCount; ++i) {
                    const uint32_t index = (i + static_cast<uint32_t>(t)) % kStreamCount;
                    std::shared_ptr<PDFObject> object = file.LoadObjByRef(numbers.streams[index], 0);
                    const auto* stream = ObjectCast<PDFObjectStream>(object.get());
                    std::string data;
                    if (!stream || !file.Read_Decoded_Data(*stream, data) || data != expected[index])
                        ++wrong;
                }
                for (uint32_t i = 0; i < kSmallCount; ++i) {
                    std::shared_ptr<PDFObject> object = file.LoadObjByRef(numbers.small[i], 0);
                    const uint32_t n = kFirstSmall + i;
                    if (Written(*object) != "<</Index " + std::to_string(n) + "/Name(small " +
                                                std::to_string(n) + ")>>")
                        ++wrong;
                }
                if (t == 0 && round % 2 == 1)
                    file.Clear_Object_Cache();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

TEST(SharedStreams, ThreadsDecodeTheSameStreamsAndObjectStreams)
{
    SharedFiles files;
    ASSERT_TRUE(files.Ok());
    for (const std::string& path : {files.Packed(), files.Encrypted()}) {
        SCOPED_TRACE(path);
        CriticalSection lock;
        CPDF_File file(&lock);
        file.Load(CUString::FromUtf8(path));
        SettleFileSecurity(file, CAString("user"));
        // The small objects do lie in object streams.
        XrefEntry entry;
        ASSERT_TRUE(file.GetXrefTable()->FindEntry(FindNumbers(file).small.at(0), entry));
        EXPECT_EQ(entry.type, 2);
        ReadFromSeveralThreads(file);
    }
}

// A stream shared by every reader is given its decoded data in place by one thread (as an editor
// working on it in memory does, under the document's lock) while others read private copies of
// it: the copies never see the change half done, and the shared stream ends decoded and whole.
TEST(SharedStreams, InPlaceDecodingAndCopiesAtOnce)
{
    SharedFiles files;
    ASSERT_TRUE(files.Ok());
    CriticalSection lock;
    CPDF_File file(&lock);
    file.Load(CUString::FromUtf8(files.Encrypted()));
    SettleFileSecurity(file, CAString("user"));
    const std::string expected = StreamContent(kFirstStream);
    const std::shared_ptr<PDFObject> object = file.LoadObjByRef(FindNumbers(file).streams.at(0), 0);
    ASSERT_EQ(object->GetType(), EPOT_Stream);
    auto shared = std::static_pointer_cast<PDFObjectStream>(object);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                if (t == 0) {
                    const Locker held(lock);
                    if (!ZelkTest::HoldStreamData(file, *shared, StreamDataState::Decoded))
                        ++wrong;
                    continue;
                }
                std::string data;
                if (!file.Read_Decoded_Data(*shared, data) || data != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(shared->GetDataState(), StreamDataState::Decoded);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shared->GetData()), shared->GetDataLength()), expected);
}
