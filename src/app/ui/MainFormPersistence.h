#pragma once

#include "app/ExportSetTarget.h"

#include <filesystem>

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::app {

class TFFileSelect;
class TMainForm;

// The main window and the export-set chooser as the settings file and export sets see them, and the
// window's settings and File menu operations over the core. Holds references only; make one where needed.
class MainFormPersistence : public ExportSetTarget
{
public:
    MainFormPersistence(TMainForm& form, TFFileSelect& fileSelect);

    // Start-up step 5: raises when a stored directory or file is refused, so the caller skips step 6.
    void ReadSettings(const std::filesystem::path& configDirectory);
    // Shutdown, after the source table has been closed.
    void WriteSettings(const std::filesystem::path& configDirectory);
    // The File menu.
    void New1Click();
    void Open1Click();
    void Save1Click(platform::MessageService& messages);

    std::string SourceDirectory() const override;
    void SetSourceDirectory(const std::string& directory) override;
    std::string SelectedSourceFile() const override;
    void SelectSourceFile(const std::string& path) override;
    std::string SaveDirectory() const override;
    void SetSaveDirectory(const std::string& directory) override;
    bool ColumnsChecked() const override;
    void SetColumns(bool checked) override;
    bool LinesChecked() const override;
    void SetLines(bool checked) override;
    void UpdateFormatControls() override;
    std::string Separator() const override;
    void SetSeparator(const std::string& text) override;
    int ExportFileFilter() const override;
    void SetExportFileFilter(int position) override;
    std::string ExportFileMask() const override;
    void SetExportFileMask(const std::string& mask) override;
    std::string ExportDirectory() const override;
    void SetExportDirectory(const std::string& directory) override;
    std::string Destination() const override;
    void SetDestination(const std::string& text) override;
    std::optional<exporting::MigrationOptions> Migration() const override;
    void SetMigration(const std::optional<exporting::MigrationOptions>& migration) override;
    bool FieldNamesChecked() const override;
    void SetFieldNames(bool checked) override;

    std::string Description() const override;
    void SetDescription(const std::string& text) override;
    void ResetExportSet() override;
    void DirListChange() override;
    void FileListChange() override;
    void ClearExportFileSelection() override;
    std::string ExportSetName() const override;
    void SetExportSetName(const std::string& name) override;
    void ClearFieldList() override;
    exporting::FieldGrid& Grid() override;
    const exporting::FieldGrid& Grid() const override;
    std::string IndexName() const override;
    void SetIndexName(const std::string& name) override;
    RangeTexts Range() const override;
    void SetRange(const RangeTexts& range) override;
    bool RangeActive() const override;
    void SetRangeActive(bool active) override;

private:
    TMainForm& m_form;
    TFFileSelect& m_fileSelect;
};

} // namespace tabwell::app
