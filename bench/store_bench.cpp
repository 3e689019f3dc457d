// What the store costs the frame: a cached read against the writes the garage and the driving scene
// make (each its own WAL commit), in memory and on disk, and a batch of writes in one transaction.
// Prints the figures and, at the end, the ratios of the writes to the read measured in this run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Store.h"

namespace {

namespace fs = std::filesystem;

// About the key count of a full game: 33 cars x (16 selection keys + 56 modification locks + a few).
constexpr int KEY_COUNT = 2500;

std::string& TempDirectory() {
    static std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "sideslip-store-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}

std::unique_ptr<eng::Store> OpenFilled(bool onDisk, const std::string& name) {
    std::string path = onDisk ? TempDirectory() + "/" + name + ".db" : ":memory:";
    auto store = eng::Store::Open(path);
    store->Transaction([&] {
        for (int n = 0; n < KEY_COUNT; ++n)
            store->SetInt("Lock Paint " + std::to_string(n) + " Vehicle 0", 1);
    });
    return store;
}

void BM_GetIntCached(benchmark::State& state) {
    auto store = OpenFilled(false, "get");
    store->SetInt("CashMoney", 571);
    const std::string key = "CashMoney";
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key));
}
BENCHMARK(BM_GetIntCached);

void BM_GetIntAbsent(benchmark::State& state) {
    auto store = OpenFilled(false, "absent");
    const std::string key = "Lock Vehicle 99";
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key));
}
BENCHMARK(BM_GetIntAbsent);

// range(0): 1 = on disk (WAL commit per write), 0 = in memory.
void BM_SetInt(benchmark::State& state) {
    auto store = OpenFilled(state.range(0) == 1, "setint");
    const std::string key = "CashMoney";
    int value = 0;
    for (auto _ : state) store->SetInt(key, ++value);  // a new value each time: unchanged writes are skipped
}
BENCHMARK(BM_SetInt)->ArgName("disk")->Arg(0)->Arg(1);

void BM_SetFloat(benchmark::State& state) {
    auto store = OpenFilled(state.range(0) == 1, "setfloat");
    const std::string key = "Height Vehicle 0";
    float value = 0.0f;
    for (auto _ : state) store->SetFloat(key, value += 0.001f);
}
BENCHMARK(BM_SetFloat)->ArgName("disk")->Arg(0)->Arg(1);

// The garage's reset button writes 16 keys; one transaction makes that one commit.
void BM_SetInt16InTransaction(benchmark::State& state) {
    auto store = OpenFilled(state.range(0) == 1, "batch");
    std::vector<std::string> keys;
    for (int p = 0; p < 16; ++p) keys.push_back("Selection " + std::to_string(p) + " Vehicle 0");
    int value = 0;
    for (auto _ : state) {
        ++value;
        store->Transaction([&] {
            for (const std::string& key : keys) store->SetInt(key, value);
        });
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_SetInt16InTransaction)->ArgName("disk")->Arg(0)->Arg(1);

void BM_Save(benchmark::State& state) {
    auto store = OpenFilled(true, "save");
    int value = 0;
    for (auto _ : state) {
        store->SetInt("AdWatchCount", ++value);
        store->Save();
    }
}
BENCHMARK(BM_Save);

// Keeps the console output and remembers the time per iteration of each run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();  // default unit: ns
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& ns = reporter.nanoseconds;
    auto it = ns.find("BM_GetIntCached");
    if (it != ns.end() && it->second > 0) {
        const double read = it->second;
        std::printf("\nStore cost against one cached GetInt (%.1f ns), measured in this run:\n", read);
        for (const auto& [name, time] : ns)
            if (name != "BM_GetIntCached")
                std::printf("  %-36s %12.1f ns  %10.1f x\n", name.c_str(), time, time / read);
    }
    std::error_code ec;
    fs::remove_all(TempDirectory(), ec);
    return 0;
}
