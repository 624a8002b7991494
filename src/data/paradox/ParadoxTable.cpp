#include "data/paradox/ParadoxTable.h"

#include "data/paradox/ParadoxIndexFile.h"
#include "data/paradox/ParadoxMessages.h"
#include "data/paradox/ParadoxValues.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/MappedFile.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace tabwell::data::paradox {

namespace {

constexpr size_t kMaxTextCharacters = 255;
constexpr uint32_t kBlockHeaderSize = 6;
// Blocks of the chain walked at open: a table of up to 64 blocks (64 KB in 1 KB blocks, 256 KB in 4 KB ones)
// is checked whole as it opens, a bigger one costs no more than these block headers.
constexpr size_t kEagerBlocks = 64;
// Headers take what their contents need, or that rounded up to 2 KB units.
constexpr uint32_t kHeaderUnit = 2048;

bool Zero4(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v == 0;
}

bool Zero8(const uint8_t* p)
{
    return LoadWord(p) == 0;
}
std::string VersionText(uint8_t id)
{
    if (id <= 3)
        return "3.0";
    if (id == 4)
        return "3.5";
    if (id <= 9)
        return "4.0";
    if (id <= 11)
        return "5.0";
    return "7";
}

// Binary order for the 'ascii' drivers (DOS and ANSI), the international order for every other driver.
SortOrder SortOrderOf(const std::string& name, uint8_t code)
{
    if (!name.empty()) {
        const std::string upper = platform::UpperAscii(name);
        return (upper == "ASCII" || upper == "DBWINUS0") ? SortOrder::Binary : SortOrder::International;
    }
    return (code == 0x00 || code == 0x4C) ? SortOrder::Binary : SortOrder::International;
}

std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

ParadoxTable::ParadoxTable(ParadoxFiles files, const OpenOptions& options) : m_files(std::move(files))
{
    m_header = ParseParadoxHeader(m_files.table);
    if (m_header.fileType != 0 && m_header.fileType != 2)
        m_files.table.Fail(0x04, messages::NotATable(m_header.fileType));

    int codePage = options.codePageOverride != 0 ? options.codePageOverride : m_header.codePage;
    m_codePage = codePage != 0 ? platform::CodePage::Find(codePage) : nullptr;
    if (!m_codePage)
        m_codePage = &platform::CodePage::Default();

    if (m_header.Encrypted())
        CheckPassword(options);

    m_info.format = "Paradox";
    m_info.version = VersionText(m_header.versionId);
    m_info.versionCode = m_header.versionId;
    m_info.codePage = m_codePage->Number();
    m_info.codePageStated = m_header.codePage != 0 && platform::CodePage::Find(m_header.codePage) != nullptr;
    m_info.sortOrderName = m_header.sortOrderName;
    m_info.sortOrder = SortOrderOf(m_header.sortOrderName, m_header.sortOrderCode);
    m_info.headerRecordCount = m_header.numRecords;
    m_info.keyed = m_header.fileType == 0 && m_header.primaryKeyFields > 0;
    m_info.encrypted = m_header.Encrypted();

    BuildFields();
    StartBlockMap();
    if (m_files.blob)
        m_blob.emplace(*m_files.blob, m_scrambler);
    BuildIndexes(m_files.indexes);
}

ParadoxTable::~ParadoxTable() = default;

std::unique_ptr<TableSource> ParadoxTable::Clone() const
{
    std::unique_ptr<ParadoxTable> copy(new ParadoxTable(*this));
    // A chain walked to its end is never added to again, so the copies share its map; one still to be
    // walked goes on in each copy on its own.
    if (m_nextBlock != 0)
        copy->m_blocks = std::make_shared<std::vector<Block>>(*m_blocks);
    return copy;
}

void ParadoxTable::CheckPassword(const OpenOptions& options)
{
    const std::string& table = m_files.table.Name();
    std::optional<std::string> password;
    if (options.passwords)
        password = options.passwords(table);
    if (!password || password->empty())
        throw EngineError(platform::messages::PasswordRequired(table));
    // Paradox stores the checksum of the password in the table's code page; a password typed in plain
    // ASCII is the same in both.
    const std::string encoded = m_codePage->FromUtf8(*password);
    if (Scrambler::PasswordChecksum(encoded) != m_header.encryptionKey &&
        Scrambler::PasswordChecksum(*password) != m_header.encryptionKey)
        throw EngineError(platform::messages::WrongPassword(table));
    m_scrambler.emplace(m_header.encryptionKey);
}

void ParadoxTable::BuildFields()
{
    m_fields.reserve(m_header.fields.size());
    m_types.reserve(m_header.fields.size());
    for (size_t i = 0; i < m_header.fields.size(); ++i) {
        const auto& d = m_header.fields[i];
        FieldDef f;
        f.name = m_codePage->ToUtf8(d.rawName);
        f.kind = KindOf(d.type);
        f.typeChar = TypeLetter(d.type);
        f.fieldNo = static_cast<int>(i) + 1;
        f.length = d.width;
        f.offset = d.offset;
        switch (f.kind) {
        case FieldKind::String:
        case FieldKind::Bytes:
            f.size = d.size;
            break;
        case FieldKind::BCD:
            f.size = d.size;
            f.decimals = d.size;
            break;
        case FieldKind::Memo:
        case FieldKind::Blob:
        case FieldKind::Graphic:
            f.size = static_cast<uint16_t>(d.width - kBlobPointerSize);
            break;
        default:
            f.size = 0;
            break;
        }
        m_layouts.push_back(Layout{f.offset, f.length, d.type});
        m_fields.push_back(std::move(f));
        m_types.push_back(d.type);
    }
}

void ParadoxTable::StartBlockMap()
{
    // A truncated last block still counts; what it holds is checked when the walk reaches it.
    const uint64_t dataBytes = m_files.table.Size() - m_header.headerSize;
    m_physicalBlocks = (dataBytes + m_header.blockSize - 1) / m_header.blockSize;
    // A header size beyond what the header holds puts every block out of place, so the blocks would read
    // stale bytes as records. It shows as a header padded by a whole 2 KB unit or more whose blocks (0x0C)
    // no longer fit behind it. A file merely cut short keeps its header and fails where the walk meets the
    // cut.
    if (m_header.fileBlocks > m_physicalBlocks && m_header.headerSize >= m_header.usedSize + kHeaderUnit)
        m_files.table.Fail(0x02, messages::HeaderSizePastHeader(m_header.headerSize, m_header.usedSize,
                                                                m_header.fileBlocks));
    m_visited.assign(static_cast<size_t>(std::min<uint64_t>(m_physicalBlocks, 65535)) + 1, false);
    m_blocks->reserve(m_visited.size() - 1);
    m_nextBlock = m_header.firstBlock;
    // Most tables are walked whole here and so report a broken chain at open; a big one costs only its
    // first blocks until a record past them or the count is needed.
    WalkChain(UINT64_MAX, kEagerBlocks);
}

void ParadoxTable::WalkChain(uint64_t records, size_t blocks) const
{
    const ByteView& file = m_files.table;
    const uint64_t blockSize = m_header.blockSize;
    const uint64_t dataStart = m_header.headerSize;
    for (; m_nextBlock != 0 && m_recordCount < records && blocks > 0; --blocks) {
        const uint16_t number = m_nextBlock;
        const uint16_t previous = m_previousBlock;
        if (number > m_physicalBlocks)
            file.Fail(previous == 0 ? 0x0E : dataStart + (previous - 1) * blockSize,
                      messages::BlockOutside(number, m_physicalBlocks));
        if (m_visited[number])
            file.Fail(dataStart + (previous - 1) * blockSize, messages::ChainLoop(number));

        const uint64_t offset = dataStart + (static_cast<uint64_t>(number) - 1) * blockSize;
        // The chain mostly runs in file order: fetch the headers a few blocks ahead while this one is read.
        constexpr uint64_t kPrefetchBlocks = 8;
        if (number + kPrefetchBlocks <= m_physicalBlocks &&
            offset + kPrefetchBlocks * blockSize < file.Size())
            __builtin_prefetch(file.Data() + offset + kPrefetchBlocks * blockSize);
        uint64_t available = std::min<uint64_t>(blockSize, file.Size() - offset);
        std::array<uint8_t, Scrambler::kChunkSize> plain{};
        const uint8_t* head = nullptr;
        if (m_scrambler) {
            available -= available % Scrambler::kChunkSize;
            if (available == 0)
                file.Fail(offset, messages::BlockTruncated(number));
            m_scrambler->DecodeBlockChunk(file.Data() + offset, plain.data(), number, 0);
            head = plain.data();
        } else {
            if (available < kBlockHeaderSize)
                file.Fail(offset, messages::BlockTruncated(number));
            head = file.Data() + offset;
        }
        const uint16_t next = LoadU16(head);
        const auto addDataSize = static_cast<int16_t>(LoadU16(head + 4));

        uint64_t held = 0;
        if (addDataSize >= 0) {
            held = static_cast<uint64_t>(addDataSize) / m_header.recordSize + 1;
            const uint64_t end = kBlockHeaderSize + held * m_header.recordSize;
            if (end > blockSize)
                file.Fail(offset + 4, messages::RecordsPastBlockEnd(number));
            if (end > available)
                file.Fail(offset, messages::BlockTruncated(number));
        }
        // Only a block that passed every check joins the map, so a fault stays where the walk stopped.
        m_visited[number] = true;
        if (held > 0) {
            Block block;
            block.offset = offset;
            block.firstRecord = m_recordCount;
            block.records = static_cast<uint32_t>(held);
            block.number = number;
            if (m_blocks->empty())
                m_uniformRecords = block.records;
            else if (m_blocks->back().records != m_uniformRecords)
                m_uniform = false;
            m_blocks->push_back(block);
            m_recordCount += static_cast<uint32_t>(held);
        }
        m_previousBlock = number;
        m_nextBlock = next;
    }
}

uint32_t ParadoxTable::RecordCount() const
{
    WalkChain(UINT64_MAX, SIZE_MAX);
    return m_recordCount;
}

void ParadoxTable::VerifyRecordCount() const
{
    const uint32_t found = RecordCount();
    if (found != m_header.numRecords)
        m_files.table.Fail(0x06, messages::RecordCountMismatch(m_header.numRecords, found));
}

bool ParadoxTable::HasRecord(uint32_t n)
{
    if (n >= m_recordCount)
        WalkChain(uint64_t{n} + 1, SIZE_MAX);
    return n < m_recordCount;
}

void ParadoxTable::BuildIndexes(const std::vector<ByteView>& indexFiles)
{
    if (m_info.keyed) {
        IndexDef primary;
        primary.primary = true;
        primary.unique = true;
        for (int i = 0; i < m_header.primaryKeyFields; ++i) {
            primary.fields.push_back(i);
            if (i > 0)
                primary.fieldNames += ';';
            primary.fieldNames += m_fields[static_cast<size_t>(i)].name;
        }
        primary.file = m_files.table.Name();
        m_indexes.push_back(std::move(primary));
    }

    // Secondary indexes: an index file that is damaged or does not fit this table is listed by its file name
    // as unusable, with the reason, so the table itself still opens and only choosing that index fails. An
    // order is computed from the records when chosen, never from the file.
    for (const ByteView& file : indexFiles) {
        IndexDef index;
        index.file = file.Name();
        index.name = FileName(file.Name());
        try {
            ReadSecondaryIndex(file, m_header, m_info.keyed, m_fields, *m_codePage, index);
        } catch (const FormatError& e) {
            index.fields.clear();
            index.fieldNames.clear();
            index.unusable = e.what();
        }
        m_indexes.push_back(std::move(index));
    }
}

size_t ParadoxTable::FindBlock(uint32_t n)
{
    if (m_uniform && m_uniformRecords > 0) {
        const size_t block = n / m_uniformRecords;
        if (block < m_blocks->size())
            return m_currentBlock = block;
    }
    const Block& current = (*m_blocks)[m_currentBlock];
    if (n >= current.firstRecord && n - current.firstRecord < current.records)
        return m_currentBlock;
    if (m_currentBlock + 1 < m_blocks->size()) {
        const Block& following = (*m_blocks)[m_currentBlock + 1];
        if (n >= following.firstRecord && n - following.firstRecord < following.records)
            return m_currentBlock = m_currentBlock + 1;
    }
    auto it = std::upper_bound(m_blocks->begin(), m_blocks->end(), n,
                               [](uint32_t value, const Block& b) { return value < b.firstRecord; });
    m_currentBlock = static_cast<size_t>(it - m_blocks->begin()) - 1;
    return m_currentBlock;
}

const uint8_t* ParadoxTable::BlockRecords(size_t block)
{
    const Block& b = (*m_blocks)[block];
    const uint8_t* raw = m_files.table.Data() + b.offset;
    if (!m_scrambler)
        return raw + kBlockHeaderSize;
    if (m_decodedBlock != block) {
        const uint64_t used = kBlockHeaderSize + static_cast<uint64_t>(b.records) * m_header.recordSize;
        const uint64_t chunks = (used + Scrambler::kChunkSize - 1) / Scrambler::kChunkSize;
        m_decoded.resize(chunks * Scrambler::kChunkSize);
        for (uint64_t c = 0; c < chunks; ++c)
            m_scrambler->DecodeBlockChunk(raw + c * Scrambler::kChunkSize,
                                          m_decoded.data() + c * Scrambler::kChunkSize, b.number,
                                          static_cast<uint32_t>(c));
        m_decodedBlock = block;
    }
    return m_decoded.data() + kBlockHeaderSize;
}

const uint8_t* ParadoxTable::Record(uint32_t n)
{
    if (n >= m_recordCount) {
        WalkChain(uint64_t{n} + 1, SIZE_MAX);
        if (n >= m_recordCount)
            return nullptr;
    }
    const size_t block = FindBlock(n);
    const size_t at = static_cast<size_t>(n - (*m_blocks)[block].firstRecord) * m_header.recordSize;
    // Scans read the records in order: the bytes a few records on are fetched while this one is read. An
    // index order jumps about the file, where that would only fetch what no one reads.
    constexpr size_t kPrefetchRecords = 4;
    const bool scanning = n == m_lastRecord + 1;
    m_lastRecord = n;
    const uint64_t ahead =
        (*m_blocks)[block].offset + kBlockHeaderSize + at + kPrefetchRecords * m_header.recordSize;
    if (scanning && !m_scrambler && ahead + 64 < m_files.table.Size()) {
        __builtin_prefetch(m_files.table.Data() + ahead);
        __builtin_prefetch(m_files.table.Data() + ahead + 64);
    }
    return BlockRecords(block) + at;
}

void ParadoxTable::Prefetch(uint32_t n) const
{
    // Only where the record's block is known without a search and its bytes are the file's own.
    if (m_scrambler || !m_uniform || m_uniformRecords == 0 || n >= m_recordCount)
        return;
    const Block& b = (*m_blocks)[n / m_uniformRecords];
    const uint64_t at =
        b.offset + kBlockHeaderSize + static_cast<uint64_t>(n - b.firstRecord) * m_header.recordSize;
    for (uint64_t line = 0; line < uint64_t{m_header.recordSize} + 64 && at + line < m_files.table.Size();
         line += 64)
        __builtin_prefetch(m_files.table.Data() + at + line);
}

void ParadoxTable::PrefetchLookup(uint32_t n) const
{
    if (m_uniform && m_uniformRecords > 0 && n < m_recordCount)
        __builtin_prefetch(&(*m_blocks)[n / m_uniformRecords]);
}

bool ParadoxTable::ReadBlob(const uint8_t* value, uint16_t width, uint8_t type, size_t maxBytes,
                            std::string& out)
{
    out.clear();
    const uint8_t* pointer = value + width - kBlobPointerSize;
    const uint32_t where = LoadU32(pointer);
    const uint32_t length = LoadU32(pointer + 4);
    if (length == 0)
        return false;
    const size_t leader = width - kBlobPointerSize;
    const size_t skip = type == fieldtype::kGraphic ? kGraphicPrefix : 0;
    const size_t wanted = maxBytes > SIZE_MAX - skip ? SIZE_MAX : maxBytes + skip;
    if (length <= leader) {
        out.assign(reinterpret_cast<const char*>(value), std::min<size_t>(length, wanted));
    } else {
        if (!m_blob)
            throw IoError(platform::messages::CannotOpenFile(m_files.blobName, messages::kBlobFileMissing),
                          m_files.blobName);
        m_blob->Read(where, length, wanted, out);
    }
    // Graphics start with an 8-byte prefix (type word and length) in front of the picture.
    if (skip > 0)
        out.erase(0, std::min(skip, out.size()));
    return true;
}

void ParadoxTable::Read(const uint8_t* record, int field, Value& out)
{
    const auto index = static_cast<size_t>(field);
    const FieldDef& f = m_fields[index];
    const uint8_t* p = record + f.offset;
    const uint8_t type = m_types[index];
    switch (type) {
    case fieldtype::kAlpha: {
        const size_t len = strnlen(reinterpret_cast<const char*>(p), f.length);
        if (len == 0)
            return out.SetNull();
        out.type = ValueType::String;
        out.text.clear();
        m_codePage->AppendUtf8(p, len, out.text);
        return;
    }
    case fieldtype::kBytes:
        if (AllZero(p, f.length))
            return out.SetNull();
        out.type = ValueType::Bytes;
        out.text.assign(reinterpret_cast<const char*>(p), f.length);
        return;
    case fieldtype::kLogical:
        if (p[0] == 0)
            return out.SetNull();
        out.type = ValueType::Boolean;
        out.integer = DecodeLogical(p[0]) ? 1 : 0;
        return;
    case fieldtype::kBcd:
        if (IsBcdNull(p))
            return out.SetNull();
        out.type = ValueType::Float;
        out.real = DecodeBcd(p);
        return;
    default:
        break;
    }
    if (IsBlobType(type)) {
        if (!ReadBlob(p, f.length, type, SIZE_MAX, m_blobBytes))
            return out.SetNull();
        out.text.clear();
        if (type == fieldtype::kMemo) {
            out.type = ValueType::String;
            m_codePage->AppendUtf8(reinterpret_cast<const uint8_t*>(m_blobBytes.data()), m_blobBytes.size(),
                                   out.text);
        } else {
            out.type = ValueType::Bytes;
            out.text = m_blobBytes;
        }
        return;
    }

    // The fixed-width numbers, dates and times: all bytes zero is blank.
    if (AllZero(p, f.length))
        return out.SetNull();
    switch (type) {
    case fieldtype::kShort:
        out.type = ValueType::Integer;
        out.integer = DecodeShort(p);
        return;
    case fieldtype::kLong:
    case fieldtype::kAutoIncrement:
        out.type = ValueType::Integer;
        out.integer = DecodeLong(p);
        return;
    case fieldtype::kCurrency:
    case fieldtype::kNumber:
        out.type = ValueType::Float;
        out.real = DecodeDouble(p);
        return;
    case fieldtype::kDate:
        out.type = ValueType::Date;
        out.dateTime = {DecodeLong(p), 0};
        return;
    case fieldtype::kTime:
        out.type = ValueType::Time;
        out.dateTime = {0, DecodeLong(p)};
        return;
    case fieldtype::kTimestamp:
        if (!DecodeTimestamp(p, out.dateTime))
            return out.SetNull();
        out.type = ValueType::DateTime;
        return;
    default:
        return out.SetNull();
    }
}

bool ParadoxTable::IsNull(const uint8_t* record, int field)
{
    const auto index = static_cast<size_t>(field);
    const FieldDef& f = m_fields[index];
    const uint8_t* p = record + f.offset;
    const uint8_t type = m_types[index];
    switch (type) {
    case fieldtype::kAlpha:
    case fieldtype::kLogical:
        return p[0] == 0;
    case fieldtype::kBcd:
        return IsBcdNull(p);
    case fieldtype::kTimestamp: {
        platform::DateTime ignored;
        return AllZero(p, f.length) || !DecodeTimestamp(p, ignored);
    }
    default:
        break;
    }
    if (IsBlobType(type))
        return LoadU32(p + f.length - kBlobPointerSize + 4) == 0;
    return AllZero(p, f.length);
}

void ParadoxTable::AppendText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                              std::string& out)
{
    AppendPutText(record, field, fs, out);
}

char* ParadoxTable::PutText(const uint8_t* record, int field, const platform::FormatSettings& fs, char* out)
{
    const Layout& f = m_layouts[static_cast<size_t>(field)];
    const uint8_t* p = record + f.offset;
    const uint8_t type = f.type;
    switch (type) {
    case fieldtype::kAlpha:
        // At most 255 bytes, so never more than 255 characters.
        return m_codePage->PutUtf8(p, TextLength(p, f.length), out);
    case fieldtype::kShort:
        return (p[0] | p[1]) ? platform::PutInteger(out, DecodeShort(p)) : out;
    case fieldtype::kLong:
    case fieldtype::kAutoIncrement:
        return Zero4(p) ? out : platform::PutInteger(out, DecodeLong(p));
    case fieldtype::kCurrency:
    case fieldtype::kNumber:
        return Zero8(p) ? out : platform::PutFloat(out, DecodeDouble(p), fs);
    case fieldtype::kDate:
        return Zero4(p) ? out : platform::PutDate(out, DecodeLong(p), fs);
    case fieldtype::kTime:
        return Zero4(p) ? out : platform::PutTime(out, DecodeLong(p), fs);
    case fieldtype::kTimestamp: {
        platform::DateTime dt;
        if (!Zero8(p) && DecodeTimestamp(p, dt))
            return platform::PutDateTime(out, dt, fs);
        return out;
    }
    case fieldtype::kLogical:
        return p[0] != 0 ? platform::PutBoolean(out, DecodeLogical(p[0])) : out;
    case fieldtype::kBcd:
        return IsBcdNull(p) ? out : platform::PutFloat(out, DecodeBcd(p), fs);
    case fieldtype::kBytes:
        return AllZero(p, f.length) ? out : PutRawBytes(p, f.length, out);
    case fieldtype::kMemo: {
        // Enough bytes for 255 characters in any code page, cut after decoding.
        if (!ReadBlob(p, f.length, type, 4 * kMaxTextCharacters, m_blobBytes))
            return out;
        m_textScratch.clear();
        m_codePage->AppendUtf8(reinterpret_cast<const uint8_t*>(m_blobBytes.data()), m_blobBytes.size(),
                               m_textScratch);
        return PutCopy(platform::Utf8Left(m_textScratch, kMaxTextCharacters), out);
    }
    default:
        if (IsBlobType(type) && ReadBlob(p, f.length, type, kMaxTextCharacters, m_blobBytes))
            return PutRawBytes(reinterpret_cast<const uint8_t*>(m_blobBytes.data()), m_blobBytes.size(), out);
        return out;
    }
}

namespace {

ByteView ViewOf(const platform::MappedFile& file)
{
    return ByteView(file.Data(), file.Size(), file.Path());
}

// The mapped files come first, so they are in place before the reader over their bytes is built and are
// unmapped only after it is gone.
struct MappedParadoxFiles
{
    platform::MappedFile table;
    platform::MappedFile blob;
    std::vector<platform::MappedFile> indexes;
    ParadoxFiles views;

    explicit MappedParadoxFiles(const std::string& path)
    {
        table = platform::MappedFile(path);
        views.table = ViewOf(table);

        views.blobName = platform::MappedFile::FindCompanion(path, ".MB");
        if (views.blobName.empty()) {
            views.blobName =
                (std::filesystem::path(path).parent_path() / std::filesystem::path(path).stem()).string() +
                ".MB";
        } else {
            try {
                blob = platform::MappedFile(views.blobName);
                views.blob = ViewOf(blob);
            } catch (const IoError&) {
                // Unreadable counts as missing: only the blob fields that need it fail.
            }
        }

        for (const std::string& indexPath : FindIndexFiles(path)) {
            try {
                indexes.emplace_back(indexPath);
            } catch (const IoError&) {
                continue;
            }
        }
        for (const auto& index : indexes)
            views.indexes.push_back(ViewOf(index));
    }
};

class ParadoxTableFile : private MappedParadoxFiles, public ParadoxTable
{
public:
    ParadoxTableFile(const std::string& path, const OpenOptions& options)
        : MappedParadoxFiles(path), ParadoxTable(views, options)
    {
    }

    void CheckFiles() const override
    {
        table.CheckWhole();
        blob.CheckWhole();
        for (const auto& index : indexes)
            index.CheckWhole();
    }
};

} // namespace

std::unique_ptr<TableSource> OpenParadoxTable(const std::string& path, const OpenOptions& options)
{
    return std::make_unique<ParadoxTableFile>(path, options);
}

} // namespace tabwell::data::paradox
