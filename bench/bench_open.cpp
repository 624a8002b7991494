// Opening a table costs its header (and the first blocks of a Paradox chain) only, whatever its size.
#include "BenchTables.h"
#include "data/Table.h"

namespace {

// Opens the table and stands on its first record; with `count`, also asks for the exact record count (for
// dBASE a pass over the deletion flags).
void OpenTable(benchmark::State& state, const char* variable, bool count)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    int64_t records = 0;
    for (auto _ : state) {
        tabwell::data::Table table;
        table.SetTableName(path);
        table.Open();
        table.First();
        benchmark::DoNotOptimize(table.CurrentRecord());
        if (count) {
            records = table.RecordCount();
            benchmark::DoNotOptimize(records);
        }
    }
    if (count)
        state.counters["records"] = static_cast<double>(records);
}

void BM_OpenParadox(benchmark::State& state)
{
    OpenTable(state, "TABWELL_BENCH_PX", false);
}

void BM_OpenDbase(benchmark::State& state)
{
    OpenTable(state, "TABWELL_BENCH_DBF", false);
}

void BM_OpenAndCountParadox(benchmark::State& state)
{
    OpenTable(state, "TABWELL_BENCH_PX", true);
}

void BM_OpenAndCountDbase(benchmark::State& state)
{
    OpenTable(state, "TABWELL_BENCH_DBF", true);
}

} // namespace

BENCHMARK(BM_OpenParadox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDbase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndCountParadox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndCountDbase)->Unit(benchmark::kMillisecond);
