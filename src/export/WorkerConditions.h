#pragma once

#include "data/Value.h"
#include "platform/FormatSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tabwell::data {
class TableSource;
}

namespace tabwell::exporting {

// What a worker thread makes of the record test for one record.
enum class WorkerVerdict : uint8_t
{
    Pass,
    Skip,
    Writer, // the test meets something only the writer may handle (an error): the writer tests the record
};

// The grid's From/To conditions as worker threads test them, over a reader of their own and without the
// grid or the table: each row with its reader column and its bounds converted as the run holds them once
// the defaults are written. A row whose field or bound fails answers Writer when a record reaches it, so
// that the error arises at the writer's record.
//
// The test is counted in steps: row i (in grid order) has step 2i + 1 (its From bound) and 2i + 2 (its
// To bound). A record reaches every step up to the one that decides it; the writer takes a worker's answer
// only for a record whose steps it has already met itself (RecordConditions::SettledSteps), because
// meeting a step first writes defaults and converts bounds.
class WorkerConditions
{
public:
    enum class Comparison : uint8_t
    {
        Text,
        Number,
        Date,
        Time,
    };
    struct Row
    {
        Comparison comparison = Comparison::Text;
        int column = -1; // -1: the field cannot be looked up
        std::string from;
        std::string to;
        bool lowKnown = false; // the bound converted
        bool highKnown = false;
        double low = 0.0;
        double high = 0.0;
    };

    WorkerConditions() = default;
    WorkerConditions(std::vector<Row> rows, const platform::FormatSettings& format)
        : m_rows(std::move(rows)), m_format(format)
    {
    }

    bool Empty() const { return m_rows.empty(); }
    // Tests one record; `steps` is set to the steps it reached. Never throws (a failure answers Writer).
    // `text` and `value` are the caller's scratch.
    WorkerVerdict Test(data::TableSource& source, const uint8_t* record, uint32_t& steps, std::string& text,
                       data::Value& value) const;

private:
    std::vector<Row> m_rows;
    platform::FormatSettings m_format;
};

} // namespace tabwell::exporting
