// The scan variants and the whole in-memory conversion over one 256 KiB
// block in memory, the copy's block size: CPU time alone, with no system
// call in the way. Build with -DQEL2MID_BENCH=ON and run
// build/bench/scan_bench.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>

#include "memory_convert.h"
#include "tag_copy.h"
#include "tag_scan.h"

namespace {

// Random bytes with a track tag about every 1000 bytes, as bench.py's
// large file has them.
std::string Block()
{
    std::string data(Copy_block_size, '\0');
    std::mt19937 rng(1);
    for (char &c : data) {
        c = static_cast<char>(rng());
    }
    for (std::size_t at = 500; at + 4 < data.size(); at += 1000) {
        data.replace(at, 4, "ABrk");
    }
    return data;
}

void Rewrite_with(benchmark::State &state, const Scan_variant &scan)
{
    const std::string source = Block();
    std::string data = source;
    for (auto _ : state) {
        state.PauseTiming();
        data = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            Rewrite_tags(scan.find, &data[0], data.size()));
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(source.size()));
}

void Convert_in_memory(benchmark::State &state)
{
    const std::string source = "ABhd" + Block();
    std::string data = source;
    for (auto _ : state) {
        state.PauseTiming();
        data = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(Convert_memory(&data[0], data.size()));
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(source.size()));
}

int Register()
{
    std::size_t count = 0;
    const Scan_variant *scans = Built_scans(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (Scan_runs_here(scans[k])) {
            benchmark::RegisterBenchmark(
                (std::string("Rewrite_tags/") + scans[k].name).c_str(),
                Rewrite_with, scans[k]);
        }
    }
    benchmark::RegisterBenchmark("Convert_memory", Convert_in_memory);
    return 0;
}

const int registered = Register();

} // namespace

BENCHMARK_MAIN();
