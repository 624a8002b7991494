// The order of an index over a big table, read and sorted on several threads, is the one stable sort of the
// records by the index's comparison gives; a record that cannot be read fails the choice of the index.
#include "data/Table.h"
#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabwell::data {
namespace {

// More records than the engine orders on one thread; keys that repeat, texts that share long beginnings
// and differ in accents and case only, negative and whole floats, blanks.
std::unique_ptr<test::MemoryTableSource> BigTable(uint32_t count, SortOrder order)
{
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("N", FieldKind::Integer)
        .AddField("R", FieldKind::Float)
        .AddField("S", FieldKind::String, 40);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t h = i * 2654435761u;
        source->AddRecord({h % 7 == 0 ? test::Null() : test::Int(static_cast<int64_t>(h % 1000) - 500),
                           test::Real(static_cast<double>(static_cast<int>(h % 201) - 100) / 4.0),
                           test::Text(std::string(test::kCollationNames[h % 13] /* the first 13 */) +
                                      (h % 3 == 0 ? "" : std::to_string(h % 50)))});
    }
    source->AddIndex("BYN", "N")
        .AddIndex("BYRDESC", "R", true)
        .AddIndex("BYS", "S")
        .AddIndex("BYSCI", "S", false, true)
        .AddIndex("BYSN", "S;N", true);
    source->SetSortOrder(order);
    source->SetCloneable();
    return source;
}

std::vector<uint32_t> Walk(Table& table)
{
    std::vector<uint32_t> records;
    for (table.First(); !table.Eof(); table.Next())
        records.push_back(static_cast<uint32_t>(table.RecordNumber()));
    return records;
}

TEST(TableOrder, BigTablesOrderAsOneStableSortDoes)
{
    for (SortOrder order : {SortOrder::Binary, SortOrder::International}) {
        auto source = BigTable(80000, order);
        auto reference = BigTable(80000, order);
        Table table;
        test::OpenMemoryTable(table, std::move(source));
        for (const IndexDef& def : reference->Indexes()) {
            SCOPED_TRACE(def.name + (order == SortOrder::International ? " international" : " binary"));
            table.SetIndexName(def.name);
            EXPECT_EQ(Walk(table), test::StableOrder(*reference, def));
        }
    }
}

TEST(TableOrder, ARecordThatCannotBeReadFailsTheChoiceAndKeepsTheOrder)
{
    auto source = BigTable(80000, SortOrder::Binary);
    source->FailRecord(60000, "Lesefehler in Satz 60000").FailRecord(75000, "Lesefehler in Satz 75000");
    Table table;
    test::OpenMemoryTable(table, std::move(source));
    try {
        table.SetIndexName("BYN");
        FAIL() << "the index was chosen";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Lesefehler in Satz 60000"); // the first that a walk in order meets
    }
    EXPECT_EQ(table.IndexName(), "");
    EXPECT_EQ(table.RecordNumber(), 0);
}

} // namespace
} // namespace tabwell::data
