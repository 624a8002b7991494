#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tabwell::app {

class DirectoryListBox;
class FileListBox;

// The export-set chooser: a directory list, the "*.EXP" files in it and the set's file name. Created once
// and reused, so it keeps its directory and name between uses; its directory is remembered in the settings.
class TFFileSelect : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kSaveCaption = "Save Export-Set";
    static constexpr const char* kOpenCaption = "Open Export-Set";

    explicit TFFileSelect(QWidget* parent = nullptr);

    // Sets the chooser up for File Save (caption, pale file list, the set's current name) or File Open
    // (caption, black file list, the mask); both read the directory tree and the file list again.
    void PrepareSave(const std::string& setName);
    void PrepareOpen();
    // Shows the chooser modally; true when it was closed with OK.
    bool Execute();

    // The text of the name edit, and the path of the set: the directory, a separator, the name.
    std::string SetName() const;
    std::string SetPath() const;

    QLabel* Label1 = nullptr;
    DirectoryListBox* DirList = nullptr;
    FileListBox* FileList = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

public slots:
    // OK: refused (the focus goes to the name) for a name with "*", an empty name and "NONAME.EXP".
    void BitBtn1Click();
    // A double click on a set closes the chooser with OK at once, whatever its name.
    void FileListDblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    // The name edit follows the file list: the selected file's name, or the mask when none is selected.
    void FileListChange();
};

} // namespace tabwell::app
