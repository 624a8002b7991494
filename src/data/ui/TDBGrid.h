#pragma once

#include "data/DataLink.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tabwell::data::ui {

// The options of a data grid, in their order; a set of them is a bit set with bit 0 = Editing.
enum class GridOption
{
    Editing,             // the current row takes edits in place
    Titles,              // column titles
    Indicator,           // a row indicator left of the rows, marking the current record
    ColumnResize,        // the user can drag column borders (which updates the field's DisplayWidth)
    ColLines,            // lines between columns
    RowLines,            // lines between rows
    Tabs,                // Tab and Shift+Tab move between columns
    RowSelect,           // whole rows are selected
    AlwaysShowSelection, // the selection stays visible without the focus
    ConfirmDelete,       // Ctrl+Del asks before the record is deleted
};

class GridOptions
{
public:
    constexpr GridOptions() = default;
    constexpr GridOptions(std::initializer_list<GridOption> options)
    {
        for (GridOption o : options)
            m_bits |= Bit(o);
    }
    constexpr bool Contains(GridOption o) const { return (m_bits & Bit(o)) != 0; }
    constexpr bool operator==(const GridOptions&) const = default;

private:
    static constexpr uint16_t Bit(GridOption o) { return static_cast<uint16_t>(1u << static_cast<int>(o)); }
    uint16_t m_bits = 0;
};

// The rows of a data grid: one column per visible field of the table behind the data source, in field order,
// and one row per record of the table's current order and range. Rows are read on demand (the rows in view
// and a few blocks around them, never the whole table), through the engine's row read, which leaves the
// cursor where it is and tells nobody, so opening, scrolling and jumping cost the same on any size of table.
// The model follows the table's current record as its data link hears of it; while the table's bound
// controls are disabled it hears nothing and so stays as it was.
class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kBlockRows = 64;
    static constexpr int kMaxBlocks = 8;

    explicit DataGridModel(QObject* parent = nullptr);
    void SetDataSource(tabwell::data::DataSource* source);
    tabwell::data::DataSource* DataSource() const { return m_link.DataSource(); }
    Table* DataSet() const { return m_link.DataSet(); }
    bool LinkActive() const { return m_link.Active(); }
    // The row of the table's current record; -1 when there is none.
    int CurrentRow() const { return m_currentRow; }
    // The field of a column; nullptr outside the columns.
    Field* ColumnField(int column) const;
    const std::vector<Field*>& ColumnFields() const { return m_columns; }
    void SetEditable(bool editable) { m_editable = editable; }
    // Rows held in the cache now (at most kBlockRows * kMaxBlocks).
    int CachedRows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The table's current record is now at this row (-1: none).
    void CurrentRowMoved(int row);
    // The columns were set up anew (the table opened or closed, fields moved or changed their looks).
    void ColumnsChanged();
    // The link became active or inactive.
    void LinkActiveChanged(bool active);

private:
    class Link : public DataLink
    {
    public:
        explicit Link(DataGridModel& model) : m_model(model) {}

    protected:
        void ActiveChanged() override;
        void DataSetChanged() override { m_model.DataChanged(); }
        void DataSetScrolled(int64_t) override { m_model.Scrolled(); }
        void LayoutChanged() override { m_model.Rebuild(); }
        void RecordChanged(Field*) override { m_model.CurrentRecordChanged(); }

    private:
        DataGridModel& m_model;
    };
    struct Block
    {
        int64_t first = -1;
        std::vector<QStringList> rows;
        uint64_t lastUse = 0;
    };

    void Rebuild();
    void DataChanged();
    void Scrolled();
    void CurrentRecordChanged();
    int ReadCount() const;
    void ClearCache() const;
    const QStringList* Row(int row) const;
    void ReportReadError() const;

    Link m_link{*this};
    std::vector<Field*> m_columns;
    QStringList m_headers;
    int m_rowCount = 0;
    int m_currentRow = -1;
    bool m_editable = false;
    mutable std::vector<Block> m_blocks;
    mutable uint64_t m_useClock = 0;
    mutable std::vector<std::string> m_texts;
    mutable bool m_errorReported = false;
};

// A grid over a data source: the platform's data grid. It shows the model's rows and columns, takes the
// column widths from the fields' DisplayWidth (in characters of its font), follows the table's current
// record and moves the table when the user moves the selection. The table component colours and enables
// it with the table's state; the program's data grid derives from it.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    // The options of a new platform grid.
    static constexpr GridOptions kDefaultOptions{
        GridOption::Editing,  GridOption::Titles,   GridOption::Indicator, GridOption::ColumnResize,
        GridOption::ColLines, GridOption::RowLines, GridOption::Tabs,      GridOption::ConfirmDelete};

    explicit TDBGrid(QWidget* parent = nullptr);

    tabwell::data::DataSource* DataSource() const { return m_model->DataSource(); }
    void SetDataSource(tabwell::data::DataSource* source);
    DataGridModel* GridModel() const { return m_model; }
    GridOptions Options() const { return m_options; }
    void SetOptions(GridOptions options);
    // A read-only grid neither edits nor deletes.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // The pixel width of a column of `characters` characters in the grid's font, and back.
    int ColumnPixels(int characters) const;
    int ColumnCharacters(int pixels) const;
    // While the user drags a column border.
    bool ColumnSizing() const { return m_columnSizing; }

protected:
    // Hooks for the derived grid: the data link became active or inactive; the columns were set up anew.
    virtual void LinkActiveChanged(bool /*active*/) {}
    virtual void ColumnsSetUp() {}
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyColumns();
    void FollowCurrentRow(int row);
    void UserResizedColumn(int column, int oldSize, int newSize);
    bool AtSectionBorder(int x) const;
    void DeleteCurrentRecord();

    DataGridModel* m_model;
    GridOptions m_options = kDefaultOptions;
    bool m_readOnly = false;
    bool m_following = false;      // the view is being put on the table's current record
    bool m_applyingWidths = false; // the widths are being set from the fields
    bool m_userResizing = false;   // a field's width is being set from the user's drag
    bool m_columnSizing = false;
};

} // namespace tabwell::data::ui
