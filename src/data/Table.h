#pragma once

#include "data/Field.h"
#include "data/TableSource.h"
#include "platform/FormatSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::data {

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey,
};

// The table interface the program works with: open a table file, choose an index, walk its records and read
// its fields. Key buffers, ranges, bookmarks and master/detail links build on this class.
class Table
{
public:
    Table();
    virtual ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Written while closed. The table name is the full path; the extension selects the reader.
    const std::string& TableName() const { return m_tableName; }
    void SetTableName(const std::string& name);
    const std::string& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const std::string& name);
    // The file the table name and database name give together.
    std::string FilePath() const;

    const OpenOptions& Options() const { return m_options; }
    void SetOptions(OpenOptions options) { m_options = std::move(options); }
    const platform::FormatSettings& Format() const { return m_format; }
    void SetFormat(const platform::FormatSettings& format) { m_format = format; }

    bool Active() const { return m_source != nullptr; }
    // true opens (raising on any failure, the table stays closed), false closes (always works).
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    DataSetState State() const { return m_state; }

    // Empty is the primary order; an open table re-orders at once; a name the table lacks raises.
    const std::string& IndexName() const { return m_indexName; }
    void SetIndexName(const std::string& name);
    // Appends the names of the table's indexes, empty names left out.
    void GetIndexNames(std::vector<std::string>& names) const;
    const std::vector<IndexDef>& IndexDefs() const;
    const IndexDef* FindIndexDef(const std::string& name) const; // without regard to case
    const IndexDef* ActiveIndex() const { return m_activeIndex; }
    int IndexFieldCount() const;
    Field& IndexField(int keyPosition);

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& Fields(int position);
    Field& FieldByName(const std::string& name); // raises "Feld '%s' nicht gefunden"
    Field* FindField(const std::string& name);   // nullptr when missing; without regard to case

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int32_t RecordCount() const;
    // Position of the current record in the active order, 0-based; -1 when there is none.
    int64_t RecNo() const;

    TableSource& Source();
    const TableInfo& Info() const;

    // The raw bytes of the current record, for the fields' decoding; nullptr when there is none.
    const uint8_t* CurrentRecord();

protected:
    void CheckActive() const;
    void BuildOrder();
    void MoveTo(int64_t position);

private:
    friend class Field;

    std::string m_tableName;
    std::string m_databaseName;
    std::string m_indexName;
    OpenOptions m_options;
    platform::FormatSettings m_format;
    std::unique_ptr<TableSource> m_source;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Field*> m_fieldOrder;
    const IndexDef* m_activeIndex = nullptr;
    // The active order: record numbers of the source in index order; empty while the natural order is used.
    std::vector<uint32_t> m_order;
    bool m_useOrder = false;
    int64_t m_position = -1;
    int64_t m_count = 0;
    const uint8_t* m_record = nullptr;
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
};

} // namespace tabwell::data
