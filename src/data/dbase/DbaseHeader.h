#pragma once

#include "data/ByteView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tabwell::data::dbase {

// One field descriptor as the header stores it.
struct DbaseDescriptor
{
    std::string name; // in the table's code page
    char type = 0;
    uint32_t length = 0;
    uint8_t decimals = 0;
    uint8_t flags = 0;     // Visual FoxPro: 0x01 system field, 0x02 nullable
    uint32_t position = 0; // offset of the length byte in the file, for messages
};

// The header of a .DBF file: the fixed part, the level-7 language driver name and the field descriptors.
struct DbaseHeader
{
    uint8_t versionCode = 0; // byte 0
    std::string version;     // "II", "III", "IV", "7", "FoxBASE", "FoxPro", "Visual FoxPro"
    uint32_t recordCount = 0;
    uint32_t headerLength = 0; // where the first record starts
    uint32_t recordLength = 0;
    std::string driverName; // level 7: the language driver named at 0x20
    bool dbase2 = false;
    bool foxPro = false; // FoxBASE, FoxPro and Visual FoxPro
    bool visualFoxPro = false;
    bool level7 = false;
    std::vector<DbaseDescriptor> descriptors;
};

// Parses and checks the header; raises FormatError naming the file for anything that does not fit.
DbaseHeader ParseDbaseHeader(const ByteView& file);

} // namespace tabwell::data::dbase
