// The computed order of an index, without a table: every kind of key orders as one stable sort by the index's
// comparison does, on one thread and on several; the window's searches find the key ranges and records.
#include "data/RecordOrder.h"

#include "support/MemoryTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tabwell::data {
namespace {

// Keys that the sort's shortcuts could get wrong: repeated and blank keys, a narrow and a very wide range of
// integers (beyond what a double holds exactly), floats with -0, NaN and infinities, a float field whose
// values come as whole and fractional numbers, a float field of whole numbers, texts longer than any prefix
// that share their beginnings and differ in accents and case only, dates, and keys of several fields. Some
// fields hold a few distinct keys, others many.
std::unique_ptr<test::MemoryTableSource> KeyTable(uint32_t count, SortOrder order, bool cloneable)
{
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("N", FieldKind::Integer)
        .AddField("W", FieldKind::Integer)
        .AddField("R", FieldKind::Float)
        .AddField("M", FieldKind::Float)
        .AddField("S", FieldKind::String, 60)
        .AddField("T", FieldKind::String, 60)
        .AddField("D", FieldKind::Date)
        .AddField("U", FieldKind::Integer)
        .AddField("F", FieldKind::Float)
        .AddField("G", FieldKind::Float);
    const double reals[] = {0.0,
                            -0.0,
                            1.5,
                            -1.5,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::nan(""),
                            4e-320,
                            0.25,
                            -0.25,
                            7.0};
    const int64_t wide[] = {std::numeric_limits<int64_t>::min(),
                            std::numeric_limits<int64_t>::max(),
                            (int64_t{1} << 53) + 1,
                            (int64_t{1} << 53),
                            -(int64_t{1} << 53) - 1,
                            0,
                            -1,
                            1,
                            int64_t{1} << 40,
                            -(int64_t{1} << 40) + 7};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t h = i * 2654435761u;
        const int64_t w = h % 3 == 0 ? wide[h % 10] : wide[h % 10] / 2 + static_cast<int64_t>(h % 3);
        source->AddRecord(
            {h % 7 == 0 ? test::Null() : test::Int(static_cast<int64_t>(h % 1000) - 500),
             h % 11 == 0 ? test::Null() : test::Int(w), test::Real(reals[h % 13]),
             h % 5 == 0 ? test::Int(static_cast<int64_t>(h % 9) - 4)
                        : test::Real(static_cast<double>(static_cast<int>(h % 201) - 100) / 4.0),
             test::Text(std::string(test::kCollationNames[h % std::size(test::kCollationNames)]) +
                        (h % 3 == 0 ? "" : std::to_string(h % 50))),
             test::Text(test::kCollationNames[(h >> 8) % std::size(test::kCollationNames)]),
             h % 13 == 0 ? test::Null() : test::Date(1990 + static_cast<int>(h % 40), 1 + h % 12, 1),
             h % 17 == 0 ? test::Null() : test::Int(static_cast<int64_t>(h) * 40503 - (int64_t{1} << 40)),
             test::Real((static_cast<double>(h) - 2e9) / 7.0),
             h % 19 == 0 ? test::Null()
                         : test::Real(h % 23 == 0 ? -0.0 : static_cast<double>(h % 5000) - 2500.0)});
    }
    source->AddIndex("N", "N")
        .AddIndex("NDESC", "N", true)
        .AddIndex("W", "W")
        .AddIndex("WDESC", "W", true)
        .AddIndex("R", "R")
        .AddIndex("RDESC", "R", true)
        .AddIndex("M", "M")
        .AddIndex("S", "S")
        .AddIndex("SDESC", "S", true)
        .AddIndex("SCI", "S", false, true)
        .AddIndex("T", "T")
        .AddIndex("TDESC", "T", true)
        .AddIndex("TCI", "T", false, true)
        .AddIndex("TW", "T;W")
        .AddIndex("TNCIDESC", "T;N", true, true)
        .AddIndex("D", "D")
        .AddIndex("U", "U")
        .AddIndex("UDESC", "U", true)
        .AddIndex("F", "F")
        .AddIndex("G", "G")
        .AddIndex("GDESC", "G", true)
        .AddIndex("SN", "S;N", true)
        .AddIndex("NS", "N;S");
    source->SetSortOrder(order);
    source->SetCloneable(cloneable);
    return source;
}

TEST(RecordOrder, EveryKindOfKeyOrdersAsOneStableSortDoes)
{
    // A table small enough for one thread, and big ones read on one thread or through copies on several.
    const struct
    {
        uint32_t count;
        bool cloneable;
    } sizes[] = {{3000, false}, {70000, false}, {70000, true}};
    for (const auto& size : sizes) {
        for (SortOrder order : {SortOrder::Binary, SortOrder::International}) {
            auto source = KeyTable(size.count, order, size.cloneable);
            for (const IndexDef& def : source->Indexes()) {
                // Only texts depend on the sort order.
                const bool text = def.fieldNames.find('S') != std::string::npos ||
                                  def.fieldNames.find('T') != std::string::npos;
                if (order == SortOrder::International && !text)
                    continue;
                SCOPED_TRACE(def.name + (order == SortOrder::International ? " international " : " binary ") +
                             std::to_string(size.count) + (size.cloneable ? " cloneable" : ""));
                const KeyComparator comparator(source->Info(), def);
                const auto computed = RecordOrder::Compute(*source, def, comparator, size.count);
                ASSERT_TRUE(computed);
                EXPECT_EQ(*computed, test::StableOrder(*source, def));
            }
        }
    }
}

TEST(RecordOrder, ComputesOnlyTheRecordsAskedFor)
{
    auto source = KeyTable(500, SortOrder::Binary, false);
    const IndexDef& def = source->Indexes()[0];
    const KeyComparator comparator(source->Info(), def);
    EXPECT_TRUE(RecordOrder::Compute(*source, def, comparator, 0)->empty());
}

// The searches over an order of integer keys 10, 10, 20, 20, 20, 30 held by records 0, 5, 1, 3, 4, 2.
class RecordOrderSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        order.Use(std::make_shared<RecordOrder::Numbers>(RecordOrder::Numbers{0, 5, 1, 3, 4, 2}));
    }
    static std::vector<KeyPart> Key(int64_t value, KeyPart::Class kind = KeyPart::Class::Whole)
    {
        KeyPart part;
        part.kind = kind;
        part.integer = value;
        part.real = static_cast<double>(value);
        return {part};
    }
    const int64_t keys[6] = {10, 20, 30, 20, 20, 10}; // by record number
    const RecordOrder::KeyReader read = [this](uint32_t record, std::vector<KeyPart>& out) {
        out = Key(keys[record]);
    };
    KeyComparator comparator;
    RecordOrder order;
};

TEST_F(RecordOrderSearch, RestrictKeepsTheKeysFromLowToHighBothIncluded)
{
    const struct
    {
        std::vector<KeyPart> low, high;
        int64_t from, to, begin, end;
    } cases[] = {
        {Key(20), Key(20), 0, 6, 2, 5},
        {Key(10), Key(20), 0, 6, 0, 5},
        {Key(15), Key(25), 0, 6, 2, 5},
        {Key(0, KeyPart::Class::Lowest), Key(0, KeyPart::Class::Highest), 0, 6, 0, 6},
        {Key(21), Key(29), 0, 6, 5, 5}, // nothing between: an empty window where the keys would be
        {Key(30), Key(10), 0, 6, 5, 5}, // low after high: empty
        {Key(10), Key(30), 2, 4, 2, 4}, // within a window already restricted
        {Key(40), Key(50), 0, 6, 6, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low[0].integer) + ".." + std::to_string(c.high[0].integer));
        const RecordOrder::Window window = order.Restrict(read, comparator, c.low, c.high, c.from, c.to);
        EXPECT_EQ(window.begin, c.begin);
        EXPECT_EQ(window.end, c.end);
    }
}

TEST_F(RecordOrderSearch, FindTellsEachRecordsPlaceAmongEqualKeys)
{
    for (uint32_t record = 0; record < 6; ++record) {
        const int64_t at = order.Find(read, comparator, record, 0, 6);
        ASSERT_GE(at, 0) << record;
        EXPECT_EQ(order.RecordAt(at), record);
    }
    EXPECT_EQ(order.Find(read, comparator, 2, 0, 5), -1); // outside the window
    EXPECT_EQ(order.Find(read, comparator, 0, 1, 6), -1);
}

TEST_F(RecordOrderSearch, TheNaturalOrderIsTheRecordNumbers)
{
    EXPECT_TRUE(order.Sorted());
    EXPECT_EQ(order.RecordAt(1), 5u);
    order.UseNatural();
    EXPECT_FALSE(order.Sorted());
    EXPECT_EQ(order.Shared(), nullptr);
    EXPECT_EQ(order.RecordAt(4), 4u);
}

} // namespace
} // namespace tabwell::data
