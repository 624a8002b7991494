#include "data/dbase/DbaseKeyExpression.h"
#include "DbaseTestSupport.h"
#include "data/Table.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tabwell;
using namespace tabwell::test;

namespace {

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
    const Row rows[] = {
        {"NAME", "NAME", {1}, false, false, false, true},
        {"NAMECITY", "NAME;CITY", {1, 2}, false, false, true, true},
        {"CITYDESC", "CITY", {2}, true, false, false, true},
        {"ID", "ID", {0}, false, true, false, true},
        {"NAME3", "SUBSTR(NAME,1,3)", {}, false, false, false, false},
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
}

TEST(DbaseIndexes, NdxOfTheSameBaseNameFoundWithoutRegardToCase)
{
    auto table = OpenFixture("NDXTAB.DBF");
    ASSERT_EQ(table->Indexes().size(), 1u);
    const auto& index = table->Indexes()[0];
    EXPECT_EQ(index.name, "ndxtab");
    EXPECT_EQ(index.expression, "CITY+NAME");
    EXPECT_EQ(index.fieldNames, "CITY;NAME");
    EXPECT_EQ(index.fields, (std::vector<int>{1, 0}));
    EXPECT_TRUE(index.computable);
}

TEST(DbaseIndexes, KeyExpressions)
{
    std::vector<data::FieldDef> fields(4);
    fields[0].name = "NAME";
    fields[0].typeChar = 'C';
    fields[1].name = "City";
    fields[1].typeChar = 'C';
    fields[2].name = "AMOUNT";
    fields[2].typeChar = 'N';
    fields[3].name = "BORN";
    fields[3].typeChar = 'D';
    struct Row
    {
        const char* expression;
        std::vector<int> fields; // empty: not computable
        bool caseInsensitive;
    };
    const Row rows[] = {
        {"name", {0}, false},
        {"NAME + CITY", {0, 1}, false},
        {"UPPER(NAME)+CITY", {0, 1}, true},
        {"upper( city )", {1}, true},
        {"UPPER(TRIM(NAME))", {0}, true},
        {"CITY+TRIM(NAME)", {1, 0}, false},
        {"DTOS(BORN)+NAME", {3, 0}, false},
        {"STR(AMOUNT,10,2)+NAME", {2, 0}, false},
        {"TRIM(NAME)+CITY", {}, false},
        {"UPPER(LTRIM(TRIM(NAME)))", {}, false},
        {"SUBSTR(NAME,1,3)", {}, false},
        {"DTOS(NAME)", {}, false},
        {"STR(NAME)", {}, false},
        {"NAME+", {}, false},
        {"NOFIELD", {}, false},
        {"NAME-CITY", {}, false},
        {"", {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expression);
        auto key = data::dbase::ParseKeyExpression(row.expression, fields);
        EXPECT_EQ(key.computable, !row.fields.empty());
        EXPECT_EQ(key.fields, row.fields);
        EXPECT_EQ(key.caseInsensitive, row.caseInsensitive);
    }
}

TEST(DbaseIndexes, TablesWithoutIndexFilesHaveNone)
{
    EXPECT_TRUE(OpenFixture("db3memo.dbf")->Indexes().empty());
}

// A damaged index file is listed as unusable with its reason, the table opens and reads in its natural
// order, and only choosing that index fails, naming the file.
TEST(DbaseIndexes, DamagedIndexFileIsListedAsUnusableAndOnlyChoosingItFails)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* what;
        std::vector<std::string> copied; // fixture files copied as they are
        std::string index;               // the index file, cut to `keep` bytes
        size_t keep;
        std::string listedAs;
        const char* reason;
    };
    const Case cases[] = {
        {"production .MDX cut inside its tag table", {"db4blk.dbf", "db4blk.dbt"}, "db4blk.mdx", 560,
         "db4blk.mdx", "Indexdatei zu kurz"},
        {"production .MDX whose tag headers are gone", {"db4blk.dbf", "db4blk.dbt"}, "db4blk.mdx", 1024,
         "db4blk.mdx", "liegt außerhalb der Datei"},
        {".NDX cut inside its header", {"NDXTAB.DBF"}, "ndxtab.ndx", 100, "ndxtab", "Indexdatei zu kurz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& name : c.copied)
            fs::copy_file(FixturePath("dbase/" + name), dir / name);
        WriteFileBytes(dir / c.index, ReadFileBytes(FixturePath("dbase/" + c.index)).substr(0, c.keep));
        const std::string path = (dir / c.copied[0]).string();
        const std::string indexPath = (dir / c.index).string();

        auto source = data::dbase::OpenDbaseTable(path);
        const data::IndexDef* bad = FindIndex(*source, c.listedAs);
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->file, indexPath);
        EXPECT_NE(bad->unusable.find(indexPath), std::string::npos) << bad->unusable;
        EXPECT_NE(bad->unusable.find(c.reason), std::string::npos) << bad->unusable;

        data::Table table;
        table.SetTableName(path);
        table.Open();
        int32_t walked = 0;
        for (table.First(); !table.Eof(); table.Next())
            ++walked;
        EXPECT_EQ(walked, static_cast<int32_t>(source->RecordCount()));
        EXPECT_GT(walked, 0);
        try {
            table.SetIndexName(c.listedAs);
            ADD_FAILURE() << "chose a damaged index";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(indexPath), std::string::npos) << e.what();
        }
        EXPECT_TRUE(table.Active());
    }
}
