/*
 * Implements app::ExportSetTarget on plain members, so a test can set up a window state, let the
 * code under test work on it and inspect the result. The getters hand out the members, while the
 * void overrides log their name first and then act, so a call that throws is in the log too.
 * Setters do not fire the change handlers: the caller has to run DirListChange, FileListChange and
 * UpdateFormatControls itself, and in the right order, because these overwrite the grid, the index
 * name and the enabled state.
 */
#pragma once

#include "app/ExportSetFile.h"
#include "app/ExportSetTarget.h"
#include "export/FieldGrid.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tabwell::test {

// The main window as plain members. The lists check their paths against the real file system as the
// desktop ones do; every operation is logged by name, so tests can see the order of the steps.
struct FakeWindow : app::ExportSetTarget
{
    // Members are initialised in the order they are declared, so sourceDir has to stay ahead of
    // the three directories copied from it.
    std::filesystem::path sourceDir = std::filesystem::current_path();
    std::filesystem::path fileDir = sourceDir;
    // Bare name of the selected file inside fileDir; empty when nothing is selected.
    std::string selected;
    std::filesystem::path saveDir = sourceDir;
    std::filesystem::path exportDir = sourceDir;
    // Checking one layout through its setter unchecks the other, but unchecking one leaves the
    // other alone, so both can be off at once.
    bool columns = true;
    bool lines = false;
    bool formatEnabled = true; // what UpdateFormatControls last made of the separator and field-name box
    std::string separator = ";";
    int filter = 0;
    std::string mask = "*.TXT";
    std::string destination;
    bool fieldNames = false;
    std::string description;
    std::string setName = app::ExportSetFile::kNoName;
    exporting::FieldGrid grid;
    std::string indexName;
    app::RangeTexts range;
    bool rangeActive = false;
    bool exportFileSelected = false;

    // What FileListChange finds in the selected table: its field names (type "A", size 10) and indexes.
    std::vector<std::string> tableFields;
    std::vector<std::string> tableIndexes;
    // True after FileListChange has run with a selection, until DirListChange or ResetExportSet;
    // only then does SetIndexName compare names with tableIndexes.
    bool tableOpen = false;

    std::vector<std::string> log;

    static std::filesystem::path CheckedDirectory(const std::string& directory)
    {
        // With the error_code overload a path that cannot be examined counts as no directory, so
        // the caller gets an IoError and not a filesystem_error.
        std::error_code ec;
        if (!std::filesystem::is_directory(directory, ec))
            throw IoError(platform::messages::IoErrorAt(3, directory), directory);
        return directory;
    }

    std::string SourceDirectory() const override { return sourceDir.string(); }
    void SetSourceDirectory(const std::string& directory) override
    {
        log.push_back("SetSourceDirectory");
        // The check throws before anything is assigned, so a refused directory leaves the old
        // directory and selection in place.
        sourceDir = CheckedDirectory(directory);
        fileDir = sourceDir;
        selected.clear();
    }
    std::string SelectedSourceFile() const override
    {
        // Without a selection the result is empty and not the bare directory, so callers can test
        // it for emptiness.
        return selected.empty() ? std::string() : platform::AddPathSeparator(fileDir.string(), 4096) + selected;
    }
    void SelectSourceFile(const std::string& path) override
    {
        log.push_back("SelectSourceFile");
        const std::filesystem::path file(path);
        // A bare name is looked up in the current fileDir, while a path with a directory moves
        // fileDir there. From /a, "T.DB" means /a/T.DB, and "/b/T.DB" makes /b the file directory,
        // with sourceDir still /a.
        const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : fileDir;
        std::error_code ec;
        // Both members are assigned after this check, so a missing file keeps the earlier
        // selection. The message carries the path as it was passed, not the joined one.
        if (!std::filesystem::is_regular_file(dir / file.filename(), ec))
            throw Error(platform::messages::InvalidFileName(path));
        fileDir = dir;
        selected = file.filename().string();
    }
    std::string SaveDirectory() const override { return saveDir.string(); }
    void SetSaveDirectory(const std::string& directory) override
    {
        log.push_back("SetSaveDirectory");
        saveDir = CheckedDirectory(directory);
    }
    bool ColumnsChecked() const override { return columns; }
    void SetColumns(bool checked) override
    {
        log.push_back("SetColumns");
        columns = checked;
        if (checked)
            lines = false;
    }
    bool LinesChecked() const override { return lines; }
    void SetLines(bool checked) override
    {
        log.push_back("SetLines");
        lines = checked;
        if (checked)
            columns = false;
    }
    void UpdateFormatControls() override
    {
        log.push_back("UpdateFormatControls");
        // Follows columns only at the moment of this call, so it has to come after the layout
        // setters; a later SetColumns leaves it stale.
        formatEnabled = columns;
    }
    std::string Separator() const override { return separator; }
    void SetSeparator(const std::string& text) override
    {
        log.push_back("SetSeparator");
        separator = text;
    }
    int ExportFileFilter() const override { return filter; }
    void SetExportFileFilter(int position) override
    {
        log.push_back("SetExportFileFilter");
        filter = position;
    }
    std::string ExportFileMask() const override { return mask; }
    void SetExportFileMask(const std::string& text) override
    {
        log.push_back("SetExportFileMask");
        mask = text;
    }
    std::string ExportDirectory() const override { return exportDir.string(); }
    void SetExportDirectory(const std::string& directory) override
    {
        log.push_back("SetExportDirectory");
        // Leaves destination untouched; the two are stored independently of each other.
        exportDir = CheckedDirectory(directory);
    }
    std::string Destination() const override { return destination; }
    void SetDestination(const std::string& text) override
    {
        log.push_back("SetDestination");
        destination = text;
    }
    bool FieldNamesChecked() const override { return fieldNames; }
    void SetFieldNames(bool checked) override
    {
        log.push_back("SetFieldNames");
        fieldNames = checked;
    }

    std::string Description() const override { return description; }
    void SetDescription(const std::string& text) override
    {
        log.push_back("SetDescription");
        description = text;
    }
    void ResetExportSet() override
    {
        // Puts back the values that belong to a set. The directories, the selected file, the
        // filter and mask, the destination and the field-name box keep what they had.
        log.push_back("ResetExportSet");
        // The selection survives but the table counts as closed, so SetIndexName takes any name
        // until FileListChange runs again.
        tableOpen = false;
        setName = app::ExportSetFile::kNoName;
        columns = true;
        lines = false;
        separator = ";";
        description.clear();
        grid.ClearFieldList();
        formatEnabled = true;
        indexName.clear();
        range = {};
        rangeActive = false;
    }
    void DirListChange() override
    {
        log.push_back("DirListChange");
        tableOpen = false;
        grid.ClearFieldList();
    }
    void FileListChange() override
    {
        log.push_back("FileListChange");
        // With nothing selected the grid, the index name and tableOpen stay as they were.
        if (selected.empty())
            return;
        tableOpen = true;
        grid.ClearFieldList();
        for (size_t i = 0; i < tableFields.size(); ++i) {
            // Row 0 is not used for fields, so field i goes to row i + 1. RowCount includes row 0:
            // the field with i = 4 needs row 5 and therefore a count of at least 6.
            const int r = static_cast<int>(i) + 1;
            if (r >= grid.RowCount())
                grid.SetRowCount(r + 1);
            grid.SetCell(exporting::GridColumn::Fieldname, r, tableFields[i]);
            grid.SetCell(exporting::GridColumn::Type, r, "A");
            grid.SetCell(exporting::GridColumn::Size, r, "10");
        }
        // Replaces whatever index name was set before, so a stored name has to be set after this
        // call to last.
        indexName = tableIndexes.empty() ? std::string() : tableIndexes.front();
    }
    void ClearExportFileSelection() override
    {
        log.push_back("ClearExportFileSelection");
        exportFileSelected = false;
    }
    std::string ExportSetName() const override { return setName; }
    void SetExportSetName(const std::string& name) override
    {
        log.push_back("SetExportSetName");
        setName = name;
    }
    void ClearFieldList() override
    {
        log.push_back("ClearFieldList");
        grid.ClearFieldList();
    }
    exporting::FieldGrid& Grid() override { return grid; }
    const exporting::FieldGrid& Grid() const override { return grid; }
    std::string IndexName() const override { return indexName; }
    void SetIndexName(const std::string& name) override
    {
        log.push_back("SetIndexName");
        // Stored before the check, so an unknown name remains in indexName even though the call
        // throws.
        indexName = name;
        if (!tableOpen || name.empty())
            return;
        for (const std::string& index : tableIndexes) {
            // Upper and lower case are treated alike, but indexName keeps the caller's spelling
            // and not that of the table.
            if (platform::EqualsIgnoreAsciiCase(index, name))
                return;
        }
        throw EngineError(platform::messages::IndexNotFound(name));
    }
    app::RangeTexts Range() const override { return range; }
    void SetRange(const app::RangeTexts& texts) override
    {
        log.push_back("SetRange");
        // Setting the texts does not switch the range on; that takes a separate SetRangeActive.
        range = texts;
    }
    bool RangeActive() const override { return rangeActive; }
    void SetRangeActive(bool active) override
    {
        log.push_back("SetRangeActive");
        rangeActive = active;
    }

    // The rows of the grid as "Export|Fieldname|Type|Size" texts, up to the last row with any text.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int r = 1; r < grid.RowCount(); ++r) {
            std::string row;
            // The separator precedes every cell but the first. A row with an empty Export cell,
            // the name NAME, type A and size 10 gives "|NAME|A|10".
            for (int c = 0; c < 4; ++c)
                row += (c ? "|" : "") + grid.Cell(c, r);
            rows.push_back(row);
        }
        // Four empty cells give exactly "|||". Only such rows at the end are dropped; an empty row
        // between filled ones stays, so positions still match the grid.
        while (!rows.empty() && rows.back() == "|||")
            rows.pop_back();
        return rows;
    }
};

} // namespace tabwell::test
