/*
 * Adapts the grid to Qt's model interface without keeping a copy of the texts: reads and edits go
 * straight to the grid's cells. Change signals come only from the callbacks set in the
 * constructor, so the grid must outlive the model, whose destructor still writes to it.
 */
#include "export/ui/FieldGridModel.h"

#include "export/FieldGrid.h"

namespace tabwell::exporting {

FieldGridModel::FieldGridModel(FieldGrid& grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid)
{
    m_grid.onCellChanged = [this](int col, int row) {
        if (row == 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        // Qt takes the row first: grid column 2, row 5 becomes index(4, 2).
        const QModelIndex cell = index(row - 1, col);
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    };
    m_grid.onRowCountChanged = [this] {
        // FieldListGrid saves its current cell on the first signal and restores it on the second.
        beginResetModel();
        endResetModel();
    };
}

FieldGridModel::~FieldGridModel()
{
    // The callbacks capture this and would dangle if the grid changed later.
    m_grid.onCellChanged = nullptr;
    m_grid.onRowCountChanged = nullptr;
}

int FieldGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; 21 grid rows give 20 here.
    return parent.isValid() ? 0 : m_grid.RowCount() - 1;
}

int FieldGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FieldGrid::kColumnCount;
}

QVariant FieldGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return QString::fromStdString(m_grid.Cell(index.column(), index.row() + 1));
}

bool FieldGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Emits nothing itself; dataChanged is left to onCellChanged.
    m_grid.SetCell(index.column(), index.row() + 1, value.toString().toStdString());
    return true;
}

QVariant FieldGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(m_grid.Cell(section, 0));
}

Qt::ItemFlags FieldGridModel::flags(const QModelIndex& index) const
{
    // Every cell may be edited as far as the model goes; the grid decides per key press whether its editor
    // opens.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace tabwell::exporting
