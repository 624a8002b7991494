#pragma once

#include "data/ui/FieldBinding.h"

#include <QComboBox>

namespace tabwell::data::ui {

// The extended lookup combo box, bound to one field; the table component enables it only while the record is
// edited. Its drop-down list is the caller's.
class TDBLookupComboPlus : public QComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupComboPlus(QWidget *parent = nullptr);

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
