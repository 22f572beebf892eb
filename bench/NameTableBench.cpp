/*
 * Times the name table's lookups and its paired intern and release calls, with std::unordered_map
 * lookups as the comparison. Each case fills its container before the timed loop from the same
 * generated names. The hit cases then walk those names in order, one per iteration, while the miss
 * case repeats a single absent name.
 */
#include "foundation/NameTable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

/// Names shaped like the system's: command keywords and numbered member names.
static std::vector<std::string> MakeNames(int32_t n) {
    static const char* const kStems[] = {"Extrude", "Bevel",      "material", "Light",
                                         "camera",  "Text_Layer", "Group",    "keyframe"};
    std::vector<std::string> names;
    names.reserve(size_t(n));
    // The running number makes every name unique even though the stems repeat: i = 1 gives
    // "Bevel.1" and i = 9 gives "Bevel.9".
    for (int32_t i = 0; i < n; ++i) names.push_back(std::string(kStems[i % 8]) + "." + std::to_string(i));
    return names;
}

static void BM_NameTableContains(benchmark::State& state) {
    const std::vector<std::string> names = MakeNames(int32_t(state.range(0)));
    NameTable table;
    int dummy = 0;
    for (const std::string& n : names) table.Intern(n.c_str(), &dummy);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Contains(names[i].c_str(), true, false));
        // Wraps by comparison because the sizes are not powers of two: with 100 names, index 99 is
        // followed by 0.
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_NameTableContains)->Arg(100)->Arg(2000)->Arg(20000);

static void BM_NameTableInternRelease(benchmark::State& state) {
    const std::vector<std::string> names = MakeNames(int32_t(state.range(0)));
    NameTable table;
    for (const std::string& n : names) table.Intern(n.c_str(), nullptr);
    size_t i = 0;
    for (auto _ : state) {
        NameEntry* e = table.Intern(names[i].c_str(), nullptr);
        // Releases the entry just interned, so the calls stay balanced from pass to pass.
        benchmark::DoNotOptimize(table.Release(e));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_NameTableInternRelease)->Arg(100)->Arg(2000)->Arg(20000);

static void BM_UnorderedMapFind(benchmark::State& state) {
    const std::vector<std::string> names = MakeNames(int32_t(state.range(0)));
    std::unordered_map<std::string, void*> map;
    int dummy = 0;
    for (const std::string& n : names) map.emplace(n, &dummy);
    size_t i = 0;
    for (auto _ : state) {
        // The lookup starts from a C string, as the scene reader's tokens do.
        benchmark::DoNotOptimize(map.find(names[i].c_str()) != map.end());
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMapFind)->Arg(100)->Arg(2000)->Arg(20000);

static void BM_NameTableContainsCaseBlindMiss(benchmark::State& state) {
    const std::vector<std::string> names = MakeNames(int32_t(state.range(0)));
    NameTable table;
    int dummy = 0;
    for (const std::string& n : names) table.Intern(n.c_str(), &dummy);
    // No generated name begins with this stem, so the lookup misses at every table size.
    for (auto _ : state) benchmark::DoNotOptimize(table.Contains("NoSuchName.1", false, true));
}
BENCHMARK(BM_NameTableContainsCaseBlindMiss)->Arg(100)->Arg(2000);
