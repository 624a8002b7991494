// A full scan producing the text form of every field of every record, as the export reads them.
#include "BenchTables.h"
#include "data/Table.h"

#include <vector>

namespace {

void ScanTable(benchmark::State& state, const char* variable)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    tabwell::data::Table table;
    table.SetTableName(path);
    table.Open();
    std::vector<tabwell::data::Field*> fields;
    for (int i = 0; i < table.FieldCount(); ++i)
        fields.push_back(&table.Fields(i));
    std::string buffer;
    buffer.reserve(4096);
    int64_t values = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (table.First(); !table.Eof(); table.Next()) {
            buffer.clear();
            for (tabwell::data::Field* field : fields)
                field->AppendText(buffer);
            bytes += static_cast<int64_t>(buffer.size());
            values += static_cast<int64_t>(fields.size());
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(values);
    state.SetBytesProcessed(bytes);
    state.counters["values/s"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}

void BM_ScanParadox(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_PX");
}

void BM_ScanDbase(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_DBF");
}

void BM_ScanDbaseMemo(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_DBF_MEMO");
}

} // namespace

BENCHMARK(BM_ScanParadox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDbase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDbaseMemo)->Unit(benchmark::kMillisecond);
