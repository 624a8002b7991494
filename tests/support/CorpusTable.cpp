/*
 * Opens corpus tables for tests, giving the same password whichever table asks.
 */
#include "support/CorpusTable.h"

#include "data/Table.h"

#include <exception>
#include <optional>
#include <string>

namespace tabwell::test {

data::OpenOptions CorpusOptions()
{
    data::OpenOptions options;
    options.passwords = [](const std::string&) { return std::optional<std::string>("123"); };
    return options;
}

bool OpenCorpusTable(data::Table& table, const std::filesystem::path& path)
{
    table.SetTableName(path.string());
    table.SetOptions(CorpusOptions());
    // Only exceptions derived from std::exception count as a refusal; the reason is dropped, so
    // callers learn just that it failed.
    try {
        table.Open();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace tabwell::test
