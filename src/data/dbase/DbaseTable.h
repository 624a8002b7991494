#pragma once

#include "data/ByteView.h"
#include "data/dbase/DbaseHeader.h"
#include "data/dbase/DbaseMemoFile.h"
#include "data/TableSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabwell::platform {
class CodePage;
}

namespace tabwell::data::dbase {

// Looks up a companion file of the table by extension (".DBT", ".FPT", ".MDX", ".NDX"); none when absent.
// The reader never owns the bytes: whoever hands them over keeps them alive as long as the reader.
using CompanionProvider = std::function<std::optional<ByteView>(const std::string& extension)>;

// A dBASE III/IV/5/7, FoxPro or Visual FoxPro table over bytes handed to it. The header, the field
// descriptors and the record count are checked against the bytes at construction; records marked deleted are
// left out of the natural order. Memo files and index files come through the companion provider.
class DbaseTable : public TableSource
{
public:
    // keepAlive holds whatever owns the bytes (the mapped files), for as long as the table lives.
    DbaseTable(ByteView table, CompanionProvider companions, const OpenOptions& options,
               std::shared_ptr<const void> keepAlive = {});

    const TableInfo& Info() const override { return m_info; }
    const std::vector<FieldDef>& Fields() const override { return m_fields; }
    const std::vector<IndexDef>& Indexes() const override { return m_indexes; }
    uint32_t RecordCount() const override;
    bool RecordCountPending() const override { return m_scanned < m_physicalCount; }
    bool HasRecord(uint32_t n) override;
    const uint8_t* Record(uint32_t n) override;
    bool RecordsStay() const override { return true; }
    void Prefetch(uint32_t n) const override;
    void PrefetchLookup(uint32_t n) const override;
    void Read(const uint8_t* record, int field, Value& out) override;
    void AppendText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                    std::string& out) override;
    char* PutText(const uint8_t* record, int field, const platform::FormatSettings& fs, char* out) override;
    bool IsNull(const uint8_t* record, int field) override;
    // The copy shares the mapped files; the natural order is found in full first, so that neither reader
    // changes it afterwards.
    std::unique_ptr<TableSource> Clone() const override;

    // The record number (0-based, in the file, deleted records counted) of record n of the natural order.
    uint32_t PhysicalRecord(uint32_t n) const;
    // Every record the file holds, the deleted ones too, in file order: for runs that must take those as
    // well. The count is checked against the file at construction.
    uint32_t PhysicalCount() const { return m_physicalCount; }
    // The bytes of record p of the file (0-based), its flag byte first ('*' for a deleted record).
    const uint8_t* PhysicalRecordBytes(uint32_t p) const;

private:
    DbaseTable(const DbaseTable& other) = default;

    enum class Decoder
    {
        Text,
        Number,
        Date,
        Logical,
        Memo,
        BinaryMemo,
        FoxInteger,
        Level7Integer,
        FoxDouble,
        Level7Double,
        SignFlippedDouble,
        Level7Timestamp,
        FoxDateTime,
        Currency,
        VarChar,
        VarBinary,
        Raw,
    };
    struct Column
    {
        uint32_t offset = 0;
        uint32_t length = 0;
        Decoder decoder = Decoder::Raw;
        FieldKind kind = FieldKind::Unknown;
        int nullBit = -1;   // Visual FoxPro: bit in _NullFlags that marks the value NULL
        int lengthBit = -1; // Visual FoxPro: bit that says the last byte holds a Varchar's length
    };

    void ReadHeader();
    void LayOutColumns();
    void CheckRecordCount();
    // Looks at the deletion flags of the records not yet seen, until `live` live records are known (or all).
    void ScanDeletionFlags(uint32_t live) const;
    void ChooseCodePage(int overrideCodePage);
    void OpenMemoFile();
    void ReadIndexes();

    bool NullFlag(const uint8_t* record, int bit) const;
    // Decodes every kind but text and memos into out without allocating.
    void DecodeScalar(const uint8_t* record, const Column& column, Value& out) const;
    uint64_t MemoBlock(const uint8_t* record, const Column& column) const;
    MemoData ReadMemo(const uint8_t* record, const Column& column) const;
    void AppendDecoded(const uint8_t* data, size_t size, std::string& out) const;
    // Whether PutText writes the column's text form itself (texts up to 255 bytes, numbers, dates, logicals).
    static bool PutsDirectly(const Column& column);
    // The text form of the kinds PutText does not write itself (memos, binary and FoxPro kinds, long texts).
    void AppendSlowText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                        std::string& out);
    uint64_t OffsetOf(const uint8_t* p) const;

    ByteView m_bytes;
    CompanionProvider m_companions;
    std::shared_ptr<const void> m_keepAlive;
    TableInfo m_info;
    std::vector<FieldDef> m_fields;
    std::vector<IndexDef> m_indexes;
    std::vector<DbaseDescriptor> m_descriptors;
    std::vector<Column> m_columns; // one per visible field
    int m_nullFlagsOffset = -1;
    uint32_t m_nullFlagsLength = 0;
    const platform::CodePage* m_codePage = nullptr;

    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 0;
    uint32_t m_physicalCount = 0;
    // The natural order is found lazily, so opening a big table reads no record: m_scanned physical records
    // have had their flag looked at, m_liveScanned of them are live, and m_live maps natural numbers to
    // physical ones once a deleted record has been seen (before that, the two are the same). Copies made
    // by Clone share the map, which is complete by then and never changes again.
    struct LiveMap
    {
        static constexpr uint32_t kSampleShift = 4;
        std::vector<uint64_t> bits;    // bit p set: physical record p is live (of those scanned)
        std::vector<uint32_t> samples; // samples[j]: the physical number of live record j << kSampleShift
    };
    // The physical number of the n-th live record (n < m_liveScanned, a deleted record seen).
    uint32_t LivePhysical(uint32_t n) const;
    // The first live physical record at or after p (one must exist).
    uint32_t NextLive(uint32_t p) const;
    mutable uint32_t m_scanned = 0;
    mutable uint32_t m_liveScanned = 0;
    mutable bool m_anyDeleted = false;
    mutable std::shared_ptr<LiveMap> m_live;
    // The last natural record looked up and its physical number: the next one is found from there.
    mutable uint32_t m_lastNatural = UINT32_MAX - 1;
    mutable uint32_t m_lastPhysical = 0;
    bool m_level7 = false;
    bool m_visualFoxPro = false;
    bool m_foxPro = false;
    bool m_dbase2 = false;

    bool m_hasMemoFields = false;
    std::optional<DbaseMemoFile> m_memo;
    std::string m_memoError; // why memo fields cannot be read (missing or damaged memo file)
    std::string m_memoErrorFile;
    uint64_t m_memoErrorOffset = 0;
};

// Opens a .DBF file: maps it and its companion memo and index files (found without regard to case).
std::unique_ptr<TableSource> OpenDbaseTable(const std::string& path, const OpenOptions& options = {});

} // namespace tabwell::data::dbase
