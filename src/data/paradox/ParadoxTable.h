#pragma once

#include "data/TableSource.h"

#include <memory>
#include <string>

namespace tabwell::data::paradox {

// Opens a Paradox table file read-only: maps the .DB and, found without regard to case beside it, the .MB
// blob file and the secondary index tables (.Xnn, .XGn). A missing .MB fails only the blob fields that
// need it; a damaged or unreadable secondary index file is left out of the index list.
std::unique_ptr<TableSource> OpenParadoxTable(const std::string &path, const OpenOptions &options);

} // namespace tabwell::data::paradox
