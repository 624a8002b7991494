#pragma once

#include "data/KeyFunction.h"

#include <memory>
#include <string>
#include <vector>

namespace tabwell::data {

// One index of a table as its files define it. The primary index of a keyed Paradox table has an empty name.
struct IndexDef
{
    std::string name;
    std::vector<int> fields; // 0-based positions in the table's field list, key order
    std::string fieldNames;  // the same fields, ";"-separated
    std::string expression;  // dBASE key expression as stored (empty for Paradox)
    bool primary = false;
    bool descending = false;
    bool caseInsensitive = false;
    bool unique = false;
    // False for a dBASE tag on an expression the engine cannot evaluate: offered by name, refused when
    // chosen, with `refusal` as the message when the reader gives one.
    bool computable = true;
    std::string refusal;
    // A dBASE key computed from `fields` as one value; null when the key is `fields` compared one by one.
    std::shared_ptr<const KeyFunction> computedKey;
    // The FOR condition of a dBASE tag as stored (empty: none); `emptyOrder` when it holds for no record.
    std::string forExpression;
    bool emptyOrder = false;
    std::string file; // the index file it came from, for messages and --info
    // Why the index cannot be used, naming its file (a damaged index file, or one that does not fit the
    // table); empty when it can. Such an index is listed, and refused when chosen.
    std::string unusable;
};

} // namespace tabwell::data
