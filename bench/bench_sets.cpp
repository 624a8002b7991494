// Saving and opening an export set of 255 field rows, the most a Paradox table has. A save writes the whole
// set with one replacement of the file; "PerKey" writes it the way single profile writes do, one synced
// replacement per key, for comparison.
#include "app/ExportSetJob.h"
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tabwell::platform::IniFile;

constexpr int kRows = 255;

// A scratch folder with an empty table file for the set to name, removed at the end.
struct Scratch
{
    fs::path dir = fs::temp_directory_path() / ("tabwell-bench-sets-" + std::to_string(::getpid()));
    Scratch()
    {
        fs::create_directories(dir);
        std::ofstream(dir / "T.DB").put('x');
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The keys of a set in the order File Save writes them.
void WriteSet(IniFile& ini, const fs::path& dir)
{
    ini.WriteString("Settings", "Description", "bench");
    ini.WriteString("Settings", "Sourcepath", dir.string());
    ini.WriteString("Settings", "FileName", (dir / "T.DB").string());
    ini.EraseSection("TableFields");
    for (int r = 1; r <= kRows; ++r) {
        const std::string n = std::to_string(r);
        ini.WriteString("TableFields", "Field-" + n, "FIELD" + n);
        ini.WriteString("TableFields", "Selection-" + n, r % 2 ? "YES" : "");
        ini.WriteString("TableFields", "Type-" + n, "A");
        ini.WriteInteger("TableFields", "Size-" + n, r);
    }
    ini.WriteInteger("Settings", "Fields", kRows);
    for (const char* key :
         {"Columns", "Lines", "Separator", "ExportFileFilter", "ExportFileMask", "ExportDir", "ExportFile",
          "FieldNames", "IndexName", "RangeBegin1", "RangeBegin2", "RangeEnd1", "RangeEnd2", "RangeActive"})
        ini.WriteString("Settings", key, "");
}

void BM_SaveSet(benchmark::State& state)
{
    Scratch scratch;
    const std::string path = (scratch.dir / "B.EXP").string();
    for (auto _ : state) {
        IniFile ini(path);
        ini.Hold();
        WriteSet(ini, scratch.dir);
        ini.Commit();
    }
}
BENCHMARK(BM_SaveSet)->Unit(benchmark::kMillisecond);

void BM_SaveSetPerKey(benchmark::State& state)
{
    Scratch scratch;
    const std::string path = (scratch.dir / "B.EXP").string();
    for (auto _ : state) {
        IniFile ini(path);
        WriteSet(ini, scratch.dir);
    }
}
BENCHMARK(BM_SaveSetPerKey)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening reads the file once and looks each of the 1,020 row keys up in a table.
void BM_OpenSet(benchmark::State& state)
{
    Scratch scratch;
    const std::string path = (scratch.dir / "B.EXP").string();
    {
        IniFile ini(path);
        ini.Hold();
        WriteSet(ini, scratch.dir);
        ini.Commit();
    }
    for (auto _ : state) {
        const tabwell::app::ExportSetJob job = tabwell::app::LoadExportSetForRun(path);
        benchmark::DoNotOptimize(job.grid.RowCount());
    }
}
BENCHMARK(BM_OpenSet)->Unit(benchmark::kMillisecond);

} // namespace
