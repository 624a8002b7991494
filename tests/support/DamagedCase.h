#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

namespace tabwell::test {

// One damaged fixture of a reader's damaged-file table and the fault it must be reported with.
struct DamagedCase
{
    const char* file;
    // Empty: the open fails. Otherwise the open succeeds and reading this field of the record fails.
    const char* field;
    uint32_t record;
    const char* message; // part of the message that says what is wrong
    const char* names;   // the file the message names
};

// Shown by the test runner in place of the row's bytes.
inline void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.file << (*c.field ? " " : "") << c.field;
}

// The test name of a row: the file's name without its extension, then the field; anything but letters and
// digits becomes '_'.
inline std::string DamagedCaseName(const testing::TestParamInfo<DamagedCase>& row)
{
    std::string name = row.param.file;
    name = name.substr(0, name.find('.')) + "_" + row.param.field;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

} // namespace tabwell::test
