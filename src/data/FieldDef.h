#pragma once

#include "data/FieldKind.h"

#include <cstdint>
#include <string>

namespace tabwell::data {

// One field as the table file declares it.
struct FieldDef
{
    std::string name; // UTF-8, exactly as the table gives it
    FieldKind kind = FieldKind::Unknown;
    uint16_t size = 0;     // the Size the table interface reports (see the format notes per kind)
    int fieldNo = 0;       // 1-based position in the file; matches fields of two tables on one file
    char typeChar = 0;     // the file's own type letter ('A', '+', 'N', 'C' ...), for --info
    uint16_t length = 0;   // bytes in the record
    uint16_t decimals = 0; // declared decimals where the format has them
    uint32_t offset = 0;   // byte offset in the record (a reader's own business)
};

} // namespace tabwell::data
