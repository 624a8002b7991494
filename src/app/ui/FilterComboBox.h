#pragma once

#include <QComboBox>

namespace tabwell::app {

class FileListBox;

// A choice of file masks from a filter text "Name|Mask|Name|Mask..."; picking an entry gives its mask to
// the file list it drives.
class FilterComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit FilterComboBox(QWidget* parent = nullptr);

    void SetFilter(const QString& filter);
    void SetFileList(FileListBox* files) { m_files = files; }
    // The selected entry's mask; empty when none is selected.
    QString Mask() const;

private:
    FileListBox* m_files = nullptr;
};

} // namespace tabwell::app
