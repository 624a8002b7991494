#pragma once

#include <cstdint>
#include <string_view>

namespace tabwell::data::dbase {

// The code page a language driver byte (header offset 0x1D) names; 0 for none or an unknown byte.
int CodePageOfLanguageDriver(uint8_t driver);

// The code page a level-7 driver name (header offset 0x20, e.g. "DB437US0", "DBWINUS0") names; 0 when
// unknown.
int CodePageOfDriverName(std::string_view name);

} // namespace tabwell::data::dbase
