// reader_microbench: FileReaderCDMode1::Read in the import's 1 MiB chunks
// against a reader that positions and reads once per 2048-byte sector, and
// against the reader that checks every sector's codes, over the same raw
// Mode 1 file in the page cache, in the same run; then the EDC of one sector
// by each method, and the check of one intact sector. Prints the ratios of
// the median times at the end.
//
//   reader_microbench [--image-mib=N] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "edc.h"
#include "file_reader.h"
#include "native_file.h"
#include "sector_check.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRawSector = 2352;
constexpr std::uint32_t kUserData = 2048;
constexpr std::uint32_t kUserOffset = 16;
constexpr std::uint32_t kChunk = 1024 * 1024; // the import's copy chunk

std::string g_imagePath;
std::uint32_t g_imageBytes = 0; // logical bytes in the image

// One seek and one read per sector: the slow way that block reads replace.
class PerSectorReader final : public quarrow::FileReader {
public:
    explicit PerSectorReader(std::FILE* file) : m_file(file) {}
    ~PerSectorReader() override { std::fclose(m_file); }
    PerSectorReader(const PerSectorReader&) = delete;
    PerSectorReader& operator=(const PerSectorReader&) = delete;

    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override {
        auto* out = static_cast<unsigned char*>(buffer);
        std::uint32_t total = 0;
        while (total < count) {
            const std::uint32_t at = offset + total;
            const std::uint32_t inSector = at % kUserData;
            const std::uint32_t step = std::min(count - total, kUserData - inSector);
            const std::uint64_t raw = std::uint64_t{at / kUserData} * kRawSector + kUserOffset + inSector;
            if (!quarrow::SeekFile(m_file, raw)) break;
            const auto got = static_cast<std::uint32_t>(std::fread(out + total, 1, step, m_file));
            total += got;
            if (got < step) break;
        }
        return total;
    }

private:
    std::FILE* m_file;
};

std::unique_ptr<quarrow::FileReader> OpenBlockReader() {
    std::FILE* file = std::fopen(g_imagePath.c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::make_unique<quarrow::FileReaderCDMode1>(kRawSector, kUserData, kUserOffset, file);
}

std::unique_ptr<quarrow::FileReader> OpenCheckingReader() {
    return quarrow::OpenImageReader(g_imagePath, quarrow::SectorReading::Checked);
}

std::unique_ptr<quarrow::FileReader> OpenPerSectorReader() {
    std::FILE* file = std::fopen(g_imagePath.c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::make_unique<PerSectorReader>(file);
}

// Reads the whole image front to back in copy chunks, as a file copy does.
template <std::unique_ptr<quarrow::FileReader> (*Open)()>
void ReadWholeImage(benchmark::State& state) {
    const std::unique_ptr<quarrow::FileReader> reader = Open();
    if (!reader) {
        state.SkipWithError("cannot open the image");
        return;
    }
    std::vector<unsigned char> buffer(kChunk);
    for (auto _ : state) {
        std::uint32_t offset = 0;
        while (offset < g_imageBytes) {
            const std::uint32_t got = reader->Read(offset, std::min(kChunk, g_imageBytes - offset), buffer.data());
            if (got == 0) {
                state.SkipWithError("short read");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
            offset += got;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * g_imageBytes);
}

BENCHMARK_TEMPLATE(ReadWholeImage, OpenBlockReader)->Name("BlockReader")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReadWholeImage, OpenPerSectorReader)->Name("PerSectorReader")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReadWholeImage, OpenCheckingReader)->Name("CheckingReader")->Unit(benchmark::kMillisecond);

// One intact Mode 1 sector, as the image holds them.
std::vector<unsigned char> IntactSector() {
    std::vector<unsigned char> sector(kRawSector, 0);
    quarrow::WriteSectorHeader(sector.data(), 1000, quarrow::SectorMode::Mode1);
    for (std::uint32_t i = 0; i < kUserData; ++i) sector[kUserOffset + i] = static_cast<unsigned char>(i * 7);
    quarrow::WriteSectorCodes(sector.data(), quarrow::SectorMode::Mode1);
    return sector;
}

void EdcTables(benchmark::State& state) {
    const std::vector<unsigned char> sector = IntactSector();
    for (auto _ : state) benchmark::DoNotOptimize(quarrow::EdcByTables(0, sector.data(), 2064));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2064);
}

void EdcCarrylessMultiply(benchmark::State& state) {
    if (!quarrow::CarrylessMultiplyAvailable()) {
        state.SkipWithError("no carry-less multiply on this processor");
        return;
    }
    const std::vector<unsigned char> sector = IntactSector();
    for (auto _ : state) benchmark::DoNotOptimize(quarrow::EdcByCarrylessMultiply(sector.data(), 2064));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2064);
}

void EdcWideCarrylessMultiply(benchmark::State& state) {
    if (!quarrow::WideCarrylessMultiplyAvailable()) {
        state.SkipWithError("no wide carry-less multiply on this processor");
        return;
    }
    const std::vector<unsigned char> sector = IntactSector();
    for (auto _ : state) benchmark::DoNotOptimize(quarrow::EdcByWideCarrylessMultiply(sector.data(), 2064));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2064);
}

void CheckIntactSector(benchmark::State& state) {
    std::vector<unsigned char> sector = IntactSector();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarrow::CheckSector(sector.data(), 1000, quarrow::SectorMode::Mode1, {}));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRawSector);
}

// A sector whose user data and codes are noise: what every sector of an
// image damaged throughout costs.
void CheckNoiseSector(benchmark::State& state) {
    std::vector<unsigned char> sector = IntactSector();
    std::uint32_t x = 12345;
    for (std::size_t i = 16; i < sector.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        sector[i] = static_cast<unsigned char>(x);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarrow::CheckSector(sector.data(), 1000, quarrow::SectorMode::Mode1, {}));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRawSector);
}

BENCHMARK(EdcTables);
BENCHMARK(EdcCarrylessMultiply);
BENCHMARK(EdcWideCarrylessMultiply);
BENCHMARK(CheckIntactSector);
BENCHMARK(CheckNoiseSector);

// Keeps the median real time of every benchmark for the closing ratio.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    MedianKeeper() : ConsoleReporter(OO_Tabular) {} // plain text: the output is often a log
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && medians.count(run.run_name.function_name) == 0)) {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

bool WriteRawImage(const std::string& path, std::uint32_t logicalBytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::vector<unsigned char> sector(kRawSector, 0);
    std::uint32_t state = 12345;
    bool ok = true;
    for (std::uint32_t s = 0; s < logicalBytes / kUserData && ok; ++s) {
        quarrow::WriteSectorHeader(sector.data(), s, quarrow::SectorMode::Mode1);
        for (std::uint32_t i = 0; i < kUserData; ++i) {
            state = state * 1103515245u + 12345u;
            sector[kUserOffset + i] = static_cast<unsigned char>(state >> 16);
        }
        quarrow::WriteSectorCodes(sector.data(), quarrow::SectorMode::Mode1);
        ok = std::fwrite(sector.data(), 1, sector.size(), out) == sector.size();
    }
    ok = std::fclose(out) == 0 && ok;
    // Reads it once so both readers meet a warm page cache.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    std::vector<unsigned char> block(kChunk);
    while (std::fread(block.data(), 1, block.size(), in) == block.size()) {
    }
    std::fclose(in);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t imageMiB = 64;
    // Repetitions interleaved, so drift of the machine hits both readers.
    std::vector<char*> args = {argv[0]};
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {repetitions, interleave, aggregates});
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--image-mib=", 12) == 0) {
            imageMiB = static_cast<std::uint32_t>(std::strtoul(argv[i] + 12, nullptr, 10));
        } else {
            args.push_back(argv[i]);
        }
    }
    if (imageMiB == 0 || imageMiB > 2048) {
        std::fprintf(stderr, "reader_microbench: --image-mib must be 1 to 2048\n");
        return 2;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    std::error_code error;
    const fs::path image = fs::temp_directory_path(error) /
                           ("quarrow-reader-microbench-" + std::to_string(std::random_device{}()) + ".bin");
    g_imagePath = image.string();
    g_imageBytes = imageMiB * 1024 * 1024;
    if (!WriteRawImage(g_imagePath, g_imageBytes)) {
        std::fprintf(stderr, "reader_microbench: cannot write %s\n", g_imagePath.c_str());
        fs::remove(image, error);
        return 1;
    }
    std::printf("raw Mode 1 image of %u MiB user data with intact sector codes, warm page cache\n", imageMiB);

    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove(image, error);

    const auto block = reporter.medians.find("BlockReader");
    const auto perSector = reporter.medians.find("PerSectorReader");
    if (block != reporter.medians.end() && perSector != reporter.medians.end() && block->second > 0) {
        std::printf("median time per-sector / block: %.2f\n", perSector->second / block->second);
    }
    const auto checking = reporter.medians.find("CheckingReader");
    if (block != reporter.medians.end() && checking != reporter.medians.end() && block->second > 0) {
        std::printf("median time checking / block: %.2f\n", checking->second / block->second);
    }
    const auto tables = reporter.medians.find("EdcTables");
    const auto clmul = reporter.medians.find("EdcCarrylessMultiply");
    if (tables != reporter.medians.end() && clmul != reporter.medians.end() && clmul->second > 0) {
        std::printf("median time EDC tables / carry-less multiply: %.2f\n", tables->second / clmul->second);
    }
    const auto wide = reporter.medians.find("EdcWideCarrylessMultiply");
    if (tables != reporter.medians.end() && wide != reporter.medians.end() && wide->second > 0) {
        std::printf("median time EDC tables / wide carry-less multiply: %.2f\n", tables->second / wide->second);
    }
    return 0;
}
