#include "data/paradox/ParadoxReader.h"

#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace tabwell::data::paradox {

namespace {

constexpr size_t kMaxTextCharacters = 255;
constexpr int64_t kMsPerDay = 86400000;
constexpr size_t kBlobPointerSize = 10;
constexpr size_t kGraphicPrefix = 8;
constexpr uint32_t kBlockHeaderSize = 6;
// Blocks of the chain walked at open: a table of up to 64 blocks (64 KB in 1 KB blocks, 256 KB in 4 KB ones)
// is checked whole as it opens, a bigger one costs no more than these block headers.
constexpr size_t kEagerBlocks = 64;
// Headers take what their contents need, or that rounded up to 2 KB units.
constexpr uint32_t kHeaderUnit = 2048;

bool AllZero(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

bool Zero4(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v == 0;
}

bool Zero8(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v == 0;
}

// The length of an alpha value: up to its first NUL, looked for eight bytes at a time.
size_t TextLength(const uint8_t *p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, sizeof v);
        // The lowest byte flagged here is the first zero byte.
        const uint64_t zeros = (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
        if (zeros != 0)
            return i + static_cast<size_t>(std::countr_zero(zeros) / 8);
    }
    while (i < n && p[i] != 0)
        ++i;
    return i;
}

// Numbers in records are big-endian with the sign bit flipped, so that a bytewise compare sorts them.
int16_t DecodeShort(const uint8_t *p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(((p[0] << 8) | p[1]) ^ 0x8000));
}

int32_t DecodeLong(const uint8_t *p)
{
    uint32_t v = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                 (static_cast<uint32_t>(p[2]) << 8) | p[3];
    return static_cast<int32_t>(v ^ 0x80000000u);
}

// Doubles: positive values have the top bit set, negative ones are stored with all 64 bits inverted.
double DecodeDouble(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    if (v & 0x8000000000000000ull)
        v &= 0x7FFFFFFFFFFFFFFFull;
    else
        v = ~v;
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// BCD: byte 0 holds the sign (bit 7 set = positive) and the number of decimals (bits 0-5); 32 digits
// follow, high nibble first, complemented for negative numbers. Writers going through a double leave junk
// in the last digits, nibbles above 9 included, so nothing is rejected and the value goes through a double.
bool IsBcdNull(const uint8_t *p)
{
    // Also empty: only the decimal count with sign and marker bits clear and no digit set.
    return p[0] == 0 || ((p[0] & 0xC0) == 0 && AllZero(p + 1, 16));
}

double DecodeBcd(const uint8_t *p)
{
    const bool negative = (p[0] & 0x80) == 0;
    const unsigned scale = std::min(p[0] & 0x3Fu, 32u);
    // Two halves of 16 digits each fit a 64-bit integer exactly; long double keeps 19 digits for the sum.
    uint64_t halves[2] = {0, 0};
    for (int i = 0; i < 32; ++i) {
        unsigned nibble = (i % 2 == 0) ? (p[1 + i / 2] >> 4) : (p[1 + i / 2] & 0x0F);
        if (negative)
            nibble ^= 0x0F;
        halves[i / 16] = halves[i / 16] * 10 + nibble;
    }
    long double digits = static_cast<long double>(halves[0]) * 1e16L + static_cast<long double>(halves[1]);
    if (scale > 0)
        digits /= std::pow(10.0L, static_cast<long double>(scale));
    const auto value = static_cast<double>(digits);
    return negative ? -value : value;
}

// A timestamp is milliseconds since day 0 of the date count; day and time of day come apart by floor
// division, so that times before day 0 still lie within a day.
bool DecodeTimestamp(const uint8_t *p, platform::DateTime &out)
{
    const double ms = DecodeDouble(p);
    if (!std::isfinite(ms) || std::fabs(ms) > 1.0e17)
        return false;
    // Rounded half away from zero, as llround does; the cut to an integer and the rest are exact here.
    auto total = static_cast<int64_t>(ms);
    const double fraction = ms - static_cast<double>(total);
    if (fraction >= 0.5)
        ++total;
    else if (fraction <= -0.5)
        --total;
    int64_t day = total / kMsPerDay;
    int64_t rest = total % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    out.day = static_cast<int32_t>(day);
    out.ms = static_cast<int32_t>(rest);
    return true;
}

// Raw bytes as characters, each byte one Latin-1 character, as the generic text form does.
char *PutRawBytes(const uint8_t *p, size_t n, char *out)
{
    for (size_t i = 0; i < n && i < kMaxTextCharacters; ++i) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

FieldKind KindOf(uint8_t type)
{
    switch (type) {
    case fieldtype::kAlpha:
        return FieldKind::String;
    case fieldtype::kDate:
        return FieldKind::Date;
    case fieldtype::kShort:
        return FieldKind::SmallInt;
    case fieldtype::kLong:
    case fieldtype::kAutoIncrement:
        return FieldKind::Integer;
    case fieldtype::kCurrency:
        return FieldKind::Currency;
    case fieldtype::kNumber:
        return FieldKind::Float;
    case fieldtype::kLogical:
        return FieldKind::Boolean;
    case fieldtype::kMemo:
        return FieldKind::Memo;
    case fieldtype::kGraphic:
        return FieldKind::Graphic;
    case fieldtype::kBlob:
    case fieldtype::kFormattedMemo:
    case fieldtype::kOle:
        return FieldKind::Blob;
    case fieldtype::kTime:
        return FieldKind::Time;
    case fieldtype::kTimestamp:
        return FieldKind::DateTime;
    case fieldtype::kBcd:
        return FieldKind::BCD;
    case fieldtype::kBytes:
        return FieldKind::Bytes;
    default:
        return FieldKind::Unknown;
    }
}

char TypeLetter(uint8_t type)
{
    switch (type) {
    case fieldtype::kAlpha:
        return 'A';
    case fieldtype::kDate:
        return 'D';
    case fieldtype::kShort:
        return 'S';
    case fieldtype::kLong:
        return 'I';
    case fieldtype::kCurrency:
        return '$';
    case fieldtype::kNumber:
        return 'N';
    case fieldtype::kLogical:
        return 'L';
    case fieldtype::kMemo:
        return 'M';
    case fieldtype::kBlob:
        return 'B';
    case fieldtype::kFormattedMemo:
        return 'F';
    case fieldtype::kOle:
        return 'O';
    case fieldtype::kGraphic:
        return 'G';
    case fieldtype::kTime:
        return 'T';
    case fieldtype::kTimestamp:
        return '@';
    case fieldtype::kAutoIncrement:
        return '+';
    case fieldtype::kBcd:
        return '#';
    case fieldtype::kBytes:
        return 'Y';
    default:
        return '?';
    }
}

bool IsBlobType(uint8_t type)
{
    return type == fieldtype::kMemo || type == fieldtype::kBlob || type == fieldtype::kFormattedMemo ||
           type == fieldtype::kOle || type == fieldtype::kGraphic;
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
SortOrder SortOrderOf(const std::string &name, uint8_t code)
{
    if (!name.empty()) {
        const std::string upper = platform::UpperAscii(name);
        return (upper == "ASCII" || upper == "DBWINUS0") ? SortOrder::Binary : SortOrder::International;
    }
    return (code == 0x00 || code == 0x4C) ? SortOrder::Binary : SortOrder::International;
}

std::string FileName(const std::string &path) { return std::filesystem::path(path).filename().string(); }

} // namespace

ParadoxReader::ParadoxReader(ParadoxFiles files, const OpenOptions &options) : m_files(std::move(files))
{
    m_header = ParseParadoxHeader(m_files.table);
    if (m_header.fileType != 0 && m_header.fileType != 2)
        m_files.table.Fail(0x04, "Datei ist keine Paradox-Tabelle (Dateityp " +
                                     std::to_string(m_header.fileType) + ")");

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

ParadoxReader::~ParadoxReader() = default;

std::unique_ptr<TableSource> ParadoxReader::Clone() const
{
    return std::unique_ptr<TableSource>(new ParadoxReader(*this));
}

void ParadoxReader::CheckPassword(const OpenOptions &options)
{
    const std::string &table = m_files.table.Name();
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

void ParadoxReader::BuildFields()
{
    m_fields.reserve(m_header.fields.size());
    m_types.reserve(m_header.fields.size());
    for (size_t i = 0; i < m_header.fields.size(); ++i) {
        const auto &d = m_header.fields[i];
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

void ParadoxReader::StartBlockMap()
{
    // A truncated last block still counts; what it holds is checked when the walk reaches it.
    const uint64_t dataBytes = m_files.table.Size() - m_header.headerSize;
    m_physicalBlocks = (dataBytes + m_header.blockSize - 1) / m_header.blockSize;
    // A header size beyond what the header holds puts every block out of place, so the blocks would read
    // stale bytes as records. It shows as a header padded by a whole 2 KB unit or more whose blocks (0x0C)
    // no longer fit behind it. A file merely cut short keeps its header and fails where the walk meets the
    // cut.
    if (m_header.fileBlocks > m_physicalBlocks && m_header.headerSize >= m_header.usedSize + kHeaderUnit)
        m_files.table.Fail(0x02, "Ungültige Kopflänge " + std::to_string(m_header.headerSize) +
                                     ": der Kopf belegt " + std::to_string(m_header.usedSize) +
                                     " Bytes, und für die " + std::to_string(m_header.fileBlocks) +
                                     " Blöcke, die er nennt, ist dahinter kein Platz");
    m_visited.assign(static_cast<size_t>(std::min<uint64_t>(m_physicalBlocks, 65535)) + 1, false);
    m_blocks.reserve(m_visited.size() - 1);
    m_nextBlock = m_header.firstBlock;
    // Most tables are walked whole here and so report a broken chain at open; a big one costs only its
    // first blocks until a record past them or the count is needed.
    WalkChain(UINT64_MAX, kEagerBlocks);
}

void ParadoxReader::WalkChain(uint64_t records, size_t blocks) const
{
    const ByteView &file = m_files.table;
    const uint64_t blockSize = m_header.blockSize;
    const uint64_t dataStart = m_header.headerSize;
    for (; m_nextBlock != 0 && m_recordCount < records && blocks > 0; --blocks) {
        const uint16_t number = m_nextBlock;
        const uint16_t previous = m_previousBlock;
        if (number > m_physicalBlocks)
            file.Fail(previous == 0 ? 0x0E : dataStart + (previous - 1) * blockSize,
                      "Block " + std::to_string(number) + " liegt außerhalb der Datei (" +
                          std::to_string(m_physicalBlocks) + " Blöcke)");
        if (m_visited[number])
            file.Fail(dataStart + (previous - 1) * blockSize,
                      "Die Blockkette enthält eine Schleife (Block " + std::to_string(number) + ")");

        const uint64_t offset = dataStart + (static_cast<uint64_t>(number) - 1) * blockSize;
        // The chain mostly runs in file order: fetch the headers a few blocks ahead while this one is read.
        constexpr uint64_t kPrefetchBlocks = 8;
        if (number + kPrefetchBlocks <= m_physicalBlocks &&
            offset + kPrefetchBlocks * blockSize < file.Size())
            __builtin_prefetch(file.Data() + offset + kPrefetchBlocks * blockSize);
        uint64_t available = std::min<uint64_t>(blockSize, file.Size() - offset);
        std::array<uint8_t, Scrambler::kChunkSize> plain{};
        const uint8_t *head = nullptr;
        if (m_scrambler) {
            available -= available % Scrambler::kChunkSize;
            if (available == 0)
                file.Fail(offset, "Block " + std::to_string(number) + " ist abgeschnitten");
            m_scrambler->DecodeBlockChunk(file.Data() + offset, plain.data(), number, 0);
            head = plain.data();
        } else {
            if (available < kBlockHeaderSize)
                file.Fail(offset, "Block " + std::to_string(number) + " ist abgeschnitten");
            head = file.Data() + offset;
        }
        const uint16_t next = LoadU16(head);
        const auto addDataSize = static_cast<int16_t>(LoadU16(head + 4));

        uint64_t held = 0;
        if (addDataSize >= 0) {
            held = static_cast<uint64_t>(addDataSize) / m_header.recordSize + 1;
            const uint64_t end = kBlockHeaderSize + held * m_header.recordSize;
            if (end > blockSize)
                file.Fail(offset + 4, "Block " + std::to_string(number) +
                                          ": die Datensätze reichen über das Blockende hinaus");
            if (end > available)
                file.Fail(offset, "Block " + std::to_string(number) + " ist abgeschnitten");
        }
        // Only a block that passed every check joins the map, so a fault stays where the walk stopped.
        m_visited[number] = true;
        if (held > 0) {
            Block block;
            block.offset = offset;
            block.firstRecord = m_recordCount;
            block.records = static_cast<uint32_t>(held);
            block.number = number;
            if (m_blocks.empty())
                m_uniformRecords = block.records;
            else if (m_blocks.back().records != m_uniformRecords)
                m_uniform = false;
            m_blocks.push_back(block);
            m_recordCount += static_cast<uint32_t>(held);
        }
        m_previousBlock = number;
        m_nextBlock = next;
    }
}

uint32_t ParadoxReader::RecordCount() const
{
    WalkChain(UINT64_MAX, SIZE_MAX);
    return m_recordCount;
}

void ParadoxReader::VerifyRecordCount() const
{
    const uint32_t found = RecordCount();
    if (found != m_header.numRecords)
        m_files.table.Fail(0x06, "Der Tabellenkopf nennt " + std::to_string(m_header.numRecords) +
                                     " Datensätze, die Datenblöcke enthalten " + std::to_string(found));
}

bool ParadoxReader::HasRecord(uint32_t n)
{
    if (n >= m_recordCount)
        WalkChain(uint64_t{n} + 1, SIZE_MAX);
    return n < m_recordCount;
}

void ParadoxReader::BuildIndexes(const std::vector<ByteView> &indexFiles)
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
    for (const ByteView &file : indexFiles) {
        IndexDef index;
        index.file = file.Name();
        index.name = FileName(file.Name());
        try {
            ReadSecondaryIndex(file, index);
        } catch (const FormatError &e) {
            index.fields.clear();
            index.fieldNames.clear();
            index.unusable = e.what();
        }
        m_indexes.push_back(std::move(index));
    }
}

void ParadoxReader::ReadSecondaryIndex(const ByteView &file, IndexDef &index) const
{
    const auto n = static_cast<int>(m_fields.size());
    const ParadoxHeader x = ParseParadoxHeader(file);
    const bool single = x.fileType == 3 || x.fileType == 5;
    const bool composite = x.fileType == 6 || x.fileType == 8;
    if (!single && !composite)
        file.Fail(0x04, "Datei ist keine Indextabelle (Dateityp " + std::to_string(x.fileType) + ")");

    std::vector<int> fields;
    bool descending = (x.indexFlags & 0x10) != 0;
    if (!x.fieldNumbers.empty()) {
        // The key of an index table ends in the primary key of a keyed table, or in the record
        // position ("Tup No", "Blk Num") of an unkeyed one; non-maintained indexes of keyed tables
        // use the record position as well.
        bool positional = !m_info.keyed;
        for (const auto &d : x.fields)
            positional = positional || d.rawName == "Tup No";
        const int tail = positional ? 2 : m_header.primaryKeyFields;
        const int m = x.primaryKeyFields - tail;
        if (m < 1 || static_cast<size_t>(m) > x.fieldNumbers.size())
            file.Fail(0x23, "Die " + std::to_string(x.primaryKeyFields) +
                                " Schlüsselfelder der Indextabelle passen nicht zur Tabelle");
        for (int i = 0; i < m; ++i) {
            const uint16_t entry = x.fieldNumbers[static_cast<size_t>(i)];
            if (entry & 0x8000)
                descending = true;
            fields.push_back((entry & 0x00FF) - 1);
        }
    } else {
        fields.push_back(x.indexFieldNumber - 1);
    }
    for (int f : fields) {
        if (f < 0 || f >= n)
            file.Fail(0x15, "Der Index nennt Feld " + std::to_string(f + 1) + ", die Tabelle hat " +
                                std::to_string(n) + " Felder");
    }
    if (single && fields.size() != 1)
        file.Fail(0x04, "Einfeldindex über " + std::to_string(fields.size()) + " Felder");

    index.fields = fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            index.fieldNames += ';';
        index.fieldNames += m_fields[static_cast<size_t>(fields[i])].name;
    }
    // A single-field case-sensitive index carries no name of its own: it is known by its field.
    if (composite && !x.indexName.empty())
        index.name = m_codePage->ToUtf8(x.indexName);
    else if (fields.size() == 1)
        index.name = m_fields[static_cast<size_t>(fields[0])].name;
    index.descending = descending;
    index.caseInsensitive = composite && (x.indexFlags & 0x01) != 0;
    index.unique = (x.indexFlags & 0x20) != 0;
}

size_t ParadoxReader::FindBlock(uint32_t n)
{
    if (m_uniform && m_uniformRecords > 0) {
        const size_t block = n / m_uniformRecords;
        if (block < m_blocks.size())
            return m_currentBlock = block;
    }
    const Block &current = m_blocks[m_currentBlock];
    if (n >= current.firstRecord && n - current.firstRecord < current.records)
        return m_currentBlock;
    if (m_currentBlock + 1 < m_blocks.size()) {
        const Block &following = m_blocks[m_currentBlock + 1];
        if (n >= following.firstRecord && n - following.firstRecord < following.records)
            return m_currentBlock = m_currentBlock + 1;
    }
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), n,
                               [](uint32_t value, const Block &b) { return value < b.firstRecord; });
    m_currentBlock = static_cast<size_t>(it - m_blocks.begin()) - 1;
    return m_currentBlock;
}

const uint8_t *ParadoxReader::BlockRecords(size_t block)
{
    const Block &b = m_blocks[block];
    const uint8_t *raw = m_files.table.Data() + b.offset;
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

const uint8_t *ParadoxReader::Record(uint32_t n)
{
    if (n >= m_recordCount) {
        WalkChain(uint64_t{n} + 1, SIZE_MAX);
        if (n >= m_recordCount)
            return nullptr;
    }
    const size_t block = FindBlock(n);
    const size_t at = static_cast<size_t>(n - m_blocks[block].firstRecord) * m_header.recordSize;
    // Scans read the records in order: the bytes a few records on are fetched while this one is read. An
    // index order jumps about the file, where that would only fetch what no one reads.
    constexpr size_t kPrefetchRecords = 4;
    const bool scanning = n == m_lastRecord + 1;
    m_lastRecord = n;
    const uint64_t ahead = m_blocks[block].offset + kBlockHeaderSize + at + kPrefetchRecords * m_header.recordSize;
    if (scanning && !m_scrambler && ahead + 64 < m_files.table.Size()) {
        __builtin_prefetch(m_files.table.Data() + ahead);
        __builtin_prefetch(m_files.table.Data() + ahead + 64);
    }
    return BlockRecords(block) + at;
}

void ParadoxReader::Prefetch(uint32_t n) const
{
    // Only where the record's block is known without a search and its bytes are the file's own.
    if (m_scrambler || !m_uniform || m_uniformRecords == 0 || n >= m_recordCount)
        return;
    const Block &b = m_blocks[n / m_uniformRecords];
    const uint64_t at = b.offset + kBlockHeaderSize + static_cast<uint64_t>(n - b.firstRecord) * m_header.recordSize;
    for (uint64_t line = 0; line < uint64_t{m_header.recordSize} + 64 && at + line < m_files.table.Size(); line += 64)
        __builtin_prefetch(m_files.table.Data() + at + line);
}

void ParadoxReader::PrefetchLookup(uint32_t n) const
{
    if (m_uniform && m_uniformRecords > 0 && n < m_recordCount)
        __builtin_prefetch(&m_blocks[n / m_uniformRecords]);
}

bool ParadoxReader::ReadBlob(const uint8_t *value, uint16_t width, uint8_t type, size_t maxBytes,
                             std::string &out)
{
    out.clear();
    const uint8_t *pointer = value + width - kBlobPointerSize;
    const uint32_t where = LoadU32(pointer);
    const uint32_t length = LoadU32(pointer + 4);
    if (length == 0)
        return false;
    const size_t leader = width - kBlobPointerSize;
    const size_t skip = type == fieldtype::kGraphic ? kGraphicPrefix : 0;
    const size_t wanted = maxBytes > SIZE_MAX - skip ? SIZE_MAX : maxBytes + skip;
    if (length <= leader) {
        out.assign(reinterpret_cast<const char *>(value), std::min<size_t>(length, wanted));
    } else {
        if (!m_blob)
            throw IoError(platform::messages::CannotOpenFile(m_files.blobName, "Blob-Datei nicht gefunden"),
                          m_files.blobName);
        m_blob->Read(where, length, wanted, out);
    }
    // Graphics start with an 8-byte prefix (type word and length) in front of the picture.
    if (skip > 0)
        out.erase(0, std::min(skip, out.size()));
    return true;
}

void ParadoxReader::Read(const uint8_t *record, int field, Value &out)
{
    const auto index = static_cast<size_t>(field);
    const FieldDef &f = m_fields[index];
    const uint8_t *p = record + f.offset;
    const uint8_t type = m_types[index];
    switch (type) {
    case fieldtype::kAlpha: {
        const size_t len = strnlen(reinterpret_cast<const char *>(p), f.length);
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
        out.text.assign(reinterpret_cast<const char *>(p), f.length);
        return;
    case fieldtype::kLogical:
        if (p[0] == 0)
            return out.SetNull();
        out.type = ValueType::Boolean;
        out.integer = (p[0] & 0x7F) != 0 ? 1 : 0;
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
            m_codePage->AppendUtf8(reinterpret_cast<const uint8_t *>(m_blobBytes.data()), m_blobBytes.size(),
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

bool ParadoxReader::IsNull(const uint8_t *record, int field)
{
    const auto index = static_cast<size_t>(field);
    const FieldDef &f = m_fields[index];
    const uint8_t *p = record + f.offset;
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

void ParadoxReader::AppendText(const uint8_t *record, int field, const platform::FormatSettings &fs,
                               std::string &out)
{
    AppendPutText(record, field, fs, out);
}

char *ParadoxReader::PutText(const uint8_t *record, int field, const platform::FormatSettings &fs, char *out)
{
    const Layout &f = m_layouts[static_cast<size_t>(field)];
    const uint8_t *p = record + f.offset;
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
        return p[0] != 0 ? platform::PutBoolean(out, (p[0] & 0x7F) != 0) : out;
    case fieldtype::kBcd:
        return IsBcdNull(p) ? out : platform::PutFloat(out, DecodeBcd(p), fs);
    case fieldtype::kBytes:
        return AllZero(p, f.length) ? out : PutRawBytes(p, f.length, out);
    case fieldtype::kMemo: {
        // Enough bytes for 255 characters in any code page, cut after decoding.
        if (!ReadBlob(p, f.length, type, 4 * kMaxTextCharacters, m_blobBytes))
            return out;
        m_textScratch.clear();
        m_codePage->AppendUtf8(reinterpret_cast<const uint8_t *>(m_blobBytes.data()), m_blobBytes.size(),
                               m_textScratch);
        return PutCopy(platform::Utf8Left(m_textScratch, kMaxTextCharacters), out);
    }
    default:
        if (IsBlobType(type) && ReadBlob(p, f.length, type, kMaxTextCharacters, m_blobBytes))
            return PutRawBytes(reinterpret_cast<const uint8_t *>(m_blobBytes.data()), m_blobBytes.size(),
                               out);
        return out;
    }
}

} // namespace tabwell::data::paradox
