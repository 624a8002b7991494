#pragma once

#include "platform/Convert.h"

#include <cstdint>
#include <string>

namespace tabwell::data {

enum class ValueType
{
    Null,
    Integer,  // integer
    Float,    // real (float, currency, BCD)
    Boolean,  // integer 0 or 1
    Date,     // dateTime.day
    Time,     // dateTime.ms
    DateTime, // dateTime
    String,   // text, UTF-8 (string and memo fields)
    Bytes,    // text holds the raw bytes (bytes, blob and graphic fields)
};

// One decoded field value. A reader fills a Value the caller keeps and reuses, so the string's storage is
// allocated once and not per record.
struct Value
{
    ValueType type = ValueType::Null;
    int64_t integer = 0;
    double real = 0.0;
    platform::DateTime dateTime;
    std::string text;

    bool IsNull() const { return type == ValueType::Null; }
    void SetNull()
    {
        type = ValueType::Null;
        text.clear();
    }
};

} // namespace tabwell::data
