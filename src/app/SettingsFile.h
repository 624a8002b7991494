#pragma once

#include <filesystem>
#include <string>

namespace tabwell::platform {
class IniFile;
}

namespace tabwell::app {

class SettingsTarget;

// The settings file "Tabwell.INI" in the per-user configuration directory, section "Settings": where the
// user last worked and how the last export was laid out. Read once when the main window is first shown,
// written when it closes.
class SettingsFile
{
public:
    static constexpr const char* kSettingsFileName = "Tabwell.INI";

    explicit SettingsFile(const std::filesystem::path& configDirectory);

    const std::filesystem::path& Path() const { return m_path; }

    // Applies the keys one by one in their order, each to its control at once, so that a later key sees
    // the effect of an earlier one. A missing file or key gives the key's default. A directory or file the
    // target refuses stops the reading at that key: the error passes on and the keys after it are not
    // applied, so the caller skips the refresh of the source selection.
    void Read(SettingsTarget& target) const;
    // Takes each value from its control and writes the keys in the same order, into the text in memory;
    // the file is then replaced once. A file that cannot be written raises "Kann nicht nach Tabwell.INI
    // schreiben" and keeps what it held.
    void Write(const SettingsTarget& target) const;

private:
    std::filesystem::path m_path;
};

// The keys that the settings file and export sets share, "Columns" to "FieldNames", in their order: read
// and applied one by one, and written from the controls.
void ReadLayoutKeys(const platform::IniFile& ini, SettingsTarget& target);
void WriteLayoutKeys(platform::IniFile& ini, const SettingsTarget& target);

} // namespace tabwell::app
