#pragma once

#include <QAbstractTableModel>

namespace tabwell::exporting {

class FieldGrid;

// Shows a FieldGrid to a Qt view: the grid's row 0 is the header, its body rows 1.. are the model's rows
// 0.., so view row r is grid row r + 1. Follows every change of the grid, also those the record test makes
// while an export runs.
class FieldGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FieldGridModel(FieldGrid& grid, QObject* parent = nullptr);
    ~FieldGridModel() override;

    FieldGrid& Grid() const { return m_grid; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    FieldGrid& m_grid;
};

} // namespace tabwell::exporting
