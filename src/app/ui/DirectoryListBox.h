#pragma once

#include <QListWidget>

namespace tabwell::app {

class FileListBox;

// A directory list in the manner of a folder tree: the folders from the root down to the current one,
// then the current one's subfolders, indented. Activating an entry (double click or Enter) makes it the
// current directory; the file list it drives follows before Changed is emitted. Enter that changes the
// directory is used up here: it never reaches a dialog's default button.
class DirectoryListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    QString Directory() const { return m_directory; }
    // Raises IoError for a path that is no readable directory; the list then stays where it is.
    void SetDirectory(const QString& path);
    void SetFileList(FileListBox* files) { m_files = files; }
    // Re-reads the subfolders of the current directory.
    void Update();

signals:
    void Changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();

    QString m_directory;
    FileListBox* m_files = nullptr;
};

} // namespace tabwell::app
