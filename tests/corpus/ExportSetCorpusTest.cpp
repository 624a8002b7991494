// Export sets over real tables of the shared corpus, checked against what the table files store.
#include "app/ExportSetFile.h"
#include "app/ExportSetJob.h"
#include "data/Table.h"
#include "export/ExportRun.h"
#include "export/ProgressSink.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::test {
namespace {

namespace fs = std::filesystem;
using exporting::GridColumn;

// The values of every field of a dBASE III table, straight from its bytes: the 32-byte descriptors from
// offset 32 give each field's length, the records follow the header after their flag byte, and the values
// are the stored texts without their blanks. The reference dump cannot serve here: its reader keys values by
// field name, so of two fields of one name it keeps one.
std::vector<std::vector<std::string>> RawRecords(const std::string& bytes)
{
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    const size_t count = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
    const size_t headerLength = u16(8);
    const size_t recordLength = u16(10);
    std::vector<size_t> lengths;
    for (size_t at = 32; bytes[at] != 0x0D; at += 32)
        lengths.push_back(static_cast<unsigned char>(bytes[at + 16]));
    std::vector<std::vector<std::string>> records;
    for (size_t n = 0; n < count; ++n) {
        size_t at = headerLength + n * recordLength + 1;
        std::vector<std::string> values;
        for (size_t length : lengths) {
            std::string value = bytes.substr(at, length);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of(' ') + 1);
            values.push_back(value);
            at += length;
        }
        records.push_back(values);
    }
    return records;
}

// dbase_03.dbf has two fields named Point_ID: the first (C 12), and the last of its 31 (N 9). A set that
// marks both is saved, opened again and run; each column must come out as the dump gives its field.
TEST(ExportSetCorpus, SetOverTwoFieldsOfOneNameExportsEachOfThem)
{
    const fs::path corpus = CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus";
    const fs::path tablePath = corpus / "dbase" / "ruby-dbf" / "dbase_03.dbf";
    const auto records = RawRecords(ReadFileBytes(tablePath));
    ASSERT_EQ(records.size(), 14u);
    ASSERT_EQ(records[0].size(), 31u);
    ASSERT_NE(records[0][0], records[0][30]);

    TempDir dir;
    app::ExportChoices window;
    window.sourceDirectory = tablePath.parent_path().string();
    window.sourceFile = tablePath.string();
    {
        data::Table table;
        table.SetTableName(tablePath.string());
        table.Open();
        window.grid.LoadFromTable(table);
    }
    ASSERT_EQ(window.grid.Cell(GridColumn::Fieldname, 1), "Point_ID");
    ASSERT_EQ(window.grid.Cell(GridColumn::Fieldname, 31), "Point_ID");
    // The number field after the text one, so a lookup by name alone gives the text twice.
    window.grid.SetCell(GridColumn::Export, 31, "YES");
    window.grid.SetCell(GridColumn::Export, 2, "YES");
    window.grid.SetCell(GridColumn::Export, 1, "YES");
    window.exportDirectory = dir.Path().string();
    window.destination = (dir / "OUT.TXT").string();
    const std::string set = (dir / "POINTS.EXP").string();
    app::ExportSetFile(set).Write(window);

    // Reading restores the marks row by row, the second Point_ID row with its own type and size.
    const app::ExportChoices back = app::ExportSetFile(set).Read();
    EXPECT_EQ(back.grid.Cell(GridColumn::Export, 1), "YES");
    EXPECT_EQ(back.grid.Cell(GridColumn::Export, 31), "YES");
    EXPECT_EQ(back.grid.Cell(GridColumn::Export, 30), "");
    EXPECT_EQ(back.grid.Cell(GridColumn::Type, 1), window.grid.Cell(GridColumn::Type, 1));
    EXPECT_EQ(back.grid.Cell(GridColumn::Type, 31), window.grid.Cell(GridColumn::Type, 31));
    EXPECT_NE(back.grid.Cell(GridColumn::Type, 1), back.grid.Cell(GridColumn::Type, 31));

    MessageRecorder messages;
    exporting::NullProgressSink progress;
    const exporting::ExportResult result = app::RunExportSet(set, "", messages, progress);
    ASSERT_EQ(result.status, exporting::ExportStatus::Finished) << result.errorText;
    std::string expected;
    for (const auto& record : records) {
        if (!expected.empty())
            expected += "\r\n";
        expected += record[0] + ";" + record[1] + ";" + record[30];
    }
    EXPECT_EQ(ReadFileBytes(dir / "OUT.TXT"), expected);
}

} // namespace
} // namespace tabwell::test
