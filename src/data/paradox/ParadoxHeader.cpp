/*
 * Reads the header of a Paradox table into a ParadoxHeader and refuses one whose parts contradict
 * each other. The fixed fields come first, since the version and file type decide whether an
 * extension follows and thus where the descriptors begin. The descriptors give each field's width
 * and its offset in the record; the names are found by stepping over the pointers and the table
 * name. The trailing items are optional: when they make no sense, the header is still returned
 * without them.
 */
#include "data/paradox/ParadoxHeader.h"

#include "data/paradox/ParadoxMessages.h"
#include "data/paradox/ParadoxValues.h"

#include <string>

namespace tabwell::data::paradox {

namespace {

constexpr uint64_t kFixedPartSize = 0x58;
constexpr uint64_t kExtensionEnd = 0x78;
constexpr uint32_t kExtensionMarker = 0xFF00FF00;
constexpr size_t kMaxNameLength = 261;

// Together with the version this decides whether the header has the extension, and so where the
// descriptors start.
bool HasFieldNames(uint8_t fileType)
{
    return fileType == 0 || fileType == 2 || fileType == 3 || fileType == 5 || fileType == 6 || fileType == 8;
}

uint16_t FieldWidth(uint8_t type, uint8_t size)
{
    // A BCD descriptor gives the decimals; the value always takes 17 bytes.
    return type == fieldtype::kBcd ? 17 : size;
}

// A NUL-terminated text inside [offset, end); false when no NUL comes before end or the text is too long.
bool ReadCString(const ByteView& file, uint64_t offset, uint64_t end, std::string& out, uint64_t& next)
{
    out.clear();
    for (uint64_t i = offset; i < end; ++i) {
        if (!file.Contains(i, 1))
            return false;
        uint8_t c = file.Data()[i];
        if (c == 0) {
            next = i + 1;
            return true;
        }
        if (out.size() >= kMaxNameLength)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return false;
}

bool IsPlainName(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Items after the field names: the field-number array, the sort order name and (index tables) the index
// name. Encrypted tables may carry crypt info in front of them, so a few starting points are tried and the
// first whose contents make sense is taken. Returns where the items end (start when none were found).
uint64_t ReadTrailingItems(const ByteView& file, ParadoxHeader& header, uint64_t start, uint64_t end)
{
    const uint64_t n = header.fields.size();
    std::vector<uint64_t> candidates{start};
    if (header.Encrypted()) {
        candidates.push_back(start + n);
        candidates.push_back(start + 256);
    }
    // Only these types carry an index name after the sort order; for types 0 and 2 the items end
    // with the sort order name.
    const bool indexTable = header.fileType != 0 && header.fileType != 2;
    for (uint64_t at : candidates) {
        if (at + 2 * n > end || !file.Contains(at, 2 * n))
            continue;
        std::vector<uint16_t> numbers(n);
        bool valid = true;
        for (uint64_t i = 0; i < n; ++i) {
            // The top bit is masked out for the test, so 0x8003 passes as 3, while 0 and 0x8000
            // rule the starting point out.
            numbers[i] = LoadU16(file.Data() + at + 2 * i);
            // Field identifiers of a table need not be 1..n: a restructure keeps the old ones.
            if ((numbers[i] & 0x7FFF) == 0)
                valid = false;
        }
        if (!valid)
            continue;
        std::string sortOrder;
        uint64_t next = 0;
        if (!ReadCString(file, at + 2 * n, end, sortOrder, next) || !IsPlainName(sortOrder))
            continue;
        // The header is touched only once the numbers and the sort order have both passed, so a
        // rejected starting point leaves nothing behind.
        header.fieldNumbers = std::move(numbers);
        header.sortOrderName = std::move(sortOrder);
        if (indexTable) {
            std::string indexName;
            uint64_t after = 0;
            // A missing index name does not reject the starting point: next then stays right after
            // the sort order name.
            if (ReadCString(file, next, end, indexName, after)) {
                header.indexName = std::move(indexName);
                next = after;
            }
        }
        return next;
    }
    return start;
}

} // namespace

ParadoxHeader ParseParadoxHeader(const ByteView& file)
{
    if (file.Size() < kFixedPartSize)
        file.Fail(file.Size(), messages::FileTooShort());

    ParadoxHeader h;
    h.recordSize = file.U16(0x00, messages::kHeaderPart);
    h.headerSize = file.U16(0x02, messages::kHeaderPart);
    h.fileType = file.U8(0x04, messages::kHeaderPart);
    h.maxTableSize = file.U8(0x05, messages::kHeaderPart);
    h.numRecords = file.U32(0x06, messages::kHeaderPart);
    h.fileBlocks = file.U16(0x0C, messages::kHeaderPart);
    h.firstBlock = file.U16(0x0E, messages::kHeaderPart);
    h.lastBlock = file.U16(0x10, messages::kHeaderPart);
    h.indexFieldNumber = file.U8(0x15, messages::kHeaderPart);
    // Read as signed, so 0xFFFF becomes -1 and fails the check for a positive count below instead
    // of passing as 65535 fields.
    h.numFields = static_cast<int16_t>(file.U16(0x21, messages::kHeaderPart));
    h.primaryKeyFields = static_cast<int16_t>(file.U16(0x23, messages::kHeaderPart));
    h.sortOrderCode = file.U8(0x29, messages::kHeaderPart);
    h.versionId = file.U8(0x39, messages::kHeaderPart);
    h.auxPasswords = file.U8(0x3D, messages::kHeaderPart);
    h.indexFlags = file.U8(0x55, messages::kHeaderPart);

    if (h.fileType > 8)
        file.Fail(0x04, messages::UnknownFileType(h.fileType));
    if (h.fileType == 1 || h.fileType == 4 || h.fileType == 7)
        file.Fail(0x04, messages::IndexFileNotTable());
    if (h.versionId < 3 || h.versionId > 15)
        file.Fail(0x39, messages::UnknownVersion(h.versionId));
    if (h.maxTableSize < 1 || h.maxTableSize > 32)
        file.Fail(0x05, messages::BadBlockSize(h.maxTableSize));
    h.blockSize = static_cast<uint32_t>(h.maxTableSize) * 1024;
    if (h.recordSize == 0)
        file.Fail(0x00, messages::ZeroRecordLength());
    // Each block needs 6 bytes besides its records, so in a 1024-byte block a record may take at
    // most 1018.
    if (static_cast<uint32_t>(h.recordSize) + 6 > h.blockSize)
        file.Fail(0x00, messages::RecordLongerThanBlock(h.recordSize, h.blockSize));
    if (h.numFields <= 0)
        file.Fail(0x21, messages::BadFieldCount(h.numFields));
    if (h.primaryKeyFields < 0 || h.primaryKeyFields > h.numFields)
        file.Fail(0x23, messages::BadKeyFieldCount(h.primaryKeyFields));

    h.hasExtension = h.versionId >= 5 && HasFieldNames(h.fileType);
    const uint64_t base = h.hasExtension ? kExtensionEnd : kFixedPartSize;
    // From here on, end bounds the descriptors and names, so the header must reach past its fixed
    // part and lie wholly inside the file.
    if (h.headerSize < base || h.headerSize > file.Size())
        file.Fail(0x02, messages::BadHeaderSize(h.headerSize));
    const uint64_t end = h.headerSize;

    if (h.hasExtension) {
        h.encryptionKey = file.U32(0x5C, messages::kHeaderPart);
        h.codePage = file.U16(0x6A, messages::kHeaderPart);
    } else {
        // Without the extension the key stands at 0x25. The marker value in that place is not a
        // key and is turned into 0.
        h.encryptionKey = file.U32(0x25, messages::kHeaderPart);
        if (h.encryptionKey == kExtensionMarker)
            h.encryptionKey = 0;
    }

    // The field descriptors: type and size per field.
    const uint64_t n = static_cast<uint64_t>(h.numFields);
    if (base + 2 * n > end)
        file.Fail(base, messages::DescriptorsPastHeader());
    h.fields.resize(n);
    uint64_t offset = 0;
    for (uint64_t i = 0; i < n; ++i) {
        auto& f = h.fields[i];
        f.type = file.U8(base + 2 * i, messages::kDescriptorPart);
        f.size = file.U8(base + 2 * i + 1, messages::kDescriptorPart);
        const FieldTypeInfo* known = FindFieldType(f.type);
        if (!known)
            file.Fail(base + 2 * i, messages::UnknownFieldType(f.type, i + 1));
        f.width = FieldWidth(f.type, f.size);
        // The known type's limits apply to the width in the record, not to the size byte, which
        // for a BCD field holds the decimals.
        if (f.width < known->minWidth || f.width > known->maxWidth)
            file.Fail(base + 2 * i + 1, messages::BadFieldWidth(f.width, i + 1));
        f.offset = static_cast<uint32_t>(offset);
        // Fields lie one after another without gaps: widths 10, 4 and 8 give offsets 0, 10 and 14,
        // and the sum of 22 must fit the record size.
        offset += f.width;
    }
    if (offset > h.recordSize)
        file.Fail(0x00, messages::FieldsPastRecord(offset, h.recordSize));

    // Pointers (run-time only), the table name, then the field names.
    uint64_t p = base + 2 * n + 4 + 4 * n;
    // The table name has a fixed slot, longer from version 12 on. For 10 fields and base 0x78, the
    // descriptors and pointers end at 120 + 20 + 4 + 40 = 184, so the field names start at 445, or
    // at 263 in older versions.
    p += h.versionId >= 12 ? 261 : 79;
    // The names are packed with a NUL after each, so each one's start is known only once the one
    // before has been read.
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t next = 0;
        if (!ReadCString(file, p, end, h.fields[i].rawName, next))
            file.Fail(p, messages::FieldNamePastHeader(i + 1));
        p = next;
    }
    if (h.versionId >= 5)
        p = ReadTrailingItems(file, h, p, end);
    // Where parsing stopped: after the trailing items when they were recognised, otherwise right
    // after the last field name.
    h.usedSize = static_cast<uint32_t>(p);
    return h;
}

} // namespace tabwell::data::paradox
