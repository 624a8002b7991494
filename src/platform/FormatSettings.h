#pragma once

#include <string>

namespace tabwell::platform {

// The regional settings every text/number/date/time conversion reads; German unless a caller says otherwise.
struct FormatSettings
{
    char decimalSeparator = ',';
    char dateSeparator = '.';
    char timeSeparator = ':';
    std::string shortDateFormat = "dd.MM.yyyy";
    std::string longTimeFormat = "hh:mm:ss";

    static const FormatSettings& German();
};

} // namespace tabwell::platform
