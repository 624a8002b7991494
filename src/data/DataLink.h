#pragma once

#include "data/DataEvent.h"
#include "data/Table.h"

#include <cstdint>

namespace tabwell::data {

class DataSource;
class Field;

// What a bound control hears of its table through a data source. Derived links override the reactions
// they need; the defaults pass a scroll and a layout change on as a data set change, and that on as a
// record change.
class DataLink
{
public:
    DataLink();
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    tabwell::data::DataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(tabwell::data::DataSource* source);
    // The table behind the data source, or nullptr.
    Table* DataSet() const;
    // The data source is enabled and its table open.
    bool Active() const { return m_active; }
    // Active, and the table is in key entry, edit or insert state (and the link is not read-only).
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int64_t /*distance*/) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(Field* /*field*/) {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    friend class tabwell::data::DataSource;
    void NotifyDataEvent(DataEvent event, int64_t info);
    void UpdateState();

    tabwell::data::DataSource* m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
};

} // namespace tabwell::data
