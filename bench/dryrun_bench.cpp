// The matching of import --dry-run, the file's groups against the document's, in memory: its time
// and the most heap it holds at once, for a few changes among many groups, for one in every 50
// changed, for many equal groups, and for two lists that differ in every group.
#include "configfile.h"
#include "dryrun.h"
#include "groups.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>

namespace
{

size_t g_inUse = 0, g_peak = 0;

} // namespace

// Every allocation counted, to give each benchmark the peak of what the matching holds.
void* operator new(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if ( !p )
        throw std::bad_alloc();
    g_inUse += malloc_usable_size(p);
    g_peak = std::max(g_peak, g_inUse);
    return p;
}

// The heap's own free for what the heap's own malloc gave; GCC takes it for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if ( p )
        g_inUse -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

namespace
{

std::unique_ptr<LineGroup> Make(std::mt19937& rng)
{
    return std::make_unique<LineGroup>(RandomGroup(rng));
}

std::unique_ptr<LineGroup> Copy(const LineGroup& g)
{
    return std::make_unique<LineGroup>(g);
}

GroupList Copies(const GroupList& groups)
{
    GroupList copies;
    for ( const auto& g : groups )
        copies.push_back(Copy(*g));
    return copies;
}

void Measure(benchmark::State& state, const GroupList& before, const GroupList& after)
{
    size_t peak = 0, changes = 0, matched = 0;
    for ( auto _ : state )
    {
        const size_t base = g_inUse;
        g_peak = base;
        const cli::GroupComparison found = cli::CompareGroups(before, after);
        changes = found.changes.size();
        matched = std::min(found.inOrderAfter, after.size());
        peak = std::max(peak, g_peak - base);
        benchmark::DoNotOptimize(found.changes.data());
    }
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["changes"] = double(changes);
    // How far into the document the groups were matched one by one, before pairing in order.
    state.counters["matched"] = double(matched);
}

// Distinct groups as an export gives them, and the document with a few edits: two groups changed,
// one removed, one added, one moved from near the start to near the end.
void BM_DryRunFewChanges(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    std::mt19937 rng(1);
    GroupList before;
    for ( size_t i = 0; i < count; ++i )
        before.push_back(Make(rng));
    GroupList after = Copies(before);
    after[count / 3]->lines = after[count / 3]->lines % 30 + 1;
    after[count / 2]->outbound += L"9";
    after.erase(after.begin() + ptrdiff_t(count / 4));
    after.insert(after.begin() + ptrdiff_t(count / 5), Make(rng));
    std::unique_ptr<LineGroup> moved = std::move(after[10]);
    after.erase(after.begin() + 10);
    after.insert(after.end() - 10, std::move(moved));
    Measure(state, before, after);
}

// Distinct groups, every 50th of them changed: the search's time with the places that differ.
void BM_DryRunManyChanges(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    std::mt19937 rng(4);
    GroupList before;
    for ( size_t i = 0; i < count; ++i )
        before.push_back(Make(rng));
    GroupList after = Copies(before);
    for ( size_t i = 25; i < count; i += 50 )
        after[i]->outbound += L"9";
    Measure(state, before, after);
}

// One group, many copies of a default one, and another; the document swaps the first and last.
void BM_DryRunManyEqual(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    std::mt19937 rng(2);
    GroupList before;
    before.push_back(Make(rng));
    const LineGroup plain;
    for ( size_t i = 2; i < count; ++i )
        before.push_back(Copy(plain));
    before.push_back(Make(rng));
    GroupList after = Copies(before);
    std::swap(after.front(), after.back());
    Measure(state, before, after);
}

// Every group of the document different from every group of the file.
void BM_DryRunAllDifferent(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    std::mt19937 rng(3);
    GroupList before, after;
    for ( size_t i = 0; i < count; ++i )
        before.push_back(Make(rng));
    for ( size_t i = 0; i < count; ++i )
        after.push_back(Make(rng));
    Measure(state, before, after);
}

#define SIZES ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_DryRunFewChanges) SIZES;
BENCHMARK(BM_DryRunManyChanges) SIZES;
BENCHMARK(BM_DryRunManyEqual) SIZES;
BENCHMARK(BM_DryRunAllDifferent) SIZES;

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
