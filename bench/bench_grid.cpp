// The data grid on the large tables, Qt offscreen: opening the browse window and the list form to the first
// painted rows, jumping to the last record, scrolling a page, and the heap the grid's model holds at 10,000
// and at 1,000,000 records.
#include "app/ui/TBrowseForm.h"
#include "BenchTables.h"
#include "components/ui/QVDBGRID.h"
#include "components/ui/TDBSearchBar.h"
#include "components/ui/TListForm.h"
#include "data/DataSource.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TDataSource.h"
#include "data/ui/TDBGrid.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <memory>

namespace {

using tabwell::app::TBrowseForm;
using tabwell::components::ui::TListForm;
using tabwell::data::ui::QVTTable;
using tabwell::data::ui::TDataSource;

std::string ScratchIni()
{
    return (std::filesystem::temp_directory_path() / "tabwell-bench-grid.INI").string();
}

// The source table, as the main window holds it.
struct Source
{
    QWidget form;
    QVTTable table{&form};
    TDataSource source{&form, &table};
    explicit Source(const std::string& path)
    {
        form.setGeometry(0, 0, 900, 600);
        table.SetTableName(path);
        table.Open();
    }
};

// The browse window over a source table, shown at the size every figure is taken at.
struct ShownBrowse
{
    Source source;
    TBrowseForm browse;
    explicit ShownBrowse(const std::string& path) : source(path), browse(source.table, ScratchIni(), nullptr)
    {
        browse.resize(900, 600);
        browse.show();
    }
};

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

void BrowseOpen(benchmark::State& state, const char* variable)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    Source source(path);
    for (auto _ : state) {
        TBrowseForm browse(source.table, ScratchIni(), nullptr);
        browse.resize(900, 600);
        browse.show();
        // Renders the grid now: its first paint reads the rows in view.
        benchmark::DoNotOptimize(browse.QVDBBrowseGRID->grab());
    }
}

void ListOpen(benchmark::State& state, const char* variable)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    Source source(path);
    source.table.MoveBy(500000);
    // The list button of a bar on the source's form, as the browse window has one.
    tabwell::components::ui::TDBSearchBar bar(&source.form);
    bar.SetRequireModify(false);
    bar.SetDataSource(&source.source);
    tabwell::components::ui::TDBSearchBar::SetListIniDirectory(
        QString::fromStdString(std::filesystem::temp_directory_path().string()));
    TListForm::SetModalRunner([](TListForm& list) {
        list.show();
        benchmark::DoNotOptimize(list.QVDBListGRID->grab());
        return 0;
    });
    for (auto _ : state)
        bar.RunButton(tabwell::components::TSearchBtn::nbList);
    TListForm::SetModalRunner({});
}

// Moves with a key and paints what the grid then shows.
void KeyMove(benchmark::State& state, const char* variable, int key, Qt::KeyboardModifiers modifiers,
             int back, Qt::KeyboardModifiers backModifiers)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    ShownBrowse shown(path);
    auto* grid = shown.browse.QVDBBrowseGRID;
    grid->grab();
    for (auto _ : state) {
        Press(grid, key, modifiers);
        benchmark::DoNotOptimize(grid->grab());
        state.PauseTiming();
        if (shown.browse.QVTBrowse->Eof() || back == Qt::Key_Home)
            Press(grid, back, backModifiers);
        state.ResumeTiming();
    }
}

// Painting the grid where it stands, without a move: what every move's figure contains besides the move.
void PaintOnly(benchmark::State& state, const char* variable)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    ShownBrowse shown(path);
    for (auto _ : state) {
        shown.browse.QVDBBrowseGRID->viewport()->update();
        benchmark::DoNotOptimize(shown.browse.QVDBBrowseGRID->grab());
    }
}

void ModelHeap(benchmark::State& state, const char* variable)
{
    const std::string path = tabwell::bench::TablePath(state, variable);
    if (path.empty())
        return;
    Source source(path);
    size_t bytes = 0;
    int rows = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto model = std::make_unique<tabwell::data::ui::DataGridModel>();
        model->SetDataSource(&source.source);
        // The rows of a screen at the start, in the middle and at the end of the table.
        for (int at : {0, model->rowCount() / 2, model->rowCount() - 40})
            for (int r = at; r < at + 40 && r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    benchmark::DoNotOptimize(model->data(model->index(r, c), Qt::DisplayRole));
        bytes = mallinfo2().uordblks - before;
        rows = model->rowCount();
    }
    state.counters["model_bytes"] = static_cast<double>(bytes);
    state.counters["rows"] = rows;
}

} // namespace

// Each measurement over the Paradox and the dBASE table named by the environment variable.
BENCHMARK_CAPTURE(BrowseOpen, Paradox, "TABWELL_BENCH_PX")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BrowseOpen, Dbase, "TABWELL_BENCH_DBF")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListOpen, Paradox, "TABWELL_BENCH_PX")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListOpen, Dbase, "TABWELL_BENCH_DBF")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyMove, JumpToEndParadox, "TABWELL_BENCH_PX", Qt::Key_End, Qt::ControlModifier,
                  Qt::Key_Home, Qt::ControlModifier)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyMove, JumpToEndDbase, "TABWELL_BENCH_DBF", Qt::Key_End, Qt::ControlModifier,
                  Qt::Key_Home, Qt::ControlModifier)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyMove, PageDownParadox, "TABWELL_BENCH_PX", Qt::Key_PageDown, Qt::NoModifier,
                  Qt::Key_Home, Qt::ControlModifier)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyMove, PageDownDbase, "TABWELL_BENCH_DBF", Qt::Key_PageDown, Qt::NoModifier, Qt::Key_Home,
                  Qt::ControlModifier)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintOnly, Paradox, "TABWELL_BENCH_PX")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelHeap, SmallParadox, "TABWELL_BENCH_PX_SMALL")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ModelHeap, Paradox, "TABWELL_BENCH_PX")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModelHeap, SmallDbase, "TABWELL_BENCH_DBF_SMALL")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ModelHeap, Dbase, "TABWELL_BENCH_DBF")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
