/*
 * Chooses the dBASE or Paradox reader from the path's extension alone, without looking into the
 * file.
 */
#include "data/dbase/DbaseTable.h"
#include "data/paradox/ParadoxTable.h"
#include "data/TableMessages.h"
#include "data/TableSource.h"
#include "platform/Error.h"
#include "platform/Strings.h"

#include <filesystem>

namespace tabwell::data {

std::unique_ptr<TableSource> OpenTableSource(const std::string& path, const OpenOptions& options)
{
    // Folding the case lets "orders.db" match ".DB"; a path with no extension gives an empty
    // string and ends in the throw.
    std::string extension = platform::UpperAscii(std::filesystem::path(path).extension().string());
    if (extension == ".DBF")
        return dbase::OpenDbaseTable(path, options);
    if (extension == ".DB")
        return paradox::OpenParadoxTable(path, options);
    throw EngineError(tablemessages::UnknownTableType(path));
}

} // namespace tabwell::data
