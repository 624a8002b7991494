// Which key fields of the active index take a typed key in the search mask and the range filter.
#include "filter/KeyFieldUse.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Table.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tabwell;
using data::FieldKind;

namespace {

// Order lines: KUNDNR, DATUM, NOTIZ; the index "kundnr" (named in lower case) and KUNDDAT over KUNDNR;DATUM,
// which is the active one.
void OpenLines(data::Table& table)
{
    auto lines = std::make_unique<test::MemoryTableSource>();
    lines->AddField("KUNDNR", FieldKind::Integer)
        .AddField("DATUM", FieldKind::Date)
        .AddField("NOTIZ", FieldKind::String, 20)
        .AddIndex("kundnr", "KUNDNR")
        .AddIndex("KUNDDAT", "KUNDNR;DATUM");
    lines->AddRecord({test::Int(1), test::Date(2000, 1, 1), test::Text("a")});
    test::OpenMemoryTable(table, std::move(lines));
    table.SetIndexName("KUNDDAT");
}

TEST(IsUsableKeyField, LeavesOutHiddenFieldsAndIndexNamedMasterFields)
{
    data::Table master;
    auto heads = std::make_unique<test::MemoryTableSource>();
    heads->AddField("KUNDNR", FieldKind::Integer).AddIndex("", "KUNDNR");
    heads->AddRecord({test::Int(1)});
    test::OpenMemoryTable(master, std::move(heads));
    data::DataSource masterSource;
    masterSource.SetDataSet(&master);

    const struct
    {
        const char* what;
        bool linked; // the table has a master source
        const char* masterFields;
        const char* field;
        bool hidden;
        bool usable;
    } cases[] = {
        {"a plain key field", false, "", "KUNDNR", false, true},
        {"a hidden field", false, "", "NOTIZ", true, false},
        {"a detail's field that names an index and is one of the master fields", true, "KUNDNR", "KUNDNR",
         false, false},
        {"a detail's own key field", true, "KUNDNR", "DATUM", false, true},
        {"the same compared without regard to case, also without a master source", false, "Kundnr", "KUNDNR",
         false, false},
        {"a master field that names no index", false, "DATUM", "DATUM", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data::Table table;
        OpenLines(table);
        table.SetMasterFields(c.masterFields);
        if (c.linked)
            table.SetMasterSource(&masterSource);
        data::Field& field = table.FieldByName(c.field);
        field.SetVisible(!c.hidden);
        EXPECT_EQ(filter::IsUsableKeyField(table, field), c.usable);
    }
}

} // namespace
