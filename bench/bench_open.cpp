// Opening a table costs its header and block map only, whatever its size.
#include "BenchTables.h"
#include "data/Table.h"

namespace {

void OpenTable(benchmark::State& state, const char* variable)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    int64_t records = 0;
    for (auto _ : state) {
        tabwell::data::Table table;
        table.SetTableName(path);
        table.Open();
        records = table.RecordCount();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_OpenParadox(benchmark::State& state)
{
    OpenTable(state, "TABWELL_BENCH_PX");
}

void BM_OpenDbase(benchmark::State& state)
{
    OpenTable(state, "TABWELL_BENCH_DBF");
}

} // namespace

BENCHMARK(BM_OpenParadox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDbase)->Unit(benchmark::kMillisecond);
