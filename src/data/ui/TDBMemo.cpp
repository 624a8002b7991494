#include "data/ui/TDBMemo.h"

namespace tabwell::data::ui {

TDBMemo::TDBMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      m_binding(
          this, [this] { return toPlainText(); }, [this](const QString &t) { setPlainText(t); })
{
    // Every change the user makes arrives here; those of Show are ignored by the binding.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_binding.UserEdited(); });
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_binding.CommitGuarded();
}

} // namespace tabwell::data::ui
