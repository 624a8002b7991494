/*
 * Reports each typed change to the binding and writes the pending text on Enter or when the focus
 * leaves.
 */
#include "data/ui/TDBEdit.h"

namespace tabwell::data::ui {

TDBEdit::TDBEdit(QWidget* parent)
    : BoundControl(
          parent, [this] { return text(); }, [this](const QString& t) { setText(t); })
{
    connect(this, &QLineEdit::textEdited, this, [this] { m_binding.UserEdited(); });
    connect(this, &QLineEdit::editingFinished, this, [this] { m_binding.CommitGuarded(); });
}

} // namespace tabwell::data::ui
