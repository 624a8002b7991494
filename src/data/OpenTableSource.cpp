#include "data/TableSource.h"

#include "platform/Error.h"
#include "platform/Strings.h"

#include <filesystem>

namespace tabwell::data {

namespace paradox {
std::unique_ptr<TableSource> OpenParadoxTable(const std::string& path, const OpenOptions& options);
}
namespace dbase {
std::unique_ptr<TableSource> OpenDbaseTable(const std::string& path, const OpenOptions& options);
}

std::unique_ptr<TableSource> OpenTableSource(const std::string& path, const OpenOptions& options)
{
    std::string extension = platform::UpperAscii(std::filesystem::path(path).extension().string());
    if (extension == ".DBF")
        return dbase::OpenDbaseTable(path, options);
    if (extension == ".DB")
        return paradox::OpenParadoxTable(path, options);
    throw EngineError("Unbekannter Tabellentyp: " + path);
}

} // namespace tabwell::data
