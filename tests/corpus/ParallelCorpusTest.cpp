// Every table of the shared corpus, in its natural order and in every index order the engine can compute,
// with and without bounds: the workers give the sequential writer's bytes, progress, boxes and defaults.
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "support/CorpusTable.h"
#include "support/ExportComparison.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace tabwell::exporting {
namespace {

namespace fs = std::filesystem;

using test::CorpusTables;

// A bound on every second row that has a comparison, taken from the table's first record so that some
// records pass and some do not: text rows up to that value, number rows from it, date rows up to it.
void BoundFromFirstRecord(data::Table& table, FieldGrid& grid)
{
    table.First();
    if (table.Eof())
        return;
    bool take = true;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const std::string& type = grid.Cell(GridColumn::Type, r);
        if (type != "A" && type != "S" && type != "I" && type != "N" && type != "D")
            continue;
        take = !take;
        if (take)
            continue;
        data::Field* field = table.FindField(grid.Cell(GridColumn::Fieldname, r));
        if (!field)
            continue;
        std::string value;
        try {
            value = field->AsString();
        } catch (const std::exception&) {
            continue;
        }
        if (type == "A" || type == "D")
            grid.SetCell(GridColumn::To, r, value);
        else
            grid.SetCell(GridColumn::From, r, value);
    }
}

TEST(ParallelCorpus, EveryOrderWithAndWithoutBoundsGivesTheWritersOutcome)
{
    const fs::path root = test::CorpusDir();
    if (root.empty())
        GTEST_SKIP() << "corpus not present";
    int compared = 0;
    int served = 0;
    for (const fs::path& path : CorpusTables(root)) {
        data::Table table;
        if (!test::OpenCorpusTable(table, path))
            continue;
        std::vector<std::string> orders{""};
        table.GetIndexNames(orders);
        for (const std::string& index : orders) {
            try {
                table.SetIndexName(index);
            } catch (const std::exception&) {
                continue;
            }
            for (bool bounds : {false, true}) {
                FieldGrid grid;
                grid.LoadFromTable(table);
                test::MarkAll(grid);
                if (bounds)
                    BoundFromFirstRecord(table, grid);
                for (ExportLayout layout : {ExportLayout::Columns, ExportLayout::Lines}) {
                    const std::string what = path.string() + " index '" + index + "'" +
                                             (bounds ? " bounds" : "") +
                                             (layout == ExportLayout::Lines ? " lines" : " columns");
                    test::ExportSetup setup;
                    setup.options.layout = layout;
                    setup.options.fieldNames = true;
                    setup.options.separator = ";";
                    const test::ExportOutcome sequential = test::RunExport(table, grid, setup);
                    setup.threads = 4;
                    setup.block = 7;
                    const test::ExportOutcome parallel = test::RunExport(table, grid, setup);
                    test::ExpectSameOutcome(sequential, parallel, what);
                    ++compared;
                    served += parallel.fromWorkers;
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(served, 0) << "the workers served no record of the corpus";
}

} // namespace
} // namespace tabwell::exporting
