/*
 * Carries out one insert, update or delete on a Paradox table and replaces its files. The
 * constructor checks the header and reads the block chain into m_chain, which holds block numbers
 * and record counts; block contents are loaded into m_blocks when a change first needs them.
 * InsertBytes and RemoveAt edit those copies, keep m_chain and m_recordCount in step and note
 * touched blocks in m_dirty. Commit then writes those blocks and the header counts, rebuilds the
 * primary index of a keyed table and hands table, index and blob file over together. Records are
 * addressed by their position in chain order throughout.
 */
#include "data/paradox/ParadoxWriter.h"

#include "data/paradox/ParadoxIndexFile.h"
#include "data/paradox/ParadoxMessages.h"
#include "data/paradox/ParadoxValues.h"
#include "data/WriteMessages.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace tabwell::data::paradox {

namespace wm = writemessages;
namespace fs = std::filesystem;

namespace {

// Three 16-bit words: the next block, the previous block and the offset of the last record behind
// this header.
constexpr size_t kBlockHeader = 6;
// New blobs start at multiples of this size, so the low byte of their offset is zero and can carry
// the entry index in a blob pointer.
constexpr uint32_t kMbBlock = 4096;
// Blobs up to this size take at most 128 chunks of 16 bytes, which fits the one-byte chunk count
// of a suballocated entry.
constexpr size_t kSuballocThreshold = 2048;

// A companion beside the table, named like it with the given extension; the case follows the table's.
std::string NewCompanionPath(const std::string& table, const std::string& upperExtension)
{
    // The last character of the extension decides the case: "orders.db" with ".MB" gives
    // "orders.mb", "orders.DB" gives "orders.MB". Without an extension the given upper case stays.
    const fs::path path(table);
    const std::string extension = path.extension().string();
    const bool lower = !extension.empty() && extension.back() >= 'a' && extension.back() <= 'z';
    std::string wanted = upperExtension;
    if (lower)
        std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                       [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return (path.parent_path() / (path.stem().string() + wanted)).string();
}

} // namespace

// The .MB file of a change: a copy that new blobs are appended to.
struct ParadoxWriter::BlobTarget
{
    std::string path;
    // Empty until a value outgrows its field's leader, so a change without such a value leaves the
    // blob file alone.
    std::optional<platform::FileReplacement> file;
    // The number last given to a blob; each blob written in this change takes the next one.
    uint16_t modification = 0;
};

// Refuses what the writer cannot handle before anything is changed, then reads the chain.
// m_maxPerBlock has to be set before the walk, because RecordsIn caps its result with it.
ParadoxWriter::ParadoxWriter(std::string path, const TableSource& source)
    : TableFileWriter(std::move(path), source)
{
    const ByteView view(m_file.Data(), m_file.Size(), m_fileName);
    m_header = ParseParadoxHeader(view);
    if (m_header.Encrypted())
        throw EngineError(wm::ProtectedTable(m_fileName));
    if (m_header.fileType != static_cast<uint8_t>(ParadoxFileType::KeyedTable) &&
        m_header.fileType != static_cast<uint8_t>(ParadoxFileType::UnkeyedTable))
        throw EngineError(wm::FormatNotWritten(m_fileName, messages::kNotATableToWrite));
    if (m_file.Size() > 0x38 && m_file.Data()[0x38] != 0)
        throw EngineError(wm::ReadOnlyFile(m_fileName));
    // EncodeField uses one column number for both the header's fields and the source's, so the two
    // lists have to be equally long.
    if (m_header.fields.size() != source.Fields().size())
        throw EngineError(wm::FormatNotWritten(m_fileName, messages::kFieldsDoNotMatch));
    // The reader walks a long chain only as far as it has been read; the whole of it is checked before a
    // change is made.
    static_cast<void>(source.RecordCount());
    m_fileBlocks = m_header.fileBlocks;
    m_autoInc = LoadU32(m_file.Data() + 0x49);
    // Whole records that fit behind the block header: with blocks of 2048 bytes and records of
    // 100, (2048 - 6) / 100 = 20.
    m_maxPerBlock = static_cast<uint32_t>((m_header.blockSize - kBlockHeader) / m_header.recordSize);
    if (m_maxPerBlock == 0)
        throw FormatError(m_fileName, 0, messages::kRecordLargerThanBlock);

    // The chain as the reader walks it, guarded against loops.
    const uint64_t physical =
        m_file.Size() > m_header.headerSize ? (m_file.Size() - m_header.headerSize) / m_header.blockSize : 0;
    // Takes the larger of the header's count and the blocks physically present, so that a new
    // block, numbered one higher, does not land on existing data. Block numbers have 16 bits,
    // hence the limit of 65535.
    m_fileBlocks =
        static_cast<uint16_t>(std::max<uint64_t>(m_fileBlocks, std::min<uint64_t>(physical, 65535)));
    std::vector<bool> seen(size_t{m_fileBlocks} + 2, false);
    uint16_t number = m_header.firstBlock;
    while (number != 0) {
        // The range is tested first, which keeps the index into seen valid; a number met twice
        // means the chain loops.
        if (number > m_fileBlocks || seen[number])
            throw FormatError(m_fileName, 0x0E, messages::kChainDamaged);
        seen[number] = true;
        // Only the block headers are read here; a block is copied when a change touches it.
        const uint64_t offset = m_header.headerSize + uint64_t{number - 1u} * m_header.blockSize;
        // It is enough that the block's header lies within the file. BlockBytes fills up a last
        // block that is cut short with zeros.
        if (offset + kBlockHeader > m_file.Size())
            throw FormatError(m_fileName, offset, messages::kBlockPastEnd);
        const uint8_t* block = m_file.Data() + offset;
        m_chain.push_back({number, RecordsIn(block)});
        m_recordCount += m_chain.back().records;
        number = LoadU16(block);
    }
}

ParadoxWriter::~ParadoxWriter() = default;

// Returns the message that explains why the table cannot be changed, or an empty string when
// nothing stands in the way. Secondary indexes are a reason because Commit rebuilds just the
// primary one, and the others would no longer match the records.
std::string ParadoxWriter::Refusal(const std::string& path, const TableSource& source)
{
    const std::string name = FileName(path);
    const std::string index = FirstIndexFile(path);
    if (!index.empty())
        return wm::UnmaintainedIndex(name, index);
    for (const IndexDef& def : source.Indexes()) {
        if (!def.primary && !def.file.empty())
            return wm::UnmaintainedIndex(name, FileName(def.file));
    }
    if (source.Info().encrypted)
        return wm::ProtectedTable(name);
    return {};
}

// Returns the editable copy of a block, loaded from the file on first use. Loading does not mark
// it as changed: whoever edits it must add its number to m_dirty, or Commit leaves the edit out.
// InsertBytes and RemoveAt hold references to several blocks at once, so m_blocks must not move
// its elements when it grows.
std::vector<uint8_t>& ParadoxWriter::BlockBytes(uint16_t number)
{
    auto it = m_blocks.find(number);
    if (it != m_blocks.end())
        return it->second;
    std::vector<uint8_t> bytes(m_header.blockSize, 0);
    const uint64_t offset = m_header.headerSize + uint64_t{number - 1u} * m_header.blockSize;
    // A block just added lies past the end of the file and starts out as zeros.
    if (offset < m_file.Size()) {
        const size_t available =
            static_cast<size_t>(std::min<uint64_t>(m_header.blockSize, m_file.Size() - offset));
        std::memcpy(bytes.data(), m_file.Data() + offset, available);
    }
    return m_blocks.emplace(number, std::move(bytes)).first->second;
}

// The block stores the offset of its last record, not a count. With records of 100 bytes, 300
// means 300 / 100 + 1 = 4 records, 0 means one, and a negative offset means none.
uint32_t ParadoxWriter::RecordsIn(const uint8_t* block) const
{
    const auto addDataSize = static_cast<int16_t>(LoadU16(block + 4));
    if (addDataSize < 0)
        return 0;
    const uint32_t records = static_cast<uint32_t>(addDataSize) / m_header.recordSize + 1;
    // Caps the count at what the block has room for, since the copies and moves in InsertBytes and
    // RemoveAt take their lengths from it.
    return std::min(records, m_maxPerBlock);
}

// The reverse of RecordsIn: with records of 100 bytes, 4 records store 300 and an empty block
// stores -100. The caller keeps the count in m_chain in step.
void ParadoxWriter::SetRecordsIn(std::vector<uint8_t>& block, uint32_t records) const
{
    const int32_t addDataSize = (static_cast<int32_t>(records) - 1) * m_header.recordSize;
    StoreU16(block.data() + 4, static_cast<uint16_t>(static_cast<int16_t>(addDataSize)));
}

// Finds the block and the slot in it for a position by adding up record counts. With blocks of 3
// and 2 records, position 3 is slot 0 of the second block.
size_t ParadoxWriter::Locate(uint32_t position, uint32_t& slot) const
{
    uint32_t start = 0;
    for (size_t i = 0; i < m_chain.size(); ++i) {
        if (position < start + m_chain[i].records) {
            slot = position - start;
            return i;
        }
        start += m_chain[i].records;
    }
    // The position just past the last record is accepted as a place to insert: position 5 of 3 + 2
    // records gives slot 2 of the second block. Callers that need an existing record must
    // therefore compare the slot with the block's count.
    if (position == start && !m_chain.empty()) {
        slot = m_chain.back().records;
        return m_chain.size() - 1;
    }
    throw EngineError(wm::RecordMissing());
}

// Returns a copy, so Update can still use the bytes after RemoveAt has shifted the block they came
// from.
std::vector<uint8_t> ParadoxWriter::StoredRecord(uint32_t record)
{
    uint32_t slot = 0;
    const size_t at = Locate(record, slot);
    if (slot >= m_chain[at].records)
        throw EngineError(wm::RecordMissing());
    std::vector<uint8_t>& block = BlockBytes(m_chain[at].number);
    const uint8_t* p = block.data() + kBlockHeader + size_t{slot} * m_header.recordSize;
    return {p, p + m_header.recordSize};
}

// Puts a finished record in front of the one now at this position, or at the end when the position
// equals the record count. A full block is split first, so that the common code at the end finds a
// free slot.
void ParadoxWriter::InsertBytes(uint32_t position, const std::vector<uint8_t>& record)
{
    const size_t size = m_header.recordSize;
    if (m_chain.empty()) {
        // The first block of an empty table.
        if (m_fileBlocks == 65535)
            throw EngineError(wm::BlockFull(m_fileName));
        const auto number = static_cast<uint16_t>(++m_fileBlocks);
        std::vector<uint8_t>& block = BlockBytes(number);
        // A fragment of a block at the end of the file may have been loaded under this number;
        // clearing it also sets both links to 0, as a chain of one block needs.
        std::fill(block.begin(), block.end(), 0);
        std::memcpy(block.data() + kBlockHeader, record.data(), size);
        SetRecordsIn(block, 1);
        m_chain.push_back({number, 1});
        m_dirty.push_back(number);
        ++m_recordCount;
        return;
    }
    uint32_t slot = 0;
    size_t at = Locate(position, slot);
    if (m_chain[at].records >= m_maxPerBlock) {
        // Split: the upper half moves to a new block linked in right after this one.
        if (m_fileBlocks == 65535)
            throw EngineError(wm::BlockFull(m_fileName));
        const uint16_t number = m_chain[at].number;
        const auto fresh = static_cast<uint16_t>(++m_fileBlocks);
        std::vector<uint8_t>& newBlock = BlockBytes(fresh);
        std::vector<uint8_t>& oldBlock = BlockBytes(number);
        std::fill(newBlock.begin(), newBlock.end(), 0);
        const uint32_t records = m_chain[at].records;
        // Appending at the end of a full last block starts the new block empty, as a growing table wants.
        uint32_t keep = slot == records ? records : (records + 1) / 2;
        // A full block of 5 records with the new one at slot 1 keeps (5 + 1) / 2 = 3 and moves 2.
        // For a block of one record the halving keeps that one and would free no slot.
        if (keep == records && slot < records)
            keep = records - 1; // a block of one record moves it, so the new one fits before it

        const uint32_t moved = records - keep;
        std::memcpy(newBlock.data() + kBlockHeader, oldBlock.data() + kBlockHeader + size_t{keep} * size,
                    size_t{moved} * size);
        std::memset(oldBlock.data() + kBlockHeader + size_t{keep} * size, 0, size_t{moved} * size);
        // The old link has to be read before it is redirected to the new block below; otherwise
        // the rest of the chain would be lost.
        const uint16_t next = LoadU16(oldBlock.data());
        StoreU16(newBlock.data(), next);
        StoreU16(newBlock.data() + 2, number);
        StoreU16(oldBlock.data(), fresh);
        SetRecordsIn(oldBlock, keep);
        SetRecordsIn(newBlock, moved);
        // The block after the split must point back to the new block, so it changes too and has to
        // be written.
        if (next != 0) {
            StoreU16(BlockBytes(next).data() + 2, fresh);
            m_dirty.push_back(next);
        }
        m_chain[at].records = keep;
        m_chain.insert(m_chain.begin() + static_cast<std::ptrdiff_t>(at) + 1, ChainBlock{fresh, moved});
        m_dirty.push_back(number);
        m_dirty.push_back(fresh);
        // With 5 records split 3 and 2, slot 4 becomes slot 1 of the new block, while slot 3 stays
        // as the end of the old one, which now has room. If nothing moved, the old block is still
        // full and the record opens the new one.
        if (slot > keep || (slot == keep && moved == 0)) {
            slot -= keep;
            ++at;
        }
    }
    // Taken only now, because the insertion into m_chain above may move its elements.
    ChainBlock& target = m_chain[at];
    std::vector<uint8_t>& block = BlockBytes(target.number);
    uint8_t* base = block.data() + kBlockHeader;
    std::memmove(base + size_t{slot + 1} * size, base + size_t{slot} * size,
                 size_t{target.records - slot} * size);
    std::memcpy(base + size_t{slot} * size, record.data(), size);
    ++target.records;
    SetRecordsIn(block, target.records);
    m_dirty.push_back(target.number);
    ++m_recordCount;
}

// Closes the gap a record leaves in its block, and unlinks the block when that was its last
// record. Positions behind the record drop by one, which Update relies on.
void ParadoxWriter::RemoveAt(uint32_t record)
{
    uint32_t slot = 0;
    const size_t at = Locate(record, slot);
    ChainBlock& target = m_chain[at];
    if (slot >= target.records)
        throw EngineError(wm::RecordMissing());
    const size_t size = m_header.recordSize;
    std::vector<uint8_t>& block = BlockBytes(target.number);
    uint8_t* base = block.data() + kBlockHeader;
    std::memmove(base + size_t{slot} * size, base + size_t{slot + 1} * size,
                 size_t{target.records - slot - 1} * size);
    // Clears the slot that became free, so that no copy of the last record stays behind the
    // block's end.
    std::memset(base + size_t{target.records - 1} * size, 0, size);
    --target.records;
    SetRecordsIn(block, target.records);
    m_dirty.push_back(target.number);
    --m_recordCount;
    // The last block of the chain stays even when empty, and the next insert then uses its slot 0.
    // Blocks that leave the chain are not taken up again: a new block gets a number above
    // m_fileBlocks.
    if (target.records == 0 && m_chain.size() > 1) {
        // An empty block leaves the chain; it stays in the file, marked empty.
        const uint16_t next = LoadU16(block.data());
        // A previous link of 0 marks the head of the chain. The next block then inherits that 0,
        // and Commit writes the new head from m_chain.
        const uint16_t prev = LoadU16(block.data() + 2);
        if (prev != 0) {
            StoreU16(BlockBytes(prev).data(), next);
            m_dirty.push_back(prev);
        }
        if (next != 0) {
            StoreU16(BlockBytes(next).data() + 2, prev);
            m_dirty.push_back(next);
        }
        StoreU16(block.data(), 0);
        StoreU16(block.data() + 2, 0);
        m_chain.erase(m_chain.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// Writes one value into its field at p, in the stored form that ParadoxValues decodes. A blob too
// long for the field is also appended to the .MB file, which is opened at the first such value.
void ParadoxWriter::EncodeField(size_t column, const Value& value, uint8_t* p, BlobTarget& blobs)
{
    const ParadoxFieldDescriptor& d = m_header.fields[column];
    const std::string& name = m_source.Fields()[column].name;
    // An empty field is all zeros, so null needs nothing more, and a shorter new value leaves no
    // bytes of the old one.
    std::memset(p, 0, d.width);
    if (value.IsNull())
        return;
    const double real = value.type == ValueType::Float ? value.real : static_cast<double>(value.integer);
    // Floating values are rounded half away from zero for the integer fields: 2.5 gives 3 and -2.5
    // gives -3.
    const auto whole = [&]() -> int64_t {
        return value.type == ValueType::Float ? std::llround(value.real) : value.integer;
    };
    switch (d.type) {
    case fieldtype::kAlpha: {
        const std::string bytes =
            value.type == ValueType::Bytes ? value.text : m_codePage->FromUtf8(value.text);
        // The width limits the copy in code page bytes, after conversion. A shorter text keeps the
        // zeros behind it, and TextLength finds its end by the first of them.
        std::memcpy(p, bytes.data(), std::min<size_t>(bytes.size(), d.width));
        return;
    }
    case fieldtype::kDate:
        EncodeLong(p, value.dateTime.day);
        return;
    case fieldtype::kShort:
        EncodeShort(p, static_cast<int32_t>(whole()));
        return;
    case fieldtype::kLong:
    case fieldtype::kAutoIncrement:
        EncodeLong(p, static_cast<int32_t>(whole()));
        return;
    case fieldtype::kCurrency:
    case fieldtype::kNumber:
        EncodeDouble(p, real);
        return;
    case fieldtype::kLogical:
        p[0] = EncodeLogical(value.integer != 0);
        return;
    case fieldtype::kTime:
        EncodeLong(p, value.dateTime.ms);
        return;
    case fieldtype::kTimestamp:
        EncodeTimestamp(p, value.dateTime);
        return;
    case fieldtype::kBcd:
        // For this type the descriptor's size gives the number of decimals, not the bytes the
        // value takes.
        EncodeBcd(p, real, d.size, name);
        return;
    case fieldtype::kBytes:
        std::memcpy(p, value.text.data(), std::min<size_t>(value.text.size(), d.width));
        return;
    default:
        break;
    }
    if (!IsBlobType(d.type))
        throw EngineError(wm::FieldTypeNotWritten(name));

    std::string data = value.type == ValueType::String ? m_codePage->FromUtf8(value.text) : value.text;
    // The prefix counts as part of the blob: a picture of 100 bytes is stored with a length of
    // 108, while the prefix itself says 100.
    if (d.type == fieldtype::kGraphic) {
        // Graphics carry an 8-byte prefix: a type word and the length of what follows.
        std::string prefix(kGraphicPrefix, '\0');
        prefix[0] = 1;
        prefix[3] = 1;
        StoreU32(reinterpret_cast<uint8_t*>(prefix.data()) + 4, static_cast<uint32_t>(data.size()));
        data.insert(0, prefix);
    }
    if (data.empty())
        return;
    // The field's bytes in front of the pointer hold the start of the value: a width of 20 leaves
    // a leader of 10 bytes.
    const size_t leader = d.width - kBlobPointerSize;
    uint8_t* pointer = p + leader;
    std::memcpy(p, data.data(), std::min(leader, data.size()));
    StoreU32(pointer + 4, static_cast<uint32_t>(data.size()));
    // A value that fits the leader is complete in the record. Its pointer holds just the length,
    // with offset 0, and the blob file is not needed.
    if (data.size() <= leader)
        return;

    // All blob fields of one change share this target, so the file is opened and its counter read
    // once.
    if (!blobs.file) {
        blobs.path = platform::MappedFile::FindCompanion(m_path, ".MB");
        if (blobs.path.empty())
            blobs.path = NewCompanionPath(m_path, ".MB");
        blobs.file.emplace(blobs.path);
        if (blobs.file->Size() == 0) {
            // A new blob file: its header block.
            std::vector<uint8_t> header(kMbBlock, 0);
            header[0] = 0;
            StoreU16(header.data() + 1, 1);
            StoreU16(header.data() + 3, 1);
            const uint8_t fixed[] = {0x82, 0x73, 0x02, 0x00, 0x29};
            std::memcpy(header.data() + 5, fixed, sizeof fixed);
            StoreU16(header.data() + 0x0B, 0x1000);
            StoreU16(header.data() + 0x0D, 0x1000);
            header[0x10] = 0x10;
            StoreU16(header.data() + 0x11, 0x0040);
            StoreU16(header.data() + 0x13, 0x0800);
            blobs.file->Write(0, header);
        }
        // The counter comes from the file now on disk. Without one it stays 0, and the first blob
        // gets number 1.
        platform::MappedFile old;
        uint8_t counter[2] = {0, 0};
        if (platform::MappedFile::Exists(blobs.path)) {
            old = platform::MappedFile(blobs.path);
            if (old.Size() >= 5)
                std::memcpy(counter, old.Data() + 3, 2);
        }
        blobs.modification = LoadU16(counter);
    }
    // The 16-bit counter runs from 65535 to 0, and 0 is skipped. The new value goes into the
    // file's header as well as into the blob and its pointer.
    ++blobs.modification;
    if (blobs.modification == 0)
        blobs.modification = 1;
    uint8_t counter[2];
    StoreU16(counter, blobs.modification);
    blobs.file->Write(3, counter, 2);

    // Rounds the file's size up to the next block: 5000 gives 8192, and 8192 stays. Blobs are
    // appended and old ones left where they are, so pointers in other records stay valid.
    const uint64_t offset = (blobs.file->Size() + kMbBlock - 1) / kMbBlock * kMbBlock;
    if (offset > 0xFFFFFF00u)
        throw EngineError(wm::BlockFull(FileName(blobs.path)));
    std::vector<uint8_t> bytes;
    // This index in the pointer stands for a blob with a block of its own; a suballocated blob
    // puts its entry number here instead.
    uint8_t index = 0xFF;
    if (data.size() > kSuballocThreshold) {
        // A block of its own (type 2): 9-byte header, then the data.
        const uint64_t units = (data.size() + 9 + kMbBlock - 1) / kMbBlock;
        bytes.assign(units * kMbBlock, 0);
        bytes[0] = 2;
        StoreU16(bytes.data() + 1, static_cast<uint32_t>(units));
        StoreU32(bytes.data() + 3, static_cast<uint32_t>(data.size()));
        StoreU16(bytes.data() + 7, blobs.modification);
        std::memcpy(bytes.data() + 9, data.data(), data.size());
    } else {
        // A suballocated block (type 3) with this one blob in entry 63; its data starts at 0x150.
        constexpr size_t kEntry = 63;
        constexpr size_t kDataStart = 0x150;
        bytes.assign(kMbBlock, 0);
        bytes[0] = 3;
        StoreU16(bytes.data() + 1, 1);
        // Entries of 5 bytes start at offset 12, so entry 63 takes bytes 327 to 331, just in front
        // of the data at 336 (0x150).
        uint8_t* entry = bytes.data() + 12 + 5 * kEntry;
        // Data is counted in chunks of 16 bytes: 100 bytes take 7 chunks, and the last holds 100 -
        // 6 * 16 = 4. The value is not empty here, so there is at least one chunk.
        const size_t chunks = (data.size() + 15) / 16;
        entry[0] = static_cast<uint8_t>(kDataStart / 16);
        entry[1] = static_cast<uint8_t>(chunks);
        StoreU16(entry + 2, blobs.modification);
        entry[4] = static_cast<uint8_t>(data.size() - (chunks - 1) * 16);
        std::memcpy(bytes.data() + kDataStart, data.data(), data.size());
        index = static_cast<uint8_t>(kEntry);
    }
    blobs.file->Write(offset, bytes);
    // Offset and index share one word, as the offset's low byte is zero: offset 0x3000 with entry
    // 63 gives 0x303F.
    StoreU32(pointer, static_cast<uint32_t>(offset) | index);
    StoreU16(pointer + 8, blobs.modification);
}

// Encodes the flagged fields over a copy of the stored record, so the others keep their exact
// bytes, blob pointers included. A column without a flag counts as unchanged.
uint32_t ParadoxWriter::Update(uint32_t record, uint32_t position, const std::vector<Value>& values,
                               const std::vector<uint8_t>& changed)
{
    std::vector<uint8_t> bytes = StoredRecord(record);
    BlobTarget blobs;
    for (size_t c = 0; c < values.size() && c < m_header.fields.size(); ++c) {
        if (c < changed.size() && changed[c])
            EncodeField(c, values[c], bytes.data() + m_header.fields[c].offset, blobs);
    }
    if (position == record) {
        uint32_t slot = 0;
        const size_t at = Locate(record, slot);
        std::vector<uint8_t>& block = BlockBytes(m_chain[at].number);
        std::memcpy(block.data() + kBlockHeader + size_t{slot} * m_header.recordSize, bytes.data(),
                    bytes.size());
        m_dirty.push_back(m_chain[at].number);
    } else {
        // The record is taken out first, so position counts the table without it and is also where
        // the record ends up.
        RemoveAt(record);
        InsertBytes(position, bytes);
    }
    Commit(blobs);
    return position;
}

// Builds the record from zeros, so that fields without a value are empty, and returns the position
// it was given.
uint32_t ParadoxWriter::Insert(uint32_t position, const std::vector<Value>& values)
{
    std::vector<uint8_t> bytes(m_header.recordSize, 0);
    BlobTarget blobs;
    for (size_t c = 0; c < values.size() && c < m_header.fields.size(); ++c) {
        Value v = values[c];
        if (m_header.fields[c].type == fieldtype::kAutoIncrement) {
            // The header keeps the last number given out.
            if (v.IsNull()) {
                v.type = ValueType::Integer;
                v.integer = int64_t{m_autoInc} + 1;
            }
            // The counter only grows. At 41, a null value gets 42, a given 100 raises the counter
            // to 100, and a given 7 leaves it at 41.
            m_autoInc = static_cast<uint32_t>(std::max<int64_t>(m_autoInc, v.integer));
            m_autoIncChanged = true;
        }
        EncodeField(c, v, bytes.data() + m_header.fields[c].offset, blobs);
    }
    const bool keyed = m_header.fileType == static_cast<uint8_t>(ParadoxFileType::KeyedTable);
    // A keyed table takes the caller's position, cut to the record count; a table without a key
    // gets its new records at the end.
    const uint32_t at = keyed ? std::min(position, m_recordCount) : m_recordCount;
    InsertBytes(at, bytes);
    Commit(blobs);
    return at;
}

void ParadoxWriter::Delete(uint32_t record)
{
    RemoveAt(record);
    BlobTarget none;
    Commit(none);
}

// Writes the result of one change. It runs once m_chain, m_recordCount and the block copies agree,
// because the header fields and the index are derived from them.
void ParadoxWriter::Commit(BlobTarget& blobs)
{
    platform::FileReplacement table(m_path);
    // A split or an unlinking can note the same block several times; each is written once, in file
    // order.
    std::sort(m_dirty.begin(), m_dirty.end());
    m_dirty.erase(std::unique(m_dirty.begin(), m_dirty.end()), m_dirty.end());
    for (uint16_t number : m_dirty)
        table.Write(m_header.headerSize + uint64_t{number - 1u} * m_header.blockSize, m_blocks.at(number));

    uint8_t field[4];
    StoreU32(field, m_recordCount);
    table.Write(0x06, field, 4);
    // The blocks in the chain are counted here. The count of m_fileBlocks written next also
    // includes blocks that have left the chain, so the two may differ.
    StoreU16(field, static_cast<uint32_t>(m_chain.size()));
    table.Write(0x0A, field, 2);
    StoreU16(field, m_fileBlocks);
    table.Write(0x0C, field, 2);
    StoreU16(field, m_chain.empty() ? 0u : m_chain.front().number);
    table.Write(0x0E, field, 2);
    StoreU16(field, m_chain.empty() ? 0u : m_chain.back().number);
    table.Write(0x10, field, 2);
    StoreU16(field, m_fileBlocks);
    table.Write(0x3A, field, 2);
    if (m_autoIncChanged) {
        StoreU32(field, m_autoInc);
        table.Write(0x49, field, 4);
    }

    std::vector<platform::FileReplacement*> files;
    if (blobs.file)
        files.push_back(&*blobs.file);
    std::optional<platform::FileReplacement> px;
    if (m_header.fileType == static_cast<uint8_t>(ParadoxFileType::KeyedTable) &&
        m_header.primaryKeyFields > 0) {
        std::string path = platform::MappedFile::FindCompanion(m_path, ".PX");
        if (path.empty())
            path = NewCompanionPath(m_path, ".PX");
        px.emplace(path);
        // The index is built anew from the changed blocks, so a shifted first key, a split or a
        // removed block needs no handling of its own.
        WritePrimaryIndex(*px);
        files.push_back(&*px);
    }
    files.push_back(&table);
    platform::FileReplacement::CommitAll(files);
    m_dirty.clear();
}

// The primary index: one entry per data block (the key of its first record, its number and its record
// count), and above that level as many levels as it takes to end in one root block.
void ParadoxWriter::WritePrimaryIndex(platform::FileReplacement& px)
{
    // The key fields are the first fields of a record, so a key is simply the first keyWidth bytes
    // of the record.
    const auto keyFields = static_cast<size_t>(m_header.primaryKeyFields);
    uint32_t keyWidth = 0;
    for (size_t i = 0; i < keyFields && i < m_header.fields.size(); ++i)
        keyWidth += m_header.fields[i].width;
    const uint32_t entrySize = keyWidth + 6;
    const uint32_t blockSize = m_header.blockSize;
    // Entries per index block: with blocks of 2048 bytes and a 4-byte key, an entry takes 10 bytes
    // and 2042 / 10 = 204 fit.
    const uint32_t perBlock = static_cast<uint32_t>((blockSize - kBlockHeader) / entrySize);
    constexpr uint32_t kHeaderSize = 0x800;

    struct Entry
    {
        std::vector<uint8_t> key;
        uint32_t child = 0;
        uint32_t count = 0;
    };
    std::vector<Entry> level;
    for (const ChainBlock& b : m_chain) {
        // A block without records has no first key to enter.
        if (b.records == 0)
            continue;
        const std::vector<uint8_t>& block = BlockBytes(b.number);
        level.push_back(
            {{block.begin() + kBlockHeader, block.begin() + kBlockHeader + keyWidth}, b.number, b.records});
    }
    const auto leafEntries = static_cast<uint32_t>(level.size());
    std::vector<std::vector<uint8_t>> blocks;
    int levels = 0;
    // Each pass packs one level into blocks and collects one entry per block for the level above.
    // With 204 entries per block, 500 data blocks give 3 leaf blocks and then one root: 2 levels,
    // 4 blocks.
    do {
        std::vector<Entry> above;
        // An empty table still gets one index block, so that there is a root; its entry count of 0
        // stores a negative offset below, which marks it empty.
        for (size_t start = 0; start < level.size() || (level.empty() && start == 0); start += perBlock) {
            const size_t end = std::min(level.size(), start + perBlock);
            std::vector<uint8_t> block(blockSize, 0);
            uint32_t total = 0;
            for (size_t i = start; i < end; ++i) {
                uint8_t* e = block.data() + kBlockHeader + (i - start) * entrySize;
                std::memcpy(e, level[i].key.data(), keyWidth);
                EncodeShort(e + keyWidth, static_cast<int32_t>(level[i].child));
                // The stored count is a signed 16-bit number, so larger sums are capped here,
                // while total goes on adding the full counts.
                EncodeShort(e + keyWidth + 2,
                            static_cast<int32_t>(std::min<uint32_t>(level[i].count, 32767)));
                EncodeShort(e + keyWidth + 4, 0);
                total += level[i].count;
            }
            const auto count = static_cast<int32_t>(end - start);
            StoreU16(block.data() + 4, static_cast<uint16_t>(static_cast<int16_t>(
                                           (count - 1) * static_cast<int32_t>(entrySize))));
            blocks.push_back(std::move(block));
            // Block numbers start at 1, so the size after the push is the number of the block just
            // added.
            above.push_back({level.empty() ? std::vector<uint8_t>(keyWidth, 0) : level[start].key,
                             static_cast<uint32_t>(blocks.size()), total});
            if (level.empty())
                break;
        }
        level = std::move(above);
        ++levels;
    } while (level.size() > 1);
    // One chain through all index blocks in the order written.
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Index i holds block i + 1: its next block is i + 2, or 0 at the end, and its previous is
        // i, which is 0 for the first.
        StoreU16(blocks[i].data(), i + 1 < blocks.size() ? static_cast<uint32_t>(i + 2) : 0u);
        StoreU16(blocks[i].data() + 2, static_cast<uint32_t>(i));
    }
    // The last pass wrote a single block, so the highest number is the root.
    const auto root = static_cast<uint32_t>(blocks.size());

    std::vector<uint8_t> header(kHeaderSize, 0);
    const uint8_t* db = m_file.Data();
    StoreU16(header.data() + 0x00, entrySize);
    StoreU16(header.data() + 0x02, kHeaderSize);
    header[0x04] = static_cast<uint8_t>(ParadoxFileType::PrimaryIndex);
    header[0x05] = m_header.maxTableSize;
    StoreU32(header.data() + 0x06, leafEntries);
    StoreU16(header.data() + 0x0A, static_cast<uint32_t>(blocks.size()));
    StoreU16(header.data() + 0x0C, static_cast<uint32_t>(blocks.size()));
    StoreU16(header.data() + 0x0E, 1);
    StoreU16(header.data() + 0x10, static_cast<uint32_t>(blocks.size()));
    StoreU16(header.data() + 0x12, 17);
    StoreU16(header.data() + 0x1E, root);
    header[0x20] = static_cast<uint8_t>(levels);
    StoreU16(header.data() + 0x21, static_cast<uint32_t>(keyFields));
    header[0x29] = db[0x29];
    header[0x2D] = std::max<uint8_t>(db[0x2D], 2);
    header[0x2E] = db[0x2E];
    header[0x39] = m_header.versionId;
    StoreU16(header.data() + 0x3A, static_cast<uint32_t>(blocks.size()));
    size_t at = 0x58;
    // Each key field is described by two bytes, its type and its size, and at moves on past them.
    for (size_t i = 0; i < keyFields; ++i) {
        header[at++] = m_header.fields[i].type;
        header[at++] = m_header.fields[i].size;
    }
    at += 4; // the table name's memory pointer
    const std::string name = m_fileName;
    const size_t nameArea = m_header.versionId >= 12 ? 261 : 79;
    // Copies at most one byte less than the area, so a zero from the cleared header ends the name.
    std::memcpy(header.data() + at, name.data(), std::min(name.size(), nameArea - 1));
    // The old index is dropped whole; otherwise blocks of a longer one would remain behind the new
    // end.
    px.Truncate(0);
    px.Write(0, header);
    for (size_t i = 0; i < blocks.size(); ++i)
        px.Write(kHeaderSize + i * blockSize, blocks[i]);
}

} // namespace tabwell::data::paradox
