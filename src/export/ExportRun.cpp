#include "export/ExportRun.h"

#include "data/Table.h"
#include "export/BlockFormatter.h"
#include "export/ELineToLong.h"
#include "export/FieldGrid.h"
#include "export/OutputFile.h"
#include "export/ProgressSink.h"
#include "export/RecordConditions.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/MessageService.h"
#include "platform/Strings.h"

#include <filesystem>

namespace tabwell::exporting {

namespace {

// A Columns line, counted with the CR LF in front of it and its separators, stays below this many bytes.
constexpr size_t kLineLimit = 2048;

// Passes every box on and keeps its text for the run's result.
class Relay : public platform::MessageService
{
public:
    Relay(platform::MessageService& target, std::vector<std::string>& texts) : m_target(target), m_texts(texts) {}
    void Error(const std::string& text) override
    {
        Keep(text);
        m_target.Error(text);
    }
    void Information(const std::string& text) override
    {
        Keep(text);
        m_target.Information(text);
    }
    void Message(const std::string& text) override
    {
        Keep(text);
        m_target.Message(text);
    }
    platform::MessageButton Confirm(const std::string& text,
                                    const std::vector<platform::MessageButton>& buttons) override
    {
        return m_target.Confirm(text, buttons);
    }

private:
    void Keep(const std::string& text) { m_texts.push_back(text); }
    platform::MessageService& m_target;
    std::vector<std::string>& m_texts;
};

// A destination holding a wildcard is a file mask (the edit box's "*.TXT"), never a file the user meant.
bool IsFileMask(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    return name.find_first_of("*?") != std::string::npos;
}

} // namespace

ExportRun::ExportRun(FieldGrid& grid, data::Table& table, platform::MessageService& messages,
                     ProgressSink& progress)
    : m_grid(grid), m_table(table), m_messages(messages), m_progress(progress),
      m_workerThreads(BlockFormatter::DefaultThreads())
{
    // m_result is assigned anew for every run, but its message list stays the same object.
    m_relay = std::make_unique<Relay>(m_messages, m_result.messages);
    m_line.reserve(2 * kLineLimit);
}

ExportRun::~ExportRun() = default;

void ExportRun::Report(const std::string& text, const std::string& errorText)
{
    m_relay->Error(text);
    if (m_result.errorText.empty())
        m_result.errorText = errorText;
}

ExportStatus ExportRun::Fail(const char* errorText)
{
    Report(kExportErrors, errorText ? errorText : "");
    m_result.status = ExportStatus::Failed;
    return ExportStatus::Failed;
}

bool ExportRun::CountBeforeWriting()
{
    // Counting reads through the whole table, so a damaged table whose fault lies past what opening looked
    // at fails here, before the destination is touched; so does one that holds fewer or more records than
    // its header says.
    try {
        if (m_table.Active()) {
            m_table.RecordCount();
            m_table.Source().VerifyRecordCount();
        }
    } catch (const std::exception& e) {
        Fail(e.what());
        return false;
    }
    return true;
}

ExportResult ExportRun::Run(const ExportOptions& options)
{
    m_result = ExportResult{};
    if (!CountBeforeWriting())
        return m_result;
    OutputFile file;
    if (IsFileMask(options.destination) || !file.Create(options.destination)) {
        Report(kCanNotOpen + options.destination, file.Error());
        m_result.status = ExportStatus::Failed;
        return m_result;
    }
    return RunOn(options, file);
}

ExportResult ExportRun::Run(const ExportOptions& options, OutputFile& file)
{
    m_result = ExportResult{};
    if (!CountBeforeWriting()) {
        file.Close();
        return m_result;
    }
    return RunOn(options, file);
}

ExportResult ExportRun::RunOn(const ExportOptions& options, OutputFile& file)
{
    try {
        if (applyExportRange)
            applyExportRange(m_table);
    } catch (const std::exception& e) {
        file.Close();
        Report(kRangeFailed, e.what());
        m_result.status = ExportStatus::Failed;
        return m_result;
    } catch (const Abort&) {
        file.Close();
        m_result.status = ExportStatus::Failed;
        return m_result;
    }

    m_progress.RunStarted();
    ExportStatus status = ExportStatus::Finished;
    if (options.layout == ExportLayout::Columns)
        status = WriteColumns(file, options);
    else if (options.layout == ExportLayout::Lines)
        status = WriteLines(file);

    // Closing steps, whatever the end. A write the system refused while the buffer went out is a failed
    // export, never a silent success.
    if (!file.Close() && status != ExportStatus::Failed)
        status = Fail(file.Error().c_str());
    try {
        if (m_table.Active() && cancelExportRange)
            cancelExportRange(m_table);
    } catch (...) {
        // Taking the range off makes no further report.
    }
    m_progress.RunEnded();
    m_result.status = status;
    return m_result;
}

void ExportRun::PrepareColumns()
{
    m_columns.clear();
    for (int row : m_grid.SelectedRows()) {
        Column column;
        column.row = row;
        m_columns.push_back(column);
    }
}

ExportRun::Column& ExportRun::Resolve(Column& column)
{
    // The grid and the table cannot change while a run is active, so the lookup by name and the Size text
    // are read once, at the first record that needs them, and fail there.
    data::Field& field = m_table.FieldByName(m_grid.Cell(GridColumn::Fieldname, column.row));
    column.cut = field.Kind() == data::FieldKind::String;
    if (column.cut)
        column.size = platform::TextToInteger(platform::TrimBlanks(m_grid.Cell(GridColumn::Size, column.row)));
    column.field = &field;
    column.resolved = true;
    return column;
}

void ExportRun::AppendValue(Column& column, std::string& out)
{
    if (!column.resolved)
        Resolve(column);
    const size_t start = out.size();
    column.field->AppendText(out);
    if (column.cut)
        BlockFormatter::CutValue(out, start, column.size);
}

std::unique_ptr<BlockFormatter> ExportRun::StartWorkers(bool lines, char separator, bool headerWritten,
                                                        const RecordConditions& conditions, int32_t total)
{
    // The workers read the reader's natural order from record 0: the table must walk exactly that (no
    // index order, range or master restriction) in browse state, where the fields read the records.
    if (m_workerThreads <= 1 || !conditions.TestsNothing() || total <= 0 ||
        static_cast<uint32_t>(total) <= m_blockRecords || m_table.State() != data::DataSetState::Browse ||
        !m_table.IndexName().empty() || m_table.RangeActive() || m_table.MasterSource() != nullptr ||
        m_table.Source().RecordCount() != static_cast<uint32_t>(total) || !OnNaturalRecord(1))
        return nullptr;
    // Every record passes, so the first one resolves every row; a row that fails to resolve fails there,
    // which the writer alone does.
    try {
        for (Column& column : m_columns)
            Resolve(column);
    } catch (...) {
        for (Column& column : m_columns)
            column = Column{column.row};
        return nullptr;
    }
    PiecePlan plan;
    plan.layout = lines ? PieceLayout::Lines : PieceLayout::Columns;
    plan.separator = separator;
    plan.headerWritten = headerWritten;
    for (const Column& column : m_columns)
        plan.columns.push_back(PieceColumn{column.field->Column(), column.cut, column.size});
    plan.format = m_table.Format();
    plan.records = static_cast<uint32_t>(total);
    plan.blockRecords = m_blockRecords;
    plan.threads = m_workerThreads;
    return BlockFormatter::Start(m_table.Source(), std::move(plan));
}

bool ExportRun::OnNaturalRecord(int32_t count) const
{
    return m_table.RecordNumber() == static_cast<int64_t>(count) - 1 &&
           m_table.State() == data::DataSetState::Browse;
}

ExportStatus ExportRun::WriteColumns(OutputFile& file, const ExportOptions& options)
{
    m_result.status = ExportStatus::Finished;
    try {
        m_table.First();
        int32_t lines = 0;
        const char separator = SeparatorByte(options.separator);
        PrepareColumns();
        RecordConditions conditions(m_grid, m_table, *m_relay, m_table.Format());

        if (options.fieldNames) {
            m_line.clear();
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (i > 0)
                    m_line.push_back(separator);
                const std::string& name = m_grid.Cell(GridColumn::Fieldname, m_columns[i].row);
                if (m_line.size() + name.size() >= kLineLimit)
                    throw ELineToLong();
                m_line += name;
            }
            ++lines;
            file.Write(m_line);
        }

        const int32_t total = m_table.RecordCount();
        int32_t count = 0;
        m_progress.StartProgress(total);
        std::unique_ptr<BlockFormatter> workers = StartWorkers(false, separator, lines > 0, conditions, total);
        std::string_view piece;
        while (!m_table.Eof()) {
            m_progress.ProcessMessages();
            if (m_progress.Canceled()) {
                m_result.status = ExportStatus::Canceled;
                return ExportStatus::Canceled;
            }
            ++count;
            m_progress.StepProgress(count);
            m_result.recordsRead = count;
            m_line.clear();
            if (conditions.TestRecordConditions() == RecordTest::Pass) {
                if (workers) {
                    if (OnNaturalRecord(count) && workers->Piece(static_cast<uint32_t>(count - 1), piece)) {
                        ++lines;
                        file.Write(piece);
                        ++m_result.recordsWritten;
                        ++m_result.recordsFromWorkers;
                        m_table.Next();
                        continue;
                    }
                    workers.reset(); // from here on the writer formats every record itself
                }
                if (lines > 0)
                    m_line += "\r\n";
                ++lines;
                for (size_t i = 0; i < m_columns.size(); ++i) {
                    if (i > 0)
                        m_line.push_back(separator);
                    AppendValue(m_columns[i], m_line);
                    if (m_line.size() >= kLineLimit)
                        throw ELineToLong();
                }
                file.Write(m_line);
                ++m_result.recordsWritten;
            }
            m_table.Next();
        }
        return ExportStatus::Finished;
    } catch (const std::exception& e) {
        return Fail(e.what());
    } catch (const Abort&) {
        m_result.status = ExportStatus::Failed;
        return ExportStatus::Failed;
    }
}

ExportStatus ExportRun::WriteLines(OutputFile& file)
{
    m_result.status = ExportStatus::Finished;
    try {
        m_table.First();
        bool first = true;
        PrepareColumns();
        RecordConditions conditions(m_grid, m_table, *m_relay, m_table.Format());
        const int32_t total = m_table.RecordCount();
        int32_t count = 0;
        m_progress.StartProgress(total);
        std::unique_ptr<BlockFormatter> workers = StartWorkers(true, ' ', false, conditions, total);
        std::string_view piece;
        while (!m_table.Eof()) {
            m_progress.ProcessMessages();
            if (m_progress.Canceled()) {
                m_result.status = ExportStatus::Canceled;
                return ExportStatus::Canceled;
            }
            ++count;
            m_progress.StepProgress(count);
            m_result.recordsRead = count;
            if (conditions.TestRecordConditions() == RecordTest::Pass) {
                if (workers) {
                    // The piece holds the record's values with their CR LFs; the first value of the file
                    // has none.
                    if (OnNaturalRecord(count) && workers->Piece(static_cast<uint32_t>(count - 1), piece)) {
                        if (!m_columns.empty())
                            first = false;
                        file.Write(piece);
                        ++m_result.recordsWritten;
                        ++m_result.recordsFromWorkers;
                        m_table.Next();
                        continue;
                    }
                    workers.reset();
                }
                for (Column& column : m_columns) {
                    m_line.clear();
                    if (!first)
                        m_line += "\r\n";
                    first = false;
                    AppendValue(column, m_line);
                    file.Write(m_line);
                }
                ++m_result.recordsWritten;
            }
            m_table.Next();
        }
        return ExportStatus::Finished;
    } catch (const std::exception& e) {
        return Fail(e.what());
    } catch (const Abort&) {
        m_result.status = ExportStatus::Failed;
        return ExportStatus::Failed;
    }
}

} // namespace tabwell::exporting
