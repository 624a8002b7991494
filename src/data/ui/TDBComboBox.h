#pragma once

#include "data/ui/BoundControl.h"

#include <QComboBox>

namespace tabwell::data::ui {

// An editable combo box bound to one field: the typed or chosen text goes into the field.
class TDBComboBox : public BoundControl<QComboBox>
{
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);
};

} // namespace tabwell::data::ui
