// A full scan producing the text form of every field of every record, as the export reads them: written
// straight into a buffer (PutText), and, for comparison, appended to a string value by value.
#include "BenchTables.h"
#include "data/Table.h"

#include <vector>

namespace {

enum class Into
{
    Buffer,
    String,
};

// Opening the table and collecting the field pointers happen once, outside the timed loop, so an
// iteration costs only the moves and the text forms.
void ScanTable(benchmark::State& state, const char* variable, Into into)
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
    // Holds one record: PutText gets no size, so every field needs its kTextRoom here beforehand.
    std::string buffer(fields.size() * tabwell::data::kTextRoom, '\0');
    int64_t values = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (table.First(); !table.Eof(); table.Next()) {
            if (into == Into::Buffer) {
                char* p = buffer.data();
                // PutText returns the end of its text, so fields stand end to end: texts of 3 and
                // 5 characters add 8 to bytes.
                for (tabwell::data::Field* field : fields)
                    p = field->PutText(p);
                bytes += p - buffer.data();
            } else {
                // Clearing keeps the capacity, so records after the first seldom pay for an
                // allocation.
                buffer.clear();
                for (tabwell::data::Field* field : fields)
                    field->AppendText(buffer);
                bytes += static_cast<int64_t>(buffer.size());
            }
            values += static_cast<int64_t>(fields.size());
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // The totals span all iterations: two scans of 1,000 records with 10 fields give 20,000
    // values.
    state.SetItemsProcessed(values);
    state.SetBytesProcessed(bytes);
    state.counters["values/s"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}

// Reads the same table as BM_ScanParadoxAppend, so the two differ only in how the text is
// produced.
void BM_ScanParadox(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_PX", Into::Buffer);
}

void BM_ScanParadoxAppend(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_PX", Into::String);
}

void BM_ScanDbase(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_DBF", Into::Buffer);
}

void BM_ScanDbaseAppend(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_DBF", Into::String);
}

void BM_ScanDbaseMemo(benchmark::State& state)
{
    ScanTable(state, "TABWELL_BENCH_DBF_MEMO", Into::Buffer);
}

} // namespace

// No iteration count is fixed, so the library picks how many full scans to time.
BENCHMARK(BM_ScanParadox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanParadoxAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDbase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDbaseAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDbaseMemo)->Unit(benchmark::kMillisecond);
