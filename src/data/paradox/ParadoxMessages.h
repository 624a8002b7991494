/*
 * Builds the German error texts for Paradox tables, index tables and blob files. Texts that carry
 * values are inline functions returning a new string, fixed ones are mostly constants, and nothing
 * here checks a condition or throws. The caller decides that something is wrong and hands the text
 * on, as ReadSecondaryIndex does with ByteView::Fail together with the offset of the offending
 * header byte. Numbers are printed as passed, so units and counting from 1 are up to the caller.
 */
#pragma once

#include <cstdint>
#include <string>

// The texts of the Paradox reader's and writer's errors, each written once. The file name and offset are
// added by FormatError itself.
namespace tabwell::data::paradox::messages {

// For unsigned values only: -1 would wrap and print as 18446744073709551615. Texts whose count can
// be negative take int64_t and call std::to_string themselves.
inline std::string Decimal(uint64_t n)
{
    return std::to_string(n);
}

// The parts of a file a checked read names when it reaches past the end.
inline constexpr const char* kHeaderPart = "Tabellenkopf";
inline constexpr const char* kDescriptorPart = "Felddefinition";
inline constexpr const char* kBlobPart = "Blob";
inline constexpr const char* kScrambledBlobPart = "Verschlüsselter Blob-Block";

// The header of a table or index table.
inline std::string FileTooShort()
{
    return "Datei ist zu kurz für einen Paradox-Tabellenkopf";
}
inline std::string UnknownFileType(uint64_t type)
{
    return "Unbekannter Dateityp " + Decimal(type);
}
inline std::string IndexFileNotTable()
{
    return "Datei ist eine Indexdatei, keine Tabelle";
}
inline std::string UnknownVersion(uint64_t version)
{
    return "Unbekannte Dateiversion " + Decimal(version);
}
// Takes kilobytes, while RecordLongerThanBlock takes bytes: a block of 4096 bytes is passed as 4
// here and as 4096 there.
inline std::string BadBlockSize(uint64_t kilobytes)
{
    return "Ungültige Blockgröße " + Decimal(kilobytes) + " KB";
}
inline std::string ZeroRecordLength()
{
    return "Datensatzlänge 0";
}
inline std::string RecordLongerThanBlock(uint64_t recordSize, uint64_t blockSize)
{
    return "Datensatzlänge " + Decimal(recordSize) + " ist größer als der Block (" + Decimal(blockSize) +
           " Bytes)";
}
// Signed because the header keeps the field count as int16_t: stored bytes of 0xFFFF are reported
// as -1, not 65535.
inline std::string BadFieldCount(int64_t count)
{
    return "Ungültige Feldanzahl " + std::to_string(count);
}
inline std::string BadKeyFieldCount(int64_t count)
{
    return "Ungültige Anzahl der Schlüsselfelder " + std::to_string(count);
}
inline std::string BadHeaderSize(uint64_t headerSize)
{
    return "Ungültige Kopflänge " + Decimal(headerSize);
}
inline std::string DescriptorsPastHeader()
{
    return "Felddefinitionen reichen über den Tabellenkopf hinaus";
}
inline std::string UnknownFieldType(uint64_t type, uint64_t field)
{
    return "Unbekannter Feldtyp " + Decimal(type) + " in Feld " + Decimal(field);
}
inline std::string BadFieldWidth(uint64_t width, uint64_t field)
{
    return "Ungültige Feldlänge " + Decimal(width) + " in Feld " + Decimal(field);
}
inline std::string FieldsPastRecord(uint64_t fieldBytes, uint64_t recordSize)
{
    return "Die Felder (" + Decimal(fieldBytes) + " Bytes) sind länger als der Datensatz (" +
           Decimal(recordSize) + " Bytes)";
}
inline std::string FieldNamePastHeader(uint64_t field)
{
    return "Feldname " + Decimal(field) + " reicht über den Tabellenkopf hinaus";
}

// The table and its chain of data blocks.
inline std::string NotATable(uint64_t type)
{
    return "Datei ist keine Paradox-Tabelle (Dateityp " + Decimal(type) + ")";
}
// ParadoxReader::StartBlockMap tests for this case: the header must name more blocks than fit
// behind it and be at least 2048 bytes longer than its contents. With 1200 bytes used, a stated
// size of 4096 passes the limit of 3248 and 3000 does not.
inline std::string HeaderSizePastHeader(uint64_t headerSize, uint64_t used, uint64_t blocks)
{
    return "Ungültige Kopflänge " + Decimal(headerSize) + ": der Kopf belegt " + Decimal(used) +
           " Bytes, und für die " + Decimal(blocks) + " Blöcke, die er nennt, ist dahinter kein Platz";
}
// Blocks count from 1, so with 4 blocks number 4 is the last one inside. The total includes a
// cut-off last block: 9000 data bytes in blocks of 4096 make 3.
inline std::string BlockOutside(uint64_t block, uint64_t blocks)
{
    return "Block " + Decimal(block) + " liegt außerhalb der Datei (" + Decimal(blocks) + " Blöcke)";
}
// Names the block reached a second time, not the one whose link leads back to it.
inline std::string ChainLoop(uint64_t block)
{
    return "Die Blockkette enthält eine Schleife (Block " + Decimal(block) + ")";
}
// For a block the file ends too early for, as opposed to RecordsPastBlockEnd, where the block's
// own size is exceeded. With 2048-byte blocks and 100-byte records, 20 records need 2006 bytes
// with the 6-byte block header: that fits the block, but is truncated if only 1500 bytes of file
// remain.
inline std::string BlockTruncated(uint64_t block)
{
    return "Block " + Decimal(block) + " ist abgeschnitten";
}
// In the same blocks a stored size of 2000 means 2000 / 100 + 1 = 21 records, ending at byte 2106
// and so past 2048.
inline std::string RecordsPastBlockEnd(uint64_t block)
{
    return "Block " + Decimal(block) + ": die Datensätze reichen über das Blockende hinaus";
}
// The header's count goes first, the counted one second; both have the same type, so the compiler
// will not notice a swap.
inline std::string RecordCountMismatch(uint64_t header, uint64_t found)
{
    return "Der Tabellenkopf nennt " + Decimal(header) + " Datensätze, die Datenblöcke enthalten " +
           Decimal(found);
}

// Secondary index tables.
inline std::string NotAnIndexTable(uint64_t type)
{
    return "Datei ist keine Indextabelle (Dateityp " + Decimal(type) + ")";
}
// Takes the full key field count of the index header, including the trailing primary key or record
// position, not just the index's own fields.
inline std::string IndexKeyFieldsMismatch(int64_t keyFields)
{
    return "Die " + std::to_string(keyFields) + " Schlüsselfelder der Indextabelle passen nicht zur Tabelle";
}
// The field is numbered from 1, so ReadSecondaryIndex adds 1 back to its index; a stored number of
// 0 is reported as field 0.
inline std::string IndexFieldOutside(int64_t field, uint64_t fields)
{
    return "Der Index nennt Feld " + std::to_string(field) + ", die Tabelle hat " + Decimal(fields) +
           " Felder";
}
inline std::string SingleFieldIndexOverMany(uint64_t fields)
{
    return "Einfeldindex über " + Decimal(fields) + " Felder";
}

// The blob file (.MB).
inline constexpr const char* kBlobFileMissing = "Blob-Datei nicht gefunden";
inline std::string BlobPointsAtHeader()
{
    return "Blob-Verweis zeigt auf den Dateikopf";
}
// The type found goes first, the expected one second.
inline std::string BlobBlockType(uint64_t type, uint64_t expected)
{
    return "Blob-Block hat den Typ " + Decimal(type) + " statt " + Decimal(expected);
}
inline std::string BlobLengthMismatch(uint64_t stored, uint64_t length)
{
    return "Blob-Länge " + Decimal(stored) + " passt nicht zum Verweis (" + Decimal(length) + ")";
}
inline std::string BlobLongerThanBlock()
{
    return "Blob ist länger als sein Block";
}
inline std::string BadBlobIndex(uint64_t index)
{
    return "Ungültiger Blob-Index " + Decimal(index);
}
inline std::string BlobEntryEmpty(uint64_t index)
{
    return "Blob-Eintrag " + Decimal(index) + " ist leer oder gelöscht";
}
inline std::string BlobPastBlock()
{
    return "Blob reicht über seinen Block hinaus";
}

// What the writer finds in a table it is to change.
inline constexpr const char* kNotATableToWrite = "die Datei ist keine Tabelle";
inline constexpr const char* kFieldsDoNotMatch = "die Felder passen nicht zur gelesenen Tabelle";
// Gives no sizes, unlike RecordLongerThanBlock.
inline constexpr const char* kRecordLargerThanBlock = "Datensatz größer als ein Block";
inline constexpr const char* kChainDamaged = "Blockkette ist beschädigt";
// Does not say which block, unlike BlockTruncated.
inline constexpr const char* kBlockPastEnd = "Block reicht über das Dateiende hinaus";

} // namespace tabwell::data::paradox::messages
