#pragma once

// What the search bar's widget tests share: fixture tables copied to a temporary folder, in-memory tables of
// a given shape, a form that records the keys it gets, and choosing a combo box entry with the mouse.

#include "data/Field.h"
#include "data/ui/QVTTable.h"
#include "support/MemoryTable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>

namespace tabwell::test {

inline QString CopyFixture(const QTemporaryDir& dir, const QString& relative, const QString& name,
                           bool companions = true)
{
    const QString source = QStringLiteral(TABWELL_FIXTURES_DIR "/") + relative;
    const QString target = dir.filePath(name);
    QFile::copy(source, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    // A table's companion files (index, memo) go with it under the same base name unless left out.
    const QFileInfo info(source);
    if (!companions)
        return target;
    for (const QFileInfo& companion :
         info.dir().entryInfoList({info.completeBaseName() + ".*"}, QDir::Files)) {
        if (companion.fileName() == info.fileName())
            continue;
        const QString copy = dir.filePath(QFileInfo(name).completeBaseName() + "." + companion.suffix());
        QFile::copy(companion.filePath(), copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    return target;
}

// A form that keeps the keys its key-down handling receives.
class KeyForm : public QWidget
{
public:
    QList<QPair<int, Qt::KeyboardModifiers>> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Shift, Control and the like arrive on their own before the key they go with.
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt &&
            event->key() != Qt::Key_Meta)
            keys.append({event->key(), event->modifiers()});
    }
};

// Opens the list of a combo box with a click and clicks the entry of that text, as a user picks one.
inline bool PickEntry(QComboBox* combo, const QString& text)
{
    const int row = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 2000))
        return false;
    // The open list takes no release within a double-click interval of opening, as a user's would not.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return QTest::qWaitFor([&] { return !view->isVisible(); }, 2000);
}

} // namespace tabwell::test
