/*
 * Tests one raw record against bounds prepared beforehand, reading its values through the caller's
 * source. Rows are tried in order until one rejects the record or needs the writer, and the step
 * count tells how far it got. Everything that changes lives in the caller's arguments.
 */
#include "export/WorkerConditions.h"

#include "data/Field.h"
#include "data/TableSource.h"

#include <string_view>

namespace tabwell::exporting {

namespace {

// Must match the scale RecordConditions used for the bounds.
constexpr double kMsPerDay = 86400000.0;

} // namespace

WorkerVerdict WorkerConditions::Test(data::TableSource& source, const uint8_t* record, uint32_t& steps,
                                     std::string& text, data::Value& value) const
{
    steps = 0;
    try {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const Row& row = m_rows[i];
            // Set before anything can fail, so a Writer answer also reports the step it stopped
            // at. The second row (i = 1) starts at 3, and passing its From makes it 4.
            steps = static_cast<uint32_t>(2 * i + 1);
            if (row.column < 0)
                return WorkerVerdict::Writer;
            if (row.comparison == Comparison::Text) {
                text.clear();
                source.AppendText(record, row.column, m_format, text);
                const std::string_view v(text);
                if (v.compare(row.from) < 0)
                    return WorkerVerdict::Skip;
                ++steps;
                if (v.compare(row.to) > 0)
                    return WorkerVerdict::Skip;
                continue;
            }
            source.Read(record, row.column, value);
            double v;
            if (row.comparison == Comparison::Number) {
                v = data::ValueAsFloat(value, m_format);
            } else {
                const platform::DateTime dt = data::ValueAsDateTime(value, m_format);
                v = dt.day * kMsPerDay + dt.ms;
            }
            if (!row.lowKnown)
                return WorkerVerdict::Writer;
            if (v < row.low)
                return WorkerVerdict::Skip;
            ++steps;
            if (!row.highKnown)
                return WorkerVerdict::Writer;
            if (v > row.high)
                return WorkerVerdict::Skip;
        }
    } catch (...) {
        // Covers failed reads and conversions alike; the writer's own test then meets the error
        // and reports it.
        return WorkerVerdict::Writer;
    }
    return WorkerVerdict::Pass;
}

} // namespace tabwell::exporting
