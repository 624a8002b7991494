#pragma once

#include "data/FieldDataLink.h"

#include <QString>

#include <functional>

class QWidget;

namespace tabwell::data::ui {

// What a bound control shares with every other: its data source and field, showing the field's value,
// putting the table into edit state when the user types, and writing the typed text into the field (by the
// field's type, so the platform's conversion messages apply) when the control is left or the table posts.
class FieldBinding
{
public:
    // text reads what the control holds; show puts a value into it.
    FieldBinding(QWidget* control, std::function<QString()> text, std::function<void(const QString&)> show);

    tabwell::data::DataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(tabwell::data::DataSource* source) { m_link.SetDataSource(source); }
    QString DataField() const { return QString::fromStdString(m_link.FieldName()); }
    void SetDataField(const QString& name) { m_link.SetFieldName(name.toStdString()); }
    Field* BoundField() const { return m_link.Field(); }
    FieldDataLink& Link() { return m_link; }

    // The user changed the text: the table goes into edit state, or the text goes back when it may not.
    void UserEdited();
    // Writes a pending edit into the field; raises what the field's conversion raises.
    void Commit();
    // The same from a control's own signal: errors go to the application's error display.
    void CommitGuarded();
    // Shows the field's current value (empty without a field).
    void Show();
    bool Pending() const { return m_pending; }

private:
    QWidget* m_control;
    std::function<QString()> m_text;
    std::function<void(const QString&)> m_show;
    FieldDataLink m_link;
    bool m_pending = false;
    bool m_showing = false;
    bool m_entering = false;
};

} // namespace tabwell::data::ui
