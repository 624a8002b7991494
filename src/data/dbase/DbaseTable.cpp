/*
 * Opens a dBASE or FoxPro table over bytes in memory and turns its records into typed values or
 * display text. The constructor checks the header against the file and lays out one Column per
 * visible field; the reading methods then decode straight from a record pointer with the Column's
 * decoder. Callers number live records from 0, and PhysicalRecord maps such a number to a place in
 * the file through a bitmap that ScanDeletionFlags fills as far as needed. A missing or damaged
 * memo file is remembered while opening and raised when a memo is read. OpenDbaseTable supplies
 * the bytes from mapped files and keeps these alive.
 */
#include "data/dbase/DbaseTable.h"

#include "data/dbase/DbaseCodePage.h"
#include "data/dbase/DbaseHeader.h"
#include "data/dbase/DbaseIndexFile.h"
#include "data/dbase/DbaseMessages.h"
#include "data/dbase/DbaseValues.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/MappedFile.h"
#include "platform/Strings.h"

#include <algorithm>
#include <bit>
#include <filesystem>

namespace tabwell::data::dbase {

namespace {

// Limits the display text of character fields and memos; Read returns them at full length.
constexpr size_t kMaxTextCharacters = 255;
// Enough bytes of a long text or memo to give 255 characters in any code page the program knows.
constexpr size_t kMaxTextBytes = 4 * kMaxTextCharacters;
// Takes off the last extension and keeps the folder: "data/kunden.dbf" gives "data/kunden",
// "a.b.dbf" gives "a.b".
std::string BaseWithoutExtension(const std::string& path)
{
    std::filesystem::path p(path);
    return (p.parent_path() / p.stem()).string();
}

} // namespace

// The steps build on each other: LayOutColumns needs the code page for field names, OpenMemoFile
// needs m_hasMemoFields, and ReadIndexes needs the finished m_fields. keepAlive owns whatever
// memory the views point into.
DbaseTable::DbaseTable(ByteView table, CompanionProvider companions, const OpenOptions& options,
                       std::shared_ptr<const void> keepAlive)
    : m_bytes(std::move(table)), m_companions(std::move(companions)), m_keepAlive(std::move(keepAlive))
{
    m_info.format = "dBASE";
    ReadHeader();
    ChooseCodePage(options.codePageOverride);
    LayOutColumns();
    CheckRecordCount();
    OpenMemoFile();
    ReadIndexes();
}

void DbaseTable::ReadHeader()
{
    DbaseHeader header = ParseDbaseHeader(m_bytes);
    m_info.versionCode = header.versionCode;
    m_info.version = std::move(header.version);
    // ChooseCodePage reads this name again for level 7 tables, so it has to be set first.
    m_info.sortOrderName = std::move(header.driverName);
    m_physicalCount = header.recordCount;
    m_headerLength = header.headerLength;
    m_recordLength = header.recordLength;
    m_dbase2 = header.dbase2;
    m_foxPro = header.foxPro;
    m_visualFoxPro = header.visualFoxPro;
    m_level7 = header.level7;
    m_descriptors = std::move(header.descriptors);
}

// An override wins over what the file states, and the default page steps in when neither gives
// one. An unknown override is an error, while an unknown page stated by the file just falls back
// to the default.
void DbaseTable::ChooseCodePage(int overrideCodePage)
{
    const platform::CodePage* page = nullptr;
    int number = 0;
    if (m_level7)
        number = CodePageOfDriverName(m_info.sortOrderName);
    // For level 7 the byte is the second choice, used when the driver name gives no page. In dBASE
    // II this offset lies among the field descriptions, so it is not consulted there.
    if (number == 0 && !m_dbase2)
        number = CodePageOfLanguageDriver(m_bytes.U8(0x1D, messages::kHeaderPart));
    // Recorded even when an override is used, so codePageStated describes the file and not the
    // choice made.
    const platform::CodePage* stated = number != 0 ? platform::CodePage::Find(number) : nullptr;
    m_info.codePageStated = stated != nullptr;
    if (overrideCodePage != 0) {
        page = platform::CodePage::Find(overrideCodePage);
        if (!page)
            throw Error(messages::UnknownCodePage(overrideCodePage));
    } else {
        page = stated;
    }
    m_codePage = page ? page : &platform::CodePage::Default();
    m_info.codePage = m_codePage->Number();
    m_info.sortOrder = SortOrder::Binary;
}

// Works in two passes: the first settles how lengths are to be read and rejects a layout that does
// not match the record, the second gives out offsets, decoders and null bits.
void DbaseTable::LayOutColumns()
{
    // Character fields longer than 255 keep the high byte of their length in the decimal count (FoxPro,
    // Clipper); other writers leave a stray decimal count there. Use the reading that fills the record.
    uint64_t plain = 1;
    // Both sums start at 1 for the deletion flag in front of the fields. A single C field with
    // length 44 and decimals 1 gives plain 45 and extended 1 + 44 + 256 = 301, so a record length
    // of 301 selects the extended reading.
    uint64_t extended = 1;
    for (const auto& desc : m_descriptors) {
        plain += desc.length;
        extended += desc.length + (desc.type == 'C' ? 256u * desc.decimals : 0u);
    }
    // Plain lengths win whenever they fill the record. If neither sum fits, plain is kept and the
    // comparisons below report the mismatch.
    bool useExtended = plain != m_recordLength && extended == m_recordLength;
    uint64_t used = useExtended ? extended : plain;
    // A field of length 0, or lengths that do not add up to the record, would shift every later field: the
    // header is damaged. (A header of neither records nor record length describes nothing to read.)
    for (const auto& desc : m_descriptors) {
        // In the extended reading a C field with length 0 and decimals 1 is 256 bytes long and
        // passes.
        const uint64_t length = desc.length + (useExtended && desc.type == 'C' ? 256u * desc.decimals : 0u);
        if (length == 0)
            throw FormatError(m_bytes.Name(), desc.position,
                              messages::BadFieldLength(m_codePage->ToUtf8(desc.name), length));
    }
    if (used > m_recordLength && (m_physicalCount > 0 || m_recordLength > 0))
        throw FormatError(m_bytes.Name(), 10, messages::FieldsPastRecord(used, m_recordLength));
    if (used < m_recordLength)
        throw FormatError(m_bytes.Name(), 10, messages::FieldsShortOfRecord(used, m_recordLength));

    // From here the lengths add up to the record length, unless the header gives neither records
    // nor a record length. So offset plus length stays inside the record, which the decoders rely
    // on.
    uint32_t offset = 1;
    int bit = 0;
    for (size_t i = 0; i < m_descriptors.size(); ++i) {
        DbaseDescriptor& desc = m_descriptors[i];
        if (useExtended && desc.type == 'C') {
            // The decimal count has been used up as the high byte; left in place it would show up
            // as decimals in the FieldDef.
            desc.length += 256u * desc.decimals;
            desc.decimals = 0;
        }
        // Taken before hidden fields are skipped, because they occupy space in the record too.
        uint32_t fieldOffset = offset;
        offset += desc.length;
        // Visual FoxPro's _NullFlags: a hidden system field of bits, one per nullable field and one per
        // Varchar/Varbinary field, in field order.
        if (desc.type == '0' || (m_visualFoxPro && (desc.flags & 0x01))) {
            // Other system fields are hidden as well, but only type '0' tells where the flag bits
            // lie.
            if (desc.type == '0') {
                m_nullFlagsOffset = static_cast<int>(fieldOffset);
                m_nullFlagsLength = desc.length;
            }
            // Leaves before the bit counter is touched, so a hidden field uses up neither a null
            // bit nor a field number.
            continue;
        }
        Column column;
        column.offset = fieldOffset;
        column.length = desc.length;
        FieldDef def;
        def.name = m_codePage->ToUtf8(desc.name);
        def.typeChar = desc.type;
        // The FieldDef has 16 bits for the length and is capped; column.length keeps the full
        // value that decoding uses.
        def.length = static_cast<uint16_t>(std::min<uint32_t>(desc.length, 0xFFFF));
        def.decimals = desc.decimals;
        def.offset = fieldOffset;
        def.fieldNo = static_cast<int>(m_fields.size()) + 1;
        // Sets the decoder only if the field has the exact width it reads. Otherwise the Column
        // keeps its defaults, and an 8-byte decoder cannot run past a shorter field.
        auto fixed = [&](uint32_t length, Decoder decoder, FieldKind kind) {
            if (desc.length == length) {
                column.decoder = decoder;
                column.kind = kind;
            }
        };
        // Text fields hold as many characters as they have bytes.
        auto text = [&](Decoder decoder) {
            column.decoder = decoder;
            column.kind = FieldKind::String;
            def.size = def.length;
        };
        // Fields whose values are in the memo file.
        auto memo = [&](Decoder decoder, FieldKind kind) {
            column.decoder = decoder;
            column.kind = kind;
            m_hasMemoFields = true;
        };
        switch (desc.type) {
        case 'C':
            text(Decoder::Text);
            break;
        case 'N':
        case 'F':
            column.decoder = Decoder::Number;
            column.kind = FieldKind::Float;
            break;
        case 'D':
            fixed(8, Decoder::Date, FieldKind::Date);
            break;
        case 'L':
            fixed(1, Decoder::Logical, FieldKind::Boolean);
            break;
        case 'M':
            memo(Decoder::Memo, FieldKind::Memo);
            break;
        case 'B':
            // The same letter is an 8-byte double in Visual FoxPro and a reference to a binary
            // memo elsewhere.
            if (m_visualFoxPro) {
                fixed(8, Decoder::FoxDouble, FieldKind::Float);
                break;
            }
            [[fallthrough]];
        case 'G':
        case 'P':
        case 'W':
            memo(Decoder::BinaryMemo, FieldKind::Blob);
            break;
        case 'I':
            fixed(4, m_level7 ? Decoder::Level7Integer : Decoder::FoxInteger, FieldKind::Integer);
            break;
        case '+':
            fixed(4, Decoder::Level7Integer, FieldKind::Integer);
            break;
        case 'O':
            // Level 7 stores doubles in the sort form; outside level 7 the type is not native, and the one
            // writer seen (a Visual FoxPro header) flips only the sign bit of the big-endian value.
            fixed(8, m_level7 ? Decoder::Level7Double : Decoder::SignFlippedDouble, FieldKind::Float);
            break;
        case '@':
            fixed(8, Decoder::Level7Timestamp, FieldKind::DateTime);
            break;
        case 'T':
            fixed(8, Decoder::FoxDateTime, FieldKind::DateTime);
            break;
        case 'Y':
            fixed(8, Decoder::Currency, FieldKind::Currency);
            break;
        case 'V':
            text(Decoder::VarChar);
            break;
        case 'Q':
            column.decoder = Decoder::VarBinary;
            column.kind = FieldKind::VarBytes;
            break;
        default:
            break;
        }
        if (m_visualFoxPro) {
            // A field's null bit comes before its length bit. A nullable V field followed by a
            // nullable C field gets bits 0 and 1, and the C field gets bit 2; another order would
            // shift the flags of the fields that follow.
            if (desc.flags & 0x02)
                column.nullBit = bit++;
            if (desc.type == 'V' || desc.type == 'Q')
                column.lengthBit = bit++;
        }
        def.kind = column.kind;
        // Both vectors grow together, so a field index is valid for m_columns and m_fields alike.
        m_columns.push_back(column);
        m_fields.push_back(std::move(def));
    }
    // Bits beyond the flags field are never set.
    if (m_nullFlagsOffset < 0) {
        // The flags field may come after the fields it describes, so the bits can be checked only
        // once the loop is done. Without such a field they are withdrawn, since NullFlag would
        // have no offset to read from.
        for (auto& column : m_columns) {
            column.nullBit = -1;
            column.lengthBit = -1;
        }
    } else {
        for (auto& column : m_columns) {
            // One flag byte offers bits 0 to 7; a field given bit 8 loses it and counts as not
            // null, instead of taking its flag from the byte behind.
            if (column.nullBit >= static_cast<int>(m_nullFlagsLength * 8))
                column.nullBit = -1;
            if (column.lengthBit >= static_cast<int>(m_nullFlagsLength * 8))
                column.lengthBit = -1;
        }
    }
}

// Compares the count in the header with the space behind it, so that later record numbers below
// m_physicalCount lie inside the file.
void DbaseTable::CheckRecordCount()
{
    m_info.headerRecordCount = m_physicalCount;
    if (m_physicalCount == 0)
        return;
    // Has to come before the division below.
    if (m_recordLength == 0)
        throw FormatError(m_bytes.Name(), 10, messages::BadRecordLength());
    uint64_t body = m_bytes.Size() - m_headerLength;
    // With 1050 bytes of body and 100-byte records there are 10 slots: a count of 10 passes, while
    // 11 leaves a rest of 50 and is reported as record 11 cut short.
    uint64_t slots = body / m_recordLength;
    if (m_physicalCount <= slots)
        return; // what follows the last record (0x1A, nothing, or a writer's leftovers) is not data
    uint64_t rest = body - slots * m_recordLength;
    uint64_t end = m_headerLength + slots * m_recordLength;
    // A lone end mark is no piece of a record, so the count is reported as wrong instead. Testing
    // rest first also ensures that there is a byte to read at end.
    bool onlyEndMark = rest == 1 && m_bytes.U8(end, messages::kEndMarkPart) == 0x1A;
    if (rest > 0 && !onlyEndMark)
        throw FormatError(m_bytes.Name(), end, messages::TruncatedRecord(slots + 1, rest, m_recordLength));
    throw FormatError(m_bytes.Name(), 4, messages::RecordCountMismatch(m_physicalCount, slots));
}

// Reads on until at least `live` live records are known or the file's records are used up. Until a
// deleted record turns up there is no map, and live numbers equal physical ones. Being const, it
// works on mutable state that the lookups share.
void DbaseTable::ScanDeletionFlags(uint32_t live) const
{
    // One flag byte per record: '*' marks it deleted; any other byte (a blank, or 0x00 from some writers)
    // is a live record. Looked at in runs, so asking for the first records does not read the whole file.
    constexpr uint32_t kRun = 65536;
    while (m_liveScanned < live && m_scanned < m_physicalCount) {
        // Compared by subtraction, because m_scanned + kRun could wrap near the top of 32 bits.
        uint32_t end = m_physicalCount - m_scanned > kRun ? m_scanned + kRun : m_physicalCount;
        // The whole run is bounds-checked at once, so the loop can step through it with a bare
        // pointer.
        const uint8_t* p = m_bytes.At(m_headerLength + uint64_t{m_scanned} * m_recordLength,
                                      uint64_t{end - m_scanned} * m_recordLength, messages::kRecordPart);
        for (uint32_t i = m_scanned; i < end; ++i, p += m_recordLength) {
            if (*p != '*') {
                if (m_anyDeleted) {
                    // Record 130 is bit 2 of word 2.
                    m_live->bits[i >> 6] |= uint64_t{1} << (i & 63);
                    // m_liveScanned is still this record's own live number here, so samples[j]
                    // receives the physical number of live record j << kSampleShift. Counting up
                    // earlier would shift the samples by one.
                    if ((m_liveScanned & ((1u << LiveMap::kSampleShift) - 1)) == 0)
                        m_live->samples.push_back(i);
                }
                ++m_liveScanned;
            } else if (!m_anyDeleted) {
                // Every record before the first deleted one is live, at its own number.
                m_anyDeleted = true;
                m_live = std::make_shared<LiveMap>();
                // Rounds up to whole words: 65 records need (65 + 63) / 64 = 2. Widening first
                // keeps the sum from wrapping.
                m_live->bits.assign((uint64_t{m_physicalCount} + 63) / 64, 0);
                // Catches up on the records before this one. If record 130 is the first deleted
                // one, words 0 and 1 are filled and word 2 gets its two low bits.
                for (uint32_t k = 0; k < i / 64; ++k)
                    m_live->bits[k] = ~uint64_t{0};
                if (i % 64 != 0)
                    m_live->bits[i / 64] = (uint64_t{1} << (i % 64)) - 1;
                m_live->samples.reserve((m_physicalCount >> LiveMap::kSampleShift) + 1);
                // Stops short of i: when i is itself a multiple of the step, the next live record
                // adds that sample in the branch above.
                for (uint32_t k = 0; k < i; k += 1u << LiveMap::kSampleShift)
                    m_live->samples.push_back(k);
            }
        }
        // Moves on by whole runs, so more live records may be known than were asked for.
        m_scanned = end;
    }
}

// Does not raise a FormatError of its own: the reason is stored, and the table opens with its
// other fields readable. ReadMemo throws it when a record refers to a memo.
void DbaseTable::OpenMemoFile()
{
    if (!m_hasMemoFields)
        return;
    // The table's family decides which extension is tried first; the other is the fallback. The
    // found extension, not the family, then decides the format.
    const char* first = m_foxPro ? ".FPT" : ".DBT";
    const char* second = m_foxPro ? ".DBT" : ".FPT";
    std::optional<ByteView> file;
    std::string extension;
    if (m_companions) {
        file = m_companions(first);
        extension = first;
        if (!file) {
            file = m_companions(second);
            extension = second;
        }
    }
    if (!file) {
        m_memoErrorFile = m_bytes.Name();
        m_memoError = messages::MemoFileMissing(BaseWithoutExtension(m_bytes.Name()) + first);
        return;
    }
    MemoFormat format = MemoFormat::FoxPro;
    if (extension == ".DBT") {
        // dBASE III memo files carry 0x03 at offset 16; those of later versions their block size at 20.
        bool dbase3 = m_info.versionCode == 0x83 || (file->Size() > 16 && file->Data()[16] == 0x03);
        format = dbase3 ? MemoFormat::Dbase3 : MemoFormat::Dbase4;
    }
    try {
        // A header that DbaseMemoFile rejects leaves m_memo empty. File, offset and text are kept
        // apart so that the later error still points to the memo file.
        m_memo.emplace(std::move(*file), format);
    } catch (const FormatError& e) {
        m_memoErrorFile = e.File();
        m_memoErrorOffset = e.Offset();
        m_memoError = e.what();
    }
}

// Only FormatError is turned into an unusable entry; other errors from finding or reading an index
// file pass through and stop the opening.
void DbaseTable::ReadIndexes()
{
    if (!m_companions)
        return;
    // A damaged index file does not keep the table from opening: it is listed as unusable, with the reason,
    // under its file's name (an .MDX) or its own (an .NDX), and only choosing it fails.
    const auto unusable = [&](const ByteView& file, std::string name, const FormatError& e) {
        IndexDef index;
        index.name = std::move(name);
        index.file = file.Name();
        index.unusable = e.what();
        m_indexes.push_back(std::move(index));
    };
    if (!m_dbase2 && !m_foxPro) {
        if (auto mdx = m_companions(".MDX")) {
            try {
                // This assigns the whole list, so it has to run before the .NDX is appended.
                m_indexes = ReadMdxIndexes(*mdx, m_fields);
            } catch (const FormatError& e) {
                unusable(*mdx, std::filesystem::path(mdx->Name()).filename().string(), e);
            }
        }
    }
    if (auto ndx = m_companions(".NDX")) {
        // An .NDX is listed under its file name without extension: "NAME.NDX" becomes "NAME",
        // whether or not it can be read.
        std::string name = std::filesystem::path(ndx->Name()).stem().string();
        try {
            m_indexes.push_back(ReadNdxIndex(*ndx, name, m_fields));
        } catch (const FormatError& e) {
            unusable(*ndx, name, e);
        }
    }
}

// Needs the flags of the entire table. HasRecord is the cheaper question when only the next record
// matters.
uint32_t DbaseTable::RecordCount() const
{
    ScanDeletionFlags(m_physicalCount);
    return m_liveScanned;
}

bool DbaseTable::HasRecord(uint32_t n)
{
    // For the highest 32-bit n the sum wraps to 0 and nothing is scanned; the answer is still
    // false, because a 32-bit count cannot exceed that n.
    if (n >= m_liveScanned)
        ScanDeletionFlags(n + 1);
    return n < m_liveScanned;
}

std::unique_ptr<TableSource> DbaseTable::Clone() const
{
    // The copy shares the LiveMap through its shared_ptr. After a complete scan ScanDeletionFlags
    // has nothing left to write, so neither table changes the map under the other.
    ScanDeletionFlags(m_physicalCount);
    // The result is a plain DbaseTable even when this object is a MappedDbaseTable; its copy of
    // m_keepAlive holds on to the mapped files.
    return std::unique_ptr<TableSource>(new DbaseTable(*this));
}

// Turns a live number into a physical one, scanning further if needed, and throws when there are
// not that many live records.
uint32_t DbaseTable::PhysicalRecord(uint32_t n) const
{
    if (n >= m_liveScanned)
        ScanDeletionFlags(n + 1);
    if (n >= m_liveScanned)
        throw EngineError(messages::NoSuchRecord(uint64_t{n} + 1));
    if (!m_anyDeleted)
        return n;
    // A walk in natural order asks for one record after the other.
    const uint32_t p = n == m_lastNatural + 1 ? NextLive(m_lastPhysical + 1) : LivePhysical(n);
    // The two belong together: stepping to the next live record is right only while m_lastPhysical
    // is the place of live record m_lastNatural.
    m_lastNatural = n;
    m_lastPhysical = p;
    return p;
}

// Finds the first live record at or after p. The loop has no end test, so one must exist;
// PhysicalRecord has made sure of that by checking n against m_liveScanned.
uint32_t DbaseTable::NextLive(uint32_t p) const
{
    const uint64_t* words = m_live->bits.data();
    size_t w = p >> 6;
    // Masks out the records before p in its word: for p = 130, bits 0 and 1 of word 2.
    uint64_t bits = words[w] & (~uint64_t{0} << (p & 63));
    while (bits == 0)
        bits = words[++w];
    return static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
}

// Needs the map and n < m_liveScanned. It jumps to the nearest sample at or before n and then
// passes over the remaining k live records.
uint32_t DbaseTable::LivePhysical(uint32_t n) const
{
    const LiveMap& live = *m_live;
    const uint32_t j = n >> LiveMap::kSampleShift;
    const uint32_t p = live.samples[j];
    uint32_t k = n & ((1u << LiveMap::kSampleShift) - 1);
    // Most stretches hold no deleted record: the next sample then lies as many records on as it counts.
    if (j + 1 < live.samples.size() && live.samples[j + 1] - p == (1u << LiveMap::kSampleShift))
        return p + k;
    // Otherwise the live bits from the sample's record on are counted off by words, bytes, then bits.
    const uint64_t* words = live.bits.data();
    size_t w = p >> 6;
    uint64_t bits = words[w] & (~uint64_t{0} << (p & 63));
    // Skips words as long as they hold no more than k live records. With k = 70 and words of 60
    // and 64 live records, the first is passed, k becomes 10, and the target is in the second.
    for (auto c = static_cast<uint32_t>(std::popcount(bits)); k >= c;
         c = static_cast<uint32_t>(std::popcount(bits))) {
        k -= c;
        bits = words[++w];
    }
    uint32_t at = 0;
    // The same by bytes: in a full word, k = 10 passes one byte of 8, leaving k = 2 and at = 8.
    for (auto c = static_cast<uint32_t>(std::popcount(bits & 0xFF)); k >= c;
         c = static_cast<uint32_t>(std::popcount(bits & 0xFF))) {
        k -= c;
        bits >>= 8;
        at += 8;
    }
    // Clears the lowest set bit k times, so the next one is the target. In the example that is bit
    // 2, and with at = 8 it is record 10 of the word.
    for (; k > 0; --k)
        bits &= bits - 1;
    return static_cast<uint32_t>(w * 64 + at + static_cast<uint32_t>(std::countr_zero(bits)));
}

// Takes a physical number, so it reaches deleted records too.
const uint8_t* DbaseTable::PhysicalRecordBytes(uint32_t p) const
{
    if (p >= m_physicalCount)
        throw EngineError(messages::NoSuchRecord(uint64_t{p} + 1));
    return m_bytes.At(m_headerLength + uint64_t{p} * m_recordLength, m_recordLength, messages::kRecordPart);
}

// The pointer goes into the table's bytes and starts at the deletion flag, which is why column
// offsets begin at 1.
const uint8_t* DbaseTable::Record(uint32_t n)
{
    return m_bytes.At(m_headerLength + uint64_t{PhysicalRecord(n)} * m_recordLength, m_recordLength,
                      messages::kRecordPart);
}

void DbaseTable::Prefetch(uint32_t n) const
{
    if (n >= m_liveScanned)
        return; // the deletion flags are not read that far yet, and this changes nothing
    // Uses LivePhysical directly, so the remembered place of a walk in natural order is left
    // alone.
    const uint64_t at = m_headerLength + uint64_t{m_anyDeleted ? LivePhysical(n) : n} * m_recordLength;
    // The extra 64 bytes cover a record that starts inside a cache line: 100 bytes from offset 60
    // on touch three lines, and the steps 0, 64 and 128 reach them.
    for (uint64_t line = 0; line < m_recordLength + 64 && at + line < m_bytes.Size(); line += 64)
        __builtin_prefetch(m_bytes.Data() + at + line);
}

// Fetches the sample that LivePhysical reads first. Without deleted records there is no such
// lookup.
void DbaseTable::PrefetchLookup(uint32_t n) const
{
    if (m_anyDeleted && n < m_liveScanned)
        __builtin_prefetch(&m_live->samples[n >> LiveMap::kSampleShift]);
}

uint64_t DbaseTable::OffsetOf(const uint8_t* p) const
{
    return static_cast<uint64_t>(p - m_bytes.Data());
}

// Bit 9 is bit 1 of the second flag byte. Needs a flags field, which LayOutColumns guarantees for
// bits that are not -1.
bool DbaseTable::NullFlag(const uint8_t* record, int bit) const
{
    const uint8_t* flags = record + m_nullFlagsOffset;
    return (flags[bit / 8] >> (bit % 8)) & 1;
}

// Starts from Null and sets a type only once a value has been decoded, so a blank or unreadable
// number, date or logical comes out as Null.
void DbaseTable::DecodeScalar(const uint8_t* record, const Column& column, Value& out) const
{
    const uint8_t* p = record + column.offset;
    out.type = ValueType::Null;
    switch (column.decoder) {
    case Decoder::Number:
        if (ParseNumber(p, column.length, out.real))
            out.type = ValueType::Float;
        return;
    case Decoder::Date:
        if (ParseDate(p, column.length, out.dateTime.day)) {
            out.dateTime.ms = 0;
            out.type = ValueType::Date;
        }
        return;
    case Decoder::Logical:
        if (const std::optional<bool> value = DecodeLogical(p[0])) {
            out.type = ValueType::Boolean;
            out.integer = *value ? 1 : 0;
        }
        return;
    case Decoder::FoxInteger:
        out.type = ValueType::Integer;
        // The cast brings back the sign: 0xFFFFFFFF becomes -1.
        out.integer = static_cast<int32_t>(LoadU32(p));
        return;
    case Decoder::Level7Integer:
        if (const std::optional<int32_t> value = DecodeLevel7Integer(p)) {
            out.type = ValueType::Integer;
            out.integer = *value;
        }
        return;
    case Decoder::FoxDouble: {
        out.type = ValueType::Float;
        out.real = BitsDouble(LoadU64(p));
        return;
    }
    case Decoder::Level7Double:
        // Eight zero bytes are an empty field here, not the number 0.
        if (AllZero(p, 8))
            return;
        out.type = ValueType::Float;
        out.real = LoadSortDouble(p);
        return;
    case Decoder::SignFlippedDouble:
        out.real = DecodeSignFlippedDouble(p);
        out.type = ValueType::Float;
        return;
    case Decoder::Level7Timestamp:
        if (DecodeLevel7Timestamp(p, out.dateTime))
            out.type = ValueType::DateTime;
        return;
    case Decoder::FoxDateTime:
        if (DecodeFoxDateTime(p, out.dateTime))
            out.type = ValueType::DateTime;
        return;
    case Decoder::Currency:
        // The value travels as a Float; that it is money is known from the column's kind.
        out.type = ValueType::Float;
        out.real = DecodeCurrency(p);
        return;
    // Read and AppendSlowText handle these decoders before coming here; the value would stay Null.
    case Decoder::Text:
    case Decoder::VarChar:
    case Decoder::VarBinary:
    case Decoder::Memo:
    case Decoder::BinaryMemo:
    case Decoder::Raw:
        return;
    }
}

// Block 0 means that the record has no memo; a reference that cannot be decoded is an error at its
// place in the table file.
uint64_t DbaseTable::MemoBlock(const uint8_t* record, const Column& column) const
{
    const uint8_t* p = record + column.offset;
    const std::optional<uint64_t> block = DecodeMemoBlock(p, column.length);
    if (!block)
        throw FormatError(m_bytes.Name(), OffsetOf(p), messages::BadMemoPointer());
    return *block;
}

MemoData DbaseTable::ReadMemo(const uint8_t* record, const Column& column) const
{
    uint64_t block = MemoBlock(record, column);
    // Tested before m_memo, so records without a memo can be read even if the memo file is
    // missing.
    if (block == 0)
        return {};
    if (!m_memo)
        throw FormatError(m_memoErrorFile, m_memoErrorOffset, m_memoError);
    return m_memo->Read(block);
}

void DbaseTable::AppendDecoded(const uint8_t* data, size_t size, std::string& out) const
{
    size_t start = out.size();
    // Cuts by bytes first, so a long memo is not decoded in full for 255 characters.
    m_codePage->AppendUtf8(data, std::min(size, kMaxTextBytes), out);
    // Text of at most 255 bytes cannot have more characters than that, so the counting is skipped.
    // Only what was added after start is measured and cut.
    if (out.size() - start > kMaxTextCharacters) {
        auto kept = platform::Utf8Left(std::string_view(out).substr(start), kMaxTextCharacters);
        out.resize(start + kept.size());
    }
}

// Gives the full value with its type. The null flag is looked at first, because the field's bytes
// mean nothing when it is set.
void DbaseTable::Read(const uint8_t* record, int field, Value& out)
{
    const Column& column = m_columns[static_cast<size_t>(field)];
    if (column.nullBit >= 0 && NullFlag(record, column.nullBit)) {
        out.SetNull();
        return;
    }
    const uint8_t* p = record + column.offset;
    switch (column.decoder) {
    case Decoder::Text:
    case Decoder::VarChar: {
        size_t n = column.length;
        // With the length bit set, the last byte holds the length in use: in a 10-byte field a 4
        // there gives 4 bytes, and a 200 is held to 9. With the bit clear the whole field is data.
        if (column.decoder == Decoder::VarChar && column.lengthBit >= 0 &&
            NullFlag(record, column.lengthBit) && n > 0)
            n = std::min<size_t>(p[n - 1], n - 1);
        n = TrimmedLength(p, n);
        out.type = ValueType::String;
        out.text.clear();
        m_codePage->AppendUtf8(p, n, out.text);
        return;
    }
    case Decoder::VarBinary:
    case Decoder::Raw: {
        size_t n = column.length;
        if (column.decoder == Decoder::VarBinary && column.lengthBit >= 0 &&
            NullFlag(record, column.lengthBit) && n > 0)
            n = std::min<size_t>(p[n - 1], n - 1);
        out.type = ValueType::Bytes;
        out.text.assign(reinterpret_cast<const char*>(p), n);
        return;
    }
    case Decoder::Memo:
    case Decoder::BinaryMemo: {
        MemoData memo = ReadMemo(record, column);
        // A reference to block 0 and a memo of length 0 both read as null.
        if (memo.size == 0) {
            out.SetNull();
            return;
        }
        out.text.clear();
        // A FoxPro memo not marked as text is handed out as bytes even from a text memo field; a
        // binary memo field gives bytes in either case.
        if (column.decoder == Decoder::Memo && memo.text) {
            out.type = ValueType::String;
            m_codePage->AppendUtf8(memo.data, memo.size, out.text);
        } else {
            out.type = ValueType::Bytes;
            out.text.assign(reinterpret_cast<const char*>(memo.data), memo.size);
        }
        return;
    }
    default:
        DecodeScalar(record, column, out);
        return;
    }
}

void DbaseTable::AppendText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                            std::string& out)
{
    AppendPutText(record, field, fs, out);
}

// Tells which columns PutText can write straight into the caller's buffer; the others go through
// m_textScratch.
bool DbaseTable::PutsDirectly(const Column& column)
{
    switch (column.decoder) {
    case Decoder::Text:
        // Up to 255 bytes are never more than 255 characters; longer fields are cut on the slow path.
        return column.length <= kMaxTextCharacters;
    case Decoder::Number:
    case Decoder::Date:
    case Decoder::Logical:
        return true;
    default:
        return false;
    }
}

// Writes at out and returns the new end, or out itself when there is nothing to show. No size is
// passed, so the caller has to provide enough room.
char* DbaseTable::PutText(const uint8_t* record, int field, const platform::FormatSettings& fs, char* out)
{
    const Column& column = m_columns[static_cast<size_t>(field)];
    if (column.nullBit >= 0 && NullFlag(record, column.nullBit))
        return out;
    if (!PutsDirectly(column)) {
        m_textScratch.clear();
        AppendSlowText(record, field, fs, m_textScratch);
        return PutCopy(m_textScratch, out);
    }
    const uint8_t* p = record + column.offset;
    switch (column.decoder) {
    case Decoder::Text:
        return m_codePage->PutUtf8(p, TrimmedLength(p, column.length), out);
    case Decoder::Number: {
        // The quick way writes the digits from the field itself; when it returns null, the number
        // is parsed and formatted instead.
        if (char* end = PutPlainNumber(p, column.length, fs.decimalSeparator, out))
            return end;
        double value;
        return ParseNumber(p, column.length, value) ? platform::PutFloat(out, value, fs) : out;
    }
    case Decoder::Date: {
        int year = 0;
        int month = 0;
        int day = 0;
        // Goes from the stored date to its text without the day number that DecodeScalar would
        // work out.
        return ParseDateParts(p, column.length, year, month, day)
                   ? platform::PutCalendarDate(out, year, month, day, fs)
                   : out;
    }
    case Decoder::Logical: {
        const std::optional<bool> value = DecodeLogical(p[0]);
        return value ? platform::PutBoolean(out, *value) : out;
    }
    default:
        return out; // not put directly, see above
    }
}

// Serves the columns that PutText cannot write directly. It appends to out and uses m_scratch for
// values in between, so what m_scratch held before is lost.
void DbaseTable::AppendSlowText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                                std::string& out)
{
    const Column& column = m_columns[static_cast<size_t>(field)];
    if (column.nullBit >= 0 && NullFlag(record, column.nullBit))
        return;
    const uint8_t* p = record + column.offset;
    switch (column.decoder) {
    case Decoder::Text:
        AppendDecoded(p, TrimmedLength(p, column.length), out);
        return;
    case Decoder::Memo: {
        MemoData memo = ReadMemo(record, column);
        if (memo.size == 0)
            return;
        if (memo.text) {
            AppendDecoded(memo.data, memo.size, out);
            return;
        }
        m_scratch.type = ValueType::Bytes;
        // Shortened before formatting, so a large picture is not copied for a short text.
        m_scratch.text.assign(reinterpret_cast<const char*>(memo.data),
                              std::min(memo.size, kMaxTextCharacters));
        AppendValueText(m_scratch, column.kind, fs, out);
        return;
    }
    case Decoder::BinaryMemo: {
        MemoData memo = ReadMemo(record, column);
        m_scratch.type = ValueType::Bytes;
        m_scratch.text.assign(reinterpret_cast<const char*>(memo.data),
                              std::min(memo.size, kMaxTextCharacters));
        if (memo.size > 0)
            AppendValueText(m_scratch, column.kind, fs, out);
        return;
    }
    case Decoder::VarChar:
    case Decoder::VarBinary:
    case Decoder::Raw:
        Read(record, field, m_scratch);
        AppendValueText(m_scratch, column.kind, fs, out);
        return;
    default:
        DecodeScalar(record, column, m_scratch);
        AppendValueText(m_scratch, column.kind, fs, out);
        return;
    }
}

// May read the memo file and so raise its stored error. Character and byte fields are null only by
// their flag: a blank one is empty text, whereas a blank number or date is null.
bool DbaseTable::IsNull(const uint8_t* record, int field)
{
    const Column& column = m_columns[static_cast<size_t>(field)];
    if (column.nullBit >= 0 && NullFlag(record, column.nullBit))
        return true;
    switch (column.decoder) {
    case Decoder::Memo:
    case Decoder::BinaryMemo:
        return ReadMemo(record, column).size == 0;
    case Decoder::Text:
    case Decoder::VarChar:
    case Decoder::VarBinary:
    case Decoder::Raw:
        return false;
    default:
        DecodeScalar(record, column, m_scratch);
        return m_scratch.IsNull();
    }
}

namespace {

using MappedFiles = std::vector<std::unique_ptr<platform::MappedFile>>;

// The table over its mapped files, which it can look at again.
class MappedDbaseTable : public DbaseTable
{
public:
    // The base class is built before m_mapped, so it gets its copy of files before the pointer is
    // moved from.
    MappedDbaseTable(ByteView table, CompanionProvider companions, const OpenOptions& options,
                     std::shared_ptr<MappedFiles> files)
        : DbaseTable(std::move(table), std::move(companions), options, files), m_mapped(std::move(files))
    {
    }

    void CheckFiles() const override
    {
        // The vector is the one the companion provider adds to, so memo and index files are
        // checked along with the table.
        for (const auto& file : *m_mapped)
            file->CheckWhole();
    }

private:
    std::shared_ptr<MappedFiles> m_mapped;
};

} // namespace

// Maps the table and, on request, its companions, and builds the table over views of them.
std::unique_ptr<TableSource> OpenDbaseTable(const std::string& path, const OpenOptions& options)
{
    using platform::MappedFile;
    auto files = std::make_shared<MappedFiles>();
    files->push_back(std::make_unique<MappedFile>(path));
    // Stays valid as more files are added, because the vector holds pointers and the mapped file
    // itself does not move.
    const MappedFile& table = *files->front();
    // Captures files and path by value, since the table stores the provider and may outlive this
    // call.
    CompanionProvider companions = [files, path](const std::string& extension) -> std::optional<ByteView> {
        std::string companion = MappedFile::FindCompanion(path, extension);
        if (companion.empty())
            return std::nullopt;
        files->push_back(std::make_unique<MappedFile>(companion));
        const MappedFile& file = *files->back();
        // The view carries the companion's own path, so an error in a memo or index file names
        // that file.
        return ByteView(file.Data(), file.Size(), companion);
    };
    ByteView bytes(table.Data(), table.Size(), path);
    return std::make_unique<MappedDbaseTable>(bytes, companions, options, files);
}

} // namespace tabwell::data::dbase
