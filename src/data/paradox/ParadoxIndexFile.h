#pragma once

#include "data/ByteView.h"
#include "data/FieldDef.h"
#include "data/IndexDef.h"
#include "data/paradox/ParadoxHeader.h"

#include <string>
#include <vector>

namespace tabwell::platform {
class CodePage;
}

namespace tabwell::data::paradox {

// ".Xnn" (single-field index, nn hexadecimal) or ".XGn" (composite or named index); with trees, also their
// ".Ynn" and ".YGn". The extension is given in upper case, with its dot.
bool IsSecondaryIndexExtension(const std::string& upperExtension, bool withTrees = false);

// The secondary index tables (.Xnn, .XGn) beside the table, found without regard to case: the single-field
// indexes first, then the composite ones, each in the order of their numbers.
std::vector<std::string> FindIndexFiles(const std::string& tablePath);

// The file name of the first (by name) secondary index file beside the table, trees included; empty when
// there is none.
std::string FirstIndexFile(const std::string& tablePath);

// What a secondary index table says about its index over the table: its fields, name and options. Raises
// FormatError naming the file when it is damaged or does not fit the table.
void ReadSecondaryIndex(const ByteView& file, const ParadoxHeader& table, bool keyed,
                        const std::vector<FieldDef>& fields, const platform::CodePage& codePage,
                        IndexDef& index);

} // namespace tabwell::data::paradox
