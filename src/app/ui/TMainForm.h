#pragma once

#include "app/ui/StartOptions.h"
#include "data/Table.h"
#include "data/ui/QVTTable.h"
#include "export/ExportOptions.h"
#include "filter/ExportRange.h"

#include <QMainWindow>

#include <filesystem>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tabwell::exporting {
class FieldListGrid;
class TFStatus;
} // namespace tabwell::exporting

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::app {

class DirectoryListBox;
class FileListBox;
class FilterComboBox;
class TFFileSelect;
class TFInfo;

// The main window: the source directory, table and field grid on the "Source" page; the destination, the
// layout, the index and the key range on the "Export" page; Start Export. It owns the source table TExport.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char* kNoName = "NONAME.EXP";
    static constexpr const char* kRangeActiveText = "Range active";

    TMainForm(const StartOptions& options, TFFileSelect& fileSelect, exporting::TFStatus& status,
              TFInfo& info, platform::MessageService& messages, QWidget* parent = nullptr);
    ~TMainForm() override;

    // State besides the controls.
    const std::string& ExportSetName() const { return m_exportSetName; }
    // The caption follows the set's name.
    void SetExportSetName(const std::string& name);
    // The file of the set last opened or saved, empty for a new set: an export never writes into it.
    const std::string& ExportSetPath() const { return m_exportSetPath; }
    void SetExportSetPath(const std::string& path) { m_exportSetPath = path; }
    bool RangeActive() const { return m_rangeActive; }
    const UserDirectories& UserDirs() const { return m_userDirs; }

    // Operations of the window.
    void FormShow();
    void ResetExportSet();
    void DirListChange();
    void FileListChange();
    void LoadSourceTable(const std::string& path);
    void ClearFieldList();
    void OpenSourceTable(const std::string& path);
    void UpdateFormatControls();
    void ExportDirListChange();
    void ExportFileListChange();
    void FormClose();
    void SetRangeActive(bool value);
    void ResetRange();
    // The four range edits and the range flag.
    filter::ExportRange CurrentRange() const;
    // The settings file "Tabwell.INI" in the configuration directory. Reading answers true once it has run
    // to its end; a stored directory or file that a list refuses raises, so start-up skips opening the table
    // and the error reaches the general error handler.
    bool ReadSettings();
    void WriteSettings();

    // Handlers.
    void RadioColumnsClick();
    void RadioLinesClick();
    void RadioMigrationClick();
    void MigrationFormatChange();
    void IndexComboChange();
    void BtnRangeSelClick();
    void BtnRangeCancelClick();
    void BtnStartExportClick();
    void New1Click();
    void Open1Click();
    void Save1Click();
    // Opens a browse window over the source table beside this window.
    void Browse1Click();
    void Beenden1Click();
    void Info1Click();

    // The source table of the export.
    data::ui::QVTTable TExport{this};

    // Controls, each named as its objectName.
    QLineEdit* EditDescription = nullptr;
    QLabel* LDBName = nullptr;
    QLabel* LTable = nullptr;
    QLineEdit* EditDestination = nullptr;
    QTabWidget* TabbedNotebook1 = nullptr;
    DirectoryListBox* DirList = nullptr;
    FileListBox* FileList = nullptr;
    exporting::FieldListGrid* FieldList = nullptr;
    DirectoryListBox* ExportDirList = nullptr;
    FileListBox* ExportFileList = nullptr;
    FilterComboBox* ExportFileFilter = nullptr;
    QGroupBox* GroupFormat = nullptr;
    QRadioButton* RadioColumns = nullptr;
    QComboBox* SeparatorCombo = nullptr;
    QRadioButton* RadioLines = nullptr;
    QCheckBox* CheckFieldnames = nullptr;
    // The migration formats, below the two layouts of the group.
    QRadioButton* RadioMigration = nullptr;
    QComboBox* MigrationFormatCombo = nullptr;
    QComboBox* MigrationSeparatorCombo = nullptr;
    QComboBox* MigrationEncodingCombo = nullptr;
    QComboBox* MigrationBlobsCombo = nullptr;
    QComboBox* SqlDialectCombo = nullptr;
    // The migration choice of the controls; empty unless Migration is chosen.
    std::optional<exporting::MigrationOptions> MigrationChoice() const;
    void SetMigrationChoice(const std::optional<exporting::MigrationOptions>& choice);
    QComboBox* IndexCombo = nullptr;
    QLabel* LRangeActive = nullptr;
    QGroupBox* GroupRange = nullptr;
    QLineEdit* EditVon1 = nullptr;
    QLineEdit* EditVon2 = nullptr;
    QLineEdit* EditBis1 = nullptr;
    QLineEdit* EditBis2 = nullptr;
    QPushButton* BtnRangeSel = nullptr;
    QPushButton* BtnRangeCancel = nullptr;
    QPushButton* BtnStartExport = nullptr;
    QMenu* File1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Browse1 = nullptr;
    QAction* Beenden1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Info1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* CreateSourcePage();
    QWidget* CreateExportPage();
    void CreateMenu();
    void ConnectHandlers();
    void ConnectWindowKeys();
    std::filesystem::path ConfigPath() const;
    // Sets the label caption and the name label beside it from a path.
    void ShowTablePath(const QString& path);

    TFFileSelect& m_fileSelect;
    exporting::TFStatus& m_status;
    TFInfo& m_info;
    platform::MessageService& m_messages;
    UserDirectories m_userDirs;
    std::string m_exportSetName = kNoName;
    std::string m_exportSetPath;
    bool m_rangeActive = false;
    bool m_shown = false;
    // From Start Export until the run's closing steps are over.
    bool m_exportRunning = false;
};

} // namespace tabwell::app
