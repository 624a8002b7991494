#pragma once

#include "data/ByteView.h"
#include "data/FieldDef.h"
#include "data/IndexDef.h"

#include <string>
#include <vector>

namespace tabwell::data::dbase {

// The index definitions of a production .MDX: one per tag, named by the tag, in tag-table order. Raises
// FormatError naming the file when its header or a tag header lies outside it.
std::vector<IndexDef> ReadMdxIndexes(const ByteView& mdx, const std::vector<FieldDef>& fields);

// The one index of an .NDX file, named after the file (its base name).
IndexDef ReadNdxIndex(const ByteView& ndx, const std::string& name, const std::vector<FieldDef>& fields);

} // namespace tabwell::data::dbase
