#pragma once

// Choosing an entry of a list widget the way a user does: a real mouse click or double click on the
// viewport, at the entry's own rectangle.

#include <QListWidget>
#include <QTest>

namespace tabwell::test {

inline QListWidgetItem* EntryNamed(QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == name)
            return list->item(i);
    }
    return nullptr;
}

// False when the list has no entry of that name.
inline bool ClickEntry(QListWidget* list, const QString& name, bool twice = false)
{
    QListWidgetItem* item = EntryNamed(list, name);
    if (!item)
        return false;
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // A double click arrives as a click followed by the double-click event.
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

} // namespace tabwell::test
