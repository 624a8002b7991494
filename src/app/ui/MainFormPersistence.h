#pragma once

#include "app/ExportChoices.h"

#include <filesystem>
#include <string>

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::app {

class ExportSetFile;
class TFFileSelect;
class TMainForm;

// The settings file and export sets on the main window and the export-set chooser: the choices filled from
// the controls and applied to them, and the window's settings and File menu operations. Holds references
// only; make one where needed.
class MainFormPersistence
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

    // What the controls hold now, as the settings file and export sets keep it.
    ExportChoices Choices() const;
    // The settings file at start-up: the directories and the table, then the layout and destination, each
    // control set at once so that a later one sees the effect of an earlier one. A directory or file a list
    // refuses stops at that control; the error passes on and the controls after it keep what they had.
    void ApplySettings(const ExportChoices& choices);
    // An export set in the order of File Open: reset, description, source directory and file, the refresh
    // of the source selection, the set's name, the stored grid rows, the layout, the destination, the index
    // and the range. A directory, file, field count or index name the window refuses stops the opening at
    // that step; the error passes on and what was applied before stays.
    void ApplyExportSet(const ExportSetFile& file, const ExportChoices& choices, const std::string& setName);

private:
    void ApplySource(const ExportChoices& choices);
    void ApplyLayout(const ExportChoices& choices);
    void SelectSourceFile(const std::string& path);

    TMainForm& m_form;
    TFFileSelect& m_fileSelect;
};

} // namespace tabwell::app
