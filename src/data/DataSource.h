#pragma once

#include "data/DataEvent.h"
#include "data/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tabwell::data {

class DataLink;

// Connects a table with the controls that show it: each control holds a DataLink on a DataSource, and the
// data source passes on what its table reports. The owner is the form the data source belongs to, kept as
// an opaque pointer so the engine needs no toolkit.
class DataSource
{
public:
    explicit DataSource(void* owner = nullptr);
    virtual ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    Table* DataSet() const { return m_dataSet; }
    void SetDataSet(Table* table);
    // The table's state; inactive without a table or while the data source is disabled.
    DataSetState State() const;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    void* Owner() const { return m_owner; }
    void SetOwner(void* owner) { m_owner = owner; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    const std::vector<DataLink*>& Links() const { return m_links; }

private:
    friend class Table;
    friend class DataLink;
    // Called by the table (already filtered by its disabled controls).
    void NotifyDataEvent(DataEvent event, int64_t info);
    void UpdateLinkStates();

    Table* m_dataSet = nullptr;
    void* m_owner = nullptr;
    std::string m_name;
    bool m_enabled = true;
    bool m_autoEdit = true;
    std::vector<DataLink*> m_links;
};

} // namespace tabwell::data
