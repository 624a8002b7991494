/*
 * Words the German error texts for opening, reading and changing dBASE tables with their memo and
 * index files. The constants name the part of a file that a bounds-checked read was after; the
 * functions set the sizes, numbers and names they are given into a sentence and return it as a new
 * string. Nothing is thrown here: DbaseTable and DbaseMemoFile hand the text to FormatError
 * together with file and offset, or to EngineError or Error when no file position belongs to it.
 */
#pragma once

#include "data/TableMessages.h"

#include <cstdint>
#include <string>

// The texts of the dBASE reader's errors, each written once. The file name and offset are added by
// FormatError itself.
namespace tabwell::data::dbase::messages {

// The parts of a file a checked read names when it reaches past the end.
inline constexpr const char* kHeaderPart = "Tabellenkopf";
inline constexpr const char* kRecordPart = "Datensatz";
inline constexpr const char* kEndMarkPart = "Dateiende";
inline constexpr const char* kMemoHeaderPart = "Memodateikopf";

inline std::string FileTooShort(uint64_t size)
{
    return "Datei zu kurz für einen dBASE-Tabellenkopf (" + std::to_string(size) + " Bytes)";
}
inline std::string NotADbaseTable(unsigned version)
{
    return "keine dBASE-Tabelle (Versionsbyte " + std::to_string(version) + ")";
}
inline std::string Encrypted()
{
    return "Tabelle ist verschlüsselt";
}
inline std::string HeaderPastEnd(uint64_t headerLength, uint64_t size)
{
    return "Tabellenkopf (" + std::to_string(headerLength) + " Bytes) reicht über das Dateiende (" +
           std::to_string(size) + " Bytes)";
}
inline std::string DescriptorsPastHeader()
{
    return "Feldbeschreibungen reichen über das Ende des Tabellenkopfs";
}
inline std::string BadFieldLength(const std::string& field, uint64_t length)
{
    return "Feld " + field + " hat die ungültige Länge " + std::to_string(length);
}
// usedBytes includes the one-byte deletion flag, so fields of 10 and 20 bytes are reported as 31.
inline std::string FieldsPastRecord(uint64_t usedBytes, uint64_t recordLength)
{
    return "Felder und Löschmarke (" + std::to_string(usedBytes) + " Bytes) sind länger als der Datensatz (" +
           std::to_string(recordLength) + " Bytes)";
}
inline std::string FieldsShortOfRecord(uint64_t usedBytes, uint64_t recordLength)
{
    return "Felder und Löschmarke (" + std::to_string(usedBytes) + " Bytes) füllen den Datensatz (" +
           std::to_string(recordLength) + " Bytes) nicht";
}
inline std::string BadRecordLength()
{
    return "Datensatzlänge 0 bei Datensätzen im Kopf";
}
// record counts from 1. With 100-byte records and 250 bytes after the header, the caller passes 3,
// 50 and 100.
inline std::string TruncatedRecord(uint64_t record, uint64_t have, uint64_t recordLength)
{
    return "Datensatz " + std::to_string(record) + " ist abgeschnitten (" + std::to_string(have) + " von " +
           std::to_string(recordLength) + " Bytes)";
}
// inFile is the number of whole records that fit behind the header, deleted ones included.
inline std::string RecordCountMismatch(uint64_t header, uint64_t inFile)
{
    return "der Kopf nennt " + std::to_string(header) + " Datensätze, die Datei enthält " +
           std::to_string(inFile);
}
inline std::string MemoFileMissing(const std::string& memoFile)
{
    return "Memodatei " + memoFile + " fehlt";
}
inline std::string MemoFileTooShort()
{
    return "Memodatei zu kurz für ihren Kopf";
}
inline std::string BadMemoBlockSize(uint64_t blockSize)
{
    return "ungültige Blockgröße " + std::to_string(blockSize) + " der Memodatei";
}
inline std::string MemoBlockOutside(uint64_t block)
{
    return "Memoblock " + std::to_string(block) + " liegt außerhalb der Datei";
}
// Also used when a FoxPro block's own 8-byte header does not fit (passed as 0) and when a dBASE IV
// length is below the 8 bytes it must count.
inline std::string MemoLengthOutside(uint64_t length)
{
    return "Memolänge " + std::to_string(length) + " reicht über das Dateiende";
}
inline std::string BadMemoPointer()
{
    return "ungültiger Verweis auf einen Memoblock";
}
inline std::string IndexFileTooShort()
{
    return "Indexdatei zu kurz für ihren Kopf";
}
// The name of a tag as a damaged file may hold it: bytes that are not printable ASCII are shown as '?', so
// the message stays readable text.
inline std::string PrintableTagName(const std::string& tag)
{
    std::string shown = tag;
    for (char& c : shown) {
        // Where char is signed, bytes from 0x80 up are negative and caught by the first test;
        // where it is unsigned, the second one catches them. One byte becomes one '?', so the
        // length stays the same.
        if (c < 0x20 || c > 0x7E)
            c = '?';
    }
    return shown;
}
inline std::string IndexTagOutside(const std::string& tag)
{
    return "Kopf des Index " + PrintableTagName(tag) + " liegt außerhalb der Datei";
}
inline std::string UnsupportedForCondition(const std::string& tag, const std::string& condition)
{
    return tablemessages::IndexUnusable(tag, "die FOR-Bedingung '" + condition + "' wird nicht unterstützt");
}

inline std::string UnknownCodePage(int codePage)
{
    return "Codepage " + std::to_string(codePage) + " ist unbekannt";
}
// record counts from 1, while the table's methods count from 0; they add the 1 after widening to
// 64 bits, so the highest 32-bit number does not wrap to 0.
inline std::string NoSuchRecord(uint64_t record)
{
    return "Datensatz " + std::to_string(record) + " existiert nicht";
}

// What the writer finds in a table it is to change.
inline constexpr const char* kWriterHeaderTooShort = "Kopf der Tabelle ist zu kurz";
inline constexpr const char* kWriterHeaderDamaged = "Kopf der Tabelle ist beschädigt";
inline constexpr const char* kWriterFieldsPastRecord = "Die Felder sind länger als der Datensatz";
inline constexpr const char* kWriterMemoHeaderTooShort = "Kopf der Memodatei ist zu kurz";
inline constexpr const char* kVersionNotWritten = "Tabellen dieser Version werden nicht geschrieben";
inline constexpr const char* kNullFlagsNotWritten = "Felder mit NULL-Kennung werden nicht geschrieben";

} // namespace tabwell::data::dbase::messages
