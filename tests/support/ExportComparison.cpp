/*
 * Runs an export with recorders in place of the message boxes and the progress display, and
 * gathers what it showed into one outcome that can be compared with another. The grid's change
 * callback reads the step count of the sink, which ties each cell write to the progress made by
 * then. Two runs that write the same cells at different moments therefore differ as well.
 */
#include "support/ExportComparison.h"

#include "data/Table.h"
#include "export/ProgressSink.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tabwell::test {

namespace {

// Records every step and cancels when the count reaches cancelAt (0: never).
class StepSink : public exporting::ProgressSink
{
public:
    int32_t cancelAt = 0;
    // Stays -1 if the run never starts its progress, which tells that apart from a start with a
    // total of 0.
    int32_t total = -1;
    std::vector<int32_t> steps;
    bool canceled = false;
    void StartProgress(int32_t t) override { total = t; }
    void ProcessMessages() override
    {
        // The step about to come is one more than those recorded: with cancelAt 3 the flag goes up
        // in a call made after two steps, and it stays up.
        if (cancelAt > 0 && static_cast<int32_t>(steps.size()) + 1 == cancelAt)
            canceled = true;
    }
    bool Canceled() const override { return canceled; }
    void StepProgress(int32_t count) override { steps.push_back(count); }
};

} // namespace

ExportOutcome RunExport(data::Table& table, const exporting::FieldGrid& grid, const ExportSetup& setup)
{
    TempDir dir;
    MessageRecorder messages;
    StepSink sink;
    sink.cancelAt = setup.cancelAt;
    exporting::ExportOptions options = setup.options;
    options.destination = (dir / "OUT.TXT").string();
    exporting::FieldGrid copy = grid;
    ExportOutcome out;
    // Set on the copy before the run, so the caller's grid reports nothing. After two steps, "I"
    // written to column 3, row 1 is recorded as "2: 3,1=I".
    copy.onCellChanged = [&](int col, int row) {
        out.cellWrites.push_back(std::to_string(sink.steps.size()) + ": " + std::to_string(col) + "," +
                                 std::to_string(row) + "=" + copy.Cell(col, row));
    };
    exporting::ExportRun run(copy, table, messages, sink);
    run.SetWorkerThreads(setup.threads);
    run.SetBlockRecords(setup.block);
    run.applyExportRange = setup.applyRange;
    run.cancelExportRange = setup.cancelRange;
    const exporting::ExportResult result = run.Run(options);
    // A migration run that fails leaves no file at all.
    std::error_code ec;
    // The text keeps a missing file distinct from an empty one, and with ec a failing check counts
    // as missing instead of throwing.
    out.bytes =
        std::filesystem::exists(options.destination, ec) ? ReadFileBytes(options.destination) : "(no file)";
    out.status = result.status;
    out.messages = result.messages;
    out.errorText = result.errorText;
    out.read = result.recordsRead;
    out.written = result.recordsWritten;
    out.fromWorkers = result.recordsFromWorkers;
    out.steps = sink.steps;
    out.total = sink.total;
    return out;
}

void ExpectSameOutcome(const ExportOutcome& sequential, const ExportOutcome& parallel,
                       const std::string& what)
{
    // EXPECT rather than ASSERT, so that one failing case lists all the respects in which the runs
    // differ.
    EXPECT_EQ(parallel.bytes, sequential.bytes) << what;
    EXPECT_EQ(parallel.status, sequential.status) << what;
    EXPECT_EQ(parallel.messages, sequential.messages) << what;
    EXPECT_EQ(parallel.errorText, sequential.errorText) << what;
    EXPECT_EQ(parallel.read, sequential.read) << what;
    EXPECT_EQ(parallel.written, sequential.written) << what;
    EXPECT_EQ(parallel.steps, sequential.steps) << what;
    EXPECT_EQ(parallel.total, sequential.total) << what;
    EXPECT_EQ(parallel.cellWrites, sequential.cellWrites) << what;
}

void MarkAll(exporting::FieldGrid& grid)
{
    // Row 0 is passed over, and rows without a name keep whatever mark they had.
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (!grid.Cell(exporting::GridColumn::Fieldname, r).empty())
            grid.SetCell(exporting::GridColumn::Export, r, exporting::FieldGrid::kMarked);
    }
}

} // namespace tabwell::test
