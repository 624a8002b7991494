#include "app/ui/FileListBox.h"

#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tabwell::app {

FileListBox::FileListBox(QWidget* parent)
    : QListWidget(parent), m_directory(QDir::currentPath()), m_mask("*.*")
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void FileListBox::SetDirectory(const QString& path)
{
    m_directory = path;
    Update();
}

void FileListBox::SetMask(const QString& mask)
{
    m_mask = mask;
    Update();
}

void FileListBox::Update()
{
    QStringList patterns;
    for (const QString& piece : m_mask.split(';', Qt::SkipEmptyParts)) {
        const QString pattern = piece.trimmed();
        // "*.*" is every file, also one without an extension, as the mask has always meant.
        patterns.append(pattern == "*.*" ? QStringLiteral("*") : pattern);
    }
    QDir dir(m_directory);
    dir.setNameFilters(patterns);
    // Without QDir::CaseSensitive the patterns match without regard to case.
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QSignalBlocker quiet(this);
    clear();
    addItems(dir.entryList());
    setCurrentRow(-1);
}

int FileListBox::ItemIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void FileListBox::SetItemIndex(int index)
{
    setCurrentRow(index);
    if (QListWidgetItem* item = currentItem())
        item->setSelected(true);
}

QString FileListBox::SelectedName() const
{
    const int index = ItemIndex();
    return index < 0 ? QString() : item(index)->text();
}

bool FileListBox::SelectName(const QString& name)
{
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            SetItemIndex(i);
            return true;
        }
    }
    return false;
}

void FileListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    // Coming in by keyboard, the view puts its cursor on the first entry without selecting it; the first
    // Down would then move past an entry that never was chosen. With nothing selected there is no cursor,
    // so the first key chooses the first entry.
    if (ItemIndex() < 0 && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool choose =
        (key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ControlModifier);
    // Space and Enter with nothing selected choose the entry under the cursor, or the first one, as a click
    // does; so a table alone in its folder can be chosen by keyboard too.
    if (choose && ItemIndex() < 0 && count() > 0) {
        setCurrentRow(currentIndex().isValid() ? currentRow() : 0);
        event->accept();
        emit Changed();
        return;
    }
    const int before = ItemIndex();
    QListWidget::keyPressEvent(event);
    // The view passes Enter on after it has activated the entry; the change comes first.
    if (ItemIndex() != before || (choose && before >= 0))
        emit Changed();
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    const int before = ItemIndex();
    QListWidget::mousePressEvent(event);
    // The view makes the entry current first and selects it after; only now is the choice known. A click on
    // the selected entry chooses it again: it may have been selected in code and never been chosen.
    const int after = ItemIndex();
    if (after != before || (after >= 0 && itemAt(event->position().toPoint()) == item(after)))
        emit Changed();
}

void FileListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the button held moves the selection from entry to entry.
    const int before = ItemIndex();
    QListWidget::mouseMoveEvent(event);
    if (ItemIndex() != before)
        emit Changed();
}

} // namespace tabwell::app
