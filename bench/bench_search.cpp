// The search bar on the 1,000,000-record Paradox table, offscreen: switching the index from the chooser (the
// cost of computing that index's order), opening the search mask from the bar's button until it is shown,
// and a search from OK until the record is shown. The generated table has only its primary key; a reader
// wrapped around it adds the indexes BYNAME (NAME;ADDRESS) and BYDATE (ODATE), whose orders the engine
// computes in memory as it does for every index file.
#include "BenchTables.h"
#include "components/ui/TDBSearchBar.h"
#include "components/ui/TFSearchDlg.h"
#include "components/ui/TIndexCombo.h"
#include "data/Field.h"
#include "data/IndexDef.h"
#include "data/TableSource.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TDataSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace tabwell;
using Clock = std::chrono::steady_clock;

// The generated table's reader with two more index definitions.
class IndexedSource : public data::TableSource
{
public:
    explicit IndexedSource(std::unique_ptr<data::TableSource> inner) : m_inner(std::move(inner))
    {
        m_indexes = m_inner->Indexes();
        AddIndex("BYNAME", {"NAME", "ADDRESS"});
        AddIndex("BYDATE", {"ODATE"});
    }
    const data::TableInfo& Info() const override { return m_inner->Info(); }
    const std::vector<data::FieldDef>& Fields() const override { return m_inner->Fields(); }
    const std::vector<data::IndexDef>& Indexes() const override { return m_indexes; }
    uint32_t RecordCount() const override { return m_inner->RecordCount(); }
    bool RecordCountPending() const override { return m_inner->RecordCountPending(); }
    bool HasRecord(uint32_t n) override { return m_inner->HasRecord(n); }
    const uint8_t* Record(uint32_t n) override { return m_inner->Record(n); }
    void Read(const uint8_t* record, int field, data::Value& out) override
    {
        m_inner->Read(record, field, out);
    }
    bool IsNull(const uint8_t* record, int field) override { return m_inner->IsNull(record, field); }
    char* PutText(const uint8_t* record, int field, const platform::FormatSettings& fs, char* p) override
    {
        return m_inner->PutText(record, field, fs, p);
    }

private:
    void AddIndex(const std::string& name, const std::vector<std::string>& fields)
    {
        data::IndexDef def;
        def.name = name;
        for (const std::string& field : fields) {
            for (size_t i = 0; i < m_inner->Fields().size(); ++i) {
                if (m_inner->Fields()[i].name == field)
                    def.fields.push_back(static_cast<int>(i));
            }
            def.fieldNames += (def.fieldNames.empty() ? "" : ";") + field;
        }
        m_indexes.push_back(def);
    }

    std::unique_ptr<data::TableSource> m_inner;
    std::vector<data::IndexDef> m_indexes;
};

// One form with the table, its data source and a bar, opened once for all benchmarks.
struct Bench
{
    QWidget form;
    data::ui::QVTTable* table = nullptr;
    data::ui::TDataSource* source = nullptr;
    components::ui::TDBSearchBar* bar = nullptr;

    explicit Bench(const std::string& path)
    {
        table = new data::ui::QVTTable(&form);
        table->SetComponentName("Orders");
        table->SetTableName(path);
        table->SetSourceOpener([](const std::string& file, const data::OpenOptions& options) {
            return std::make_unique<IndexedSource>(data::OpenTableSource(file, options));
        });
        source = new data::ui::TDataSource(&form, table);
        bar = new components::ui::TDBSearchBar(&form);
        bar->SetRequireModify(false); // the generated table's folder may be anyone's
        bar->SetDataSource(source);
        table->Open();
        table->SetIndexName("BYNAME");
        form.show();
        QApplication::processEvents();
    }
};

// Made at the first benchmark that needs it, taken down in main() while the application still stands.
std::unique_ptr<Bench> sharedBench;

Bench* Shared(benchmark::State& state)
{
    if (!sharedBench) {
        const std::string path = bench::TablePath(state, "TABWELL_BENCH_PX");
        if (path.empty())
            return nullptr;
        sharedBench = std::make_unique<Bench>(path);
    }
    return sharedBench.get();
}

void SelectEntry(components::ui::TIndexCombo& chooser, const QString& name)
{
    chooser.setCurrentIndex(chooser.findText(name));
    chooser.SelectionChange();
}

// A pick in the chooser: the table takes the index, which costs the computation of its order. Argument 0
// picks BYDATE (a date key) from BYNAME, 1 BYNAME (two text fields in the international order) from BYDATE;
// only the pick is timed.
void BM_SwitchIndexFromChooser(benchmark::State& state)
{
    Bench* b = Shared(state);
    if (!b)
        return;
    components::ui::TIndexCombo& chooser = *b->bar->Chooser();
    const bool toDate = state.range(0) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        SelectEntry(chooser, toDate ? "BYNAME" : "BYDATE");
        state.ResumeTiming();
        SelectEntry(chooser, toDate ? "BYDATE" : "BYNAME");
    }
    SelectEntry(chooser, "BYNAME");
}
BENCHMARK(BM_SwitchIndexFromChooser)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same switch made on the table directly, for comparison: the chooser adds nothing of its own.
void BM_SwitchIndexOnTable(benchmark::State& state)
{
    Bench* b = Shared(state);
    if (!b)
        return;
    bool byDate = true;
    for (auto _ : state) {
        b->table->SetIndexName(byDate ? "BYDATE" : "BYNAME");
        byDate = !byDate;
    }
    b->table->SetIndexName("BYNAME");
}
BENCHMARK(BM_SwitchIndexOnTable)->Unit(benchmark::kMillisecond)->Iterations(6);

// The search button pressed until the mask is on the screen and painted.
void BM_OpenSearchMask(benchmark::State& state)
{
    Bench* b = Shared(state);
    if (!b)
        return;
    Clock::time_point start;
    components::ui::TFSearchDlg::SetModalRunner([&](components::ui::TFSearchDlg& dialog) {
        dialog.show();
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        dialog.reject();
        return 0;
    });
    for (auto _ : state) {
        start = Clock::now();
        b->bar->RunButton(components::TSearchBtn::nbSearch);
    }
    components::ui::TFSearchDlg::SetModalRunner({});
}
BENCHMARK(BM_OpenSearchMask)->Unit(benchmark::kMillisecond)->UseManualTime();

// OK pressed until the table stands on the nearest record and the window has caught up.
void BM_SearchFromOk(benchmark::State& state)
{
    Bench* b = Shared(state);
    if (!b)
        return;
    const char* names[] = {"Meier", "Bauer", "Schmidt", "Zander", "Abel", "Nowak", "Huber", "Lang"};
    size_t n = 0;
    components::ui::TFSearchDlg::SetModalRunner([&](components::ui::TFSearchDlg& dialog) {
        dialog.show();
        QApplication::processEvents();
        dialog.MaskEdit1->setText(QString::fromLatin1(names[n++ % 8]));
        const Clock::time_point start = Clock::now();
        dialog.OKBtn->click();
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        return dialog.result();
    });
    for (auto _ : state)
        b->bar->RunButton(components::TSearchBtn::nbSearch);
    components::ui::TFSearchDlg::SetModalRunner({});
    benchmark::DoNotOptimize(b->table->FieldByName("NAME").AsString());
}
BENCHMARK(BM_SearchFromOk)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The offscreen platform says on every fixed-size dialog that it cannot pass size hints on.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedBench.reset();
    return 0;
}
