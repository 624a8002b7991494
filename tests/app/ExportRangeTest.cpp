/*
 * Checks how stored range texts limit a table, using five records in memory and an index on both
 * fields. Names walks the table from first to last and so shows which records the range lets
 * through. The four bounds are given as first and second key field of the beginning, then of the
 * end.
 */
#include "app/ExportRange.h"

#include "data/Table.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabwell::test {
namespace {

// Names A to E with numbers 1 to 5, indexed on (Name, Nr).
void OpenNames(data::Table& table)
{
    auto source = std::make_unique<MemoryTableSource>();
    source->AddField("Name", data::FieldKind::String, 10).AddField("Nr", data::FieldKind::Integer);
    for (int i = 0; i < 5; ++i)
        source->AddRecord({Text(std::string(1, static_cast<char>('A' + i))), Int(i + 1)});
    data::IndexDef index;
    index.name = "ByName";
    index.fields = {0, 1};
    index.fieldNames = "Name;Nr";
    source->AddIndex(index);
    OpenMemoryTable(table, std::move(source));
    table.SetIndexName("ByName");
}

std::vector<std::string> Names(data::Table& table)
{
    std::vector<std::string> names;
    for (table.First(); !table.Eof(); table.Next())
        names.push_back(table.FieldByName("Name").AsString());
    return names;
}

TEST(ExportRange, AppliesTheStoredBoundsOnlyWhenActive)
{
    data::Table table;
    OpenNames(table);
    app::ApplyExportRange(table, {"B", "", "D", ""}, false);
    EXPECT_EQ(Names(table).size(), 5u);

    app::ApplyExportRange(table, {"B", "", "D", ""}, true);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"B", "C", "D"}));
    // Takes the first range off so that the next one is judged alone.
    table.CancelRange();

    // The second key field takes part only where its text is not empty.
    app::ApplyExportRange(table, {"B", "3", "D", "3"}, true);
    // Bounds compare as whole keys: (B,2) lies before (B,3) and (D,4) after (D,3), which leaves
    // only (C,3).
    EXPECT_EQ(Names(table), (std::vector<std::string>{"C"}));
}

TEST(ExportRange, TextTheKeyFieldCannotTakeRaises)
{
    data::Table table;
    OpenNames(table);
    // Nr is an integer field, so "x" cannot become a key value.
    EXPECT_ANY_THROW(app::ApplyExportRange(table, {"B", "x", "D", ""}, true));
    data::Table closed;
    EXPECT_ANY_THROW(app::ApplyExportRange(closed, {"B", "", "D", ""}, true));
}

} // namespace
} // namespace tabwell::test
