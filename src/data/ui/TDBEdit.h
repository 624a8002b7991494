#pragma once

#include "data/ui/BoundControl.h"

#include <QLineEdit>

namespace tabwell::data::ui {

// An edit box bound to one field of a table through a data source.
class TDBEdit : public BoundControl<QLineEdit>
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
};

} // namespace tabwell::data::ui
