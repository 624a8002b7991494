/*
 * Shows a directory as a flat list of indented rows, each carrying its full path as item data, so
 * navigation never has to parse the visible text. Activating a row hands that path to
 * SetDirectory, which checks it, stores it, rebuilds the rows, passes the directory to the
 * attached file list and then emits Changed. The constructor only fills the rows, so a file list
 * attached later first receives a directory at the next SetDirectory.
 */
#include "app/ui/DirectoryListBox.h"

#include "app/ui/FileListBox.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/ui/GuardedSlot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace tabwell::app {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kIndentPerLevel = 2;

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The path is copied out first, because SetDirectory rebuilds the list and deletes this
        // item.
        const QString path = item->data(kPathRole).toString();
        platform::GuardedSlot([&] { SetDirectory(path); });
    });
    m_directory = QDir::currentPath();
    Fill();
}

void DirectoryListBox::SetDirectory(const QString& path)
{
    // An empty path means the process's current directory. The check comes before any member
    // changes, so a refused path leaves the list as it was.
    const QFileInfo info(path.isEmpty() ? QDir::currentPath() : path);
    if (!info.isDir() || !info.isReadable()) {
        // DOS error 3: path not found.
        throw IoError(platform::messages::IoErrorAt(3, path.toStdString()), path.toStdString());
    }
    m_directory = QDir::cleanPath(info.absoluteFilePath());
    Fill();
    if (m_files)
        m_files->SetDirectory(m_directory);
    emit Changed();
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool activates = enter && currentItem() != nullptr;
    QListWidget::keyPressEvent(event);
    // The view passes Enter on after activating; in the set chooser it would press OK, which refuses the
    // mask and takes the focus to the name, or closes the chooser with a name picked before.
    if (activates)
        event->accept();
}

// Selects the current directory's row again, but neither refreshes the file list nor emits
// Changed.
void DirectoryListBox::Update()
{
    Fill();
}

void DirectoryListBox::Fill()
{
    clear();
    const QIcon closed = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);

    // The chain from the root down to the current directory.
    QStringList chain;
    QDir walk(m_directory);
    chain.prepend(walk.absolutePath());
    // cdUp returns false at the root, which ends the walk.
    while (walk.cdUp())
        chain.prepend(walk.absolutePath());

    int level = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& path : chain) {
        // fileName() is empty for the root, so it gets its text here.
        const QString name = path == "/" ? QStringLiteral("/") : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(open, QString(level * kIndentPerLevel, ' ') + name, this);
        item->setData(kPathRole, path);
        current = item;
        ++level;
    }
    // level now equals the chain's length: for "/srv/data" the chain is indented 0, 2 and 4
    // spaces, the subfolders 6.
    const QDir here(m_directory);
    const QStringList children =
        here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& child : children) {
        auto* item = new QListWidgetItem(closed, QString(level * kIndentPerLevel, ' ') + child, this);
        item->setData(kPathRole, here.absoluteFilePath(child));
    }
    if (current)
        setCurrentItem(current);
}

} // namespace tabwell::app
