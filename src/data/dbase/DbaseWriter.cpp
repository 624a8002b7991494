/*
 * Carries out one insert, update or delete on a copy of a dBASE or FoxPro table, and of its memo
 * file when a memo is stored. The constructor reads the header once into descriptors, record sizes
 * and a list of live records; the three changes rely on that snapshot and do not refresh it.
 * Update and Insert build the whole record in memory, where Encode turns values into field bytes
 * and AppendMemo puts long values into the memo file, while Delete sets one mark byte. CommitWith
 * ends each of them by stamping the date and handing over the files together.
 */
#include "data/dbase/DbaseWriter.h"

#include "data/ByteView.h"
#include "data/dbase/DbaseMessages.h"
#include "data/dbase/DbaseValues.h"
#include "data/WriteMessages.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Strings.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

namespace tabwell::data::dbase {

namespace wm = writemessages;
namespace fs = std::filesystem;

namespace {

// A companion file of the table that some other program keeps: its name when it exists.
std::string ExistingCompanion(const std::string& path, const char* extension)
{
    return platform::MappedFile::FindCompanion(path, extension);
}

} // namespace

// The memo side of a single change. It starts empty and the first AppendMemo opens it, so a change
// without memos leaves the memo file alone; further memos of the same record continue at nextFree.
struct DbaseWriter::MemoTarget
{
    std::string path; // empty: the table has no memo file
    std::optional<platform::FileReplacement> file;
    enum class Layout
    {
        Dbase3,
        Dbase4,
        FoxPro,
    } layout = Layout::Dbase4;
    uint32_t blockSize = 512;
    uint32_t nextFree = 0;
};

DbaseWriter::DbaseWriter(std::string path, const TableSource& source)
    : TableFileWriter(std::move(path), source)
{
    ReadLayout();
}

DbaseWriter::~DbaseWriter() = default;

void DbaseWriter::ReadLayout()
{
    const uint8_t* d = m_file.Data();
    const size_t size = m_file.Size();
    if (size < 33)
        throw FormatError(m_fileName, 0, messages::kWriterHeaderTooShort);
    m_version = d[0];
    if (m_version == 0x02 || m_version == 0xFB)
        throw EngineError(wm::FormatNotWritten(m_fileName, messages::kVersionNotWritten));
    if (d[0x0F] != 0)
        throw EngineError(wm::ProtectedTable(m_fileName));
    // The low three bits tell the families apart: 0x8C & 0x07 is 4, so level 7, and 0xF5 & 0x07 is
    // 5, so FoxPro. 0x30 to 0x32 would give 0 to 2 there and need the range test.
    m_visualFoxPro = m_version >= 0x30 && m_version <= 0x32;
    m_foxPro = m_visualFoxPro || m_version == 0xF5 || (m_version & 0x07) == 5;
    m_level7 = !m_foxPro && (m_version & 0x07) == 4;
    m_physicalCount = LoadU32(d + 4);
    m_headerLength = LoadU16(d + 8);
    m_recordLength = LoadU16(d + 10);
    // Both tests guard the next computation: a header longer than the file would make the
    // subtraction wrap around, and a zero record length would be divided by.
    if (m_headerLength > size || m_recordLength == 0)
        throw FormatError(m_fileName, 8, messages::kWriterHeaderDamaged);
    // The header's count is cut to the whole records present: with 1000 bytes after the header,
    // 100-byte records and a count of 12, 10 remain. Insert appends after these and derives the
    // new count from them.
    const uint64_t present = (size - m_headerLength) / m_recordLength;
    if (present < m_physicalCount)
        m_physicalCount = static_cast<uint32_t>(present);

    const ByteView file(m_file.Data(), m_file.Size(), m_fileName);
    d = file.At(0, m_headerLength, messages::kHeaderPart);
    // Level-7 descriptors take 48 bytes each from offset 68, the others 32 bytes from offset 32.
    // The list ends at 0x0D or 0x0A, or where no whole descriptor fits in the header.
    const size_t step = m_level7 ? 48 : 32;
    // Byte 0 of a record is the deletion mark, so the first field starts at 1.
    uint32_t offset = 1;
    for (size_t at = m_level7 ? 68 : 32; at + step <= m_headerLength && d[at] != 0x0D && d[at] != 0x0A;
         at += step) {
        Descriptor desc;
        const size_t nameLength = m_level7 ? 32 : 11;
        desc.name.assign(reinterpret_cast<const char*>(d + at),
                         strnlen(reinterpret_cast<const char*>(d + at), nameLength));
        desc.type = static_cast<char>(d[at + (m_level7 ? 32 : 11)]);
        desc.length = d[at + (m_level7 ? 33 : 16)];
        desc.decimals = d[at + (m_level7 ? 34 : 17)];
        if (!m_level7)
            desc.flags = d[at + 18];
        // FoxPro keeps the high byte of a text field's length in the decimals: length 44 with
        // decimals 1 means 44 + 256 = 300 bytes.
        if (m_foxPro && desc.type == 'C')
            desc.length += 256u * desc.decimals;
        desc.offset = offset;
        desc.descriptorOffset = static_cast<uint32_t>(at);
        offset += desc.length;
        if (desc.type == '0')
            throw EngineError(wm::FormatNotWritten(m_fileName, messages::kNullFlagsNotWritten));
        m_descriptors.push_back(std::move(desc));
    }
    // Update and Insert place fields at these offsets in a buffer of m_recordLength bytes, so the
    // sum, mark byte included, must not exceed it.
    if (offset > m_recordLength)
        throw FormatError(m_fileName, 10, messages::kWriterFieldsPastRecord);

    // The reader's columns, matched to their descriptors by their place in the record.
    const auto& fields = m_source.Fields();
    m_columnDescriptor.assign(fields.size(), -1);
    for (size_t c = 0; c < fields.size(); ++c) {
        for (size_t i = 0; i < m_descriptors.size(); ++i) {
            if (m_descriptors[i].offset == fields[c].offset) {
                m_columnDescriptor[c] = static_cast<int>(i);
                break;
            }
        }
    }

    m_live.reserve(m_physicalCount);
    const uint8_t* records =
        file.At(m_headerLength, uint64_t{m_physicalCount} * m_recordLength, messages::kRecordPart);
    // With records 0 to 3 and record 1 marked '*', the list becomes 0, 2, 3. The index is the
    // record number callers pass in, the value its place in the file.
    for (uint32_t r = 0; r < m_physicalCount; ++r) {
        if (records[static_cast<uint64_t>(r) * m_recordLength] != '*')
            m_live.push_back(r);
    }
}

std::string DbaseWriter::Refusal(const std::string& path, const TableSource& source)
{
    const std::string name = FileName(path);
    for (const IndexDef& index : source.Indexes()) {
        if (!index.file.empty())
            return wm::UnmaintainedIndex(name, FileName(index.file));
    }
    for (const char* extension : {".MDX", ".CDX"}) {
        const std::string companion = ExistingCompanion(path, extension);
        if (!companion.empty())
            return wm::UnmaintainedIndex(name, FileName(companion));
    }
    return {};
}

uint32_t DbaseWriter::PhysicalRecord(uint32_t record) const
{
    if (record >= m_live.size())
        throw EngineError(wm::RecordMissing());
    return m_live[record];
}

const DbaseWriter::Descriptor& DbaseWriter::ColumnDescriptor(size_t column) const
{
    const int at = column < m_columnDescriptor.size() ? m_columnDescriptor[column] : -1;
    if (at < 0)
        throw EngineError(wm::FieldTypeNotWritten(m_source.Fields()[column].name));
    return m_descriptors[static_cast<size_t>(at)];
}

// Empty depends on how the field is stored: zero bytes for binary forms, blanks for text. The
// letter alone does not settle it: 'B' is a binary double in Visual FoxPro, and the block number
// of an 'M', 'G' or 'P' field is binary when the field has 4 bytes.
void DbaseWriter::EncodeEmpty(const Descriptor& d, uint8_t* p) const
{
    switch (d.type) {
    case 'I':
    case '+':
    case 'O':
    case '@':
    case 'T':
    case 'Y':
        std::memset(p, 0, d.length);
        return;
    case 'B':
        if (m_visualFoxPro) {
            std::memset(p, 0, d.length);
            return;
        }
        break;
    case 'M':
    case 'G':
    case 'P':
        if (d.length == 4) {
            std::memset(p, 0, 4);
            return;
        }
        break;
    default:
        break;
    }
    std::memset(p, ' ', d.length);
}

// Writes into the record in memory, before the table's copy is opened, so a value that cannot be
// encoded throws with nothing committed. Storing null in a memo field empties the block number;
// the earlier memo stays in its file, no longer referenced by this field.
void DbaseWriter::Encode(const Descriptor& d, const Value& value, uint8_t* p, MemoTarget& memo)
{
    if (value.IsNull()) {
        EncodeEmpty(d, p);
        return;
    }
    const double real = value.type == ValueType::Float ? value.real : static_cast<double>(value.integer);
    switch (d.type) {
    case 'C': {
        const std::string bytes =
            value.type == ValueType::Bytes ? value.text : m_codePage->FromUtf8(value.text);
        std::memset(p, ' ', d.length);
        std::memcpy(p, bytes.data(), std::min<size_t>(bytes.size(), d.length));
        return;
    }
    case 'N':
    case 'F':
        EncodeNumber(p, d.length, d.decimals, real, d.name);
        return;
    case 'D':
        EncodeDate(p, value.dateTime.day, d.name);
        return;
    case 'L':
        p[0] = EncodeLogical(value.integer != 0);
        return;
    case 'M':
    case 'G':
    case 'P':
    case 'B':
        // Visual FoxPro keeps the double itself in a 'B' field; in the other tables the field
        // holds a memo block number, as 'M' does.
        if (d.type == 'B' && m_visualFoxPro) {
            StoreU64(p, DoubleBits(real));
            return;
        }
        EncodeMemoBlock(p, d.length, AppendMemo(memo, d, value), d.name);
        return;
    case 'I':
    case '+': {
        // Halves are rounded away from zero: 2.5 gives 3 and -2.5 gives -3.
        const auto v =
            static_cast<int32_t>(value.type == ValueType::Float ? std::llround(value.real) : value.integer);
        if (m_level7)
            EncodeLevel7Integer(p, v);
        else
            StoreU32(p, static_cast<uint32_t>(v));
        return;
    }
    case 'O':
        StoreSortDouble(p, real);
        return;
    case '@':
        EncodeLevel7Timestamp(p, value.dateTime);
        return;
    case 'T':
        EncodeFoxDateTime(p, value.dateTime);
        return;
    case 'Y':
        EncodeCurrency(p, real);
        return;
    default:
        throw EngineError(wm::FieldTypeNotWritten(d.name));
    }
}

// Writes one memo at the next free block and returns that block's number for the field. For
// example, 600 bytes in the Dbase4 layout make 608 with their head, so 2 blocks of 512; with
// nextFree at 10 they go to byte 5120, 10 is returned and nextFree becomes 12.
uint64_t DbaseWriter::AppendMemo(MemoTarget& memo, const Descriptor& d, const Value& value)
{
    if (!memo.file) {
        // Either extension is accepted, the one usual for the table first. The extension found,
        // not the table's version, decides whether the FoxPro layout is used.
        const char* first = m_foxPro ? ".FPT" : ".DBT";
        const char* second = m_foxPro ? ".DBT" : ".FPT";
        memo.path = platform::MappedFile::FindCompanion(m_path, first);
        std::string extension = first;
        if (memo.path.empty()) {
            memo.path = platform::MappedFile::FindCompanion(m_path, second);
            extension = second;
        }
        if (memo.path.empty())
            throw EngineError(wm::MemoFileMissing(fs::path(m_path).stem().string() + first));
        memo.file.emplace(memo.path);
        platform::MappedFile header(memo.path);
        if (header.Size() < 24)
            throw FormatError(FileName(memo.path), 0, messages::kWriterMemoHeaderTooShort);
        const uint8_t* h = header.Data();
        if (platform::UpperAscii(extension) == ".FPT") {
            memo.layout = MemoTarget::Layout::FoxPro;
            memo.nextFree = LoadBigU32(h);
            memo.blockSize = LoadBigU16(h + 6);
        } else if (m_version == 0x83 || h[16] == 0x03) {
            memo.layout = MemoTarget::Layout::Dbase3;
            memo.nextFree = LoadU32(h);
            memo.blockSize = 512;
        } else {
            memo.layout = MemoTarget::Layout::Dbase4;
            memo.nextFree = LoadU32(h);
            memo.blockSize = LoadU16(h + 20);
        }
        if (memo.blockSize == 0)
            memo.blockSize = 512;
        // A next-free pointer short of the end of the file would overwrite memos; the end is always free.
        const uint64_t endBlock = (header.Size() + memo.blockSize - 1) / memo.blockSize;
        if (memo.nextFree < endBlock)
            memo.nextFree = static_cast<uint32_t>(endBlock);
    }
    const std::string data = value.type == ValueType::String ? m_codePage->FromUtf8(value.text) : value.text;
    std::vector<uint8_t> bytes;
    switch (memo.layout) {
    case MemoTarget::Layout::Dbase3:
        bytes.assign(data.begin(), data.end());
        bytes.push_back(0x1A);
        bytes.push_back(0x1A);
        break;
    case MemoTarget::Layout::Dbase4:
        bytes = {0xFF, 0xFF, 0x08, 0x00, 0, 0, 0, 0};
        // This length counts the 8 bytes of the head, while the FoxPro one below does not: 600
        // bytes of data are stored as 608 here and as 600 there.
        StoreU32(bytes.data() + 4, static_cast<uint32_t>(data.size() + 8));
        bytes.insert(bytes.end(), data.begin(), data.end());
        break;
    case MemoTarget::Layout::FoxPro:
        bytes.assign(8, 0);
        StoreBigU32(bytes.data(), d.type == 'M' ? 1u : (d.type == 'P' ? 0u : 2u));
        StoreBigU32(bytes.data() + 4, static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        break;
    }
    const uint64_t blocks = (bytes.size() + memo.blockSize - 1) / memo.blockSize;
    bytes.resize(blocks * memo.blockSize, 0);
    const uint64_t block = memo.nextFree;
    if (block + blocks > UINT32_MAX)
        throw EngineError(wm::BlockFull(FileName(memo.path)));
    memo.file->Write(block * memo.blockSize, bytes);
    memo.nextFree = static_cast<uint32_t>(block + blocks);
    uint8_t header[4];
    if (memo.layout == MemoTarget::Layout::FoxPro)
        StoreBigU32(header, memo.nextFree);
    else
        StoreU32(header, memo.nextFree);
    memo.file->Write(0, header, 4);
    return block;
}

void DbaseWriter::WriteHeaderDate(platform::FileReplacement& table) const
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so the year 2024 is stored as 124 and January as
    // 1.
    const uint8_t date[3] = {static_cast<uint8_t>(local.tm_year), static_cast<uint8_t>(local.tm_mon + 1),
                             static_cast<uint8_t>(local.tm_mday)};
    table.Write(1, date, 3);
}

void DbaseWriter::CommitWith(platform::FileReplacement& table, MemoTarget& memo)
{
    WriteHeaderDate(table);
    std::vector<platform::FileReplacement*> files;
    // The memo file has to come before the table: a table put in place first could name blocks its
    // memo file does not have yet.
    if (memo.file)
        files.push_back(&*memo.file);
    files.push_back(&table);
    platform::FileReplacement::CommitAll(files);
}

// Starts from the stored bytes and encodes just the changed columns over them, so the other fields
// and the mark byte keep their content. With a 296-byte header and 50-byte records, physical
// record 3 is written at 296 + 150 = 446.
uint32_t DbaseWriter::Update(uint32_t record, uint32_t /*position*/, const std::vector<Value>& values,
                             const std::vector<uint8_t>& changed)
{
    const uint32_t physical = PhysicalRecord(record);
    const uint64_t at = m_headerLength + static_cast<uint64_t>(physical) * m_recordLength;
    const ByteView file(m_file.Data(), m_file.Size(), m_fileName);
    const uint8_t* stored = file.At(at, m_recordLength, messages::kRecordPart);
    std::vector<uint8_t> bytes(stored, stored + m_recordLength);
    MemoTarget memo;
    for (size_t c = 0; c < values.size() && c < changed.size(); ++c) {
        if (!changed[c])
            continue;
        const Descriptor& d = ColumnDescriptor(c);
        Encode(d, values[c], bytes.data() + d.offset, memo);
    }
    platform::FileReplacement table(m_path);
    table.Write(at, bytes);
    CommitWith(table, memo);
    return record;
}

uint32_t DbaseWriter::Insert(uint32_t /*position*/, const std::vector<Value>& values)
{
    std::vector<uint8_t> bytes(m_recordLength, ' ');
    // Fields without a reader column get their empty form here too; the blanks of the buffer would
    // not mean empty in a binary field.
    for (const Descriptor& d : m_descriptors)
        EncodeEmpty(d, bytes.data() + d.offset);
    MemoTarget memo;
    std::vector<std::pair<uint32_t, uint32_t>> counters; // descriptor offset in the header, next value
    for (size_t c = 0; c < values.size(); ++c) {
        const Descriptor& d = ColumnDescriptor(c);
        Value v = values[c];
        // Autoincrement fields take the next number the header keeps, unless a value was given.
        const bool level7Counter = m_level7 && d.type == '+';
        const bool foxCounter = m_visualFoxPro && d.type == 'I' && (d.flags & 0x0C) == 0x0C;
        if (level7Counter || foxCounter) {
            const uint32_t counterAt = d.descriptorOffset + (level7Counter ? 0x2A : 0x13);
            const ByteView file(m_file.Data(), m_file.Size(), m_fileName);
            const uint32_t next = file.U32(counterAt, messages::kHeaderPart);
            const uint32_t stepBy =
                foxCounter ? std::max<uint32_t>(1, file.U8(d.descriptorOffset + 0x17, messages::kHeaderPart))
                           : 1;
            // With next at 7 and a step of 1, a null value stores 7 and leaves 8 in the header. A
            // given 20 is kept and leaves 21; a given 3 is kept and leaves 8, so the counter does
            // not fall back.
            if (v.IsNull()) {
                v.type = ValueType::Integer;
                v.integer = next;
            }
            counters.emplace_back(counterAt,
                                  static_cast<uint32_t>(std::max<int64_t>(next, v.integer) + stepBy));
        }
        Encode(d, v, bytes.data() + d.offset, memo);
    }
    platform::FileReplacement table(m_path);
    const uint64_t at = m_headerLength + static_cast<uint64_t>(m_physicalCount) * m_recordLength;
    // The end mark follows the new record directly, and Truncate drops whatever the file held
    // beyond it.
    bytes.push_back(0x1A);
    table.Write(at, bytes);
    table.Truncate(at + bytes.size());
    uint8_t count[4];
    StoreU32(count, m_physicalCount + 1);
    table.Write(4, count, 4);
    for (const auto& [offset, next] : counters) {
        uint8_t value[4];
        StoreU32(value, next);
        table.Write(offset, value, 4);
    }
    CommitWith(table, memo);
    // The new record stands last, so its number is the count of live records before it: 3 when
    // physical records 0, 2 and 3 are live.
    return static_cast<uint32_t>(m_live.size());
}

// The fields and memos stay in the files; the '*' makes ReadLayout leave the record out of m_live.
// The header's count still includes it, as it keeps its place.
void DbaseWriter::Delete(uint32_t record)
{
    const uint32_t physical = PhysicalRecord(record);
    const uint64_t at = m_headerLength + static_cast<uint64_t>(physical) * m_recordLength;
    platform::FileReplacement table(m_path);
    const uint8_t mark = '*';
    table.Write(at, &mark, 1);
    MemoTarget none;
    CommitWith(table, none);
}

} // namespace tabwell::data::dbase
