/*
 * Decides whether a record lies within the From/To bounds of the grid. The constructor fixes which
 * rows take part and how each compares. Every test then walks them in order and stops at the first
 * that rejects. Fields and bounds are resolved only when a record gets that far, and kept in the
 * row. ForWorkers copies the conditions out for other threads, while SettledSteps reads from those
 * kept results how far the run has come.
 */
#include "export/RecordConditions.h"

#include "data/Table.h"
#include "export/FieldGrid.h"
#include "platform/MessageService.h"

#include <exception>
#include <string_view>

namespace tabwell::exporting {

namespace {

// Puts day and time of day on one millisecond scale: day 2 with 500 ms becomes 172800500.
constexpr double kMsPerDay = 86400000.0;

} // namespace

RecordConditions::RecordConditions(FieldGrid& grid, data::Table& table, platform::MessageService& messages,
                                   const platform::FormatSettings& format)
    : m_grid(grid), m_table(table), m_messages(messages), m_format(format)
{
    // The rows with bounds; the defaults written later never add or remove one.
    for (int r = 1; r < m_grid.RowCount(); ++r) {
        if (m_grid.Cell(GridColumn::From, r).empty() && m_grid.Cell(GridColumn::To, r).empty())
            continue;
        const std::string& type = m_grid.Cell(GridColumn::Type, r);
        Row row;
        row.row = r;
        if (type == "A")
            row.comparison = Comparison::Text;
        else if (type == "S" || type == "I" || type == "W" || type == "N")
            row.comparison = Comparison::Number;
        else if (type == "D")
            row.comparison = Comparison::Date;
        else if (type == "T")
            row.comparison = Comparison::Time;
        else
            continue; // "L", "#", "@", "M", "G", "Y", empty: the row never rejects a record
        m_rows.push_back(row);
    }
    m_text.reserve(1024);
}

RecordTest RecordConditions::TestRecordConditions()
{
    // By reference, because TestRow keeps the field and the converted bounds in the row. A Skip
    // leaves later rows untouched, so their errors wait for a record that reaches them.
    for (Row& row : m_rows) {
        try {
            if (TestRow(row) == RecordTest::Skip)
                return RecordTest::Skip;
        } catch (const std::exception& e) {
            m_messages.Error("Field " + m_grid.Cell(GridColumn::Fieldname, row.row) + ": " + e.what());
            throw;
        }
    }
    return RecordTest::Pass;
}

const char* RecordConditions::DefaultBound(Comparison comparison)
{
    // Not meant for Text, which would fall through to "00:00"; both callers handle text rows
    // apart.
    return comparison == Comparison::Number ? "0" : comparison == Comparison::Date ? "01.01.1900" : "00:00";
}

double RecordConditions::ConvertBound(Comparison comparison, const std::string& text) const
{
    switch (comparison) {
    case Comparison::Number:
        return platform::TextToFloat(text, m_format);
    case Comparison::Date:
        // Dates convert to days and need scaling; the time result below is used as milliseconds
        // already.
        return platform::TextToDate(text, m_format) * kMsPerDay;
    case Comparison::Time:
        return platform::TextToTime(text, m_format);
    case Comparison::Text:
        break;
    }
    return 0.0;
}

RecordTest RecordConditions::TestRow(Row& row)
{
    if (row.comparison == Comparison::Text) {
        if (!row.field)
            row.field = &m_grid.FieldOfRow(m_table, row.row);
        m_text.clear();
        row.field->AppendText(m_text);
        // Unsigned byte order, the shorter of two texts with a common start first; an empty bound is the
        // empty text.
        const std::string_view value(m_text);
        // Both bounds are inclusive: with To "M", the value "M" passes and "Ma" is skipped. With
        // From "B" and an empty To, "C" passes here but is greater than the empty text, so it is
        // skipped below.
        if (value.compare(m_grid.Cell(GridColumn::From, row.row)) < 0)
            return RecordTest::Skip;
        if (value.compare(m_grid.Cell(GridColumn::To, row.row)) > 0)
            return RecordTest::Skip;
        return RecordTest::Pass;
    }

    // The defaults go into the grid when a record first reaches the row, and stay there after the run.
    const char* defaultBound = DefaultBound(row.comparison);
    // Written before the field lookup, so a row whose field is set has its defaults in the grid
    // too; SettledSteps relies on this.
    if (m_grid.Cell(GridColumn::From, row.row).empty())
        m_grid.SetCell(GridColumn::From, row.row, defaultBound);
    if (m_grid.Cell(GridColumn::To, row.row).empty())
        m_grid.SetCell(GridColumn::To, row.row, defaultBound);
    if (!row.field)
        row.field = &m_grid.FieldOfRow(m_table, row.row);

    double value;
    if (row.comparison == Comparison::Number) {
        value = row.field->AsFloat();
    } else {
        const platform::DateTime dt = row.field->AsDateTime();
        value = dt.day * kMsPerDay + dt.ms;
    }
    // The lower bound first; the upper one is converted only for a value that passed it.
    if (!row.lowConverted) {
        row.low = ConvertBound(row.comparison, m_grid.Cell(GridColumn::From, row.row));
        // Set only after the conversion returned: a bound that throws stays unconverted and fails
        // again at the next record that reaches it.
        row.lowConverted = true;
    }
    if (value < row.low)
        return RecordTest::Skip;
    if (!row.highConverted) {
        row.high = ConvertBound(row.comparison, m_grid.Cell(GridColumn::To, row.row));
        row.highConverted = true;
    }
    if (value > row.high)
        return RecordTest::Skip;
    return RecordTest::Pass;
}

WorkerConditions RecordConditions::ForWorkers() const
{
    // Each kept row yields one worker row at the same position, even when its lookup or conversion
    // fails, because step numbers are derived from the position.
    std::vector<WorkerConditions::Row> rows;
    // Zero for an inactive table, which leaves every column at -1 and so sends each record that
    // reaches a row to the writer.
    const size_t readerFields = m_table.Active() ? m_table.Source().Fields().size() : 0;
    for (const Row& row : m_rows) {
        WorkerConditions::Row out;
        // The cast needs both Comparison enums to list their values in the same order.
        out.comparison = static_cast<WorkerConditions::Comparison>(row.comparison);
        try {
            const data::Field& field = row.field ? *row.field : m_grid.FieldOfRow(m_table, row.row);
            // The key field of a computed index is no column of the reader.
            if (field.Column() >= 0 && static_cast<size_t>(field.Column()) < readerFields)
                out.column = field.Column();
        } catch (...) {
            // The writer meets the error at the first record that reaches the row.
        }
        out.from = m_grid.Cell(GridColumn::From, row.row);
        out.to = m_grid.Cell(GridColumn::To, row.row);
        if (row.comparison != Comparison::Text) {
            const char* defaultBound = DefaultBound(row.comparison);
            if (out.from.empty())
                out.from = defaultBound;
            if (out.to.empty())
                out.to = defaultBound;
            try {
                // Known flags are set one by one: if only To fails, workers can still reject
                // values below From. If From fails, To is not tried.
                out.low = row.lowConverted ? row.low : ConvertBound(row.comparison, out.from);
                out.lowKnown = true;
                out.high = row.highConverted ? row.high : ConvertBound(row.comparison, out.to);
                out.highKnown = true;
            } catch (...) {
                // As above, for the record that reaches the bound.
            }
        }
        rows.push_back(std::move(out));
    }
    return WorkerConditions(std::move(rows), m_format);
}

// Counts an unbroken run from the first row and stops at the first thing not yet resolved. A text
// row with its field, then a number row with only From converted, give 2 + 1 = 3.
uint32_t RecordConditions::SettledSteps() const
{
    uint32_t steps = 0;
    for (const Row& row : m_rows) {
        if (!row.field)
            return steps;
        if (row.comparison == Comparison::Text) {
            // Text bounds need no default and no conversion, so once the field is found both steps
            // are settled, even if no record got past From.
            steps += 2;
            continue;
        }
        if (!row.lowConverted)
            return steps;
        ++steps;
        if (!row.highConverted)
            return steps;
        ++steps;
    }
    return steps;
}

RecordTest TestRecordConditions(FieldGrid& grid, data::Table& table, platform::MessageService& messages,
                                const platform::FormatSettings& format)
{
    // A fresh object reads the bounds again on each call, but defaults it wrote stay in the grid
    // and count as ordinary bounds next time.
    RecordConditions conditions(grid, table, messages, format);
    return conditions.TestRecordConditions();
}

} // namespace tabwell::exporting
