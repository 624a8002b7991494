#pragma once

#include "data/DataLink.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <vector>

namespace tabwell::data::ui {

class TDBGrid;

// The rows a data grid shows: the visible fields of the table behind its data source, one row per record
// (the first kMaxRows of them), read while the table is browsing. The current record's row follows edits.
class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 1000;

    explicit DataGridModel(QObject *parent = nullptr);
    void SetDataSource(tabwell::data::DataSource *source);
    tabwell::data::DataSource *DataSource() const { return m_link.DataSource(); }
    int CurrentRow() const { return m_currentRow; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    class Link : public DataLink
    {
    public:
        explicit Link(DataGridModel &model) : m_model(model) {}

    protected:
        void ActiveChanged() override { m_model.Reload(); }
        void DataSetChanged() override { m_model.Reload(); }
        void DataSetScrolled(int64_t) override { m_model.FollowCursor(); }
        void RecordChanged(Field *) override { m_model.FollowCursor(); }

    private:
        DataGridModel &m_model;
    };

    void Reload();
    void FollowCursor();
    std::vector<Field *> Columns() const;
    QStringList CurrentTexts() const;

    Link m_link{*this};
    QStringList m_headers;
    std::vector<QStringList> m_rows;
    int m_currentRow = -1;
    bool m_reading = false;
};

// A grid over a data source. The table component colours and enables it with the table's state; the data
// grid component derives from it.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    tabwell::data::DataSource *DataSource() const { return m_model->DataSource(); }
    void SetDataSource(tabwell::data::DataSource *source);
    DataGridModel *GridModel() const { return m_model; }

private:
    DataGridModel *m_model;
};

} // namespace tabwell::data::ui
