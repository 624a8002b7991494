#pragma once

#include "data/ByteView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tabwell::data::paradox {

// The file types of header byte 0x04.
enum class ParadoxFileType : uint8_t
{
    KeyedTable = 0,
    PrimaryIndex = 1,
    UnkeyedTable = 2,
    SecondaryIndex = 3,           // .Xnn, not maintained
    SecondaryIndexTree = 4,       // .Ynn
    SecondaryIndexMaintained = 5, // .Xnn
    CompositeIndex = 6,           // .XGn, not maintained
    CompositeIndexTree = 7,       // .YGn
    CompositeIndexMaintained = 8, // .XGn
};

// Field type codes of the descriptors.
namespace fieldtype {
inline constexpr uint8_t kAlpha = 0x01;
inline constexpr uint8_t kDate = 0x02;
inline constexpr uint8_t kShort = 0x03;
inline constexpr uint8_t kLong = 0x04;
inline constexpr uint8_t kCurrency = 0x05;
inline constexpr uint8_t kNumber = 0x06;
inline constexpr uint8_t kLogical = 0x09;
inline constexpr uint8_t kMemo = 0x0C;
inline constexpr uint8_t kBlob = 0x0D;
inline constexpr uint8_t kFormattedMemo = 0x0E;
inline constexpr uint8_t kOle = 0x0F;
inline constexpr uint8_t kGraphic = 0x10;
inline constexpr uint8_t kTime = 0x14;
inline constexpr uint8_t kTimestamp = 0x15;
inline constexpr uint8_t kAutoIncrement = 0x16;
inline constexpr uint8_t kBcd = 0x17;
inline constexpr uint8_t kBytes = 0x18;
} // namespace fieldtype

struct ParadoxFieldDescriptor
{
    uint8_t type = 0;
    uint8_t size = 0;    // the descriptor's size byte (decimals for BCD)
    uint16_t width = 0;  // bytes in the record
    uint32_t offset = 0; // byte offset in the record
    std::string rawName; // in the table's code page, as stored
};

// The header of a .DB table or of an .Xnn/.XGn index table: the fixed part, the extension of level 4 and
// later, and the variable part with fields, field numbers, sort order name and index name.
struct ParadoxHeader
{
    uint16_t recordSize = 0;
    uint16_t headerSize = 0;
    uint8_t fileType = 0;
    uint8_t maxTableSize = 0;
    uint32_t blockSize = 0;
    uint32_t numRecords = 0;
    uint16_t fileBlocks = 0;
    uint16_t firstBlock = 0;
    uint16_t lastBlock = 0;
    uint8_t indexFieldNumber = 0;
    int16_t numFields = 0;
    int16_t primaryKeyFields = 0;
    uint8_t sortOrderCode = 0;
    uint8_t versionId = 0;
    uint8_t auxPasswords = 0;
    uint8_t indexFlags = 0; // 0x55: secondary index options in .X/.XG files
    uint32_t encryptionKey = 0;
    uint16_t codePage = 0;     // 0 when the header states none
    bool hasExtension = false; // the block 0x58..0x77 is present
    uint32_t usedSize = 0;     // where the last item read from the header ends; the rest is padding

    std::vector<ParadoxFieldDescriptor> fields;
    std::vector<uint16_t> fieldNumbers; // empty when the header carries none (level 3)
    std::string sortOrderName;
    std::string indexName;

    bool Encrypted() const { return encryptionKey != 0; }
};

// Parses and checks the header; raises FormatError naming the file for anything that does not fit.
ParadoxHeader ParseParadoxHeader(const ByteView& file);

} // namespace tabwell::data::paradox
