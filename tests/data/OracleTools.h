#pragma once

#include "support/TestPaths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tabwell::test {

// What pxlib reads from a Paradox table: "records N", then one line per record (tests/data/oracle/px_dump.c).
// Empty when pxlib or a C compiler is not installed.
std::optional<std::vector<std::string>> PxlibDump(const TempDir& dir, const std::filesystem::path& table,
                                                  const std::filesystem::path& blobFile = {});

// What python3-dbf reads from a dBASE table, one line per record (tests/data/oracle/dbf_dump.py). Empty when
// /usr/bin/python3 or its dbf module is missing.
std::optional<std::vector<std::string>> DbfDump(const std::filesystem::path& table);

} // namespace tabwell::test
