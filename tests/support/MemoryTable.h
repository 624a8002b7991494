#pragma once

#include "data/Table.h"
#include "data/TableSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::test {

// A table reader over records held in memory, for tests that need a table of a given shape. Values go
// through the engine's own text forms. A record can be made to fail when it is read.
class MemoryTableSource : public data::TableSource
{
public:
    MemoryTableSource();

    MemoryTableSource& AddField(const std::string& name, data::FieldKind kind, uint16_t size = 0);
    MemoryTableSource& AddRecord(std::vector<data::Value> values);
    // Reading any field of record n raises an EngineError with this text.
    MemoryTableSource& FailRecord(uint32_t n, std::string message);
    MemoryTableSource& AddIndex(data::IndexDef def);
    // An index over the named fields (which must have been added), ";"-separated as the table gives them.
    MemoryTableSource& AddIndex(const std::string& name, const std::string& fieldNames,
                                bool descending = false, bool caseInsensitive = false);
    // Clone makes copies, so that the engine reads the table on several threads.
    MemoryTableSource& SetCloneable(bool cloneable = true)
    {
        m_cloneable = cloneable;
        return *this;
    }
    std::unique_ptr<data::TableSource> Clone() const override
    {
        return m_cloneable ? std::make_unique<MemoryTableSource>(*this) : nullptr;
    }
    // How string keys compare; the code page is the one texts are converted to for the binary order.
    MemoryTableSource& SetSortOrder(data::SortOrder order, int codePage = 1252);

    const data::TableInfo& Info() const override { return m_info; }
    const std::vector<data::FieldDef>& Fields() const override { return m_fields; }
    const std::vector<data::IndexDef>& Indexes() const override { return m_indexes; }
    uint32_t RecordCount() const override { return static_cast<uint32_t>(m_records.size()); }
    const uint8_t* Record(uint32_t n) override;
    void Read(const uint8_t* record, int field, data::Value& out) override;

private:
    struct StoredRecord
    {
        std::vector<data::Value> values;
        std::string failure;
    };
    data::TableInfo m_info;
    std::vector<data::FieldDef> m_fields;
    std::vector<data::IndexDef> m_indexes;
    std::vector<StoredRecord> m_records;
    bool m_cloneable = false;
};

// Values for AddRecord.
data::Value Text(const std::string& text);
data::Value Int(int64_t value);
data::Value Real(double value);
data::Value Date(int year, int month, int day);
data::Value Time(int hour, int minute, int second = 0);
data::Value Null();
data::Value Bool(bool value);
data::Value Stamp(int year, int month, int day, int hour, int minute, int second = 0);

// The records of `source` in the order of `def` as one stable sort by the index's comparison gives it.
std::vector<uint32_t> StableOrder(data::TableSource& source, const data::IndexDef& def);

// Names that the international orders sort apart from the binary one: umlauts and their spellings with e,
// ß and ss, case, a blank, letters outside Latin-1, and one name that begins another.
inline constexpr const char* kCollationNames[] = {"Müller, Hans-Jürgen",
                                                  "Mueller, Hans-Jürgen",
                                                  "MÜLLER, HANS-JÜRGEN",
                                                  "Muller, Anna",
                                                  "Schmidt",
                                                  "schmidt",
                                                  "Ähre",
                                                  "Ahrens",
                                                  "Straße",
                                                  "Strasse",
                                                  "",
                                                  "Zoë",
                                                  "Ωmega",
                                                  "Verwaltungsgemeinschaft Nord",
                                                  "Verwaltungsgemeinschaft Nordost",
                                                  "a",
                                                  "A"};

// Opens the table over the given records.
void OpenMemoryTable(data::Table& table, std::unique_ptr<MemoryTableSource> source);

} // namespace tabwell::test
