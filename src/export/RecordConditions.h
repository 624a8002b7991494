#pragma once

#include "export/WorkerConditions.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tabwell::data {
class Field;
class Table;
} // namespace tabwell::data

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::exporting {

class FieldGrid;

// What the record test answers for the current record.
enum class RecordTest : int16_t
{
    Pass = 0,
    Skip = -1,
};

// The From/To conditions of the field grid, tested against the current record of a table. Every body row
// with a non-empty From or To takes part, whether it is marked for export or not; the row's Type cell
// chooses the comparison ("A" text by unsigned bytes; "S", "I", "W", "N" numbers; "D" dates; "T" times;
// any other type never rejects). Bounds are inclusive and all rows must agree; the first failing row
// decides. Empty bounds of number, date and time rows get the defaults "0", "01.01.1900", "00:00" written
// into the grid when a record first reaches the row.
//
// One object serves one export run: the grid cannot change while a run is active, so the rows with bounds,
// their fields and their converted bounds are kept between records. Every lookup and conversion still
// happens, and fails, at the record that first needs it.
class RecordConditions
{
public:
    RecordConditions(FieldGrid& grid, data::Table& table, platform::MessageService& messages,
                     const platform::FormatSettings& format);

    // Tests the table's current record. An error while row r is handled (a field name the table lacks, a
    // bound that cannot be converted, a table error) shows the error box "Field " + the row's Fieldname +
    // ": " + the error's message and is then passed on.
    RecordTest TestRecordConditions();
    // True when no row takes part: every record passes, and the test reads no field and writes no bound.
    bool TestsNothing() const { return m_rows.empty(); }

    // The same test for worker threads, as it stands once every default is written (see WorkerConditions).
    // Looks the fields up and converts the bounds without a box and without writing into the grid.
    WorkerConditions ForWorkers() const;
    // How many of the test's steps (WorkerConditions) records have met here so far, counted from the first:
    // a record reaching no further than these leaves the grid and the messages as they are.
    uint32_t SettledSteps() const;

private:
    enum class Comparison
    {
        Text,
        Number,
        Date,
        Time,
    };
    struct Row
    {
        int row = 0;
        Comparison comparison = Comparison::Text;
        data::Field* field = nullptr;
        bool lowConverted = false;
        bool highConverted = false;
        double low = 0.0; // numbers; dates and times as milliseconds since day 0
        double high = 0.0;
    };

    RecordTest TestRow(Row& row);
    double ConvertBound(Comparison comparison, const std::string& text) const;
    static const char* DefaultBound(Comparison comparison);

    FieldGrid& m_grid;
    data::Table& m_table;
    platform::MessageService& m_messages;
    platform::FormatSettings m_format;
    std::vector<Row> m_rows;
    std::string m_text; // the current value of a text row, reused between records
};

// The record test once, over a grid that may have changed since the last call (nothing is kept).
RecordTest TestRecordConditions(FieldGrid& grid, data::Table& table, platform::MessageService& messages,
                                const platform::FormatSettings& format = platform::FormatSettings::German());

} // namespace tabwell::exporting
