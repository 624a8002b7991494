#pragma once

#include "data/ui/FieldBinding.h"

#include <QFocusEvent>

#include <functional>
#include <utility>

namespace tabwell::data::ui {

// A Qt control bound to one field through a data source: the field's accessors, and the typed text written
// into the field when the control loses the focus. The control type gives the way to read and show its
// text; it says itself which of its signals count as the user's edits.
template <class Control>
class BoundControl : public Control
{
public:
    tabwell::data::DataSource* DataSource() const { return m_binding.DataSource(); }
    void SetDataSource(tabwell::data::DataSource* source) { m_binding.SetDataSource(source); }
    QString DataField() const { return m_binding.DataField(); }
    void SetDataField(const QString& name) { m_binding.SetDataField(name); }
    Field* BoundField() const { return m_binding.BoundField(); }

protected:
    BoundControl(QWidget* parent, std::function<QString()> text, std::function<void(const QString&)> show)
        : Control(parent), m_binding(this, std::move(text), std::move(show))
    {
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        Control::focusOutEvent(event);
        m_binding.CommitGuarded();
    }

    FieldBinding m_binding;
};

} // namespace tabwell::data::ui
