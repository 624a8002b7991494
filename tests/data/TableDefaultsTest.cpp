/*
 * Checks the starting values that empty fields receive and the text helpers for padded numbers.
 * The table tests work on a copy of the fixture in a temporary directory and go to its third
 * record, where every field is empty. They fill that record while editing, then look at the
 * fields, at the modified flag and at the bytes of the file.
 */
#include "data/TableDefaults.h"

#include "data/Table.h"
#include "platform/Convert.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tabwell::data {
namespace {

TEST(TableDefaults, ZeroPadKeepsTheLastCharacters)
{
    struct Case
    {
        const char* text;
        int width;
        const char* expected;
    };
    // Short texts are padded on the left and long ones lose characters on the left, so "12345" at
    // width 4 gives "2345". Width 0 leaves nothing.
    for (const Case& c : {Case{"5", 2, "05"}, Case{"1997", 2, "97"}, Case{"12345", 4, "2345"},
                          Case{"", 3, "000"}, Case{"7", 0, ""}})
        EXPECT_EQ(ZeroPad(c.text, c.width), c.expected) << c.text << " " << c.width;
}

TEST(TableDefaults, KennTextOfTheExample)
{
    // The date comes first as 971231, then 42 on four digits, 7 on three, a comma and 5 on two:
    // 971231, 0042, 007, 05.
    EXPECT_EQ(KennValueText(platform::DayNumber(1997, 12, 31), 42, 7, 5), "9712310042007,05");
    EXPECT_EQ(KennValueText(platform::DayNumber(2003, 1, 2), 0, 998, 98), "0301020000998,98");
}

// Empty numbers, times and Booleans get their starting value when editing starts; the other kinds stay empty.
TEST(TableDefaults, FillEmptyFieldsByKind)
{
    test::TempDir dir;
    const auto path = dir / "types.db";
    std::filesystem::copy_file(test::FixturePath("paradox/types.db"), path);
    Table table;
    table.SetTableName(path.string());
    table.Open();
    table.First();
    table.Next();
    table.Next(); // the record with every field empty
    table.Edit();
    // A minimum other than zero shows that Float fields start at their minimum and not simply at
    // 0.
    table.FieldByName(table.Fields(5).FieldName()).SetMinValue(-7.5);
    FillEmptyFields(table);
    for (int i = 0; i < table.FieldCount(); ++i) {
        Field& f = table.Fields(i);
        switch (f.Kind()) {
        case FieldKind::Float:
            EXPECT_EQ(f.AsFloat(), f.MinValue()) << f.FieldName();
            EXPECT_FALSE(f.IsNull()) << f.FieldName();
            break;
        case FieldKind::Integer:
        case FieldKind::SmallInt:
        case FieldKind::Time:
        case FieldKind::Boolean:
            EXPECT_FALSE(f.IsNull()) << f.FieldName();
            EXPECT_EQ(f.AsInteger(), 0) << f.FieldName();
            break;
        default:
            EXPECT_TRUE(f.IsNull()) << f.FieldName();
        }
    }
    EXPECT_EQ(table.Fields(5).AsFloat(), -7.5);
    table.Cancel();
}

// The starting values are no change by the user: a record left alone is not written when the edit ends,
// while one the user changed is stored with them.
TEST(TableDefaults, StartingValuesAloneLeaveTheRecordUnmodified)
{
    test::TempDir dir;
    const auto path = dir / "types.db";
    std::filesystem::copy_file(test::FixturePath("paradox/types.db"), path);
    std::filesystem::copy_file(test::FixturePath("paradox/types.mb"), dir / "types.mb");
    const std::string before = test::ReadFileBytes(path);
    Table table;
    table.SetTableName(path.string());
    table.Open();
    ASSERT_TRUE(table.CanModify()) << table.ModifyRefusal();
    const auto toEmptyRecord = [&] {
        table.First();
        table.Next();
        table.Next();
    };
    Field* number = nullptr;
    Field* text = nullptr;
    // The first integer and the first text field stand for a field that gets a starting value and
    // one that stays empty.
    for (int i = 0; i < table.FieldCount(); ++i) {
        Field& f = table.Fields(i);
        if (!number && f.Kind() == FieldKind::Integer)
            number = &f;
        if (!text && f.Kind() == FieldKind::String)
            text = &f;
    }
    ASSERT_TRUE(number && text);

    toEmptyRecord();
    table.Edit();
    FillEmptyFields(table);
    // The field already shows its starting value although the record does not count as modified.
    EXPECT_FALSE(number->IsNull());
    EXPECT_FALSE(table.Modified());
    table.Prior(); // a plain move ends the edit
    EXPECT_EQ(table.State(), DataSetState::Browse);
    EXPECT_EQ(test::ReadFileBytes(path), before);
    toEmptyRecord();
    // Null again after returning, so the starting value lived in the edit alone.
    EXPECT_TRUE(number->IsNull());

    table.Edit();
    FillEmptyFields(table);
    table.Post(); // asked for, but nothing to store
    EXPECT_EQ(test::ReadFileBytes(path), before);

    table.Edit();
    FillEmptyFields(table);
    // One real change is enough for the post to store the starting values too, as the zero read
    // back at the end shows.
    text->SetAsString("neu");
    EXPECT_TRUE(table.Modified());
    table.Post();
    EXPECT_NE(test::ReadFileBytes(path), before);
    toEmptyRecord();
    EXPECT_EQ(text->AsString(), "neu");
    EXPECT_FALSE(number->IsNull());
    EXPECT_EQ(number->AsInteger(), 0);
}

} // namespace
} // namespace tabwell::data
