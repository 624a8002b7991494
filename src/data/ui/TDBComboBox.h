#pragma once

#include "data/ui/FieldBinding.h"

#include <QComboBox>

namespace tabwell::data::ui {

// An editable combo box bound to one field: the typed or chosen text goes into the field.
class TDBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);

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
