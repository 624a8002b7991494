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
    SettingsFile(configDirectory).Read(*this);
}

void MainFormPersistence::WriteSettings(const std::filesystem::path& configDirectory)
{
    SettingsFile(configDirectory).Write(*this);
}

void MainFormPersistence::New1Click()
{
    m_form.SetExportSetPath({});
    NewExportSet(*this);
}

void MainFormPersistence::Open1Click()
{
    m_fileSelect.PrepareOpen();
    if (!m_fileSelect.Execute())
        return;
    // Also when the opening stops half way: what the window holds came from that file.
    m_form.SetExportSetPath(m_fileSelect.SetPath());
    OpenExportSet(*this, m_fileSelect.SetPath(), m_fileSelect.SetName());
}

void MainFormPersistence::Save1Click(platform::MessageService& messages)
{
    m_fileSelect.PrepareSave(m_form.ExportSetName());
    if (!m_fileSelect.Execute())
        return;
    m_form.SetExportSetPath(m_fileSelect.SetPath());
    SaveExportSet(*this, m_fileSelect.SetPath(), m_fileSelect.SetName(), messages);
}

std::string MainFormPersistence::SourceDirectory() const
{
    return m_form.DirList->Directory().toStdString();
}

void MainFormPersistence::SetSourceDirectory(const std::string& directory)
{
    m_form.DirList->SetDirectory(Q(directory));
}

std::string MainFormPersistence::SelectedSourceFile() const
{
    const QString name = m_form.FileList->SelectedName();
    if (name.isEmpty())
        return {};
    return platform::AddPathSeparator(m_form.FileList->Directory().toStdString(), kNoCut) + name.toStdString();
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

std::string MainFormPersistence::SaveDirectory() const
{
    return m_fileSelect.DirList->Directory().toStdString();
}

void MainFormPersistence::SetSaveDirectory(const std::string& directory)
{
    m_fileSelect.DirList->SetDirectory(Q(directory));
}

bool MainFormPersistence::ColumnsChecked() const
{
    return m_form.RadioColumns->isChecked();
}

void MainFormPersistence::SetColumns(bool checked)
{
    SetRadio(m_form.RadioColumns, checked);
}

bool MainFormPersistence::LinesChecked() const
{
    return m_form.RadioLines->isChecked();
}

void MainFormPersistence::SetLines(bool checked)
{
    SetRadio(m_form.RadioLines, checked);
}

void MainFormPersistence::UpdateFormatControls()
{
    m_form.UpdateFormatControls();
}

std::string MainFormPersistence::Separator() const
{
    return m_form.SeparatorCombo->currentText().toStdString();
}

void MainFormPersistence::SetSeparator(const std::string& text)
{
    m_form.SeparatorCombo->setEditText(Q(text));
}

int MainFormPersistence::ExportFileFilter() const
{
    return m_form.ExportFileFilter->currentIndex();
}

void MainFormPersistence::SetExportFileFilter(int position)
{
    // Only a pick by the user gives the file list the entry's mask.
    m_form.ExportFileFilter->setCurrentIndex(position);
}

std::string MainFormPersistence::ExportFileMask() const
{
    return m_form.ExportFileList->Mask().toStdString();
}

void MainFormPersistence::SetExportFileMask(const std::string& mask)
{
    m_form.ExportFileList->SetMask(Q(mask));
}

std::string MainFormPersistence::ExportDirectory() const
{
    return m_form.ExportDirList->Directory().toStdString();
}

void MainFormPersistence::SetExportDirectory(const std::string& directory)
{
    m_form.ExportDirList->SetDirectory(Q(directory));
}

std::string MainFormPersistence::Destination() const
{
    return m_form.EditDestination->text().toStdString();
}

void MainFormPersistence::SetDestination(const std::string& text)
{
    m_form.EditDestination->setText(Q(text));
}

std::optional<exporting::MigrationOptions> MainFormPersistence::Migration() const
{
    return m_form.MigrationChoice();
}

void MainFormPersistence::SetMigration(const std::optional<exporting::MigrationOptions>& migration)
{
    m_form.SetMigrationChoice(migration);
}

bool MainFormPersistence::FieldNamesChecked() const
{
    return m_form.CheckFieldnames->isChecked();
}

void MainFormPersistence::SetFieldNames(bool checked)
{
    m_form.CheckFieldnames->setChecked(checked);
}

std::string MainFormPersistence::Description() const
{
    return m_form.EditDescription->text().toStdString();
}

void MainFormPersistence::SetDescription(const std::string& text)
{
    m_form.EditDescription->setText(Q(text));
}

void MainFormPersistence::ResetExportSet()
{
    m_form.ResetExportSet();
}

void MainFormPersistence::DirListChange()
{
    m_form.DirListChange();
}

void MainFormPersistence::FileListChange()
{
    m_form.FileListChange();
}

void MainFormPersistence::ClearExportFileSelection()
{
    const QSignalBlocker quiet(m_form.ExportFileList);
    m_form.ExportFileList->clearSelection();
    m_form.ExportFileList->setCurrentRow(-1);
}

std::string MainFormPersistence::ExportSetName() const
{
    return m_form.ExportSetName();
}

void MainFormPersistence::SetExportSetName(const std::string& name)
{
    m_form.SetExportSetName(name);
}

void MainFormPersistence::ClearFieldList()
{
    m_form.ClearFieldList();
}

exporting::FieldGrid& MainFormPersistence::Grid()
{
    return m_form.FieldList->Grid();
}

const exporting::FieldGrid& MainFormPersistence::Grid() const
{
    return m_form.FieldList->Grid();
}

std::string MainFormPersistence::IndexName() const
{
    return m_form.IndexCombo->currentText().toStdString();
}

void MainFormPersistence::SetIndexName(const std::string& name)
{
    m_form.IndexCombo->setEditText(Q(name));
    m_form.TExport.SetIndexName(name);
}

RangeTexts MainFormPersistence::Range() const
{
    return {m_form.EditVon1->text().toStdString(), m_form.EditVon2->text().toStdString(),
            m_form.EditBis1->text().toStdString(), m_form.EditBis2->text().toStdString()};
}

void MainFormPersistence::SetRange(const RangeTexts& range)
{
    m_form.EditVon1->setText(Q(range.begin1));
    m_form.EditVon2->setText(Q(range.begin2));
    m_form.EditBis1->setText(Q(range.end1));
    m_form.EditBis2->setText(Q(range.end2));
}

bool MainFormPersistence::RangeActive() const
{
    return m_form.RangeActive();
}

void MainFormPersistence::SetRangeActive(bool active)
{
    m_form.SetRangeActive(active);
}

} // namespace tabwell::app
