#pragma once

#include <QListWidget>

namespace tabwell::app {

// The files of one directory that match a mask of ";"-separated patterns, matched without regard to case
// ("*.DB" lists customer.db). Changed is emitted once for every choice the user makes, by mouse or by
// keyboard, after the entry is selected: a click or Space or Enter on an entry chooses it also when it is
// selected already, a key that moves the selection chooses the entry it moves to. Choosing in code
// (SetItemIndex, SelectName) is quiet, so the owner runs its change handler itself when it is ready for it.
class FileListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Directory() const { return m_directory; }
    void SetDirectory(const QString& path);
    QString Mask() const { return m_mask; }
    void SetMask(const QString& mask);
    // Re-reads the directory; nothing is selected afterwards.
    void Update();

    // The selected entry's position, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected file's name, empty when none.
    QString SelectedName() const;
    // Selects the entry of that name (without regard to case); false when the list has none.
    bool SelectName(const QString& name);

signals:
    void Changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString m_directory;
    QString m_mask;
};

} // namespace tabwell::app
