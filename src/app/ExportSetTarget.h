#pragma once

#include "app/RangeTexts.h"
#include "app/SettingsTarget.h"
#include "export/ExportOptions.h"

#include <optional>

#include <string>

namespace tabwell::exporting {
class FieldGrid;
}

namespace tabwell::app {

// The main window as an export set sees it: the controls the settings file knows, plus the description,
// the field grid, the index and the range state, and the window operations that File New and File Open
// run between the keys.
class ExportSetTarget : public SettingsTarget
{
public:
    virtual std::string Description() const = 0;
    virtual void SetDescription(const std::string& text) = 0;

    // Table closed, set name "NONAME.EXP", Columns with ";", caption, description emptied, grid cleared,
    // index chooser emptied and disabled, range reset.
    virtual void ResetExportSet() = 0;
    // What a change of the source directory does, then what a change of the file selection does: the
    // selected table (if any) is opened, the grid and the index chooser filled from it.
    virtual void DirListChange() = 0;
    virtual void FileListChange() = 0;
    // Leaves the destination file list with no entry selected (File New).
    virtual void ClearExportFileSelection() = 0;
    // The set's file name without directory; the caption follows.
    virtual std::string ExportSetName() const = 0;
    virtual void SetExportSetName(const std::string& name) = 0;

    // The field grid: ClearFieldList gives 20 empty rows again; the cells are then set through Grid().
    virtual void ClearFieldList() = 0;
    virtual exporting::FieldGrid& Grid() = 0;
    virtual const exporting::FieldGrid& Grid() const = 0;

    // The text of the index chooser. Setting it also names the source table's index, which raises when the
    // open table has no index of that name.
    virtual std::string IndexName() const = 0;
    virtual void SetIndexName(const std::string& name) = 0;
    // The four range edits and the range flag.
    virtual RangeTexts Range() const = 0;
    virtual void SetRange(const RangeTexts& range) = 0;
    virtual bool RangeActive() const = 0;
    virtual void SetRangeActive(bool active) = 0;

    // The migration choice of the format group (CSV, JSON Lines, SQL and their options); empty while Columns
    // or Lines is chosen. Setting one leaves Columns and Lines unchecked; setting none leaves them alone. A
    // window without the choice keeps none.
    virtual std::optional<exporting::MigrationOptions> Migration() const { return std::nullopt; }
    virtual void SetMigration(const std::optional<exporting::MigrationOptions>&) {}
};

} // namespace tabwell::app
