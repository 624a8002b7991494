/*
 * Carries text both ways between a control and its field, driven by the data link's callbacks and
 * the user's edits. An edit asks the link for edit state and marks the text pending; Commit stores
 * only pending text, and Show clears the mark because the field's text replaces what was typed.
 */
#include "data/ui/FieldBinding.h"

#include "data/Field.h"
#include "data/Table.h"
#include "platform/ui/GuardedSlot.h"

#include <QWidget>

namespace tabwell::data::ui {

FieldBinding::FieldBinding(QWidget* control, std::function<QString()> text,
                           std::function<void(const QString&)> show)
    : m_control(control), m_text(std::move(text)), m_show(std::move(show))
{
    m_link.onDataChange = [this] { Show(); };
    m_link.onUpdateData = [this] { Commit(); };
}

void FieldBinding::Show()
{
    // The table going into edit state for the user's keystroke must not overwrite what was typed.
    if (m_showing || m_entering)
        return;
    // Showing text can fire the control's change signal, which UserEdited must not take for
    // typing.
    m_showing = true;
    Field* field = m_link.Field();
    m_show(field ? QString::fromStdString(field->EditText()) : QString());
    m_showing = false;
    m_pending = false;
}

void FieldBinding::UserEdited()
{
    if (m_showing)
        return;
    bool editing = false;
    m_entering = true;
    platform::GuardedSlot([&] { editing = m_link.Edit(); });
    m_entering = false;
    if (!editing) {
        Show();
        return;
    }
    m_pending = true;
}

void FieldBinding::Commit()
{
    if (!m_pending)
        return;
    Field* field = m_link.Field();
    if (!field)
        return;
    const Table& table = field->DataSet();
    if (table.State() != DataSetState::Edit && table.State() != DataSetState::Insert &&
        table.State() != DataSetState::SetKey)
        return;
    field->SetAsString(m_text().toStdString());
    // Reached only once SetAsString returns; if it throws, the text stays pending for a later
    // commit.
    m_pending = false;
}

void FieldBinding::CommitGuarded()
{
    platform::GuardedSlot([this] { Commit(); });
}

} // namespace tabwell::data::ui
