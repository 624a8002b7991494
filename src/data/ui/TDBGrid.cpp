/*
 * Shows a table as a grid that reads its rows on demand. DataGridModel turns the link's events
 * into resets or repaints and caches display texts in blocks; it then emits ColumnsChanged and
 * CurrentRowMoved, which TDBGrid answers with ApplyColumns and FollowCurrentRow. The other way
 * round, a selection moved by the user goes through currentChanged to the table's MoveBy, and a
 * dragged column border goes into the field's display width. The flags m_following,
 * m_applyingWidths and m_userResizing keep these two directions from triggering each other.
 */
#include "data/ui/TDBGrid.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/MessageService.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace tabwell::data::ui {

namespace {

constexpr const char* kDeleteQuestion = "Datensatz löschen?";
// The cell's text margin on each side; a column takes both and its line beyond its characters.
constexpr int kTextMargin = 3;
constexpr int kColumnPadding = 2 * kTextMargin + 1;

Qt::Alignment ToQt(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Alignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Alignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Draws the cell lines the options ask for: vertical lines between columns, horizontal ones between rows.
class GridLineDelegate : public QStyledItemDelegate
{
public:
    explicit GridLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    bool colLines = true;
    bool rowLines = true;

    // A cell is one line of text, cut with an ellipsis where it does not fit: drawn straight, without the
    // style's text layout, so a screen of a wide table paints in a fraction of the time.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The copy is filled from the model by initStyleOption; the text and alignment used below
        // come from there.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Disabled outranks the other two groups, so a locked grid looks disabled even in the
        // active window.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        if (selected)
            painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // Takes 3 pixels on the left and 4 on the right, the extra one for the column line: a cell
        // 50 pixels wide leaves 43 for text, matching the 7 of kColumnPadding.
        const QRect text = opt.rect.adjusted(kTextMargin, 0, -kTextMargin - 1, 0);
        painter->drawText(text, static_cast<int>(opt.displayAlignment) | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width()));
        painter->setPen(opt.palette.color(QPalette::Mid));
        const QRect r = opt.rect;
        // Each cell draws only its right and bottom edge, so neighbours do not double a line.
        if (colLines)
            painter->drawLine(r.topRight(), r.bottomRight());
        if (rowLines)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The model

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataGridModel::SetDataSource(tabwell::data::DataSource* source)
{
    m_link.SetDataSource(source);
    // Called here as well, so the columns fit the new source even if the link raises no
    // ActiveChanged.
    Rebuild();
}

void DataGridModel::Link::ActiveChanged()
{
    // The model is rebuilt before the signal, so listeners already find the new columns and row
    // count.
    m_model.Rebuild();
    emit m_model.LinkActiveChanged(Active());
}

Field* DataGridModel::ColumnField(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)]
                                                                      : nullptr;
}

// A closed table counts as 0 rows, and so does one whose count cannot be read; that error is
// reported instead of being thrown into the view. A negative count is raised to 0.
int DataGridModel::ReadCount() const
{
    Table* table = m_link.DataSet();
    if (!m_link.Active() || !table || !table->Active())
        return 0;
    try {
        return std::max(0, static_cast<int>(table->RecordCount()));
    } catch (const Error&) {
        ReportReadError();
        return 0;
    }
}

void DataGridModel::Rebuild()
{
    std::vector<Field*> columns;
    QStringList headers;
    Table* table = m_link.DataSet();
    if (m_link.Active() && table && table->Active()) {
        for (int i = 0; i < table->FieldCount(); ++i) {
            Field& f = table->Fields(i);
            // Hidden fields get no column, so a column number is an index into m_columns and not
            // into the table's fields.
            if (f.Visible()) {
                columns.push_back(&f);
                headers << QString::fromStdString(f.DisplayLabel());
            }
        }
    }
    // Same field pointers, same titles and same row count mean the structure stands, and a repaint
    // is enough.
    if (columns == m_columns && headers == m_headers && m_rowCount == ReadCount()) {
        // Only widths or alignments changed: no reset, so a column border the user drags stays under the
        // mouse.
        ClearCache();
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
        if (m_rowCount > 0 && !m_columns.empty())
            emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
        // Still emitted without a reset, because the grid takes changed display widths from the
        // fields on this signal.
        emit ColumnsChanged();
        return;
    }
    // Columns, titles, cache and row count must change between the begin and end calls, since the
    // view may not see them half replaced.
    beginResetModel();
    m_columns = std::move(columns);
    m_headers = std::move(headers);
    ClearCache();
    // Allows one new error report after the rebuild.
    m_errorReported = false;
    m_rowCount = ReadCount();
    // The record number serves directly as row index. It has 64 bits and is capped at INT_MAX
    // before the cast; -1 stands for no current row.
    m_currentRow =
        table && m_link.Active() ? static_cast<int>(std::min<int64_t>(table->RecNo(), INT_MAX)) : -1;
    endResetModel();
    emit ColumnsChanged();
    emit CurrentRowMoved(m_currentRow);
}

void DataGridModel::DataChanged()
{
    Table* table = m_link.DataSet();
    const int count = ReadCount();
    // Only a changed row count needs a reset. With an equal count the cached texts are dropped and
    // the rows repainted, so the view keeps its state.
    if (count != m_rowCount) {
        beginResetModel();
        ClearCache();
        m_rowCount = count;
        m_currentRow = table ? static_cast<int>(std::min<int64_t>(table->RecNo(), INT_MAX)) : -1;
        endResetModel();
        emit ColumnsChanged();
    } else {
        ClearCache();
        m_currentRow = table ? static_cast<int>(std::min<int64_t>(table->RecNo(), INT_MAX)) : -1;
        if (m_rowCount > 0 && !m_columns.empty())
            emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    }
    emit CurrentRowMoved(m_currentRow);
}

// A move changes no cell text, so the cache stays and only the row headers of the old and new
// position are redrawn. CurrentRowMoved is emitted even for an unchanged row, which lets the grid
// put its selection back.
void DataGridModel::Scrolled()
{
    Table* table = m_link.DataSet();
    if (!table)
        return;
    const int previous = m_currentRow;
    m_currentRow = static_cast<int>(std::min<int64_t>(table->RecNo(), INT_MAX));
    if (previous != m_currentRow && !m_columns.empty()) {
        // The indicator and the rows around the moved cursor repaint.
        if (previous >= 0 && previous < m_rowCount)
            emit headerDataChanged(Qt::Vertical, previous, previous);
        if (m_currentRow >= 0)
            emit headerDataChanged(Qt::Vertical, m_currentRow, m_currentRow);
    }
    emit CurrentRowMoved(m_currentRow);
}

void DataGridModel::CurrentRecordChanged()
{
    if (m_currentRow < 0 || m_currentRow >= m_rowCount || m_columns.empty())
        return;
    // The current row may show edits: it is read afresh.
    for (Block& b : m_blocks) {
        // Setting first to -1 matches no block start, so the next Row call reads the records
        // again. The whole block is given up, not just the one row; its slot is reused once it is
        // the least recently used.
        if (m_currentRow >= b.first && m_currentRow < b.first + static_cast<int64_t>(b.rows.size()))
            b.first = -1;
    }
    emit dataChanged(index(m_currentRow, 0), index(m_currentRow, columnCount() - 1));
}

void DataGridModel::ClearCache() const
{
    m_blocks.clear();
}

int DataGridModel::CachedRows() const
{
    int rows = 0;
    // Blocks marked invalid with -1 still hold old rows and are left out of the sum.
    for (const Block& b : m_blocks)
        rows += b.first >= 0 ? static_cast<int>(b.rows.size()) : 0;
    return rows;
}

// May be called only from inside a catch block: the bare throw rethrows the exception being
// handled, and without one the program would end. After the first report it stays silent until
// Rebuild clears the flag.
void DataGridModel::ReportReadError() const
{
    if (m_errorReported)
        return;
    m_errorReported = true;
    // A file that fails while rows are painted is reported once, after the paint, by the error handler.
    std::string text;
    try {
        throw;
    } catch (const Error& e) {
        text = e.what();
    }
    // The zero timer moves the report out of the paint call into the event loop. The text is
    // captured by value because the exception is gone by then, and naming the model as context
    // drops the call if the model is destroyed first.
    QTimer::singleShot(0, const_cast<DataGridModel*>(this),
                       [text] { platform::GuardedSlot([&] { throw EngineError(text); }); });
}

// Gives a row's texts, reading its whole block when it is not cached; null if the table is closed.
// The pointer is good only until the cache changes again, so callers must copy from it at once, as
// data does.
const QStringList* DataGridModel::Row(int row) const
{
    // Integer division rounds down to the block start: row 2 * kBlockRows + 5 belongs to the block
    // starting at 2 * kBlockRows.
    const int64_t first = row / kBlockRows * int64_t{kBlockRows};
    for (Block& b : m_blocks) {
        if (b.first == first) {
            // The growing clock marks this block as the most recently used.
            b.lastUse = ++m_useClock;
            const auto at = static_cast<size_t>(row - first);
            return at < b.rows.size() ? &b.rows[at] : nullptr;
        }
    }
    Table* table = m_link.DataSet();
    if (!table || !table->Active())
        return nullptr;
    Block* slot = nullptr;
    if (m_blocks.size() < static_cast<size_t>(kMaxBlocks)) {
        slot = &m_blocks.emplace_back();
    } else {
        // With all kMaxBlocks slots taken, the block with the smallest lastUse is overwritten,
        // which bounds the memory however long the table is.
        slot = &*std::min_element(m_blocks.begin(), m_blocks.end(),
                                  [](const Block& a, const Block& b) { return a.lastUse < b.lastUse; });
    }
    slot->first = first;
    slot->lastUse = ++m_useClock;
    slot->rows.clear();
    // The last block may be shorter, as it ends at the known row count.
    const int64_t end = std::min<int64_t>(first + kBlockRows, m_rowCount);
    for (int64_t r = first; r < end; ++r) {
        QStringList texts;
        try {
            if (table->ReadDisplayTexts(r, m_columns, m_texts)) {
                texts.reserve(static_cast<qsizetype>(m_texts.size()));
                for (const std::string& t : m_texts)
                    texts << QString::fromStdString(t);
            }
        } catch (const Error&) {
            ReportReadError();
        }
        // A row that could not be read goes in as an empty list. Skipping it would shift all later
        // rows of the block up by one.
        slot->rows.push_back(std::move(texts));
    }
    const auto at = static_cast<size_t>(row - first);
    return at < slot->rows.size() ? &slot->rows[at] : nullptr;
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has to give 0 here and in columnCount.
    return parent.isValid() ? 0 : m_rowCount;
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ToQt(m_columns[static_cast<size_t>(index.column())]->FieldAlignment()));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QStringList* row = Row(index.row());
    // A missing or short row shows as an empty text, which is how unreadable records appear in the
    // grid.
    return row && index.column() < row->size() ? (*row)[index.column()] : QString();
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size()) {
        if (role == Qt::DisplayRole)
            return m_headers[section];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(ToQt(m_columns[static_cast<size_t>(section)]->FieldAlignment()));
        return {};
    }
    // The row header carries no numbers, only a marker beside the current record; Scrolled
    // repaints it when the cursor moves.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section == m_currentRow ? QString::fromUtf8("\u25B6") : QString();
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the record under the cursor takes edits.
    if (m_editable && index.isValid() && index.row() == m_currentRow)
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes an edited cell into its field. Edits outside the current row are refused, because a field
// only ever stands for the record under the cursor.
bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() != m_currentRow)
        return false;
    Field* field = ColumnField(index.column());
    if (!field)
        return false;
    bool written = false;
    // The guard keeps a failing Edit or conversion from throwing into the view; written then stays
    // false and the caller learns that nothing was stored.
    platform::GuardedSlot([&] {
        Table* table = m_link.DataSet();
        // A browsing table is put into edit state first, provided the data source allows it by
        // AutoEdit. The return leaves only the lambda, so the refresh below still runs.
        if (table->State() == DataSetState::Browse) {
            if (!m_link.DataSource()->AutoEdit())
                return;
            table->Edit();
        }
        field->SetAsString(value.toString().toStdString());
        written = true;
    });
    // Runs after success and failure alike, so the cell shows what the field really holds and not
    // the rejected input.
    CurrentRecordChanged();
    return written;
}

// ---------------------------------------------------------------------------------------------------------
// The grid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), m_model(new DataGridModel(this))
{
    setModel(m_model);
    // SetOptions casts the item delegate to this class without a check, so no other kind may be
    // installed.
    setItemDelegate(new GridLineDelegate(this));
    // The delegate draws the lines itself; the view's own grid would double them.
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Rows are all of one height, so a million of them cost the view no more than a hundred.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Without this the style's minimum height could override the tighter row height set above.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    // Mouse events of a header arrive at its viewport, so the filter has to sit there to see a
    // column drag begin.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(m_model, &DataGridModel::CurrentRowMoved, this, &TDBGrid::FollowCurrentRow);
    // Widths are applied before ColumnsSetUp, so that hook finds the columns at their final size.
    connect(m_model, &DataGridModel::ColumnsChanged, this, [this] {
        ApplyColumns();
        ColumnsSetUp();
    });
    connect(m_model, &DataGridModel::LinkActiveChanged, this,
            [this](bool active) { LinkActiveChanged(active); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGrid::UserResizedColumn);
    // Comes last because it needs the delegate, the model and both headers in place.
    SetOptions(kDefaultOptions);
}

void TDBGrid::SetDataSource(tabwell::data::DataSource* source)
{
    m_model->SetDataSource(source);
}

// Translates the option set into view settings in one place. It can be repeated at will, and
// SetReadOnly relies on that to recompute whether editing is allowed.
void TDBGrid::SetOptions(GridOptions options)
{
    m_options = options;
    auto* lines = static_cast<GridLineDelegate*>(itemDelegate());
    lines->colLines = options.Contains(GridOption::ColLines);
    lines->rowLines = options.Contains(GridOption::RowLines);
    horizontalHeader()->setVisible(options.Contains(GridOption::Titles));
    verticalHeader()->setVisible(options.Contains(GridOption::Indicator));
    horizontalHeader()->setSectionResizeMode(
        options.Contains(GridOption::ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setTabKeyNavigation(options.Contains(GridOption::Tabs));
    setSelectionBehavior(options.Contains(GridOption::RowSelect) ? QAbstractItemView::SelectRows
                                                                 : QAbstractItemView::SelectItems);
    // The option alone is not enough: a read-only grid neither opens editors nor lets the model
    // accept values.
    const bool editing = options.Contains(GridOption::Editing) && !m_readOnly;
    m_model->SetEditable(editing);
    setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
    // Without the option the selection is shown only while the grid has the focus.
    QPalette p = palette();
    const QPalette base = QApplication::palette(this);
    if (options.Contains(GridOption::AlwaysShowSelection)) {
        p.setColor(QPalette::Inactive, QPalette::Highlight,
                   base.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   base.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Inactive, QPalette::Text));
    }
    setPalette(p);
    viewport()->update();
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    SetOptions(m_options);
}

int TDBGrid::ColumnPixels(int characters) const
{
    // A character is a digit wide; capitals are wider, so one more digit's room keeps a short code such as
    // "MO" whole.
    const int unit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // With digits 7 pixels wide, 10 characters need (10 + 1) * 7 + 7 = 84 pixels. A negative count
    // is treated as 0.
    return (std::max(0, characters) + 1) * unit + kColumnPadding;
}

// Reverses ColumnPixels, rounding to the nearest character: at 7 pixels a digit, 84 gives (84 - 7
// + 3) / 7 - 1 = 10, and 88 already gives 11. The result is at least 1, so a column dragged nearly
// shut does not end up with width 0.
int TDBGrid::ColumnCharacters(int pixels) const
{
    const int unit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    return std::max(1, (pixels - kColumnPadding + unit / 2) / unit - 1);
}

void TDBGrid::ApplyColumns()
{
    // During a drag the width under the mouse stands; snapping it to whole characters would pull
    // the border away from the pointer.
    if (m_userResizing)
        return;
    // Marks the resizes below as the grid's own, so UserResizedColumn does not write them back
    // into the fields.
    m_applyingWidths = true;
    const auto& fields = m_model->ColumnFields();
    for (int c = 0; c < static_cast<int>(fields.size()); ++c) {
        const int width = ColumnPixels(fields[static_cast<size_t>(c)]->DisplayWidth());
        if (horizontalHeader()->sectionSize(c) != width)
            horizontalHeader()->resizeSection(c, width);
    }
    m_applyingWidths = false;
    FollowCurrentRow(m_model->CurrentRow());
}

void TDBGrid::UserResizedColumn(int column, int, int newSize)
{
    if (m_applyingWidths)
        return;
    Field* field = m_model->ColumnField(column);
    if (!field)
        return;
    // If the new display width comes back as ColumnsChanged, ApplyColumns sees this flag and
    // returns at once.
    m_userResizing = true;
    field->SetDisplayWidth(ColumnCharacters(newSize));
    m_userResizing = false;
}

// Puts the selection on the table's current row and scrolls to it. While m_following is set,
// currentChanged does not take this for a user's move and leaves the table alone.
void TDBGrid::FollowCurrentRow(int row)
{
    if (m_following)
        return;
    m_following = true;
    QItemSelectionModel* selection = selectionModel();
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selection->clear();
    } else {
        // The column is kept where possible and cut to the existing ones: column 5 in a grid of 3
        // becomes column 2, and no current cell means column 0.
        const int column =
            std::clamp(currentIndex().isValid() ? currentIndex().column() : 0, 0, m_model->columnCount() - 1);
        const QModelIndex at = m_model->index(row, column);
        const auto flags = m_options.Contains(GridOption::RowSelect)
                               ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                               : QItemSelectionModel::ClearAndSelect;
        selection->setCurrentIndex(at, flags);
        scrollTo(at);
    }
    m_following = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid())
        return;
    // A selection that already matches the model's current row needs no move.
    Table* table = m_model->DataSet();
    if (!table || !table->Active() || current.row() == m_model->CurrentRow())
        return;
    // The user moved the selection: the table follows, and the model puts the selection where it stands.
    const int64_t from = table->RecNo();
    // MoveBy takes a distance: from record 5 to row 12 it is 7. A negative record number counts as
    // 0.
    platform::GuardedSlot([&] { table->MoveBy(current.row() - std::max<int64_t>(0, from)); });
    // The selection goes to where the table really stands, so a failed or shortened move brings it
    // back from the clicked row.
    FollowCurrentRow(static_cast<int>(std::min<int64_t>(table->RecNo(), INT_MAX)));
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Delete removes the whole record and is consumed here; Delete without Ctrl goes on to
    // the view.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        DeleteCurrentRecord();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::DeleteCurrentRecord()
{
    Table* table = m_model->DataSet();
    if (m_readOnly || !m_model->LinkActive() || !table)
        return;
    // Question and deletion share one guard, so an error from Delete does not escape into the key
    // handler. With ConfirmDelete set, any answer but Yes keeps the record.
    platform::GuardedSlot([&] {
        if (m_options.Contains(GridOption::ConfirmDelete) &&
            platform::QtMessageService::Instance().Confirm(
                kDeleteQuestion, {platform::MessageButton::Yes, platform::MessageButton::No}) !=
                platform::MessageButton::Yes)
            return;
        table->Delete();
    });
}

bool TDBGrid::AtSectionBorder(int x) const
{
    // Where the header starts a resize: within the grip margin of a section's right edge, or of the left
    // edge of the section after it.
    const QHeaderView* header = horizontalHeader();
    const int logical = header->logicalIndexAt(x);
    // The point lies beyond the last section, where there is nothing to resize.
    if (logical < 0)
        return false;
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int left = header->sectionViewportPosition(logical);
    const int right = left + header->sectionSize(logical);
    // With a grip of 4, a section from 100 to 200 answers for x above 196 or below 104. The left
    // edge is left out for the first visible position, as no section precedes it.
    return x > right - grip || (x < left + grip && header->visualIndex(logical) > 0);
}

// Watches the header for a column drag to keep m_columnSizing up to date. Events are only observed
// and passed on, so the header still does the resizing.
bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && m_options.Contains(GridOption::ColumnResize) &&
                AtSectionBorder(mouse->position().toPoint().x()))
                m_columnSizing = true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_columnSizing) {
            m_columnSizing = false;
            // The drag is over, so the cells are painted once more in the final widths.
            viewport()->update();
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // Row height and character width both come from the font metrics, so a new font needs both
    // worked out again.
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        ApplyColumns();
    }
}

} // namespace tabwell::data::ui
