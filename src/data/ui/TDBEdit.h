#pragma once

#include "data/ui/FieldBinding.h"

#include <QLineEdit>

namespace tabwell::data::ui {

// An edit box bound to one field of a table through a data source.
class TDBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    tabwell::data::DataSource *DataSource() const { return m_binding.DataSource(); }
    void SetDataSource(tabwell::data::DataSource *source) { m_binding.SetDataSource(source); }
    QString DataField() const { return m_binding.DataField(); }
    void SetDataField(const QString &name) { m_binding.SetDataField(name); }
    Field *BoundField() const { return m_binding.BoundField(); }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    FieldBinding m_binding;
};

} // namespace tabwell::data::ui
