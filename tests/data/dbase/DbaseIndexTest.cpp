/*
 * Checks how dBASE index files and their expressions become indexes the engine can use. Opening a
 * table fills its list of IndexDef entries from the .mdx or .ndx file beside it.
 * ParseKeyExpression takes the text of a key and the field list, and either names the fields to
 * compare, gives an object that computes the key, or refuses. Compute then expects the values in
 * the order of the parsed fields. The last test cuts index files short and follows them through
 * both the table source and Table.
 */
#include "data/dbase/DbaseKeyExpression.h"
#include "data/Table.h"
#include "DbaseTestSupport.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tabwell;
using namespace tabwell::test;

namespace {

// The name must match exactly, case included. Gives null when there is no such index; otherwise
// the pointer belongs to the table's list and must not be used after the table is gone.
const data::IndexDef* FindIndex(const data::TableSource& table, const std::string& name)
{
    for (const auto& index : table.Indexes()) {
        if (index.name == name)
            return &index;
    }
    return nullptr;
}

} // namespace

TEST(DbaseIndexes, ProductionMdxTagsWithTheirOptions)
{
    auto table = OpenFixture("db4blk.dbf");
    // Must hold before the loop, which compares tags by position and would otherwise index past
    // the list.
    ASSERT_EQ(table->Indexes().size(), 6u);
    struct Row
    {
        const char* name;
        const char* fieldNames;
        std::vector<int> fields;
        bool descending;
        bool unique;
        bool caseInsensitive;
        bool computable;
    };
    // The numbers are columns: ID 0, NAME 1, CITY 2. NAMECITY applies UPPER to its first field
    // alone, yet the index as a whole counts as case-insensitive. ONLYBONN still lists its field
    // although its condition makes it unusable for sorting.
    const Row rows[] = {
        {"NAME", "NAME", {1}, false, false, false, true},
        {"NAMECITY", "NAME;CITY", {1, 2}, false, false, true, true},
        {"CITYDESC", "CITY", {2}, true, false, false, true},
        {"ID", "ID", {0}, false, true, false, true},
        {"NAME3", "NAME", {1}, false, false, false, true},
        {"ONLYBONN", "NAME", {1}, false, false, false, false}, // FOR condition
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto& index = table->Indexes()[i];
        EXPECT_EQ(index.name, row.name);
        EXPECT_EQ(index.fieldNames, row.fieldNames);
        EXPECT_EQ(index.fields, row.fields);
        EXPECT_EQ(index.descending, row.descending);
        EXPECT_EQ(index.unique, row.unique);
        EXPECT_EQ(index.caseInsensitive, row.caseInsensitive);
        EXPECT_EQ(index.computable, row.computable);
        EXPECT_FALSE(index.primary);
        EXPECT_NE(index.file.find("db4blk.mdx"), std::string::npos);
    }
    EXPECT_EQ(FindIndex(*table, "NAMECITY")->expression, "UPPER(NAME)+CITY");
    EXPECT_EQ(FindIndex(*table, "ONLYBONN")->forExpression, "CITY='Bonn'");
    // The message puts the condition in single quotes, and the condition itself ends in one, hence
    // the two at the end.
    EXPECT_NE(FindIndex(*table, "ONLYBONN")->refusal.find("'CITY='Bonn''"), std::string::npos);
    // NAME3 refers to the single field NAME, just like the tag NAME, but compares a computed key.
    // The field names alone therefore do not tell how an index sorts.
    EXPECT_TRUE(FindIndex(*table, "NAME3")->computedKey);
    EXPECT_FALSE(FindIndex(*table, "NAMECITY")->computedKey);
}

TEST(DbaseIndexes, NdxOfTheSameBaseNameFoundWithoutRegardToCase)
{
    auto table = OpenFixture("NDXTAB.DBF");
    ASSERT_EQ(table->Indexes().size(), 1u);
    const auto& index = table->Indexes()[0];
    // The index goes by the base name of its file, written as on disk, in lower case, although the
    // table is NDXTAB.DBF.
    EXPECT_EQ(index.name, "ndxtab");
    EXPECT_EQ(index.expression, "CITY+NAME");
    EXPECT_EQ(index.fieldNames, "CITY;NAME");
    // Key order, not column order: CITY is column 1 and comes first in the expression.
    EXPECT_EQ(index.fields, (std::vector<int>{1, 0}));
    EXPECT_TRUE(index.computable);
}

// The place in this list is the column number the tests below expect, so NAME is 0 and OK is 4.
// City is in mixed case to show that expressions find fields regardless of case. The sizes 10 and
// 6 are the widths that computed keys fill up with blanks.
std::vector<data::FieldDef> ExpressionFields()
{
    std::vector<data::FieldDef> fields(5);
    const struct
    {
        const char* name;
        data::FieldKind kind;
        uint16_t size;
    } defs[] = {{"NAME", data::FieldKind::String, 10},
                {"City", data::FieldKind::String, 6},
                {"AMOUNT", data::FieldKind::Float, 0},
                {"BORN", data::FieldKind::Date, 0},
                {"OK", data::FieldKind::Boolean, 0}};
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i].name = defs[i].name;
        fields[i].kind = defs[i].kind;
        fields[i].size = defs[i].size;
    }
    return fields;
}

// Which expressions stay a list of fields compared one by one, which become one computed key, and which the
// engine refuses.
TEST(DbaseIndexes, KeyExpressionKinds)
{
    const auto fields = ExpressionFields();
    enum Kind
    {
        FieldList,
        Computed,
        Refused
    };
    struct Row
    {
        const char* expression;
        Kind kind;
        std::vector<int> fields;
        bool caseInsensitive;
    };
    // A field used twice is listed once, at its first appearance:
    // STR(AMOUNT,10,2)+NAME+STR(AMOUNT) gives 2, 0. "+" joins character fields into a list but
    // adds numbers, so NAME + CITY is a list and AMOUNT+AMOUNT is computed. UPPER sets the case
    // flag for a list only; in a computed key the text is already in capitals. Mixing text and
    // number, as in NAME+AMOUNT, is refused.
    const Row rows[] = {
        {"name", FieldList, {0}, false},
        {"NAME + CITY", FieldList, {0, 1}, false},
        {"UPPER(NAME)+CITY", FieldList, {0, 1}, true},
        {"upper( city )", FieldList, {1}, true},
        {"AMOUNT", FieldList, {2}, false},
        {"BORN", FieldList, {3}, false},
        {"UPPER(TRIM(NAME))", Computed, {0}, false},
        {"CITY+TRIM(NAME)", Computed, {1, 0}, false},
        {"DTOS(BORN)+NAME", Computed, {3, 0}, false},
        {"STR(AMOUNT,10,2)+NAME+STR(AMOUNT)", Computed, {2, 0}, false},
        {"UPPER(LTRIM(TRIM(NAME)))", Computed, {0}, false},
        {"SUBS(NAME,1,3)", Computed, {0}, false},
        {"AMOUNT+AMOUNT", Computed, {2}, false},
        {"BORN+AMOUNT", Computed, {3, 2}, false},
        {"DTOS(NAME)", Refused, {}, false},
        {"STR(NAME)", Refused, {}, false},
        {"UPPER(AMOUNT)", Refused, {}, false},
        {"NAME+AMOUNT", Refused, {}, false},
        {"STR(AMOUNT,0)", Refused, {}, false},
        {"SUBSTR(NAME,0,2)", Refused, {}, false},
        {"LEFT(NAME)", Refused, {}, false},
        {"SOUNDEX(NAME)", Refused, {}, false},
        {"OK", Refused, {}, false},
        {"NAME+", Refused, {}, false},
        {"NOFIELD", Refused, {}, false},
        {"NAME-CITY", Refused, {}, false},
        {"UPPER(NAME", Refused, {}, false},
        {"", Refused, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expression);
        auto key = data::dbase::ParseKeyExpression(row.expression, fields);
        // The two flags together give the kind: a list is computable without a computing object, a
        // computed key has both, a refused one neither.
        EXPECT_EQ(key.computable, row.kind != Refused);
        EXPECT_EQ(key.computed != nullptr, row.kind == Computed);
        EXPECT_EQ(key.fields, row.fields);
        EXPECT_EQ(key.caseInsensitive, row.caseInsensitive);
    }
}

// The key a computed expression gives for one record, as dBASE computes it: character fields at their full
// width, STR right-aligned, rounded, asterisks when the whole part does not fit, DTOS as YYYYMMDD.
TEST(DbaseIndexes, ComputedKeyValues)
{
    const auto fields = ExpressionFields();
    auto text = [](const char* t) {
        data::Value v;
        v.type = data::ValueType::String;
        v.text = t;
        return v;
    };
    auto number = [](double d) {
        data::Value v;
        v.type = data::ValueType::Float;
        v.real = d;
        return v;
    };
    auto date = [](int y, int m, int d) {
        data::Value v;
        v.type = data::ValueType::Date;
        // Dates are held as a day number, which is what lets a date and a number of days be added.
        v.dateTime.day = platform::DayNumber(y, m, d);
        return v;
    };
    // An untouched Value stands for an empty field: STR makes 0 of it, DTOS eight blanks.
    const data::Value blank;
    // Values are filled up to the field width before the functions apply. "Bonn" in the six
    // characters of City ends in two blanks, so RIGHT(CITY,2) adds nothing visible, while
    // RIGHT(TRIM(CITY),2) gives "nn". LTRIM(NAME) of " a" keeps the 8 blanks behind the letter.
    // SUBSTR counts characters, not UTF-8 bytes: from the third on, "äöüß" gives "üß".
    struct Row
    {
        const char* expression;
        std::vector<data::Value> values; // of the referenced fields, in the order they first appear
        const char* key;                 // the text of a character key without trailing blanks
    };
    // STR rounds halves away from zero, 2.5 to 3 and -2.5 to -3, and does so on the decimal
    // digits: 1.005 gives 1.01 although the nearest double lies just below it. A result of zero
    // loses its sign. Decimals give way before the whole part does: 123.456 in 5 places becomes
    // 123.5, and 9999 decimals in 4 places leave 2.25. Without a width STR uses 10.
    const Row rows[] = {
        {"UPPER(LTRIM(TRIM(NAME)))", {text("  mÜller")}, "MÜLLER"},
        {"TRIM(NAME)+CITY", {text("ab"), text("Köln")}, "abKöln"},
        {"UPPER(NAME+CITY)", {text("ab"), text("x")}, "AB        X"},
        {"LTRIM(NAME)+CITY", {text(" a"), text("x")}, "a        x"},
        {"STR(AMOUNT,11)+STR(AMOUNT,4)", {number(42)}, "         42  42"},
        {"STR(AMOUNT)", {number(-7)}, "        -7"},
        {"STR(AMOUNT,6,2)", {number(1.005)}, "  1.01"},
        {"STR(AMOUNT,4)", {number(2.5)}, "   3"},
        {"STR(AMOUNT,4)", {number(-2.5)}, "  -3"},
        {"STR(AMOUNT,4,1)", {number(-0.04)}, " 0.0"},
        {"STR(AMOUNT,6,1)", {number(999.96)}, "1000.0"},
        {"STR(AMOUNT,5,2)", {number(123.456)}, "123.5"},
        {"STR(AMOUNT,3)", {number(1234)}, "***"},
        {"STR(AMOUNT,4,9999)", {number(2.25)}, "2.25"},
        {"STR(AMOUNT,5)", {blank}, "    0"},
        {"DTOS(BORN)+NAME", {date(1996, 3, 7), text("x")}, "19960307x"},
        {"DTOS(BORN)+NAME", {blank, text("x")}, "        x"},
        {"SUBSTR(NAME,2,3)", {text("Anton")}, "nto"},
        {"SUBSTR(NAME,3)", {text("äöüß")}, "üß"},
        {"SUBSTR(NAME,12,3)", {text("Anton")}, ""},
        {"LEFT(NAME,2)+RIGHT(CITY,2)", {text("Anton"), text("Bonn")}, "An"},
        {"RIGHT(TRIM(CITY),2)", {text("Bonn")}, "nn"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expression);
        auto key = data::dbase::ParseKeyExpression(row.expression, fields);
        ASSERT_TRUE(key.computed);
        // Compute gets a bare pointer without a count, so a list of the wrong length has to be
        // stopped here.
        ASSERT_EQ(key.fields.size(), row.values.size());
        data::Value out;
        key.computed->Compute(row.values.data(), out);
        EXPECT_EQ(key.computed->ResultKind(), data::FieldKind::String);
        EXPECT_EQ(out.text, row.key);
        // A key with nothing but blanks is Null, not an empty string, as for SUBSTR(NAME,12,3),
        // which starts behind the 10 characters of NAME.
        EXPECT_EQ(out.type, *row.key ? data::ValueType::String : data::ValueType::Null);
    }

    // "+" of numbers adds them; of a date and a number gives a date.
    auto sum = data::dbase::ParseKeyExpression("AMOUNT + AMOUNT", fields);
    data::Value out;
    const data::Value amount = number(2.5);
    // AMOUNT occurs twice in the expression but once in the parsed fields, so a single value is
    // enough: 2.5 + 2.5 gives 5.0.
    sum.computed->Compute(&amount, out);
    EXPECT_EQ(sum.computed->ResultKind(), data::FieldKind::Float);
    EXPECT_EQ(out.real, 5.0);
    auto later = data::dbase::ParseKeyExpression("BORN+AMOUNT", fields);
    // BORN comes first in the expression, so the date goes first. One day after 31 December 1999
    // crosses month, year and century.
    const data::Value dateAndDays[] = {date(1999, 12, 31), number(1)};
    later.computed->Compute(dateAndDays, out);
    EXPECT_EQ(later.computed->ResultKind(), data::FieldKind::Date);
    EXPECT_EQ(out.dateTime.day, platform::DayNumber(2000, 1, 1));
}

// The whole condition has to be the known form: case and blanks do not matter and "!" may replace
// .NOT., but a further .AND. term makes it something else. .FALSE. is told apart by a function of
// its own, because such an index keeps no records at all.
TEST(DbaseIndexes, ForConditions)
{
    for (const char* live : {".NOT. DELETED()", ".not.deleted( )", "  .NOT.  Deleted ()", "!DELETED()"})
        EXPECT_TRUE(data::dbase::ForConditionKeepsLiveRecords(live)) << live;
    for (const char* other : {"DELETED()", ".NOT. DELETED() .AND. X", ".FALSE.", ""})
        EXPECT_FALSE(data::dbase::ForConditionKeepsLiveRecords(other)) << other;
    EXPECT_TRUE(data::dbase::ForConditionKeepsNone(" .false. "));
    EXPECT_FALSE(data::dbase::ForConditionKeepsNone(".TRUE."));
}

TEST(DbaseIndexes, TablesWithoutIndexFilesHaveNone)
{
    // A table with a memo file but no index file gives an empty list, not an error.
    EXPECT_TRUE(OpenFixture("db3memo.dbf")->Indexes().empty());
}

// A damaged index file is listed as unusable with its reason, the table opens and reads in its natural
// order, and only choosing that index fails, naming the file.
TEST(DbaseIndexes, DamagedIndexFileIsListedAsUnusableAndOnlyChoosingItFails)
{
    namespace fs = std::filesystem;
    // The first copied file is the table. An .mdx that cannot be used is listed under its file
    // name with extension, an .ndx under its base name, as when it is whole.
    struct Case
    {
        const char* what;
        std::vector<std::string> copied; // fixture files copied as they are
        std::string index;               // the index file, cut to `keep` bytes
        size_t keep;
        std::string listedAs;
        const char* reason;
        std::string firstTagName = {}; // written over the first tag's name, when given
    };
    // The first tag's entry starts at byte 544, so a cut at 560 leaves 16 bytes of it, while 1024
    // keeps the entry but not the header it points to. In the last name 0xC3 opens a two-byte
    // UTF-8 character that "(" cannot complete, so the message shows "?" for it and for the bytes
    // 0xFF and 0x01. The length 5 is given explicitly with the bytes.
    const Case cases[] = {
        {"production .MDX cut inside its tag table",
         {"db4blk.dbf", "db4blk.dbt"},
         "db4blk.mdx",
         560,
         "db4blk.mdx",
         "Indexdatei zu kurz"},
        {"production .MDX whose tag headers are gone",
         {"db4blk.dbf", "db4blk.dbt"},
         "db4blk.mdx",
         1024,
         "db4blk.mdx",
         "liegt außerhalb der Datei"},
        {".NDX cut inside its header", {"NDXTAB.DBF"}, "ndxtab.ndx", 100, "ndxtab", "Indexdatei zu kurz"},
        {"production .MDX whose first tag name is not text",
         {"db4blk.dbf", "db4blk.dbt"},
         "db4blk.mdx",
         1024,
         "db4blk.mdx",
         "Kopf des Index N?(?? liegt",
         std::string("N\xC3\x28\xFF\x01", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& name : c.copied)
            fs::copy_file(FixturePath("dbase/" + name), dir / name);
        std::string indexBytes = ReadFileBytes(FixturePath("dbase/" + c.index)).substr(0, c.keep);
        // Done after the cut: 544 + 4 is where the first tag's name begins, and replace would
        // throw on a string shorter than that. As many bytes go in as come out, so later offsets
        // stay put.
        if (!c.firstTagName.empty())
            indexBytes.replace(544 + 4, c.firstTagName.size(), c.firstTagName);
        WriteFileBytes(dir / c.index, indexBytes);
        const std::string path = (dir / c.copied[0]).string();
        const std::string indexPath = (dir / c.index).string();

        auto source = data::dbase::OpenDbaseTable(path);
        const data::IndexDef* bad = FindIndex(*source, c.listedAs);
        // The entry must be there before its members are read; opening the table has not thrown in
        // spite of the damage.
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->file, indexPath);
        EXPECT_NE(bad->unusable.find(indexPath), std::string::npos) << bad->unusable;
        EXPECT_NE(bad->unusable.find(c.reason), std::string::npos) << bad->unusable;
        // The reason may contain a tag name taken from damaged bytes, and it still has to be
        // displayable text.
        EXPECT_TRUE(platform::IsValidUtf8(bad->unusable)) << bad->unusable;

        data::Table table;
        table.SetTableName(path);
        table.Open();
        int32_t walked = 0;
        for (table.First(); !table.Eof(); table.Next())
            ++walked;
        EXPECT_EQ(walked, static_cast<int32_t>(source->RecordCount()));
        // Without this, a table and a source that both found no records would count as agreeing.
        EXPECT_GT(walked, 0);
        std::vector<std::string> names;
        table.GetIndexNames(names);
        // Table offers the usable indexes only, whereas the source's list also holds the damaged
        // one with its reason.
        EXPECT_TRUE(names.empty());
        try {
            table.SetIndexName(c.listedAs);
            // Reached when nothing was thrown; it records the failure and lets the remaining
            // checks run.
            ADD_FAILURE() << "chose a damaged index";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(indexPath), std::string::npos) << e.what();
        }
        // A tag the damaged file held is not known by name any more: the refusal names the file and why.
        try {
            table.SetIndexName("NAME");
            ADD_FAILURE() << "chose a tag of a damaged index file";
        } catch (const EngineError& e) {
            const std::string what = e.what();
            // A match at position 0 means the message begins with the name asked for; the path and
            // the reason follow it.
            EXPECT_EQ(what.rfind("Index 'NAME' nicht gefunden; ", 0), 0u) << what;
            EXPECT_NE(what.find(indexPath), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
        // Neither refused choice has closed the table.
        EXPECT_TRUE(table.Active());
    }
}
