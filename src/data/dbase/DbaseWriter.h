#pragma once

#include "data/TableFileWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::platform {
class FileReplacement;
} // namespace tabwell::platform

namespace tabwell::data::dbase {

// Stores records into a dBASE III/IV/5/7 or FoxPro table and its memo file. A change replaces the files:
// the table is copied beside itself, the record written into the copy (an existing one in place, a new one
// after the last, a deleted one marked), the header's count and date brought up to date; new memos are
// appended to a copy of the memo file in the same way. The memo file is renamed first: it only grows, so
// the old table still finds all of its memos in it; the table follows.
class DbaseWriter : public TableFileWriter
{
public:
    // Reads the header of the file at path; the field columns are those of the reader `source`.
    DbaseWriter(std::string path, const TableSource& source);
    ~DbaseWriter() override;

    // Why the format forbids changing the table (index files the engine does not keep); empty when it does
    // not. WriteRefusal adds what every format checks: a writable file and a writer that opens on it.
    static std::string Refusal(const std::string& path, const TableSource& source);

    uint32_t Update(uint32_t record, uint32_t position, const std::vector<Value>& values,
                    const std::vector<uint8_t>& changed) override;
    uint32_t Insert(uint32_t position, const std::vector<Value>& values) override;
    void Delete(uint32_t record) override;

private:
    struct Descriptor
    {
        std::string name;
        char type = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint8_t decimals = 0;
        uint8_t flags = 0;
        uint32_t descriptorOffset = 0; // where the descriptor lies in the header
    };
    struct MemoTarget;

    void ReadLayout();
    uint32_t PhysicalRecord(uint32_t record) const;
    void EncodeEmpty(const Descriptor& d, uint8_t* p) const;
    void Encode(const Descriptor& d, const Value& value, uint8_t* p, MemoTarget& memo);
    uint64_t AppendMemo(MemoTarget& memo, const Descriptor& d, const Value& value);
    void WriteHeaderDate(platform::FileReplacement& table) const;
    void CommitWith(platform::FileReplacement& table, MemoTarget& memo);
    const Descriptor& ColumnDescriptor(size_t column) const;

    uint8_t m_version = 0;
    bool m_level7 = false;
    bool m_visualFoxPro = false;
    bool m_foxPro = false;
    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 0;
    uint32_t m_physicalCount = 0;
    std::vector<Descriptor> m_descriptors;
    std::vector<int> m_columnDescriptor; // per reader column, its descriptor
    std::vector<uint32_t> m_live;        // physical numbers of the records not marked deleted
};

} // namespace tabwell::data::dbase
