#pragma once

#include "data/ByteView.h"
#include "data/paradox/BlobFile.h"
#include "data/paradox/ParadoxHeader.h"
#include "data/paradox/Scrambler.h"
#include "data/TableSource.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabwell::platform {
class CodePage;
}

namespace tabwell::data::paradox {

// The bytes of a table and of the companions it may need. The reader never opens a file itself.
struct ParadoxFiles
{
    ByteView table;
    std::optional<ByteView> blob;  // the .MB file, when there is one
    std::string blobName;          // the .MB file's name for messages, also when it is missing
    std::vector<ByteView> indexes; // secondary index tables (.Xnn, .XGn)
};

// A Paradox table (levels 3.0 to 7) over bytes handed to it. Opening checks the header and walks the first
// blocks of the chain into a block map; the rest of the chain is walked when a record past them or the
// count is asked for. A walked record is reached in constant time; values decode on demand.
class ParadoxTable : public TableSource
{
public:
    // The byte buffers must outlive the reader. Raises FormatError for a damaged table, EngineError for a
    // protected table whose password is missing or wrong.
    ParadoxTable(ParadoxFiles files, const OpenOptions& options);
    ~ParadoxTable() override;

    const TableInfo& Info() const override { return m_info; }
    const std::vector<FieldDef>& Fields() const override { return m_fields; }
    const std::vector<IndexDef>& Indexes() const override { return m_indexes; }
    // Walks the rest of the chain first; raises FormatError at a fault in it.
    uint32_t RecordCount() const override;
    bool RecordCountPending() const override { return m_nextBlock != 0; }
    // The records of the chain against the header's count (0x06): a block that lost its records (a negative
    // record offset) or a chain cut short leaves fewer, which RecordCount alone does not tell.
    void VerifyRecordCount() const override;
    bool HasRecord(uint32_t n) override;
    const uint8_t* Record(uint32_t n) override;
    // A scrambled table's records are decoded block by block into one buffer.
    bool RecordsStay() const override { return !m_scrambler; }
    void Prefetch(uint32_t n) const override;
    void PrefetchLookup(uint32_t n) const override;
    void Read(const uint8_t* record, int field, Value& out) override;
    void AppendText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                    std::string& out) override;
    char* PutText(const uint8_t* record, int field, const platform::FormatSettings& fs, char* out) override;
    bool IsNull(const uint8_t* record, int field) override;
    std::unique_ptr<TableSource> Clone() const override;

private:
    // A copy has its own block cursor, unscrambled block and blob buffer over the same bytes, and walks the
    // rest of the chain, if any, on its own.
    ParadoxTable(const ParadoxTable& other) = default;

    struct Block
    {
        uint64_t offset = 0;      // file offset of the block
        uint32_t firstRecord = 0; // number of the block's first record in chain order
        uint32_t records = 0;
        uint16_t number = 0; // 1-based block number
    };

    void CheckPassword(const OpenOptions& options);
    void BuildFields();
    void StartBlockMap();
    // Walks the chain on until the map holds `records` records, `blocks` more blocks have been walked or the
    // chain ends. Raises FormatError at the first fault it reaches, and again at every later call.
    void WalkChain(uint64_t records, size_t blocks) const;
    void BuildIndexes(const std::vector<ByteView>& indexFiles);
    size_t FindBlock(uint32_t n);
    const uint8_t* BlockRecords(size_t block);
    // Reads a blob field's bytes (at most maxBytes, graphic prefix removed) into out; false when empty.
    bool ReadBlob(const uint8_t* value, uint16_t width, uint8_t type, size_t maxBytes, std::string& out);

    // What the text form of a field needs, packed for the scan loop.
    struct Layout
    {
        uint32_t offset = 0;
        uint16_t length = 0;
        uint8_t type = 0;
    };

    ParadoxFiles m_files;
    ParadoxHeader m_header;
    TableInfo m_info;
    std::vector<FieldDef> m_fields;
    std::vector<uint8_t> m_types;  // descriptor type per field
    std::vector<Layout> m_layouts; // per field
    std::vector<IndexDef> m_indexes;
    // The blocks with records walked so far and the records they hold; m_nextBlock is the next block to walk
    // (0 once the chain has ended), m_previousBlock the one that points to it, m_visited marks the blocks
    // walked, against loops. Copies made once the chain has ended share the map.
    uint64_t m_physicalBlocks = 0;
    mutable std::shared_ptr<std::vector<Block>> m_blocks = std::make_shared<std::vector<Block>>();
    // While every block of the map but the last holds this many records, record n is in block n / it, so
    // a record of an index order is found without a search.
    mutable uint32_t m_uniformRecords = 0;
    mutable bool m_uniform = true;
    mutable uint32_t m_recordCount = 0;
    mutable uint16_t m_nextBlock = 0;
    mutable uint16_t m_previousBlock = 0;
    mutable std::vector<bool> m_visited;
    const platform::CodePage* m_codePage = nullptr;
    std::optional<Scrambler> m_scrambler;
    std::optional<BlobFile> m_blob;
    size_t m_currentBlock = 0;
    uint32_t m_lastRecord = UINT32_MAX - 1; // the record Record was last asked for
    std::vector<uint8_t> m_decoded;         // the unscrambled current block of a protected table
    size_t m_decodedBlock = static_cast<size_t>(-1);
    std::string m_blobBytes; // reused for blob reads
};

// Opens a Paradox table file read-only: maps the .DB and, found without regard to case beside it, the .MB
// blob file and the secondary index tables (.Xnn, .XGn). A missing .MB fails only the blob fields that
// need it; a damaged secondary index file is listed as unusable, an unreadable one left out.
std::unique_ptr<TableSource> OpenParadoxTable(const std::string& path, const OpenOptions& options);

} // namespace tabwell::data::paradox
