#pragma once

#include "data/Field.h"

#include <string>
#include <vector>

namespace tabwell::data {
class Table;
}

namespace tabwell::components {

// What list printing needs of the grid it prints: its visible columns in order, each with its title, its
// width in characters, its alignment and the text it shows for the table's current record.
class ListColumns
{
public:
    virtual ~ListColumns() = default;

    virtual int Count() const = 0;
    virtual std::string Title(int column) const = 0;
    virtual int DisplayWidth(int column) const = 0;
    virtual data::Alignment ColumnAlignment(int column) const = 0;
    virtual std::string Text(int column) const = 0;
};

// Columns over fields: a grid's columns, or the visible fields of a table in field order.
class FieldColumns : public ListColumns
{
public:
    explicit FieldColumns(std::vector<data::Field*> fields) : m_fields(std::move(fields)) {}
    // The visible fields of an open table, in its field order (what a grid without a saved layout shows).
    static FieldColumns VisibleFields(data::Table& table);

    int Count() const override { return static_cast<int>(m_fields.size()); }
    std::string Title(int column) const override;
    int DisplayWidth(int column) const override;
    data::Alignment ColumnAlignment(int column) const override;
    // Empty while the table has no current record (an empty table), else the field's display text.
    std::string Text(int column) const override;

private:
    std::vector<data::Field*> m_fields;
};

} // namespace tabwell::components
