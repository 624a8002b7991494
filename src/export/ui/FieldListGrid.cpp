#include "export/ui/FieldListGrid.h"

#include "export/ui/FieldGridModel.h"
#include "platform/ui/GuardedSlot.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace tabwell::exporting {

namespace {

constexpr int kColumnWidths[FieldGrid::kColumnCount] = {40, 135, 57, 64, 64, 64};

// The in-place editor takes the mask the grid gives for its column.
class MaskedCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString mask = FieldListGrid::FieldListGetEditMask(index.column(), index.row() + 1, {});
            if (!mask.isEmpty())
                line->setInputMask(mask);
        }
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // A masked editor's text() drops the unfilled positions; the cell keeps what was typed.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            model->setData(index, line->text(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

FieldListGrid::FieldListGrid(QWidget* parent) : QTableView(parent)
{
    setObjectName("FieldList");
    m_model = new FieldGridModel(m_grid, this);
    setModel(m_model);
    setItemDelegate(new MaskedCellDelegate(this));

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setMinimumSectionSize(kDefaultRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(false);
    for (int c = 0; c < FieldGrid::kColumnCount; ++c)
        setColumnWidth(c, kColumnWidths[c]);

    // A change of the row count resets the model, which would lose the current cell.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_keptRow = Row();
        m_keptCol = Col();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { SetCurrentCell(m_keptCol, std::min(m_keptRow, m_grid.RowCount() - 1)); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            platform::GuardedSlot([this] { FieldListDblClick(); });
    });

    SetCurrentCell(0, 1);
}

FieldListGrid::~FieldListGrid()
{
    // The model unhooks itself from the grid before the grid goes.
    setModel(nullptr);
    delete m_model;
}

int FieldListGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

int FieldListGrid::Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

void FieldListGrid::SetCurrentCell(int col, int row)
{
    if (row < 1 || row >= m_grid.RowCount() || col < 0 || col >= FieldGrid::kColumnCount)
        return;
    setCurrentIndex(m_model->index(row - 1, col));
}

int FieldListGrid::TopRow() const
{
    return rowAt(0) + 1;
}

void FieldListGrid::ClearFieldList()
{
    m_grid.ClearFieldList();
    SetCurrentCell(Col(), 1);
    scrollToTop();
}

void FieldListGrid::ToggleExportMark()
{
    m_grid.ToggleExportMark(Row());
}

void FieldListGrid::FieldListDblClick()
{
    ToggleExportMark();
}

bool FieldListGrid::FieldListKeyDown(int key)
{
    m_editing = false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ToggleExportMark();
        return true;
    }
    // Decided for the cell that holds the focus now: an arrow key decides for the cell it leaves.
    if (m_grid.CanEdit(Col(), Row()))
        m_editing = true;
    return false;
}

QString FieldListGrid::FieldListGetEditMask(int col, int, const QString& value)
{
    return col == static_cast<int>(GridColumn::Size) ? QStringLiteral("##") : value;
}

void FieldListGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter inside an open editor ends the edit (the delegate commits it); the editor passes the key on to
    // the grid, where it must not also toggle the mark.
    if (IsEditing() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    bool handled = false;
    platform::GuardedSlot([&] { handled = FieldListKeyDown(event->key()); });
    if (handled) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void FieldListGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab and Shift+Tab inside an editor move on to the next cell, which gets an editor of its own only where
    // the key rule allows one.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex next =
        moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!next.isValid())
        return;
    setCurrentIndex(next);
    if (m_editing && m_grid.CanEdit(next.column(), next.row() + 1))
        QTableView::edit(next, AllEditTriggers, nullptr);
}

bool FieldListGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The last key press allowed an editor for the cell it was pressed in; Tab out of an editor opens the
    // next one without a key press of the grid, so the rule is asked again for the cell at hand.
    if (!m_editing || !m_grid.CanEdit(index.column(), index.row() + 1))
        return false;
    // A key the Size mask refuses does not open the editor, so it cannot wipe the cell's text either.
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress &&
        index.column() == static_cast<int>(GridColumn::Size)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        const QChar c = text.isEmpty() ? QChar() : text.front();
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-'))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

} // namespace tabwell::exporting
