#include "data/ui/TDBGrid.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/ui/GuardedSlot.h"

namespace tabwell::data::ui {

DataGridModel::DataGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataGridModel::SetDataSource(tabwell::data::DataSource *source)
{
    m_link.SetDataSource(source);
    Reload();
}

std::vector<Field *> DataGridModel::Columns() const
{
    std::vector<Field *> columns;
    Table *table = m_link.DataSet();
    if (!table || !table->Active())
        return columns;
    for (int i = 0; i < table->FieldCount(); ++i) {
        if (table->Fields(i).Visible())
            columns.push_back(&table->Fields(i));
    }
    return columns;
}

QStringList DataGridModel::CurrentTexts() const
{
    QStringList texts;
    for (Field *f : Columns())
        texts << QString::fromStdString(f->DisplayText());
    return texts;
}

void DataGridModel::Reload()
{
    if (m_reading)
        return;
    Table *table = m_link.DataSet();
    // While a record is edited the cursor must not move; the edited row follows the fields instead.
    if (table && table->Active() && table->State() != DataSetState::Browse) {
        FollowCursor();
        return;
    }
    m_reading = true;
    beginResetModel();
    m_headers.clear();
    m_rows.clear();
    m_currentRow = -1;
    try {
        if (table && table->Active()) {
            for (Field *f : Columns())
                m_headers << QString::fromStdString(f->DisplayLabel());
            const Bookmark here = table->GetBookmark();
            table->DisableControls();
            try {
                for (table->First(); !table->Eof() && static_cast<int>(m_rows.size()) < kMaxRows;
                     table->Next())
                    m_rows.push_back(CurrentTexts());
                if (here.IsValid())
                    table->GotoBookmark(here);
                else
                    table->First();
            } catch (...) {
                table->EnableControls();
                throw;
            }
            table->EnableControls();
            m_currentRow = static_cast<int>(table->RecNo());
        }
    } catch (const Error &) {
        // A table that cannot be read shows what was read so far.
    }
    endResetModel();
    m_reading = false;
}

void DataGridModel::FollowCursor()
{
    if (m_reading)
        return;
    Table *table = m_link.DataSet();
    if (!table || !table->Active())
        return;
    const int row = static_cast<int>(table->RecNo());
    m_currentRow = row;
    if (row >= 0 && row < static_cast<int>(m_rows.size())) {
        m_rows[static_cast<size_t>(row)] = CurrentTexts();
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    }
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QStringList &row = m_rows[static_cast<size_t>(index.row())];
    return index.column() < row.size() ? row[index.column()] : QVariant();
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_headers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_headers[section];
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The record under the cursor takes edits; moving to another row is the navigator's job here.
    if (index.isValid() && index.row() == m_currentRow)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() != m_currentRow)
        return false;
    const auto columns = Columns();
    if (index.column() >= static_cast<int>(columns.size()))
        return false;
    bool written = false;
    platform::GuardedSlot([&] {
        Table *table = m_link.DataSet();
        if (table->State() == DataSetState::Browse) {
            if (!m_link.DataSource()->AutoEdit())
                return;
            table->Edit();
        }
        columns[static_cast<size_t>(index.column())]->SetAsString(value.toString().toStdString());
        written = true;
    });
    FollowCursor();
    return written;
}

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), m_model(new DataGridModel(this))
{
    setModel(m_model);
}

void TDBGrid::SetDataSource(tabwell::data::DataSource *source) { m_model->SetDataSource(source); }

} // namespace tabwell::data::ui
