#pragma once

#include "data/Table.h"
#include "export/BlockFormatter.h"
#include "export/ExportOptions.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::exporting {

class BlobFolder;
class BlockFormatter;
class FieldGrid;
class OutputFile;
class ProgressSink;
class RecordConditions;
enum class RecordTest : int16_t;

inline constexpr const char* kCanNotOpen = "Can not open ";
inline constexpr const char* kRangeFailed = "Error on apply range or invalid range values.";
inline constexpr const char* kExportErrors = "There are Errors occured during Export.";
// Shown by the progress dialog's Cancel button before it sets the flag.
inline constexpr const char* kExportCanceled = "Export canceled. Destination File is not complete.";

// A file an export never writes to: emptying it would destroy the table being read (and cut the mapping
// the run reads it through) or the export set being run.
enum class KeptFile
{
    Table,     // the source table's own file
    TableFile, // a blob, memo or index file of the table (TableFiles)
    ExportSet, // options.exportSetPath
};

// Shown instead of opening a destination that is such a file; nothing is created, emptied or written then.
std::string DestinationRefusedMessage(const std::string& destination, const std::string& keptFile,
                                      KeptFile kind);

enum class ExportStatus
{
    Finished,
    Canceled,
    Failed,
};

// How a run ended. The messages have been shown through the message service by then; they are repeated here
// for callers that report in their own way.
struct ExportResult
{
    ExportStatus status = ExportStatus::Finished;
    // Every box the run showed, in order ("Field NAME: ..." from the record test, then the run's own).
    std::vector<std::string> messages;
    // The failing error's own text (not shown by the window; the command line adds it to its report).
    std::string errorText;
    int32_t recordsRead = 0;        // records handled, skipped ones included
    int32_t recordsWritten = 0;     // records that passed the test and were written
    int32_t recordsFromWorkers = 0; // of those, the ones whose bytes worker threads formatted
    // Migration formats: the values written as NULL or changed to fit the output, and one line saying so
    // (empty when there were none).
    uint64_t warningCount = 0;
    std::string warningSummary;
};

// One export of the records of an open table: the destination created anew, the key range applied, every
// record from the first tested against the grid's bounds, and the selected rows of the passing ones written
// in the chosen layout. The desktop program and the command line both run exports through this class, so
// the same choices give the same bytes.
class ExportRun
{
public:
    ExportRun(FieldGrid& grid, data::Table& table, platform::MessageService& messages,
              ProgressSink& progress);
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Puts the stored key range onto the table; raises when the range cannot be applied. Not set: no range.
    std::function<void(data::Table&)> applyExportRange;
    // Takes the key range off again; called in the closing steps while the table is active.
    std::function<void(data::Table&)> cancelExportRange;
    // The box of a run that failed because the destination refused its bytes (a full disk) names the file
    // and the system's reason under "There are Errors occured during Export."; the window sets this, the
    // command line adds the cause to its own one-line report instead.
    bool namesWriteFailures = false;

    // The whole run: create options.destination ("Can not open " + name when that fails, and nothing else
    // happens; a destination that is the table, one of its files (TableFiles) or options.exportSetPath
    // is refused with the messages above before anything is created), apply the range ("Error on apply range
    // or invalid range values.", the file stays empty), then the writer of the layout. The file is closed,
    // the range taken off and the sink told the run has ended, whatever the end.
    ExportResult Run(const ExportOptions& options);
    // The same into a file that is already open (standard output); options.destination is not used. A
    // descriptor that reaches a file of the table or the export set is refused in the same way.
    ExportResult Run(const ExportOptions& options, OutputFile& file);

    // The two writers over an open file. Each shows "There are Errors occured during Export." for any error
    // of its own and returns normally. A Columns line goes to the file only once it is complete, so a
    // failing record leaves nothing of itself; Lines writes each value at once.
    ExportStatus WriteColumns(OutputFile& file, const ExportOptions& options);
    ExportStatus WriteLines(OutputFile& file);
    // A migration format (CSV, JSON Lines, SQL) over an open file. Binary values go to `blobs` unless they
    // are written inline (nullptr). The selected fields are looked up before anything is written.
    ExportStatus WriteMigration(OutputFile& file, const ExportOptions& options, BlobFolder* blobs);

    // The last run's outcome (for the writers called on their own).
    const ExportResult& Result() const { return m_result; }

    // Worker threads that test and format records ahead of the writer (1: the writer does every record
    // itself), in the order the table walks, within its range or its master's key. They cannot change what
    // the run does: the bytes, the progress, Cancel, the defaults the record test writes into the grid and
    // every error are the writer's alone, at the records where it meets them. The default (0) is
    // DefaultThreads of the machine for the run's layout.
    int WorkerThreads() const { return m_workerThreads; }
    void SetWorkerThreads(int threads) { m_workerThreads = threads; }
    // Records per block a worker formats at a time.
    uint32_t BlockRecords() const { return m_blockRecords; }
    void SetBlockRecords(uint32_t records) { m_blockRecords = records; }

private:
    // One selected row, resolved at the first record that needs it and kept for the run.
    struct Column
    {
        int row = 0;
        data::Field* field = nullptr;
        bool resolved = false;
        bool cut = false; // a string field: keep the first `size` characters
        int64_t size = 0;
    };

    void PrepareColumns();
    Column& Resolve(Column& column);
    // Appends the value text of a selected row for the current record.
    void AppendValue(Column& column, std::string& out);
    ExportResult RunOn(const ExportOptions& options, OutputFile& file, BlobFolder* blobs = nullptr);
    // A migration export into a file: written beside the destination and renamed into place at the end.
    ExportResult RunMigration(const ExportOptions& options);
    // Counts the records first; false (the run failed, reported) when the table raised meanwhile.
    bool CountBeforeWriting();
    // The workers for this run, or nullptr where the writer formats every record itself.
    std::unique_ptr<BlockFormatter>
    StartWorkers(PieceLayout layout, char separator, const RecordConditions& conditions, int32_t total,
                 std::function<std::unique_ptr<PieceFormatter>()> makeFormatter = {});
    // True when the table's current record is the one at position `count - 1` of the walk the workers
    // were given.
    bool OnPosition(int32_t count) const;
    // The record test of the current record (the count-th) with the workers' piece: true with `answer` and
    // `piece` when the piece serves (a passing record's bytes are in it); false when the writer must format
    // the record itself, as it then does every later one, and test it too unless `tested` says the answer
    // is known. `settled` is the test's settled steps.
    bool TestWithWorkers(std::unique_ptr<BlockFormatter>& workers, int32_t count,
                         RecordConditions& conditions, uint32_t& settled, Piece& piece, RecordTest& answer,
                         bool& tested);
    // Runs a writer: an error it raises is the run's failure, reported as Fail does (`file` as there).
    ExportStatus Guarded(const OutputFile* file, const std::function<ExportStatus()>& write);
    // The record loop of every layout: each record from the current one to the end, with the progress
    // sink's calls and Cancel before it, then `handle(count)` for the count-th, then the move to the next.
    template <class Handle>
    ExportStatus WalkRecords(Handle handle);
    // The text layouts' loop over WalkRecords: the workers started, each record tested with their answer
    // where it serves, a passing record's piece handed to `writePiece(bytes)`, which returns the bytes of it
    // to write to `file` (none: it does not serve, and the writer formats this record and every later one
    // itself) or, where the writer tested the record itself, written by `writeOwn()`.
    template <class WritePiece, class WriteOwn>
    ExportStatus WriteTextRecords(OutputFile& file, PieceLayout layout, char separator,
                                  RecordConditions& conditions, WritePiece writePiece, WriteOwn writeOwn);
    // The run failed; `file` is the destination when the failure may have been its write.
    ExportStatus Fail(const char* errorText, const OutputFile* file = nullptr);
    // Reports a destination that is a file that must be kept; the run has failed.
    void RefuseDestination(const std::string& destination, const std::string& keptFile, KeptFile kind);
    void Report(const std::string& text, const std::string& errorText);

    FieldGrid& m_grid;
    data::Table& m_table;
    platform::MessageService& m_messages;
    ProgressSink& m_progress;
    std::unique_ptr<platform::MessageService> m_relay; // forwards to m_messages and keeps the texts
    std::vector<Column> m_columns;
    std::string m_line;
    ExportResult m_result;
    int m_workerThreads = 0;
    uint32_t m_blockRecords = 4096;
    data::Table::VisibleRecords m_visible; // what the workers walk
};

} // namespace tabwell::exporting
