#pragma once

#include "data/FieldDef.h"
#include "data/KeyFunction.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tabwell::data::dbase {

// What the engine can make of an index key expression.
struct KeyExpression
{
    std::vector<int> fields;      // 0-based field positions: key order, or the order they first appear in
    bool caseInsensitive = false; // UPPER() around a character field of a field list
    bool computable = false;      // false: an expression the engine cannot evaluate
    // Null when the key is `fields` compared one by one (a field, or character fields joined by "+", each
    // perhaps in UPPER()); otherwise the key is this one computed value.
    std::shared_ptr<const KeyFunction> computed;
};

// Understands field names (without regard to case), "+" (joining character values, adding numbers, a
// number of days to a date) and the functions UPPER, TRIM, RTRIM, LTRIM, STR(n[, length[, decimals]]), DTOS,
// SUBSTR(c, start[, length]), LEFT and RIGHT, nested at will, with dBASE's result types: character fields
// take part at their full width, blank numbers count as 0, STR is right-aligned with blanks, rounds, and
// gives asterisks when the number does not fit. Anything else is not computable.
KeyExpression ParseKeyExpression(std::string_view expression, const std::vector<FieldDef>& fields);

// Whether a tag's FOR condition only excludes records marked deleted (".NOT. DELETED()" in any spacing and
// case), which the engine hides anyway, or excludes every record (".FALSE.").
bool ForConditionKeepsLiveRecords(std::string_view condition);
bool ForConditionKeepsNone(std::string_view condition);

} // namespace tabwell::data::dbase
