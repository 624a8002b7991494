#pragma once

#include "platform/Error.h"

namespace tabwell::exporting {

inline constexpr const char* kLineTooLongMessage = "Outputline will be too long. (max. 2048)";

// A line of the Columns layout would reach 2048 bytes.
class ELineToLong : public Error
{
public:
    ELineToLong() : Error(kLineTooLongMessage, ErrorCode::LineTooLong) {}
};

} // namespace tabwell::exporting
