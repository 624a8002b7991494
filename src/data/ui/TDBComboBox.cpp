/*
 * Ties an editable combo box to a field: typing reports an edit, while choosing an entry reports
 * it and writes it at once.
 */
#include "data/ui/TDBComboBox.h"

#include <QLineEdit>

namespace tabwell::data::ui {

TDBComboBox::TDBComboBox(QWidget* parent)
    : BoundControl(
          parent, [this] { return currentText(); }, [this](const QString& t) { setCurrentText(t); })
{
    // Must come first, because lineEdit() is null until the box is editable.
    setEditable(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_binding.UserEdited(); });
    connect(this, &QComboBox::activated, this, [this] {
        m_binding.UserEdited();
        m_binding.CommitGuarded();
    });
}

} // namespace tabwell::data::ui
