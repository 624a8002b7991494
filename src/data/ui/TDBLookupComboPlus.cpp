/*
 * Tells a binding when the user types or picks in an editable combo box, and commits on a pick or
 * on loss of focus.
 */
#include "data/ui/TDBLookupComboPlus.h"

#include <QLineEdit>

namespace tabwell::data::ui {

TDBLookupComboPlus::TDBLookupComboPlus(QWidget *parent)
    : QComboBox(parent),
      m_binding(
          this, [this] { return currentText(); }, [this](const QString &t) { setCurrentText(t); })
{
    // Must come first: lineEdit() is null until the box is editable.
    setEditable(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_binding.UserEdited(); });
    connect(this, &QComboBox::activated, this, [this] {
        m_binding.UserEdited();
        m_binding.CommitGuarded();
    });
}

void TDBLookupComboPlus::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    m_binding.CommitGuarded();
}

} // namespace tabwell::data::ui
