#include "app/ui/MainFormPersistence.h"

#include "app/ExportSetFile.h"
#include "app/SettingsFile.h"
#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/FilterComboBox.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TMainForm.h"
#include "export/ui/FieldListGrid.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/MessageService.h"
#include "platform/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace tabwell::app {

namespace {

constexpr size_t kNoCut = std::string::npos;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

// Checking a radio button clears its partner; clearing one leaves the partner alone, which the exclusive
// group would refuse, so the group rule is lifted for that moment.
void SetRadio(QRadioButton* button, bool checked)
{
    if (checked) {
        button->setChecked(true);
        return;
    }
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

} // namespace

MainFormPersistence::MainFormPersistence(TMainForm& form, TFFileSelect& fileSelect)
    : m_form(form), m_fileSelect(fileSelect)
{
}

void MainFormPersistence::ReadSettings(const std::filesystem::path& configDirectory)
{
    ApplySettings(SettingsFile(configDirectory).Read());
}

void MainFormPersistence::WriteSettings(const std::filesystem::path& configDirectory)
{
    SettingsFile(configDirectory).Write(Choices());
}

void MainFormPersistence::New1Click()
{
    // An empty set; a table still selected in the source file list is opened again, the destination
    // becomes the destination directory and no destination file stays selected.
    m_form.SetExportSetPath({});
    m_form.ResetExportSet();
    m_form.DirListChange();
    m_form.FileListChange();
    m_form.EditDestination->setText(m_form.ExportDirList->Directory());
    const QSignalBlocker quiet(m_form.ExportFileList);
    m_form.ExportFileList->clearSelection();
    m_form.ExportFileList->setCurrentRow(-1);
}

void MainFormPersistence::Open1Click()
{
    m_fileSelect.PrepareOpen();
    if (!m_fileSelect.Execute())
        return;
    // Also when the opening stops half way: what the window holds came from that file. An error of the
    // window passes on to the general error handler.
    m_form.SetExportSetPath(m_fileSelect.SetPath());
    const ExportSetFile file(m_fileSelect.SetPath());
    ApplyExportSet(file, file.Read(), m_fileSelect.SetName());
}

void MainFormPersistence::Save1Click(platform::MessageService& messages)
{
    m_fileSelect.PrepareSave(m_form.ExportSetName());
    if (!m_fileSelect.Execute())
        return;
    const std::string path = m_fileSelect.SetPath();
    m_form.SetExportSetPath(path);
    try {
        ExportSetFile(path).Write(Choices());
    } catch (const std::exception&) {
        messages.Error(CanNotSaveMessage(path));
    }
    // Whatever the outcome, the set takes the chosen name.
    m_form.SetExportSetName(m_fileSelect.SetName());
}

ExportChoices MainFormPersistence::Choices() const
{
    ExportChoices choices;
    choices.description = S(m_form.EditDescription->text());
    choices.sourceDirectory = S(m_form.DirList->Directory());
    if (const QString name = m_form.FileList->SelectedName(); !name.isEmpty())
        choices.sourceFile = platform::AddPathSeparator(S(m_form.FileList->Directory()), kNoCut) + S(name);
    choices.saveDirectory = S(m_fileSelect.DirList->Directory());

    choices.columns = m_form.RadioColumns->isChecked();
    choices.lines = m_form.RadioLines->isChecked();
    choices.separator = S(m_form.SeparatorCombo->currentText());
    choices.migration = m_form.MigrationChoice();
    choices.fieldNames = m_form.CheckFieldnames->isChecked();
    choices.exportFileFilter = m_form.ExportFileFilter->currentIndex();
    choices.exportFileMask = S(m_form.ExportFileList->Mask());
    choices.exportDirectory = S(m_form.ExportDirList->Directory());
    choices.destination = S(m_form.EditDestination->text());

    choices.grid = m_form.FieldList->Grid();
    // The copy is a value: it tells the grid widget nothing.
    choices.grid.onCellChanged = nullptr;
    choices.grid.onRowCountChanged = nullptr;
    choices.indexName = S(m_form.IndexCombo->currentText());
    choices.range = m_form.CurrentRange();
    return choices;
}

void MainFormPersistence::ApplySettings(const ExportChoices& choices)
{
    ApplySource(choices);
    if (!choices.saveDirectory.empty())
        m_fileSelect.DirList->SetDirectory(Q(choices.saveDirectory));
    ApplyLayout(choices);
}

void MainFormPersistence::ApplyExportSet(const ExportSetFile& file, const ExportChoices& choices,
                                         const std::string& setName)
{
    m_form.ResetExportSet();
    m_form.EditDescription->setText(Q(choices.description));
    ApplySource(choices);
    file.CheckFieldCount(choices);

    // The table is opened and the grid filled from it here; the stored rows replace that grid below, so
    // the grid shows the set's rows whatever the table holds.
    m_form.DirListChange();
    m_form.FileListChange();
    m_form.SetExportSetName(setName);

    m_form.ClearFieldList();
    exporting::FieldGrid& grid = m_form.FieldList->Grid();
    for (int r = 1; r <= choices.fieldCount; ++r) {
        if (r >= grid.RowCount())
            grid.SetRowCount(grid.RowCount() + 1);
        for (exporting::GridColumn column : {exporting::GridColumn::Export, exporting::GridColumn::Fieldname,
                                             exporting::GridColumn::Type, exporting::GridColumn::Size})
            grid.SetCell(column, r, choices.grid.Cell(column, r));
    }

    ApplyLayout(choices);
    m_form.SetMigrationChoice(choices.migration);
    // Naming the index raises when the open table has none of that name; the range is then not applied.
    m_form.IndexCombo->setEditText(Q(choices.indexName));
    m_form.TExport.SetIndexName(choices.indexName);

    m_form.EditVon1->setText(Q(choices.range.begin1));
    m_form.EditVon2->setText(Q(choices.range.begin2));
    m_form.EditBis1->setText(Q(choices.range.end1));
    m_form.EditBis2->setText(Q(choices.range.end2));
    m_form.SetRangeActive(choices.range.active);
}

void MainFormPersistence::ApplySource(const ExportChoices& choices)
{
    // An empty directory leaves its list where it is; an empty file name selects nothing.
    if (!choices.sourceDirectory.empty())
        m_form.DirList->SetDirectory(Q(choices.sourceDirectory));
    if (!choices.sourceFile.empty())
        SelectSourceFile(choices.sourceFile);
}

void MainFormPersistence::ApplyLayout(const ExportChoices& choices)
{
    SetRadio(m_form.RadioColumns, choices.columns);
    SetRadio(m_form.RadioLines, choices.lines);
    m_form.UpdateFormatControls();
    m_form.SeparatorCombo->setEditText(Q(choices.separator));

    // The filter position comes first, so the mask set next wins over the filter entry; only a pick by the
    // user gives the file list the entry's mask.
    m_form.ExportFileFilter->setCurrentIndex(choices.exportFileFilter);
    m_form.ExportFileList->SetMask(Q(choices.exportFileMask));

    if (!choices.exportDirectory.empty())
        m_form.ExportDirList->SetDirectory(Q(choices.exportDirectory));
    m_form.EditDestination->setText(m_form.ExportDirList->Directory());
    // The stored destination replaces the directory just put there; an empty one empties the edit.
    m_form.EditDestination->setText(Q(choices.destination));
    m_form.CheckFieldnames->setChecked(choices.fieldNames);
}

void MainFormPersistence::SelectSourceFile(const std::string& path)
{
    // The list's directory follows the directory part of the path; a bare name is looked for where it is.
    const QString text = Q(path);
    const QFileInfo info(text);
    const QString before = m_form.FileList->Directory();
    if (text.contains('/'))
        m_form.FileList->SetDirectory(info.absolutePath());
    if (!m_form.FileList->SelectName(info.fileName())) {
        // A refused name leaves the list showing the directory it showed, beside the directory list.
        if (m_form.FileList->Directory() != before)
            m_form.FileList->SetDirectory(before);
        throw IoError(platform::messages::InvalidFileName(path), path);
    }
}

} // namespace tabwell::app
