#pragma once

#include "app/ExportChoices.h"

#include <filesystem>
#include <string>

namespace tabwell::platform {
class IniFile;
}

namespace tabwell::app {

// The settings file "Tabwell.INI" in the per-user configuration directory, section "Settings": where the
// user last worked and how the last export was laid out. Read once when the main window is first shown,
// written when it closes.
class SettingsFile
{
public:
    static constexpr const char* kSettingsFileName = "Tabwell.INI";

    explicit SettingsFile(const std::filesystem::path& configDirectory);

    const std::filesystem::path& Path() const { return m_path; }

    // The stored choices: the directories, the selected table and the layout and destination keys. A
    // missing file or key gives the key's default.
    ExportChoices Read() const;
    // Writes the keys in their order into the text in memory; the file is then replaced once. A file that
    // cannot be written raises "Kann nicht nach Tabwell.INI schreiben" and keeps what it held. Keys of the
    // section this program does not know, and other sections, stay.
    void Write(const ExportChoices& choices) const;

private:
    std::filesystem::path m_path;
};

// The keys that the settings file and export sets share, "Columns" to "FieldNames", in their order.
void ReadLayoutKeys(const platform::IniFile& ini, ExportChoices& choices);
void WriteLayoutKeys(platform::IniFile& ini, const ExportChoices& choices);

} // namespace tabwell::app
