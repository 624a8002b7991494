#pragma once

#include "data/TableSource.h"
#include "data/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::data {

// Stores records into a table file and its companions. Every change is one replacement of the files
// involved (written beside them, synced, renamed; the table file last), so a stop in the middle leaves the
// table as it was. Values come one per reader column, already converted to the field's type. Record numbers
// are those of the natural order (the reader's Record(n)).
class TableWriter
{
public:
    virtual ~TableWriter() = default;

    // Replaces the values of record `record`; columns not marked in `changed` keep their stored bytes. A
    // table kept in key order puts the record at `position`, its place among the other records (equal to
    // `record` when the key did not move it). Returns the record's number afterwards.
    virtual uint32_t Update(uint32_t record, uint32_t position, const std::vector<Value>& values,
                            const std::vector<uint8_t>& changed) = 0;
    // Adds a record at `position` of a table kept in key order, at the end of any other. Returns its number.
    virtual uint32_t Insert(uint32_t position, const std::vector<Value>& values) = 0;
    virtual void Delete(uint32_t record) = 0;
};

// Why the engine may not change the table file at path (a protected table, an index file it does not keep
// up to date, a format it does not write); empty when it may.
std::string WriteRefusal(const std::string& path, const TableSource& source);

// Opens a writer on the table file that source reads; raises EngineError with the refusal when there is one.
std::unique_ptr<TableWriter> OpenTableWriter(const std::string& path, const TableSource& source);

} // namespace tabwell::data
