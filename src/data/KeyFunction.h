#pragma once

#include "data/FieldKind.h"
#include "data/Value.h"

#include <cstdint>

namespace tabwell::data {

// A key that an index computes from some fields of a record (a dBASE key expression such as
// "UPPER(TRIM(NAME))" or "STR(ID,11)+DTOS(BORN)"), rather than a list of fields compared one by one.
class KeyFunction
{
public:
    virtual ~KeyFunction() = default;

    // The key of one record: `values` holds the decoded values of the index's fields (IndexDef::fields), in
    // that order. A character key comes out as a string without its trailing blanks.
    virtual void Compute(const Value* values, Value& out) const = 0;
    // String, Float or Date.
    virtual FieldKind ResultKind() const = 0;
    // Characters of a character key as the index stores it (its fixed width).
    virtual uint16_t ResultSize() const = 0;
};

} // namespace tabwell::data
