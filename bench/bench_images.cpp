// Image decoding speed, each figure beside a baseline measured in the same run:
//   DXT1/DXT5/BC5/BC6H/BC7 block decompression of a 2048 x 2048 texture vs memcpy of the output
//   bytes (and BC7's pixel rate, whose target is 300 Mpixel/s on one core),
//   PNG decoding of a 1024 x 1024 RGBA picture vs libspng on the same data (allocator cold
//   and warm, see below),
//   scaling a 2048 x 2048 bitmap to a 128 x 128 thumbnail vs decoding that bitmap,
//   encoding a 2048 x 2048 thumbnail as a PNG vs decoding its texture.
// The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "images/Bitmaphelpers.h"
#include "images/Ddsimage.h"
#include "images/Decompressdxt.h"
#include "images/Pngwriter.h"
#include "support/Largebuffer.h"
#include "tests/fixtures/Imagefixtures.h"

namespace {

constexpr int kTexture = 2048;
constexpr int kPicture = 1024;

void SetPixelRate(benchmark::State& state, int64_t pixels) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(pixels) * 1e-6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

const std::vector<uint8_t>& PicturePng() {
    static const std::vector<uint8_t> png =
        fixtures::MakePng(kPicture, kPicture, fixtures::Pattern::Noise, LCT_RGBA, 8);
    return png;
}

void BM_DecodePng(benchmark::State& state, const char*) {
    const auto& png = PicturePng();
    for (auto _ : state) {
        auto bitmap = DecodePngToBitmap(png);
        if (!bitmap) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.get());
    }
    SetPixelRate(state, int64_t{kPicture} * kPicture);
}

void BM_DecodePngLibspng(benchmark::State& state, const char*) {
    const auto& png = PicturePng();
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png.data(), png.size());
        size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        std::vector<uint8_t> out(size);
        if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            state.SkipWithError("decode failed");
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
    SetPixelRate(state, int64_t{kPicture} * kPicture);
}

// The allocator's state matters on this machine, where touching fresh pages is expensive:
// glibc gives freed memory back to the system, to be faulted in afresh by the next picture,
// until the largest block it has freed is about one picture's size (LodePNG's buffers are
// malloc's). The PNG decoders run first as the first pictures of the process ("cold"), then
// once more after a 24 MB block was freed (as in a program that has already shown a large
// picture: "warm").
BENCHMARK_CAPTURE(BM_DecodePng, cold, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePngLibspng, cold, "")->Unit(benchmark::kMillisecond);

void BM_WarmAllocator(benchmark::State& state) {
    for (auto _ : state) {
        void* block = std::malloc(24u << 20);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_WarmAllocator)->Iterations(1);

BENCHMARK_CAPTURE(BM_DecodePng, warm, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePngLibspng, warm, "")->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& RandomBlocks(TextureKind kind) {
    static std::map<TextureKind, std::vector<uint8_t>> cache;
    auto& blocks = cache[kind];
    if (blocks.empty()) {
        const size_t blockSize = TextureBlockBytes(kind);
        blocks.resize(static_cast<size_t>(kTexture / 4) * (kTexture / 4) * blockSize);
        std::mt19937 random(11);
        for (auto& b : blocks) b = static_cast<uint8_t>(random());
    }
    return blocks;
}

// The output is a large buffer, as a bitmap's pixels are.
twMemory::LargeBuffer OutputBuffer(uint8_t fill) {
    twMemory::LargeBuffer out;
    if (!out.Allocate(static_cast<size_t>(kTexture) * kTexture * 4)) std::abort();
    std::memset(out.data(), fill, out.size());
    return out;
}

void BM_DecompressBlocks(benchmark::State& state, TextureKind kind) {
    const auto& blocks = RandomBlocks(kind);
    twMemory::LargeBuffer out = OutputBuffer(0);
    for (auto _ : state) {
        DecompressBlocks(out.data(), blocks.data(), kTexture, kTexture, 1, kind);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, int64_t{kTexture} * kTexture);
}
BENCHMARK_CAPTURE(BM_DecompressBlocks, Dxt1, TextureKind::Dxt1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecompressBlocks, Dxt5, TextureKind::Dxt5)->Unit(benchmark::kMillisecond);
// Random BC7 blocks use every mode, mode m in 1 of 2^(m+1) blocks (half of them mode 0, the
// three-subset mode with the most work per pixel).
BENCHMARK_CAPTURE(BM_DecompressBlocks, Bc7, TextureKind::Bc7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecompressBlocks, Bc6h, TextureKind::Bc6h)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecompressBlocks, Bc5, TextureKind::Bc5)->Unit(benchmark::kMillisecond);

void BM_MemcpyOutput(benchmark::State& state) {
    const twMemory::LargeBuffer in = OutputBuffer(1);
    twMemory::LargeBuffer out = OutputBuffer(0);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, int64_t{kTexture} * kTexture);
}
BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& TextureDds() {
    static const std::vector<uint8_t> dds = [] {
        std::vector<uint8_t> file =
            fixtures::MakeDdsHeader(fixtures::DxtSpec(TextureKind::Dxt1, kTexture, kTexture));
        const auto& blocks = RandomBlocks(TextureKind::Dxt1);
        file.insert(file.end(), blocks.begin(), blocks.end());
        return file;
    }();
    return dds;
}

// The preview a 2048 x 2048 DXT1 texture turns into: load and convert to a bitmap, by a worker
// that decodes pictures in turn and keeps their buffers for the next.
void BM_DdsToBitmap(benchmark::State& state) {
    const auto& dds = TextureDds();
    twMemory::BufferPool pool;
    for (auto _ : state) {
        twImageFiles::DDSImage image;
        image.LoadFromMemory(dds.data(), dds.size(), &pool);
        auto bitmap = image.ToBitmap(0, &pool);
        if (!bitmap) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.get());
    }
    SetPixelRate(state, int64_t{kTexture} * kTexture);
}
BENCHMARK(BM_DdsToBitmap)->Unit(benchmark::kMillisecond);

void BM_ScaleBitmap(benchmark::State& state) {
    twImageFiles::DDSImage image;
    image.LoadFromMemory(TextureDds().data(), TextureDds().size());
    const auto src = image.ToBitmap();
    for (auto _ : state) {
        Bitmap thumb;
        ScaleBitmap(*src, thumb, 128, 128);
        benchmark::DoNotOptimize(thumb.Bits());
    }
}
BENCHMARK(BM_ScaleBitmap)->Unit(benchmark::kMicrosecond);

// The thumbnailer's output at its largest size: the decoded 2048 x 2048 texture (random
// blocks: noise, the worst case for compression) encoded as a PNG.
void BM_EncodePngThumbnail(benchmark::State& state) {
    twImageFiles::DDSImage image;
    image.LoadFromMemory(TextureDds().data(), TextureDds().size());
    const auto src = image.ToBitmap();
    std::vector<uint8_t> png;
    for (auto _ : state) {
        if (EncodePng(*src, PngEffort::Fast, &png) != PngWriteFailure::None)
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_EncodePngThumbnail)->Unit(benchmark::kMillisecond);

// Prints the table as usual and keeps each benchmark's CPU time per iteration in nanoseconds
// (CPU time: the machine is shared, and waiting for a core is not the code's cost).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> nanos;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_repetitions the median stands for the benchmark.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
            const double scale = run.time_unit == benchmark::kMillisecond   ? 1e6
                                 : run.time_unit == benchmark::kMicrosecond ? 1e3
                                 : run.time_unit == benchmark::kSecond      ? 1e9
                                                                            : 1.0;
            nanos[median ? run.run_name.str() : run.benchmark_name()] =
                run.GetAdjustedCPUTime() * scale;
        }
    }
};

// Prints time(numerator) / time(denominator).
void PrintRatio(const RatioReporter& r, const char* what, const std::string& numerator,
                const std::string& denominator, const char* meaning) {
    auto n = r.nanos.find(numerator), d = r.nanos.find(denominator);
    if (n == r.nanos.end() || d == r.nanos.end()) return;
    std::printf("%-46s %8.3f  (%s)\n", what, n->second / d->second, meaning);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios in this run:\n");
    PrintRatio(reporter, "DXT1 decompression speed / memcpy of the output", "BM_MemcpyOutput",
               "BM_DecompressBlocks/Dxt1", "memcpy time / DXT1 time");
    PrintRatio(reporter, "DXT5 decompression speed / memcpy of the output", "BM_MemcpyOutput",
               "BM_DecompressBlocks/Dxt5", "memcpy time / DXT5 time");
    PrintRatio(reporter, "BC7 decompression speed / memcpy of the output", "BM_MemcpyOutput",
               "BM_DecompressBlocks/Bc7", "memcpy time / BC7 time");
    PrintRatio(reporter, "BC6H decompression speed / memcpy of the output", "BM_MemcpyOutput",
               "BM_DecompressBlocks/Bc6h", "memcpy time / BC6H time");
    {
        auto bc7 = reporter.nanos.find("BM_DecompressBlocks/Bc7");
        if (bc7 != reporter.nanos.end())
            std::printf("%-46s %8.0f  (target >= 300 on one core)\n", "BC7 Mpixel/s, CPU time",
                        double{kTexture} * kTexture / bc7->second * 1e3);
    }
    PrintRatio(reporter, "DecodePngToBitmap throughput / libspng, cold", "BM_DecodePngLibspng/cold",
               "BM_DecodePng/cold", "want >= 0.8");
    PrintRatio(reporter, "DecodePngToBitmap throughput / libspng, warm", "BM_DecodePngLibspng/warm",
               "BM_DecodePng/warm", "want >= 0.8");
    PrintRatio(reporter, "ScaleBitmap 2048->128 time / DDS 2048 decoding", "BM_ScaleBitmap",
               "BM_DdsToBitmap", "share of the decoding time");
    PrintRatio(reporter, "PNG encoding 2048 time / DDS 2048 decoding", "BM_EncodePngThumbnail",
               "BM_DdsToBitmap", "thumbnail cost beside decoding");
    benchmark::Shutdown();
    return 0;
}
