// Choosing an index computes its order over every record: the integer key QTY and the string key NAME of
// the generated tables (bench/run.sh gives them the index files), on a table that is already open.
#include "BenchTables.h"
#include "data/Table.h"

namespace {

void ChooseIndex(benchmark::State& state, const char* variable, const char* index)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    tabwell::data::Table table;
    table.SetTableName(path);
    table.Open();
    table.RecordCount();
    for (auto _ : state) {
        table.SetIndexName(index);
        benchmark::DoNotOptimize(table.CurrentRecord());
        state.PauseTiming();
        table.SetIndexName("");
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(table.RecordCount());
}

void BM_OrderParadoxInteger(benchmark::State& state)
{
    ChooseIndex(state, "TABWELL_BENCH_PX", "QTY");
}
void BM_OrderParadoxString(benchmark::State& state)
{
    ChooseIndex(state, "TABWELL_BENCH_PX", "NAME");
}
void BM_OrderDbaseInteger(benchmark::State& state)
{
    ChooseIndex(state, "TABWELL_BENCH_DBF", "QTY");
}
void BM_OrderDbaseString(benchmark::State& state)
{
    ChooseIndex(state, "TABWELL_BENCH_DBF", "NAME");
}

} // namespace

BENCHMARK(BM_OrderParadoxInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderParadoxString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderDbaseInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderDbaseString)->Unit(benchmark::kMillisecond);
