// A 3000 x 3000 RGB picture encoded as new and edited images are written: JPEG (quality 60, level
// 3), JPEG 2000 (rate 0.09, level 3, no tiles) and Flate of its RGB samples. Counter: megabytes of
// raw RGB (27 MB per run) encoded per second, and the bytes written. With --write-ppm DIR it writes
// the picture as DIR/picture.ppm instead, for scripts/bench to time cjpeg, opj_compress and gzip on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/content/images/Image.h"
#include "engine/content/images/encoding/CompressorImages.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/syntax/PDFObjectStream.h"

using namespace Zelk;

namespace {

// Times the encoding of one synthetic picture through three filters. The picture is made once and
// shared; a common loop encodes it afresh in each iteration, then turns raw size and iteration
// count into a rate. The entry point either writes that same picture as a PPM file or runs the
// benchmarks.
constexpr int32_t kSide = 3000;
constexpr int32_t kLevel = 3;

// A photograph-like picture: smooth shading with noise.
std::shared_ptr<Image> Picture()
{
    static const std::shared_ptr<Image> picture = [] {
        auto bitmap = Image::Create(kSide, kSide, PixelFormat::Rgb32);
        ImageBitsLock lock(*bitmap, true);
        // The fixed seed repeats the same noise in each process, so the PPM file holds the pixels
        // the benchmarks encode.
        uint32_t state = 12345;
        for (int32_t y = 0; y < kSide; ++y) {
            uint32_t* row = lock.Pixels(y);
            for (int32_t x = 0; x < kSide; ++x) {
                state = state * 1103515245u + 12345u;
                // Takes bits 16 to 19, because the lowest bits of such a generator repeat after
                // short cycles.
                const uint32_t noise = (state >> 16) & 0x0F;
                // Red and green stay within 27 to 242 and blue reaches at most 5998 / 24 = 249, so
                // no channel wraps.
                const auto r = static_cast<uint32_t>(127 + 100 * std::sin(x * 0.004) + noise);
                const auto g = static_cast<uint32_t>(127 + 100 * std::cos(y * 0.003) + noise);
                const auto b = static_cast<uint32_t>((x + y) / 24 % 256);
                row[x] = 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
            }
        }
        return bitmap;
    }();
    return picture;
}

void Encode(benchmark::State& state, FilterType filter)
{
    ImageSamples samples(Picture());
    int64_t written = 0;
    for (auto _ : state) {
        std::unique_ptr<PDFObjectStream> stream = EncodeImage(&samples, kLevel, filter, 0);
        if (!stream) {
            // The loop may be left early only after SkipWithError.
            state.SkipWithError("encoding failed");
            return;
        }
        written = static_cast<int64_t>(stream->GetDataBytes().size());
        benchmark::DoNotOptimize(stream);
    }
    const int64_t raw = int64_t{kSide} * kSide * 3;
    state.SetBytesProcessed(state.iterations() * raw);
    // kIsRate divides by elapsed time: two encodings in 3 seconds give 54 / 3 = 18.
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(raw) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["written_MB"] = static_cast<double>(written) / 1e6;
}

void BM_Jpeg(benchmark::State& state)
{
    Encode(state, FilterType::DCTDecode);
}
void BM_Jpeg2000(benchmark::State& state)
{
    Encode(state, FilterType::JPXDecode);
}
void BM_Flate(benchmark::State& state)
{
    Encode(state, FilterType::FlateDecode);
}

// Rates use wall-clock time, so work done on other threads is not missed.
BENCHMARK(BM_Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Jpeg2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Flate)->Unit(benchmark::kMillisecond)->UseRealTime();

bool WritePpm(const std::string& folder)
{
    std::ofstream out(folder + "/picture.ppm", std::ios::binary);
    out << "P6\n" << kSide << " " << kSide << "\n255\n";
    // Asks for Rgb32 so that the shifts below match the pixel layout.
    ImageBitsLock lock(*Picture(), false, PixelFormat::Rgb32);
    std::string row(static_cast<size_t>(kSide) * 3, '\0');
    for (int32_t y = 0; y < kSide; ++y) {
        const uint32_t* pixels = lock.Pixels(y);
        for (int32_t x = 0; x < kSide; ++x) {
            // The casts keep the low 8 bits and alpha is dropped: 0xFF7FE300 becomes 7F E3 00.
            row[static_cast<size_t>(x) * 3] = static_cast<char>(pixels[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(pixels[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(pixels[x]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    // A stream that failed to open stays failed, so a missing folder is also reported here.
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before the library parses the arguments; without a folder the benchmarks run instead.
    if (argc == 3 && std::strcmp(argv[1], "--write-ppm") == 0)
        return WritePpm(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
