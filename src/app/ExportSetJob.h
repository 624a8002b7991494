#pragma once

#include "data/Table.h"
#include "export/ExportOptions.h"
#include "export/ExportRun.h"
#include "export/FieldGrid.h"
#include "filter/ExportRange.h"

#include <string>

namespace tabwell::exporting {
class ProgressSink;
}

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::app {

// The export an export set describes, as the main window holds it right after File Open: the table, the
// stored grid rows, the index, the range state and the layout and destination choices.
struct ExportSetJob
{
    std::string tablePath;
    std::string indexName;
    filter::ExportRange range;
    exporting::FieldGrid grid;
    exporting::ExportOptions options;
    int codePage = 0; // the set's CodePage key: the table is read in it whatever its header says (0: none)
};

// Reads the set and checks what File Open checks, in its order, with the window's messages: a stored
// directory that does not exist raises "I/O-Fehler 3: " with the directory, a stored table file that the
// source list would not find (it matches names without regard to case) "Ungültiger Dateiname - " with the
// path, a "Fields" count no grid can have its refusal. A set that names no table raises too.
ExportSetJob LoadExportSetForRun(const std::string& path);

// Runs the export of the set with the core run the desktop window uses: the table opened read-only with
// the stored index, the stored rows and choices, into outputOverride when it is not empty and into the
// set's destination otherwise. A table that cannot be opened, an index it lacks or a set without a
// destination raises; everything the run reports goes through messages and the result. The run never
// writes into the set file itself (ExportOptions::exportSetPath).
// opener, when given, opens the table's reader (the command line's decides the code page of a table whose
// header names none).
exporting::ExportResult RunExportSet(const std::string& path, const std::string& outputOverride,
                                     platform::MessageService& messages, exporting::ProgressSink& progress,
                                     const data::SourceOpener& opener = {});

} // namespace tabwell::app
