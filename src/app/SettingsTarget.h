#pragma once

#include <string>

namespace tabwell::app {

// The controls of the main window that the settings file fills at start-up and reads back at close, one
// virtual per control operation. The desktop window implements it over its widgets; tests implement it with
// plain members. Every setter acts at once, so a later setting sees the effect of an earlier one.
class SettingsTarget
{
public:
    virtual ~SettingsTarget() = default;

    // The source directory list. A path the list refuses raises IoError "I/O-Fehler %d" and leaves the list
    // where it was.
    virtual std::string SourceDirectory() const = 0;
    virtual void SetSourceDirectory(const std::string& directory) = 0;
    // The source file list: the full path of the selected file (directory, separator, name), empty when none
    // is selected. Selecting follows the directory part of the path; a file the list does not hold raises
    // "Ungültiger Dateiname - %s" with the path.
    virtual std::string SelectedSourceFile() const = 0;
    virtual void SelectSourceFile(const std::string& path) = 0;
    // The directory list of the export-set chooser; refuses a path like the source directory list.
    virtual std::string SaveDirectory() const = 0;
    virtual void SetSaveDirectory(const std::string& directory) = 0;

    // The two layout radio buttons: checking one clears the other; clearing one leaves the other alone.
    virtual bool ColumnsChecked() const = 0;
    virtual void SetColumns(bool checked) = 0;
    virtual bool LinesChecked() const = 0;
    virtual void SetLines(bool checked) = 0;
    // Enables the separator and the field-name box for the Columns layout, disables them otherwise.
    virtual void UpdateFormatControls() = 0;
    virtual std::string Separator() const = 0;
    virtual void SetSeparator(const std::string& text) = 0;

    // The destination filter selector: position of the selected entry (0 = first, -1 none). Selecting an
    // entry this way leaves the mask of the destination file list alone.
    virtual int ExportFileFilter() const = 0;
    virtual void SetExportFileFilter(int position) = 0;
    virtual std::string ExportFileMask() const = 0;
    virtual void SetExportFileMask(const std::string& mask) = 0;
    // The destination directory list; refuses a path like the source directory list. Setting it does not
    // touch the destination edit.
    virtual std::string ExportDirectory() const = 0;
    virtual void SetExportDirectory(const std::string& directory) = 0;
    // The destination edit box.
    virtual std::string Destination() const = 0;
    virtual void SetDestination(const std::string& text) = 0;
    virtual bool FieldNamesChecked() const = 0;
    virtual void SetFieldNames(bool checked) = 0;
};

} // namespace tabwell::app
