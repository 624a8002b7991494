#include "export/ExportRun.h"

#include "data/Table.h"
#include "data/TableFiles.h"
#include "export/BlockFormatter.h"
#include "export/ELineToLong.h"
#include "export/FieldGrid.h"
#include "export/MigrationWriter.h"
#include "export/OutputFile.h"
#include "export/ProgressSink.h"
#include "export/RecordConditions.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/FileIdentity.h"
#include "platform/Messages.h"
#include "platform/MessageService.h"
#include "platform/Strings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace tabwell::exporting {

namespace {

// A Columns line, counted with the CR LF in front of it and its separators, stays below this many bytes.
constexpr size_t kLineLimit = 2048;

// Passes every box on and keeps its text for the run's result.
class Relay : public platform::MessageService
{
public:
    Relay(platform::MessageService& target, std::vector<std::string>& texts)
        : m_target(target), m_texts(texts)
    {
    }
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

// A worker's copy of the migration writer: formats whole records for the writer to take.
class MigrationPieces : public PieceFormatter
{
public:
    MigrationPieces(const MigrationOptions& options, const std::string& tableName,
                    std::vector<MigrationWriter::Column> columns, std::vector<size_t> primaryKey, bool dbase)
        : m_writer(nullptr, options, tableName, std::move(columns), std::move(primaryKey), dbase, nullptr)
    {
    }
    bool Format(data::TableSource& source, const uint8_t* record, uint32_t n, std::string& out) override
    {
        return m_writer.FormatRecord(source, record, n, out);
    }

private:
    MigrationWriter m_writer;
};

// The workers' pieces that follow one another in a block's text reach the file as one run of bytes, which
// its writing thread writes from where they lie; before that thread runs they are copied as any other bytes.
class PieceRun
{
public:
    explicit PieceRun(OutputFile& file) : m_file(file) {}
    void Write(const std::shared_ptr<std::string>* owner, std::string_view bytes)
    {
        if (m_size > 0 && owner && owner->get() == m_owner.get() && bytes.data() == m_data + m_size) {
            m_size += bytes.size();
            return;
        }
        Flush();
        if (!owner || !m_file.TakesShared()) {
            m_file.Write(bytes);
            return;
        }
        m_owner = *owner;
        m_data = bytes.data();
        m_size = bytes.size();
    }
    // Hands the run on; every other byte of the file is written after this.
    void Flush()
    {
        const size_t size = m_size;
        m_size = 0;
        if (size > 0)
            m_file.WriteShared(std::move(m_owner), m_data, size);
        m_owner.reset();
    }

private:
    OutputFile& m_file;
    std::shared_ptr<const std::string> m_owner;
    const char* m_data = nullptr;
    size_t m_size = 0;
};

// Runs the record loop `walk` and hands the run's last bytes on however it ends: the records before one that
// failed are written, as they would be one by one; the failure reported is that record's, and a write
// refused meanwhile shows when the file is closed.
template <class Walk>
ExportStatus WalkWithRun(PieceRun& run, Walk walk)
{
    ExportStatus status = ExportStatus::Finished;
    try {
        status = walk();
    } catch (...) {
        try {
            run.Flush();
        } catch (...) {
        }
        throw;
    }
    run.Flush();
    return status;
}

// A destination holding a wildcard is a file mask (the edit box's "*.TXT"), never a file the user meant.
bool IsFileMask(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    return name.find_first_of("*?") != std::string::npos;
}

struct Kept
{
    std::string path;
    KeptFile kind = KeptFile::Table;
    platform::FileIdentity identity;
};

std::vector<Kept> FilesToKeep(const data::Table& table, const ExportOptions& options)
{
    std::vector<Kept> kept;
    auto add = [&kept](const std::string& path, KeptFile kind) {
        if (const auto identity = platform::FileIdentity::Of(path))
            kept.push_back(Kept{path, kind, *identity});
    };
    if (!table.TableName().empty()) {
        const std::vector<std::string> files = data::TableFiles(table.FilePath());
        for (size_t i = 0; i < files.size(); ++i)
            add(files[i], i == 0 ? KeptFile::Table : KeptFile::TableFile);
    }
    if (!options.exportSetPath.empty())
        add(options.exportSetPath, KeptFile::ExportSet);
    return kept;
}

const Kept* FindKept(const std::vector<Kept>& kept, const std::optional<platform::FileIdentity>& identity)
{
    if (!identity)
        return nullptr;
    for (const Kept& file : kept) {
        if (file.identity == *identity)
            return &file;
    }
    return nullptr;
}

} // namespace

std::string DestinationRefusedMessage(const std::string& destination, const std::string& keptFile,
                                      KeptFile kind)
{
    std::string text = kCanNotOpen + destination + ": it is ";
    switch (kind) {
    case KeptFile::Table:
        text += "the source table " + keptFile;
        break;
    case KeptFile::TableFile:
        text += keptFile + ", a file of the source table";
        break;
    case KeptFile::ExportSet:
        text += "the export set " + keptFile;
        break;
    }
    return text + ". Choose another destination.";
}

ExportRun::ExportRun(FieldGrid& grid, data::Table& table, platform::MessageService& messages,
                     ProgressSink& progress)
    : m_grid(grid), m_table(table), m_messages(messages), m_progress(progress)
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

void ExportRun::RefuseDestination(const std::string& destination, const std::string& keptFile, KeptFile kind)
{
    Report(DestinationRefusedMessage(destination, keptFile, kind), "");
    m_result.status = ExportStatus::Failed;
}

ExportStatus ExportRun::Fail(const char* errorText, const OutputFile* file)
{
    std::string box = kExportErrors;
    // A destination that failed has failed for good, so whatever ended the writer, its refused write did.
    if (namesWriteFailures && file && file->Failed())
        box += "\n" + platform::messages::CannotWriteTo(file->Name()) + ": " + file->Error();
    Report(box, errorText ? errorText : "");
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
            // A file cut short since the table was opened is found before the destination is touched too.
            m_table.CheckFiles();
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
    const std::vector<Kept> kept = FilesToKeep(m_table, options);
    if (const Kept* hit = FindKept(kept, platform::FileIdentity::Of(options.destination))) {
        RefuseDestination(options.destination, hit->path, hit->kind);
        return m_result;
    }
    if (options.layout == ExportLayout::Migration && !IsFileMask(options.destination))
        return RunMigration(options);
    std::vector<platform::FileIdentity> keep;
    for (const Kept& k : kept)
        keep.push_back(k.identity);
    OutputFile file;
    if (IsFileMask(options.destination) || !file.Create(options.destination, keep)) {
        if (file.KeptIndex() >= 0) {
            const Kept& hit = kept[static_cast<size_t>(file.KeptIndex())];
            RefuseDestination(options.destination, hit.path, hit.kind);
            return m_result;
        }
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
    // Standard output sent to the table itself (">> T.DB") would write into the file being read.
    const std::vector<Kept> kept = FilesToKeep(m_table, options);
    if (const Kept* hit = FindKept(kept, platform::FileIdentity::OfDescriptor(file.Descriptor()))) {
        const std::string name = file.Name();
        file.Close();
        RefuseDestination(name, hit->path, hit->kind);
        return m_result;
    }
    return RunOn(options, file);
}

ExportResult ExportRun::RunMigration(const ExportOptions& options)
{
    // A failed or cancelled run leaves neither a part of the output nor of its folder of binary values.
    OutputFile file;
    if (!file.CreateBeside(options.destination)) {
        Report(kCanNotOpen + options.destination, file.Error());
        m_result.status = ExportStatus::Failed;
        return m_result;
    }
    const std::string temporary = file.Name();
    const std::filesystem::path destination(options.destination);
    BlobFolder blobs(options.destination + ".blobs", destination.filename().string() + ".blobs");
    const bool sideFiles = options.migration.blobs == BlobPlacement::SideFiles &&
                           options.migration.format != MigrationFormat::Sql;
    RunOn(options, file, sideFiles ? &blobs : nullptr);
    if (m_result.status == ExportStatus::Finished) {
        if (std::rename(temporary.c_str(), options.destination.c_str()) == 0)
            return m_result;
        const std::string reason = std::strerror(errno);
        m_result.status = Fail((kCanNotOpen + options.destination + ": " + reason).c_str());
    }
    ::unlink(temporary.c_str());
    blobs.Discard();
    return m_result;
}

ExportResult ExportRun::RunOn(const ExportOptions& options, OutputFile& file, BlobFolder* blobs)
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
    else if (options.layout == ExportLayout::Migration)
        status = WriteMigration(file, options, blobs);

    // Every record written was read whole only if no table file was cut short meanwhile; one cut within
    // its last page reads as zeros without a fault, which only the file's size tells.
    if (status == ExportStatus::Finished) {
        try {
            m_table.CheckFiles();
        } catch (const std::exception& e) {
            status = Fail(e.what());
        }
    }
    // Closing steps, whatever the end. A write the system refused while the buffer went out is a failed
    // export, never a silent success.
    if (!file.Close() && status != ExportStatus::Failed)
        status = Fail(file.Error().c_str(), &file);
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
    // The grid and the table cannot change while a run is active, so the row's field and the Size text
    // are looked up once, at the first record that needs them, and fail there.
    data::Field& field = m_grid.FieldOfRow(m_table, column.row);
    column.cut = field.Kind() == data::FieldKind::String;
    if (column.cut)
        column.size =
            platform::TextToInteger(platform::TrimBlanks(m_grid.Cell(GridColumn::Size, column.row)));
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

std::unique_ptr<BlockFormatter>
ExportRun::StartWorkers(PieceLayout layout, char separator, const RecordConditions& conditions, int32_t total,
                        std::function<std::unique_ptr<PieceFormatter>()> makeFormatter)
{
    // The workers walk the records the table walks (its index order, range and master restriction), in
    // browse state, where the fields read the records. A migration format's piece depends on how many
    // records were written before it, which only a test that passes every record tells.
    const int threads = m_workerThreads > 0 ? m_workerThreads : BlockFormatter::DefaultThreads(layout);
    if (threads <= 1 || total <= 0 || static_cast<uint32_t>(total) <= m_blockRecords ||
        m_table.State() != data::DataSetState::Browse ||
        (layout == PieceLayout::Custom && !conditions.TestsNothing()))
        return nullptr;
    m_visible = m_table.Visible();
    if (m_visible.count != static_cast<uint32_t>(total) || !OnPosition(1))
        return nullptr;
    // A row's field and Size are looked up at the first passing record; the lookups show nothing, so they
    // may as well come first. A row that fails to resolve fails there, which the writer alone does.
    const size_t readerFields = m_table.Source().Fields().size();
    try {
        for (Column& column : m_columns) {
            Resolve(column);
            // The key field of a computed index is no column of the reader.
            if (column.field->Column() < 0 || static_cast<size_t>(column.field->Column()) >= readerFields)
                throw Abort();
        }
    } catch (...) {
        for (Column& column : m_columns)
            column = Column{column.row};
        return nullptr;
    }
    PiecePlan plan;
    plan.layout = layout;
    plan.makeFormatter = std::move(makeFormatter);
    plan.separator = separator;
    for (const Column& column : m_columns)
        plan.columns.push_back(PieceColumn{column.field->Column(), column.cut, column.size});
    plan.format = m_table.Format();
    plan.order = m_visible.order;
    plan.first = m_visible.first;
    plan.records = m_visible.count;
    plan.conditions = conditions.ForWorkers();
    plan.blockRecords = m_blockRecords;
    plan.threads = threads;
    return BlockFormatter::Start(m_table.Source(), std::move(plan));
}

bool ExportRun::OnPosition(int32_t count) const
{
    return count >= 1 && static_cast<uint32_t>(count) <= m_visible.count &&
           m_table.RecordNumber() == static_cast<int64_t>(m_visible.At(static_cast<uint32_t>(count - 1))) &&
           m_table.State() == data::DataSetState::Browse;
}

bool ExportRun::TestWithWorkers(std::unique_ptr<BlockFormatter>& workers, int32_t count,
                                RecordConditions& conditions, uint32_t& settled, Piece& piece,
                                RecordTest& answer, bool& tested)
{
    tested = false;
    if (!workers)
        return false;
    if (!OnPosition(count) || !workers->Take(static_cast<uint32_t>(count - 1), piece)) {
        workers.reset(); // from here on the writer tests and formats every record itself
        return false;
    }
    if (piece.verdict != WorkerVerdict::Writer && piece.steps <= settled) {
        answer = piece.verdict == WorkerVerdict::Pass ? RecordTest::Pass : RecordTest::Skip;
    } else {
        // A step no record has met yet writes its defaults and converts its bounds, and an error shows its
        // box: the writer's own test does that at this record.
        answer = conditions.TestRecordConditions();
        settled = conditions.SettledSteps();
    }
    tested = true;
    if (answer == RecordTest::Pass && !piece.formatted) {
        workers.reset();
        return false; // the record's bytes are the writer's to make
    }
    return true;
}

ExportStatus ExportRun::Guarded(const OutputFile* file, const std::function<ExportStatus()>& write)
{
    m_result.status = ExportStatus::Finished;
    try {
        return write();
    } catch (const std::exception& e) {
        return Fail(e.what(), file);
    } catch (const Abort&) {
        m_result.status = ExportStatus::Failed;
        return ExportStatus::Failed;
    }
}

template <class Handle>
ExportStatus ExportRun::WalkRecords(Handle handle)
{
    int32_t count = 0;
    while (!m_table.Eof()) {
        m_progress.ProcessMessages();
        if (m_progress.Canceled()) {
            m_result.status = ExportStatus::Canceled;
            return ExportStatus::Canceled;
        }
        ++count;
        m_progress.StepProgress(count);
        m_result.recordsRead = count;
        handle(count);
        m_table.Next();
    }
    return ExportStatus::Finished;
}

template <class WritePiece, class WriteOwn>
ExportStatus ExportRun::WriteTextRecords(OutputFile& file, PieceLayout layout, char separator,
                                         RecordConditions& conditions, WritePiece writePiece,
                                         WriteOwn writeOwn)
{
    const int32_t total = m_table.RecordCount();
    m_progress.StartProgress(total);
    std::unique_ptr<BlockFormatter> workers = StartWorkers(layout, separator, conditions, total);
    uint32_t settled = conditions.SettledSteps();
    Piece piece;
    PieceRun run(file);
    return WalkWithRun(run, [&] {
        return WalkRecords([&](int32_t count) {
            RecordTest answer = RecordTest::Pass;
            bool tested = false;
            if (TestWithWorkers(workers, count, conditions, settled, piece, answer, tested)) {
                if (answer == RecordTest::Skip)
                    return;
                if (const std::optional<std::string_view> bytes = writePiece(piece.bytes)) {
                    run.Write(piece.owner, *bytes);
                    ++m_result.recordsWritten;
                    ++m_result.recordsFromWorkers;
                    return;
                }
                workers
                    .reset(); // the piece does not serve: the writer formats this record and every later one
            }
            if (!tested)
                answer = conditions.TestRecordConditions();
            if (answer == RecordTest::Pass) {
                run.Flush();
                writeOwn();
                ++m_result.recordsWritten;
            }
        });
    });
}

ExportStatus ExportRun::WriteColumns(OutputFile& file, const ExportOptions& options)
{
    return Guarded(&file, [&] {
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

        const auto writePiece = [&](std::string_view bytes) -> std::optional<std::string_view> {
            // The piece begins with CR LF, which the file's first line goes without; the line limit counts
            // the line as it is written, and the writer's own formatting stops at the value that reaches it.
            const std::string_view line = lines > 0 ? bytes : bytes.substr(2);
            if (line.size() >= kLineLimit)
                return std::nullopt;
            ++lines;
            m_table.CheckFaults();
            return line;
        };
        const auto writeOwn = [&] {
            m_line.clear();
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
            // A value read from a page past a cut file's end holds zeros, not the table's bytes.
            m_table.CheckFaults();
            file.Write(m_line);
        };
        return WriteTextRecords(file, PieceLayout::Columns, separator, conditions, writePiece, writeOwn);
    });
}

ExportStatus ExportRun::WriteLines(OutputFile& file)
{
    return Guarded(&file, [&] {
        m_table.First();
        bool first = true;
        PrepareColumns();
        RecordConditions conditions(m_grid, m_table, *m_relay, m_table.Format());
        const auto writePiece = [&](std::string_view bytes) -> std::optional<std::string_view> {
            // The piece holds the record's values, each with CR LF in front; the file's first value goes
            // without.
            m_table.CheckFaults();
            const std::string_view values = first && !m_columns.empty() ? bytes.substr(2) : bytes;
            if (!m_columns.empty())
                first = false;
            return values;
        };
        const auto writeOwn = [&] {
            for (Column& column : m_columns) {
                m_line.clear();
                if (!first)
                    m_line += "\r\n";
                first = false;
                AppendValue(column, m_line);
                m_table.CheckFaults();
                file.Write(m_line);
            }
        };
        return WriteTextRecords(file, PieceLayout::Lines, ' ', conditions, writePiece, writeOwn);
    });
}

ExportStatus ExportRun::WriteMigration(OutputFile& file, const ExportOptions& options, BlobFolder* blobs)
{
    std::optional<MigrationWriter> writer;
    const ExportStatus status = Guarded(nullptr, [&] {
        m_table.First();
        PrepareColumns();
        RecordConditions conditions(m_grid, m_table, *m_relay, m_table.Format());
        data::TableSource& source = m_table.Source();
        const bool dbase = source.Info().format == "dBASE";

        // The header and the table statement name every field, so the rows are resolved first.
        std::vector<MigrationWriter::Column> columns;
        for (Column& column : m_columns) {
            // The grid already gives the n-th row of a name the n-th field of that name (a real table holds
            // Point_ID twice).
            Resolve(column);
            const std::string& name = m_grid.Cell(GridColumn::Fieldname, column.row);
            MigrationWriter::Column out;
            out.name = name;
            out.column = column.field->Column();
            out.def = column.field->Def();
            out.kind = MigrationKindOf(out.def, dbase);
            out.cut = column.cut;
            out.size = column.size;
            columns.push_back(std::move(out));
        }
        // The primary key is declared only when every key field is written whole; a missing or cut key field
        // could make two rows alike.
        std::vector<size_t> primaryKey;
        for (const data::IndexDef& index : m_table.IndexDefs()) {
            if (!index.primary)
                continue;
            for (int keyField : index.fields) {
                size_t found = columns.size();
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (columns[i].column == keyField &&
                        (!columns[i].cut || columns[i].size >= static_cast<int64_t>(columns[i].def.length)))
                        found = i;
                }
                if (found == columns.size()) {
                    primaryKey.clear();
                    break;
                }
                primaryKey.push_back(found);
            }
            break;
        }
        std::string tableName = std::filesystem::path(m_table.FilePath()).stem().string();
        if (tableName.empty())
            tableName = m_table.TableName();

        // Copies for the workers, made before the columns move into the writer.
        auto makeFormatter = [=, options = options.migration]() -> std::unique_ptr<PieceFormatter> {
            return std::make_unique<MigrationPieces>(options, tableName, columns, primaryKey, dbase);
        };
        writer.emplace(&file, options.migration, tableName, std::move(columns), std::move(primaryKey), dbase,
                       blobs);
        writer->Begin();
        const int32_t total = m_table.RecordCount();
        m_progress.StartProgress(total);
        std::unique_ptr<BlockFormatter> workers;
        if (!writer->WritesSideFiles())
            workers = StartWorkers(PieceLayout::Custom, ' ', conditions, total, makeFormatter);
        Piece piece;
        // The workers' pieces go to the file where they lie; whatever the writer writes itself comes after
        // the run before it.
        PieceRun run(file);
        const ExportStatus walked = WalkWithRun(run, [&] {
            return WalkRecords([&](int32_t count) {
                if (conditions.TestRecordConditions() != RecordTest::Pass)
                    return;
                if (workers) {
                    if (OnPosition(count) && workers->Take(static_cast<uint32_t>(count - 1), piece)) {
                        run.Write(piece.owner, piece.bytes);
                        writer->TookRecord();
                        ++m_result.recordsWritten;
                        ++m_result.recordsFromWorkers;
                        return;
                    }
                    workers.reset(); // from here on the writer formats every record itself
                }
                const uint8_t* record = m_table.CurrentRecord();
                if (!record)
                    throw EngineError(platform::messages::kDataSetClosed);
                run.Flush();
                writer->Record(source, record);
                ++m_result.recordsWritten;
            });
        });
        if (walked != ExportStatus::Finished)
            return walked;
        writer->End();
        if (blobs)
            blobs->Finish();
        return ExportStatus::Finished;
    });
    // What was changed to fit is counted up to where the run ended, a cancelled one included; a failed run
    // reports none, as it never did.
    if (writer && status != ExportStatus::Failed) {
        m_result.warningCount = writer->Warnings().Total();
        m_result.warningSummary = writer->Warnings().Summary();
    }
    return status;
}

} // namespace tabwell::exporting
