#include "data/ui/TDBMemo.h"

namespace tabwell::data::ui {

TDBMemo::TDBMemo(QWidget* parent)
    : BoundControl(
          parent, [this] { return toPlainText(); }, [this](const QString& t) { setPlainText(t); })
{
    // Every change the user makes arrives here; those of Show are ignored by the binding.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_binding.UserEdited(); });
}

} // namespace tabwell::data::ui
