#include "app/SettingsFile.h"

#include "app/ProfileKeys.h"
#include "platform/IniFile.h"

namespace tabwell::app {

using namespace keys;

SettingsFile::SettingsFile(const std::filesystem::path& configDirectory)
    : m_path(configDirectory / kSettingsFileName)
{
}

ExportChoices SettingsFile::Read() const
{
    // Read once; every key is then taken from the text in memory.
    platform::IniFile ini(m_path.string());
    ini.Hold();

    ExportChoices choices;
    choices.sourceDirectory = ini.ReadString(kSettings, kSourcePath, "");
    choices.sourceFile = ini.ReadString(kSettings, kFileName, "");
    choices.saveDirectory = ini.ReadString(kSettings, kSaveDir, "");
    ReadLayoutKeys(ini, choices);
    return choices;
}

void SettingsFile::Write(const ExportChoices& choices) const
{
    // The keys go into the text in memory, each as a single write would change the file, and the file is
    // replaced once: a failure leaves the settings that were there whole.
    platform::IniFile ini(m_path.string());
    ini.Hold();
    ini.WriteString(kSettings, kSourcePath, choices.sourceDirectory);
    ini.WriteString(kSettings, kFileName, choices.sourceFile);
    ini.WriteString(kSettings, kSaveDir, choices.saveDirectory);
    WriteLayoutKeys(ini, choices);
    ini.Commit();
}

void ReadLayoutKeys(const platform::IniFile& ini, ExportChoices& choices)
{
    // The two layouts are radio buttons: a file that sets both gives Lines, the one checked last.
    choices.columns = ini.ReadBool(kSettings, kColumns, kColumnsDefault);
    choices.lines = ini.ReadBool(kSettings, kLines, kLinesDefault);
    if (choices.lines)
        choices.columns = false;
    choices.separator = ini.ReadString(kSettings, kSeparator, kSeparatorDefault);
    choices.exportFileFilter = ini.ReadInteger(kSettings, kExportFileFilter, kExportFileFilterDefault);
    choices.exportFileMask = ini.ReadString(kSettings, kExportFileMask, kExportFileMaskDefault);
    choices.exportDirectory = ini.ReadString(kSettings, kExportDir, "");
    choices.destination = ini.ReadString(kSettings, kExportFile, "");
    choices.fieldNames = ini.ReadBool(kSettings, kFieldNames, kFieldNamesDefault);
}

void WriteLayoutKeys(platform::IniFile& ini, const ExportChoices& choices)
{
    ini.WriteBool(kSettings, kColumns, choices.columns);
    ini.WriteBool(kSettings, kLines, choices.lines);
    ini.WriteString(kSettings, kSeparator, choices.separator);
    ini.WriteInteger(kSettings, kExportFileFilter, choices.exportFileFilter);
    ini.WriteString(kSettings, kExportFileMask, choices.exportFileMask);
    ini.WriteString(kSettings, kExportDir, choices.exportDirectory);
    ini.WriteString(kSettings, kExportFile, choices.destination);
    ini.WriteBool(kSettings, kFieldNames, choices.fieldNames);
}

} // namespace tabwell::app
