#pragma once

#include "export/ExportOptions.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tabwell::data {
class Table;
}

namespace tabwell::test {

// What one export run showed: the bytes, the end, the boxes, the progress, and every cell the run wrote
// into the grid with the record count at which it did.
struct ExportOutcome
{
    std::string bytes;
    exporting::ExportStatus status = exporting::ExportStatus::Finished;
    std::vector<std::string> messages;
    std::string errorText;
    int32_t read = 0;
    int32_t written = 0;
    int32_t fromWorkers = 0;
    std::vector<int32_t> steps;
    int32_t total = 0;
    std::vector<std::string> cellWrites; // "record count: column,row=text"
};

struct ExportSetup
{
    exporting::ExportOptions options;
    int threads = 1;
    uint32_t block = 4096;
    int32_t cancelAt = 0; // Cancel is seen at this record (0: never)
    std::function<void(data::Table&)> applyRange;
    std::function<void(data::Table&)> cancelRange;
};

// One run over an open table with a copy of the grid (so that the defaults one run writes do not reach the
// next), into a fresh file.
ExportOutcome RunExport(data::Table& table, const exporting::FieldGrid& grid, const ExportSetup& setup);

// Expects the two runs to have shown the same in every respect (the workers' count aside).
void ExpectSameOutcome(const ExportOutcome& sequential, const ExportOutcome& parallel,
                       const std::string& what);

// Marks every named row for export.
void MarkAll(exporting::FieldGrid& grid);

} // namespace tabwell::test
