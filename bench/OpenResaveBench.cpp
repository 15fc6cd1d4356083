// Open and resave of large files: the cost of reading a file's structure, of reading and
// decoding every object, and of writing the whole file anew. The inputs are made at run time by
// qpdf from outside PDF files (many pages with their fonts and images), once with a classic
// cross-reference table and once with object and cross-reference streams, in a temporary folder
// that is removed at exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <system_error>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/security/FileSecurity.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

const char* const kSources[] = {
    "mozilla_pdf.js/tracemonkey_with_annotations.pdf",
    "py-pdf_sample-files/GeoTopo-komprimiert.pdf",
    "mozilla_pdf.js/freeculture.pdf",
};
// How often the sources are repeated in a generated file.
constexpr int kRepeats = 4;

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The temporary folder with the generated inputs; empty paths when qpdf or the sources are
// missing.
class Inputs
{
public:
    static Inputs& Get()
    {
        static Inputs inputs;
        return inputs;
    }

    const std::string& Table() const { return m_table; }
    const std::string& Streams() const { return m_streams; }
    std::string Output() const { return m_folder + "/out.pdf"; }

    ~Inputs()
    {
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }

private:
    Inputs()
    {
        char pattern[] = "/tmp/zelk-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        m_folder = pattern;
        // Each repeat reads its own copies: qpdf shares the objects of pages taken twice from
        // one file, which would keep the output small.
        const std::filesystem::path corpus(ZELK_CORPUS_DIR);
        std::string pages;
        for (int i = 0; i < kRepeats; ++i) {
            int n = 0;
            for (const char* source : kSources) {
                std::filesystem::path copy =
                    std::filesystem::path(m_folder) /
                    ("source-" + std::to_string(i) + "-" + std::to_string(n++) + ".pdf");
                std::error_code error;
                if (!std::filesystem::copy_file(corpus / source, copy, error))
                    return;
                pages.append(" ").append(Quoted(copy.string()));
            }
        }
        std::string table = m_folder + "/big-table.pdf";
        std::string streams = m_folder + "/big-streams.pdf";
        if (std::system(("qpdf --empty --pages" + pages + " -- " + Quoted(table)).c_str()) != 0)
            return;
        if (std::system(
                ("qpdf --object-streams=generate " + Quoted(table) + " " + Quoted(streams)).c_str()) != 0)
            return;
        m_table = table;
        m_streams = streams;
    }

    std::string m_folder;
    std::string m_table;
    std::string m_streams;
};

// The input of the benchmark's argument (0 classic table, 1 object streams); empty, with the
// benchmark marked as failed, when the inputs could not be made.
const std::string& InputOf(benchmark::State& state)
{
    const std::string& path = state.range(0) == 0 ? Inputs::Get().Table() : Inputs::Get().Streams();
    if (path.empty())
        state.SkipWithError("the inputs could not be made (qpdf or the outside files missing)");
    return path;
}

void Open(CPDF_File& file, const std::string& path)
{
    file.Load(CUString::FromUtf8(path));
    SettleFileSecurity(file, CAString(""));
}

// Names the input and counts its bytes as the bytes each iteration processed.
void Label(benchmark::State& state, const std::string& path)
{
    std::error_code error;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path, error));
    if (error)
        return;
    state.SetLabel(std::string(state.range(0) == 0 ? "classic table" : "object streams") + ", " +
                   std::to_string(size >> 20) + " MiB");
    state.SetBytesProcessed(state.iterations() * size);
}

// Header, trailer and the cross-reference chain; with a second argument of 1 also every object of
// the table read and every stream decoded.
void BM_Open(benchmark::State& state)
{
    const std::string& path = InputOf(state);
    if (path.empty())
        return;
    const bool readAll = state.range(1) != 0;
    for (auto _ : state) {
        CriticalSection lock;
        CPDF_File file(&lock);
        Open(file, path);
        if (!readAll)
            continue;
        // A snapshot of the rows: reading object streams may add to the table.
        const CPDF_Xref_Table::Entries& table = file.GetXrefTable()->GetEntries();
        const std::vector<std::pair<uint32_t, XrefEntry>> entries(table.begin(), table.end());
        for (const auto& [number, entry] : entries) {
            if (entry.type != 1 && entry.type != 2)
                continue;
            std::shared_ptr<PDFObject> object =
                file.LoadObjByRef(number, entry.type == 1 ? entry.generation : 0);
            if (const auto* stream = ObjectCast<PDFObjectStream>(object.get())) {
                std::string data;
                benchmark::DoNotOptimize(file.Read_Decoded_Data(*stream, data));
            }
        }
    }
    Label(state, path);
}

// Open and write the whole file anew, as zelktool resave does.
void BM_OpenResave(benchmark::State& state)
{
    const std::string& path = InputOf(state);
    if (path.empty())
        return;
    const std::string output = Inputs::Get().Output();
    for (auto _ : state) {
        CriticalSection lock;
        CPDF_File file(&lock);
        Open(file, path);
        file.SetVersion(1, 7);
        CDisk_File out;
        if (!out.Create(CUString::FromUtf8(output)) || !file.Save(out)) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    Label(state, path);
}

} // namespace

BENCHMARK(BM_Open)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"streams", "readAll"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenResave)->ArgName("streams")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
