#pragma once

#include "data/ui/TDBComboBox.h"

namespace tabwell::data::ui {

// A lookup combo box bound to one field: it shows and writes the field's value like the bound combo box;
// the list of values to choose from is the caller's. Its own class lets the table component tell it apart.
class TDBLookupCombo : public TDBComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupCombo(QWidget* parent = nullptr) : TDBComboBox(parent) {}
};

} // namespace tabwell::data::ui
