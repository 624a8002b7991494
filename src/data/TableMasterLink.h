#pragma once

#include "data/DataLink.h"
#include "data/Table.h"

#include <string>
#include <vector>

namespace tabwell::data {

// The names of a ";"-separated list (MasterFields), blanks trimmed, empty names left out.
std::vector<std::string> SplitNames(const std::string& text);

// Follows the master table: every move of the master restricts this detail anew.
class Table::MasterLink : public DataLink
{
public:
    explicit MasterLink(Table& detail) : m_detail(detail) {}

protected:
    void ActiveChanged() override;
    void RecordChanged(Field* field) override;

private:
    bool IsMasterField(const Field& field) const;

    Table& m_detail;
};

} // namespace tabwell::data
