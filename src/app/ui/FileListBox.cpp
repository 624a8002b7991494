#include "app/ui/FileListBox.h"

#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tabwell::app {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent), m_directory(QDir::currentPath()), m_mask("*.*")
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // The selection, not the current row: a click makes the row current before it selects it, and a key
    // selects before the current row follows, so only here is the chosen entry known.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quiet)
            emit Changed();
    });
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
    const bool wasQuiet = m_quiet;
    m_quiet = true;
    setCurrentRow(index);
    if (QListWidgetItem* item = currentItem())
        item->setSelected(true);
    m_quiet = wasQuiet;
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
    // Space and Enter with nothing selected choose the entry under the cursor, or the first one, as a click
    // does; so a table alone in its folder can be chosen by keyboard too.
    const int key = event->key();
    const bool choose = key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return ||
                        key == Qt::Key_Enter;
    if (choose && ItemIndex() < 0 && count() > 0 && !(event->modifiers() & Qt::ControlModifier)) {
        setCurrentRow(currentIndex().isValid() ? currentRow() : 0);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace tabwell::app
