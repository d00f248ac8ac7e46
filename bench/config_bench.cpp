// Loading and saving the configuration file beside the floor on the same bytes: the file read into
// memory in one call, and written out in one call (flushed to disk, as a save is); and the
// command-line tool's export and import of the same file.
#include "cli.h"
#include "configjson.h"
#include "configfile.h"
#include "configformat.h"
#include "groups.h"
#include "platform.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::vector<LineGroup> MakeGroups(int count)
{
    std::mt19937 rng(count);
    std::vector<LineGroup> groups;
    groups.reserve(static_cast<size_t>(count));
    for ( int i = 0; i < count; ++i )
        groups.push_back(RandomGroup(rng));
    return groups;
}

std::vector<const LineGroup*> Pointers(const std::vector<LineGroup>& groups)
{
    std::vector<const LineGroup*> p;
    for ( const LineGroup& g : groups )
        p.push_back(&g);
    return p;
}

// A configuration folder of the benchmark's own, holding a file of `count` groups.
struct Fixture
{
    explicit Fixture(int count) : groups(MakeGroups(count))
    {
        std::string templ = (std::filesystem::temp_directory_path() / "revideved-bench-XXXXXX").string();
        dir = mkdtemp(&templ[0]);
        platform::SetConfigDirectory(dir);
        path = dir + "/ostrelfsp.conf";
        bytes = SerializeGroups(Pointers(groups));
        SaveGroups(Pointers(groups));
    }
    ~Fixture() { std::filesystem::remove_all(dir); }

    std::vector<LineGroup> groups;
    std::string dir, path, bytes;
};

void BM_LoadGroups(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for ( auto _ : state )
    {
        GroupList groups = LoadGroups();
        benchmark::DoNotOptimize(groups);
        // The program keeps what it loads: freeing it is not part of loading.
        state.PauseTiming();
        groups.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_ReadFloor(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    std::string buffer;
    for ( auto _ : state )
    {
        const int fd = open(f.path.c_str(), O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        buffer.resize(size_t(st.st_size));
        benchmark::DoNotOptimize(read(fd, &buffer[0], buffer.size()));
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_SaveGroups(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    const std::vector<const LineGroup*> groups = Pointers(f.groups);
    for ( auto _ : state )
        SaveGroups(groups);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// A save that keeps the damaged file beside it, among range(0) backups: of other sizes, which are
// only looked at (range(1) 0), or all of its size, which are read and compared (1). Of a file of
// 1,000 groups, some 40 kB: a thousand of them take 40 MB.
void BM_SaveBesideBackups(benchmark::State& state)
{
    Fixture f(1000);
    const std::vector<const LineGroup*> groups = Pointers(f.groups);
    const std::string damaged = f.bytes + '\x01';
    const int count = int(state.range(0));
    for ( int n = 0; n < count; ++n )
    {
        std::ofstream(f.path + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n)), std::ios::binary)
            << (state.range(1) ? f.bytes + char('\x02' + n % 200) : damaged + '\x01');
    }
    const std::string added = f.path + ".bak." + std::to_string(count);
    wxLogNull quiet; // each save says where it kept the file, and how many backups there are
    for ( auto _ : state )
    {
        state.PauseTiming();
        std::ofstream(f.path, std::ios::binary) << damaged;
        state.ResumeTiming();
        SaveGroups(groups);
        state.PauseTiming();
        if ( unlink(added.c_str()) != 0 )
            state.SkipWithError("the save kept no backup");
        state.ResumeTiming();
    }
}

void BM_WriteFloor(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for ( auto _ : state )
    {
        const int fd = open(f.path.c_str(), O_WRONLY | O_TRUNC);
        benchmark::DoNotOptimize(write(fd, f.bytes.data(), f.bytes.size()));
        fsync(fd);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// The format alone, in memory: what loading and saving add to the floor.
void BM_ParseGroups(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for ( auto _ : state )
    {
        GroupList groups;
        ParseGroups(reinterpret_cast<const unsigned char*>(f.bytes.data()), f.bytes.size(), &groups);
        benchmark::DoNotOptimize(groups);
        state.PauseTiming();
        groups.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_SerializeGroups(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    const std::vector<const LineGroup*> groups = Pointers(f.groups);
    for ( auto _ : state )
        benchmark::DoNotOptimize(SerializeGroups(groups));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// revideved-cli as a script runs it, less starting the process: `export` into a string, and
// `import` of that export over the file.
int Cli(std::vector<std::string> args, std::string* output = nullptr)
{
    args.insert(args.begin(), "revideved-cli");
    std::vector<const char*> argv;
    for ( const std::string& a : args )
        argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = RunCli(int(argv.size()), argv.data(), in, out, err);
    if ( output )
        *output = out.str();
    return status;
}

void BM_CliExport(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    std::string json;
    for ( auto _ : state )
        benchmark::DoNotOptimize(Cli({ "export" }, &json));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_CliImport(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    std::string json;
    Cli({ "export" }, &json);
    const std::string document = f.dir + "/export.json";
    std::ofstream(document) << json;
    for ( auto _ : state )
        benchmark::DoNotOptimize(Cli({ "import", document }));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

// The document alone, in memory: what an import does beside a save of the same bytes.
void BM_FileFromJson(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    GroupList loaded = LoadGroups();
    const std::string json = GroupsToJson(loaded);
    std::string bytes;
    size_t count = 0;
    JsonProblems problems;
    for ( auto _ : state )
        benchmark::DoNotOptimize(FileFromJson(json, bytes, count, problems));
    if ( bytes != f.bytes )
        state.SkipWithError("the document does not give back the file");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
}

// The same document as a stream brings it, 64 KiB at a time: read as it arrives, then the text
// kept of it checked as a file's is. "kept" is that text's size against the document's.
void BM_StreamedFileFromJson(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    GroupList loaded = LoadGroups();
    const std::string json = GroupsToJson(loaded);
    std::string bytes;
    size_t count = 0, kept = 0;
    JsonProblems problems;
    for ( auto _ : state )
    {
        size_t at = 0;
        StreamedDocument doc = ReadStreamedDocument(
            [&](char* buf, size_t size, size_t& got) {
                got = std::min(size, json.size() - at);
                std::memcpy(buf, json.data() + at, got);
                at += got;
                return true;
            },
            uint64_t(1) << 40);
        kept = doc.text.size();
        benchmark::DoNotOptimize(FileFromJson(doc.text, bytes, count, problems));
    }
    if ( bytes != f.bytes )
        state.SkipWithError("the document does not give back the file");
    state.counters["kept"] = double(kept) / double(json.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ReadFloor) SIZES;
BENCHMARK(BM_LoadGroups) SIZES;
BENCHMARK(BM_ParseGroups) SIZES;
BENCHMARK(BM_WriteFloor) SIZES;
BENCHMARK(BM_SaveGroups) SIZES;
BENCHMARK(BM_SaveBesideBackups)->Args({ 100, 0 })->Args({ 1000, 0 })->Args({ 1000, 1 })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerializeGroups) SIZES;
BENCHMARK(BM_FileFromJson) SIZES;
BENCHMARK(BM_StreamedFileFromJson) SIZES;
BENCHMARK(BM_CliExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CliImport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Each iteration frees what the last one allocated; glibc would hand the top of the heap back
    // to the system each time and fault it in again in the next, which at 10,000 groups cost 20
    // times the work itself, and came and went with how earlier benchmarks left the heap. A
    // program loads once: the heap is kept, for every benchmark alike. Setting one bound stops
    // glibc from raising the other as a program goes, so both are set: a buffer of a few MB (a
    // file, a document) comes from the heap too, as it would after the first in a long run.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
