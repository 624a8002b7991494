#include "app/SettingsFile.h"

#include "app/ProfileKeys.h"
#include "app/SettingsTarget.h"
#include "platform/IniFile.h"

namespace tabwell::app {

using namespace keys;

SettingsFile::SettingsFile(const std::filesystem::path& configDirectory) : m_path(configDirectory / kSettingsFileName) {}

void SettingsFile::Read(SettingsTarget& target) const
{
    // Read once; every key is then taken from the text in memory.
    platform::IniFile ini(m_path.string());
    ini.Hold();

    // An empty directory leaves its list where it is; an empty file name selects nothing.
    if (std::string dir = ini.ReadString(kSettings, kSourcePath, ""); !dir.empty())
        target.SetSourceDirectory(dir);
    if (std::string file = ini.ReadString(kSettings, kFileName, ""); !file.empty())
        target.SelectSourceFile(file);
    if (std::string dir = ini.ReadString(kSettings, kSaveDir, ""); !dir.empty())
        target.SetSaveDirectory(dir);

    ReadLayoutKeys(ini, target);
}

void SettingsFile::Write(const SettingsTarget& target) const
{
    // The keys go into the text in memory, each as a single write would change the file, and the file is
    // replaced once: a failure leaves the settings that were there whole.
    platform::IniFile ini(m_path.string());
    ini.Hold();
    ini.WriteString(kSettings, kSourcePath, target.SourceDirectory());
    ini.WriteString(kSettings, kFileName, target.SelectedSourceFile());
    ini.WriteString(kSettings, kSaveDir, target.SaveDirectory());
    WriteLayoutKeys(ini, target);
    ini.Commit();
}

void ReadLayoutKeys(const platform::IniFile& ini, SettingsTarget& target)
{
    target.SetColumns(ini.ReadBool(kSettings, kColumns, kColumnsDefault));
    target.SetLines(ini.ReadBool(kSettings, kLines, kLinesDefault));
    target.UpdateFormatControls();
    target.SetSeparator(ini.ReadString(kSettings, kSeparator, kSeparatorDefault));

    // The filter position comes first, so the mask read next wins over the filter entry.
    target.SetExportFileFilter(ini.ReadInteger(kSettings, kExportFileFilter, kExportFileFilterDefault));
    target.SetExportFileMask(ini.ReadString(kSettings, kExportFileMask, kExportFileMaskDefault));

    if (std::string dir = ini.ReadString(kSettings, kExportDir, ""); !dir.empty())
        target.SetExportDirectory(dir);
    target.SetDestination(target.ExportDirectory());
    // The stored destination replaces the directory just put there; an empty one empties the edit.
    target.SetDestination(ini.ReadString(kSettings, kExportFile, ""));
    target.SetFieldNames(ini.ReadBool(kSettings, kFieldNames, kFieldNamesDefault));
}

void WriteLayoutKeys(platform::IniFile& ini, const SettingsTarget& target)
{
    ini.WriteBool(kSettings, kColumns, target.ColumnsChecked());
    ini.WriteBool(kSettings, kLines, target.LinesChecked());
    ini.WriteString(kSettings, kSeparator, target.Separator());
    ini.WriteInteger(kSettings, kExportFileFilter, target.ExportFileFilter());
    ini.WriteString(kSettings, kExportFileMask, target.ExportFileMask());
    ini.WriteString(kSettings, kExportDir, target.ExportDirectory());
    ini.WriteString(kSettings, kExportFile, target.Destination());
    ini.WriteBool(kSettings, kFieldNames, target.FieldNamesChecked());
}

} // namespace tabwell::app
