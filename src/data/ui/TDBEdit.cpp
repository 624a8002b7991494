#include "data/ui/TDBEdit.h"

namespace tabwell::data::ui {

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent), m_binding(
                             this, [this] { return text(); }, [this](const QString &t) { setText(t); })
{
    connect(this, &QLineEdit::textEdited, this, [this] { m_binding.UserEdited(); });
    connect(this, &QLineEdit::editingFinished, this, [this] { m_binding.CommitGuarded(); });
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_binding.CommitGuarded();
}

} // namespace tabwell::data::ui
