#pragma once

#include "export/FieldGrid.h"

#include <QTableView>

namespace tabwell::exporting {

class FieldGridModel;

// The field grid of the main window's source page over the core FieldGrid, which it owns: a fixed title
// row, six columns, in-place editing decided anew at every key press, Enter and double click toggling the
// Export mark, and the "##" mask of the Size column.
class FieldListGrid : public QTableView
{
    Q_OBJECT

public:
    static constexpr int kDefaultRowHeight = 16;

    explicit FieldListGrid(QWidget* parent = nullptr);
    ~FieldListGrid() override;

    FieldGrid& Grid() { return m_grid; }
    const FieldGrid& Grid() const { return m_grid; }

    // The current cell in grid terms: body rows count from 1, as in the FieldGrid.
    int Row() const;
    int Col() const;
    void SetCurrentCell(int col, int row);
    int TopRow() const;
    // Whether the last key press allowed the in-place editor.
    bool EditingAllowed() const { return m_editing; }
    // Whether the in-place editor is open.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

    // 20 empty body rows, row 1 current and at the top.
    void ClearFieldList();
    void ToggleExportMark();
    void FieldListDblClick();
    // The key rule; true when the key has been handled here (Enter) and must not reach the view.
    bool FieldListKeyDown(int key);
    // "##" for the Size column, no mask elsewhere.
    static QString FieldListGetEditMask(int col, int row, const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Typing never jumps to a matching row: a key either opens the editor or does nothing.
    void keyboardSearch(const QString&) override {}

private:
    FieldGrid m_grid;
    FieldGridModel* m_model = nullptr;
    bool m_editing = false;
    int m_keptRow = 1;
    int m_keptCol = 0;
};

} // namespace tabwell::exporting
