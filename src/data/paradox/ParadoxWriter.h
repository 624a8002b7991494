#pragma once

#include "data/paradox/ParadoxHeader.h"
#include "data/TableFileWriter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabwell::platform {
class FileReplacement;
} // namespace tabwell::platform

namespace tabwell::data::paradox {

// Stores records into a Paradox table (levels 3 to 7, with or without a primary key) and its .MB file, and
// rebuilds the .PX primary index of a keyed table. A change works on copies beside the files: the blocks it
// touches are rewritten in the copy of the table (a full block is split, the new block appended to the file
// and linked into the chain after it, so key order holds along the chain), new blobs are appended to the
// copy of the .MB, the .PX is written anew from the chain. The copies are synced and renamed .MB first (it
// only grows, so the old table still finds its blobs), then .PX, then the table itself. A stop before the
// last rename leaves the old table whole; the .PX, an index that can always be rebuilt from the table, may
// then already describe the new one, and the next change writes it again.
class ParadoxWriter : public TableFileWriter
{
public:
    ParadoxWriter(std::string path, const TableSource& source);
    ~ParadoxWriter() override;

    // Why the format forbids changing the table (secondary index files, protection); empty when it does
    // not. WriteRefusal adds what every format checks: a writable file and a writer that opens on it.
    static std::string Refusal(const std::string& path, const TableSource& source);

    uint32_t Update(uint32_t record, uint32_t position, const std::vector<Value>& values,
                    const std::vector<uint8_t>& changed) override;
    uint32_t Insert(uint32_t position, const std::vector<Value>& values) override;
    void Delete(uint32_t record) override;

private:
    struct ChainBlock
    {
        uint16_t number = 0;
        uint32_t records = 0;
    };
    struct BlobTarget;

    std::vector<uint8_t>& BlockBytes(uint16_t number);
    uint32_t RecordsIn(const uint8_t* block) const;
    void SetRecordsIn(std::vector<uint8_t>& block, uint32_t records) const;
    // The chain block holding natural position `position` and the slot in it; for `position` equal to the
    // record count, the end of the last block.
    size_t Locate(uint32_t position, uint32_t& slot) const;
    void InsertBytes(uint32_t position, const std::vector<uint8_t>& record);
    void RemoveAt(uint32_t record);
    void EncodeField(size_t column, const Value& value, uint8_t* p, BlobTarget& blobs);
    std::vector<uint8_t> StoredRecord(uint32_t record);
    void Commit(BlobTarget& blobs);
    void WritePrimaryIndex(platform::FileReplacement& px);

    ParadoxHeader m_header;
    std::vector<ChainBlock> m_chain;
    std::map<uint16_t, std::vector<uint8_t>> m_blocks; // blocks read or changed, by number
    std::vector<uint16_t> m_dirty;                     // blocks to write back
    uint16_t m_fileBlocks = 0;
    uint32_t m_recordCount = 0;
    uint32_t m_autoInc = 0;
    bool m_autoIncChanged = false;
    uint32_t m_maxPerBlock = 0;
};

} // namespace tabwell::data::paradox
