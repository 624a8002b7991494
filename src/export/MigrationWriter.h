#pragma once

#include "data/FieldDef.h"
#include "data/Value.h"
#include "export/ExportOptions.h"
#include "export/MigrationValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tabwell::data {
class TableSource;
}

namespace tabwell::platform {
class CodePage;
}

namespace tabwell::exporting {

class OutputFile;

// Counts of what a migration export had to change; reported at the end of the run.
struct MigrationWarnings
{
    uint64_t valuesMadeNull = 0;     // invalid dates and times, NaN and infinities, unreadable numbers
    uint64_t numbersReread = 0;      // dBASE numbers such as "1,5" written as the reader takes them
    uint64_t nulsDropped = 0;        // NUL characters left out of SQL texts
    uint64_t charactersReplaced = 0; // characters the output code page lacks, written as '?'

    uint64_t Total() const { return valuesMadeNull + numbersReread + nulsDropped + charactersReplaced; }
    // One line for the end of the run; empty when nothing had to change.
    std::string Summary() const;
};

// The side folder of the binary values of one export: created anew, one file a value, a SHA256SUMS list at
// the end. A folder that is not finished is removed with what was written into it.
class BlobFolder
{
public:
    // folder: where the files go; prefix: how the output refers to that folder (its name beside the output).
    BlobFolder(std::string folder, std::string prefix);
    ~BlobFolder();
    BlobFolder(const BlobFolder&) = delete;
    BlobFolder& operator=(const BlobFolder&) = delete;

    // Makes the folder; raises when it exists and is not empty, or cannot be made. The first Write calls it,
    // so an export without binary values makes no folder.
    void Create();
    // Writes one value; returns the path the output cell holds.
    std::string Write(int fieldNumber, uint64_t recordNumber, std::string_view bytes);
    // Writes SHA256SUMS (when a value was written); the folder is kept from here on.
    void Finish();
    // Removes the files written and the folder, if this run made it.
    void Discard();

private:
    std::string m_folder;
    std::string m_prefix;
    bool m_ready = false; // made, or found empty
    bool m_made = false;  // made by this export
    bool m_finished = false;
    std::vector<std::string> m_files; // names inside the folder
    std::string m_sums;
};

// Writes the selected fields of the records handed to it in one of the migration formats (CSV, JSON Lines,
// SQL). The values take one form in every format (MigrationValues.h); the writer adds quoting, escaping, the
// header or the table statement, and the output code page.
class MigrationWriter
{
public:
    struct Column
    {
        std::string name; // the field name as the grid gives it
        int column = 0;   // the reader's column
        data::FieldDef def;
        MigrationKind kind = MigrationKind::Text;
        bool cut = false; // a string field: keep the first `size` characters
        int64_t size = 0;
    };

    // blobs: where binary values go when they are not written inline (nullptr: inline). primaryKey: the
    // positions in columns of the table's key fields, empty for none.
    // file: where Begin, Record and End write; nullptr for a copy that only formats records (FormatRecord).
    MigrationWriter(OutputFile* file, const MigrationOptions& options, std::string tableName,
                    std::vector<Column> columns, std::vector<size_t> primaryKey, bool dbase,
                    BlobFolder* blobs);
    ~MigrationWriter();

    // The byte-order mark, the header line or the table statement.
    void Begin();
    // One record: the values of its selected fields.
    void Record(data::TableSource& source, const uint8_t* record);
    // What closes the output (the last INSERT, COMMIT).
    void End();

    // For worker threads, each with a copy of the writer over a reader of its own: appends the bytes of the
    // record that is written `index`-th (from 0) when every record before it is written, as Record would
    // write them. False, with nothing appended, for a record that would have to change (a value made NULL,
    // a character replaced): the writer then writes it itself and counts that.
    bool FormatRecord(data::TableSource& source, const uint8_t* record, uint64_t index, std::string& out);
    // Counts the next record as written: the caller wrote the bytes a copy formatted for it.
    void TookRecord();
    // Whether records put values into the side folder, which only the writer itself may do.
    bool WritesSideFiles() const;

    const MigrationWarnings& Warnings() const { return m_warnings; }

    enum class Cell
    {
        Null,
        Number,  // m_text holds a JSON and SQL number
        Boolean, // m_flag
        Text,    // m_text holds UTF-8
        Binary,  // m_value.text holds the bytes
    };

    // For a writer that binds values instead of writing text (a database): the columns with their output
    // names, the SQL type of one, and the value of one in its migration form. `text` holds the number, the
    // UTF-8 text or the bytes until the next call; `flag` the logical value.
    const std::vector<Column>& Columns() const { return m_columns; }
    std::string ColumnType(size_t column) const { return SqlType(m_columns[column]); }
    Cell Value(data::TableSource& source, const uint8_t* record, size_t column, std::string_view& text,
               bool& flag);

private:
    Cell ReadCell(data::TableSource& source, const uint8_t* record, const Column& column);
    Cell MadeNull();
    // Whether the stored bytes of a field hold nothing (so an unreadable value there is a blank, not damage).
    bool StoredEmpty(const uint8_t* record, const Column& column) const;

    void AppendCsvText(std::string_view text);
    void AppendJsonString(std::string_view text);
    void AppendSqlString(std::string_view text);
    void AppendIdentifier(std::string_view name);
    void AppendBinary(const Column& column, std::string_view bytes, Cell& cell);
    std::string SqlType(const Column& column) const;
    // Appends the record's line to m_line.
    void BuildRecord(data::TableSource& source, const uint8_t* record);
    // m_line in the output's code page.
    const std::string& Encoded();
    void WriteLine();

    OutputFile* m_file;
    MigrationOptions m_options;
    std::string m_tableName;
    std::vector<Column> m_columns;
    std::vector<std::string> m_jsonKeys; // "NAME": of each column
    std::vector<size_t> m_primaryKey;
    bool m_dbase;
    BlobFolder* m_blobs;
    char m_separator = ',';
    bool m_csvSpecial[256] = {}; // the bytes that make a CSV value quoted
    const char* m_lineEnd = "\r\n";
    const platform::CodePage* m_codePage = nullptr;      // nullptr: UTF-8
    bool m_asciiKept = true;                             // the code page keeps ASCII as it is
    std::unordered_map<uint32_t, std::string> m_encoded; // code point -> bytes in m_codePage

    data::Value m_value;
    std::string m_text;
    bool m_flag = false;
    std::string m_line;
    std::string m_converted;
    uint64_t m_records = 0;
    uint64_t m_rowsInStatement = 0;
    MigrationWarnings m_warnings;
};

} // namespace tabwell::exporting
