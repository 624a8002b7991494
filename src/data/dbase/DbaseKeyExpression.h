#pragma once

#include "data/FieldDef.h"

#include <string_view>
#include <vector>

namespace tabwell::data::dbase {

// What the engine can make of an index key expression.
struct KeyExpression
{
    std::vector<int> fields;      // 0-based field positions in key order
    bool caseInsensitive = false; // UPPER() around a character field
    bool computable = false;      // false: an expression the engine cannot evaluate
};

// Understands a field name and plain concatenations of fields ("NAME", "LAST+FIRST", "UPPER(NAME)+CITY",
// "DTOS(DATE)+STR(NUM,10,2)"); TRIM()/RTRIM() only where it cannot change the order (around the last
// piece). Field names match without regard to case. Anything else is not computable.
KeyExpression ParseKeyExpression(std::string_view expression, const std::vector<FieldDef>& fields);

} // namespace tabwell::data::dbase
