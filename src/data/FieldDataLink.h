#pragma once

#include "data/DataLink.h"

#include <functional>
#include <string>

namespace tabwell::data {

class Field;

// The link of a control that shows and writes one field: it finds the field by name on its table, tells
// the control when the value to show changed, and asks it for its pending text when the table wants it.
class FieldDataLink : public DataLink
{
public:
    const std::string& FieldName() const { return m_fieldName; }
    void SetFieldName(const std::string& name);
    // The bound field, or nullptr (no table, a closed table, no such field).
    tabwell::data::Field* Field() const;

    // Puts the table into edit state for a control the user types into (when its data source allows it);
    // false when the control may not change the field.
    bool Edit();
    // Called when the control shows a new value (record moved, field written, table opened or closed).
    std::function<void()> onDataChange;
    // Called when the table asks the control to write its pending edit into the field.
    std::function<void()> onUpdateData;
    // Called when editing starts or ends.
    std::function<void()> onEditingChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(tabwell::data::Field* field) override;
    void UpdateData() override;

private:
    std::string m_fieldName;
    bool m_updating = false;
};

} // namespace tabwell::data
