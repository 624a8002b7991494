// The table targets end by handing their reader to the engine and walking the table in the primary order
// and in the computed order of every index it declares, chosen one after another as the window does. An
// index the engine refuses (a damaged index file, a key it cannot compute) raises the program's error and
// the walk goes on with the next.
#pragma once

#include "data/Table.h"
#include "data/TableSource.h"
#include "platform/Error.h"

#include <memory>
#include <string>
#include <vector>

namespace tabwell::fuzz {

inline void WalkEveryOrder(std::unique_ptr<data::TableSource> source)
{
    data::Table table;
    table.OpenSource(std::move(source));
    std::vector<std::string> names{""};
    for (const data::IndexDef& index : table.IndexDefs())
        names.push_back(index.name);
    for (const std::string& name : names) {
        try {
            table.SetIndexName(name);
            for (table.First(); !table.Eof(); table.Next()) {
            }
        } catch (const Error&) {
        }
    }
}

} // namespace tabwell::fuzz
