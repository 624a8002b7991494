#include "app/ui/FileListBox.h"

#include <QDir>

namespace tabwell::app {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent), m_directory(QDir::currentPath()), m_mask("*.*")
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::currentRowChanged, this, [this] { emit Changed(); });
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
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? row(item) : -1;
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

} // namespace tabwell::app
