// Feeds arbitrary bytes to the file reader and the writer: opens them as a PDF file, reads every
// object of the cross-reference table and decodes every stream, writes the file anew and opens
// what was written. Engine errors are the expected outcome of bad input and are ignored; a
// file the writer reported as written that its own reader cannot open again (unless it is
// shorter than any file the reader opens), or that lacks an object of the input the save
// reached, traps. ZELK_FUZZ_REAL_CAP=1 keeps the engine's own decode bound (for runs with
// bigger inputs: scripts/fuzz fuzz_file SECONDS -max_len=N).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

// Bounds that keep one run fast: the objects read per file and the decoded size of a stream.
constexpr size_t kMaxObjectsRead = 4096;
constexpr size_t kMaxDecodedBytes = size_t{4} << 20;

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The input and output files of the runs, one pair per fuzzing process.
struct ScratchPaths
{
    ScratchPaths()
        : input("/tmp/zelk-fuzz-file-" + std::to_string(::getpid()) + ".pdf"),
          output("/tmp/zelk-fuzz-file-" + std::to_string(::getpid()) + "-out.pdf")
    {
    }
    ~ScratchPaths()
    {
        ::unlink(input.c_str());
        ::unlink(output.c_str());
    }
    std::string input;
    std::string output;
};

bool WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    CDisk_File file;
    return file.Create(CUString::FromUtf8(path)) && file.Write(data, static_cast<int64_t>(size)) &&
           file.Close();
}

// Reads every object the table lists, decoding streams as far as their filters allow.
void ReadObjects(CPDF_File& file)
{
    // The entries are copied: reading object streams may add to the table.
    const CPDF_Xref_Table::Entries& table = file.GetXrefTable()->GetEntries();
    const std::vector<std::pair<uint32_t, XrefEntry>> entries(table.begin(), table.end());
    size_t read = 0;
    for (const auto& [number, entry] : entries) {
        if (entry.type != 1 && entry.type != 2)
            continue;
        if (++read > kMaxObjectsRead)
            return;
        uint16_t generation = entry.type == 1 ? entry.generation : 0;
        std::shared_ptr<PDFObject> object = file.LoadObjByRef(number, generation);
        Require(object != nullptr);
        if (const auto* stream = ObjectCast<PDFObjectStream>(object.get())) {
            std::string data;
            file.Read_Decoded_Data(*stream, data);
        }
    }
}

// The numbers of the objects a save writes: every object reached from the trailer's Root and
// Info that reads as something other than null (which a save leaves out, keeping the reference).
std::set<uint32_t> ReachedObjects(CPDF_File& file)
{
    std::set<uint32_t> reached;
    std::set<uint32_t> seen;
    std::vector<const PDFObject*> values;
    std::vector<std::shared_ptr<PDFObject>> held;
    for (const PDFObject* start : {file.GetXrefTable()->GetRoot(), file.GetXrefTable()->GetInfo()})
        if (start)
            values.push_back(start);
    while (!values.empty() && seen.size() < kMaxObjectsRead) {
        const PDFObject* value = values.back();
        values.pop_back();
        if (const auto* reference = ObjectCast<PDFObjectReference>(value)) {
            const uint32_t number = reference->GetObjectNumber();
            if (!seen.insert(number).second)
                continue;
            std::shared_ptr<PDFObject> object = file.LoadObjByRef(*reference);
            if (object->GetType() == EPOT_Null || object->GetType() == EPOT_Keyword)
                continue;
            reached.insert(number);
            held.push_back(object);
            values.push_back(object.get());
        } else if (const auto* array = ObjectCast<PDFObjectArray>(value)) {
            for (const auto& element : *array)
                values.push_back(element.get());
        } else if (const auto* dictionary = ObjectCast<PDFObjectDictionary>(value)) {
            for (const auto& entry : *dictionary)
                values.push_back(entry.second.get());
        } else if (const auto* stream = ObjectCast<PDFObjectStream>(value)) {
            values.push_back(&stream->GetDictionary());
            for (const PDFObject* member : {static_cast<const PDFObject*>(stream->GetFilterArray()),
                                            static_cast<const PDFObject*>(stream->GetDecodeParms()),
                                            static_cast<const PDFObject*>(stream->GetDecodeParmsArray()),
                                            static_cast<const PDFObject*>(stream->GetF())})
                if (member)
                    values.push_back(member);
        }
    }
    return reached;
}

// Opens, reads and writes the file; true when the writer reported the output as written. Every
// object the input holds that the save reached is then in the written file.
bool OpenReadAndSave(const std::string& input, const std::string& output)
{
    CPDF_File file(nullptr);
    file.Load(CUString::FromUtf8(input));
    SettleFileSecurity(file, CAString(""));
    ReadObjects(file);
    const std::set<uint32_t> reached = ReachedObjects(file);
    file.SetVersion(1, 7);
    CDisk_File out;
    if (!out.Create(CUString::FromUtf8(output)))
        return false;
    if (!file.Save(out))
        return false;
    XrefEntry entry;
    for (uint32_t number : reached)
        Require(file.GetXrefTable()->FindEntry(number, entry));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchPaths paths;
    static bool limited = false;
    if (!limited) {
        const char* realCap = std::getenv("ZELK_FUZZ_REAL_CAP");
        if (!realCap || std::string(realCap) != "1")
            SetMaxDecodedSize(kMaxDecodedBytes);
        limited = true;
    }
    if (!WriteInput(paths.input, data, size))
        return 0;

    bool saved = false;
    try {
        saved = OpenReadAndSave(paths.input, paths.output);
    } catch (const CZelk_Exception&) {
        return 0;
    }
    if (!saved)
        return 0;
    CDisk_File written;
    if (!written.Open(CUString::FromUtf8(paths.output), true))
        return 0;
    written.Close();

    // What the writer wrote, its own reader opens and reads.
    try {
        CPDF_File reread(nullptr);
        reread.Load(CUString::FromUtf8(paths.output));
        SettleFileSecurity(reread, CAString(""));
        ReadObjects(reread);
    } catch (const CZelk_Exception&) {
        Require(false);
    }
    return 0;
}
