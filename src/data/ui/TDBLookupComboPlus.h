#pragma once

#include "data/ui/TDBComboBox.h"

namespace tabwell::data::ui {

// The extended lookup combo box, bound to one field; the table component enables it only while the record is
// edited. Its drop-down list is the caller's.
class TDBLookupComboPlus : public TDBComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupComboPlus(QWidget* parent = nullptr) : TDBComboBox(parent) {}
};

} // namespace tabwell::data::ui
