#pragma once

#include "app/ProfileKeys.h"
#include "export/ExportOptions.h"
#include "export/FieldGrid.h"
#include "filter/ExportRange.h"

#include <optional>
#include <string>

namespace tabwell::app {

// Everything the settings file and export sets hold: what the user chose for an export and where the lists
// of the main window stand. The files are read into it and written from it; the window fills it from its
// controls and applies it to them, the command line builds its run from it. A value read from a file keeps
// the defaults below for every key the file lacks.
struct ExportChoices
{
    std::string description;
    // The source directory list and the selected table as a full path (directory, separator, name); read
    // from a file, a name without directory is looked for where the source list stands. An empty directory
    // read from a file leaves the list where it is, an empty file selects nothing.
    std::string sourceDirectory;
    std::string sourceFile;
    // The directory of the export-set chooser; only the settings file keeps it.
    std::string saveDirectory;

    // The layout: Columns and Lines are never both set (a file that sets both gives Lines). A migration
    // format, when chosen, stands for the layout; it is only kept in export sets.
    bool columns = keys::kColumnsDefault;
    bool lines = keys::kLinesDefault;
    std::string separator = keys::kSeparatorDefault;
    std::optional<exporting::MigrationOptions> migration;
    bool fieldNames = keys::kFieldNamesDefault;

    // The destination: the position in the filter selector (-1 none), the mask of the destination file list,
    // its directory (empty read from a file: the list stays where it is) and the destination edit.
    int exportFileFilter = keys::kExportFileFilterDefault;
    std::string exportFileMask = keys::kExportFileMaskDefault;
    std::string exportDirectory;
    std::string destination;

    // Only in export sets: the field rows as the grid holds them (row 1 on, titles in row 0), the index, the
    // key range and the code page the table is read in (0: the table's own).
    exporting::FieldGrid grid;
    // The "Fields" count as read; rows 1 to fieldCount of the grid hold the stored rows. A count no grid can
    // have is kept here and refused when the set is opened (ExportSetFile::CheckFieldCount); the grid then
    // holds no rows.
    int fieldCount = 0;
    std::string indexName;
    filter::ExportRange range;
    int codePage = 0;
};

} // namespace tabwell::app
