#include "components/ui/TIndexCombo.h"

#include "components/IndexEntries.h"
#include "components/SearchBarLayout.h"
#include "components/ui/TDBSearchBar.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "data/ui/ControlColor.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TDBEdit.h"
#include "platform/ui/GuardedSlot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>

#include <vector>

namespace tabwell::components::ui {

namespace {

bool Editing(data::DataSetState state)
{
    return state == data::DataSetState::Edit || state == data::DataSetState::Insert;
}

// Every table here is a QVTTable; another table keeps its controls and may be moved while it browses.
bool KeepControls(const data::Table& table)
{
    const auto* own = dynamic_cast<const data::ui::QVTTable*>(&table);
    return own ? own->KeepControls() : true;
}

bool CanRefresh(const data::Table& table)
{
    const auto* own = dynamic_cast<const data::ui::QVTTable*>(&table);
    return own ? own->CanRefresh() : table.Active() && table.State() == data::DataSetState::Browse;
}

// Open, and not on its way out: a closing table tells its links before it lets go of its file.
bool IsOpen(const data::Table& table)
{
    return table.Active() && table.State() != data::DataSetState::Inactive;
}

int FunctionKeyNumber(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F35 ? key - Qt::Key_F1 + 1 : 0;
}

} // namespace

TIndexCombo::TIndexCombo(TDBSearchBar* bar) : QComboBox(bar), m_bar(bar)
{
    setObjectName(QStringLiteral("IndexCombo"));
    setEditable(false);
    resize(kChooserWidth, height());
    connect(this, &QComboBox::activated, this,
            [this](int) { platform::GuardedSlot([this] { SelectionChange(); }); });
}

TIndexCombo::~TIndexCombo()
{
    m_bar = nullptr;
}

data::Table* TIndexCombo::Table() const
{
    if (!m_bar || !m_bar->DataSource())
        return nullptr;
    return m_bar->DataSource()->DataSet();
}

void TIndexCombo::RefreshIndexList()
{
    data::Table* table = Table();
    if (!table || !IsOpen(*table) || !KeepControls(*table)) {
        if (count() > 0) {
            const QSignalBlocker blocker(this);
            clear();
            setCurrentIndex(0);
        }
        return;
    }
    const IndexEntries built = ReadIndexEntries(*table);
    m_lastIndexName = table->IndexName();
    const QString lastName = QString::fromStdString(m_lastIndexName);
    {
        const QSignalBlocker blocker(this);
        const int shown = findText(lastName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (shown >= 0)
            setCurrentIndex(shown);
    }
    std::vector<std::string> current;
    current.reserve(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i)
        current.push_back(itemText(i).toStdString());
    if (EntriesChanged(current, currentIndex(), built)) {
        {
            const QSignalBlocker blocker(this);
            clear();
            for (const std::string& entry : built.entries)
                addItem(QString::fromStdString(entry));
            setCurrentIndex(built.selected);
        }
        if (CanRefresh(*table))
            SelectionChange();
    }
    // A table the bar may not work on (one that cannot be modified, while the bar requires that) keeps the
    // chooser off like the buttons.
    const bool enabled = m_bar && m_bar->isEnabled() && m_bar->TableAllowed() &&
                         !table->IndexName().empty() && !Editing(table->State());
    if (enabled != isEnabled()) {
        setEnabled(enabled);
        UpdateChooserState(enabled);
    }
}

void TIndexCombo::UpdateChooserState(bool enabled)
{
    setEnabled(enabled);
    data::Table* table = Table();
    ChooserSituation situation;
    situation.hasTable = table != nullptr;
    situation.tableOpen = table && IsOpen(*table);
    situation.indexNameEmpty = !table || table->IndexName().empty();
    situation.entryCount = count();
    const bool now = ChooserEnabled(enabled, situation);
    setEnabled(now);
    // clWindow and clBtnFace: the system's window and button-face colours.
    const QPalette system = QApplication::palette();
    data::ui::SetControlColor(this, now ? system.color(QPalette::Base) : system.color(QPalette::Button));
    if (ChooserEmpties(now, situation)) {
        const QSignalBlocker blocker(this);
        clear();
        setCurrentIndex(0);
    }
}

void TIndexCombo::SelectionChange()
{
    if (OnChange)
        OnChange(*this);
    data::Table* table = Table();
    if (!table)
        return;
    // While the table runs on its primary order there is nothing to switch to.
    if (!table->IndexName().empty())
        table->SetIndexName(currentText().toStdString());
    if (data::DataSource* master = table->MasterSource())
        table->SetMasterSource(master);
}

void TIndexCombo::showPopup()
{
    setFocus(Qt::PopupFocusReason);
    // The drop-down list is as wide as its longest entry, so no index name is cut.
    QAbstractItemView* list = view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                          list->verticalScrollBar()->sizeHint().width());
    QComboBox::showPopup();
}

void TIndexCombo::keyPressEvent(QKeyEvent* event)
{
    QComboBox::keyPressEvent(event);
    // A function key stays with the chooser (and the form it may be handed to); it does not travel up to
    // the parents as an unused key would.
    const int functionKey = FunctionKeyNumber(event->key());
    if (functionKey > 0)
        event->accept();
    if (!m_bar || !m_bar->DataSource() || !Table())
        return;
    const Qt::KeyboardModifiers m = event->modifiers() & ~Qt::KeypadModifier;
    KeyModifiers modifiers;
    modifiers.shift = m.testFlag(Qt::ShiftModifier);
    modifiers.control = m.testFlag(Qt::ControlModifier);
    modifiers.alt = m.testFlag(Qt::AltModifier);
    modifiers.meta = m.testFlag(Qt::MetaModifier);
    if (!IsHandOverKey(functionKey, modifiers))
        return;
    // F4 opens the list in the combo box's own handling; the key goes on to the form instead.
    hidePopup();
    HandOverKey(event);
}

void TIndexCombo::HandOverKey(QKeyEvent* event)
{
    auto* own = dynamic_cast<data::ui::QVTTable*>(Table());
    auto* form = own ? qobject_cast<QWidget*>(own->parent()) : nullptr;
    if (!form)
        return;
    form = form->window();
    form->activateWindow();
    form->setFocus(Qt::OtherFocusReason);
    for (QTabWidget* notebook : form->findChildren<QTabWidget*>()) {
        if (notebook->count() > 0)
            notebook->setCurrentIndex(0);
    }
    for (data::ui::TDBEdit* edit : form->findChildren<data::ui::TDBEdit*>()) {
        // An edit that cannot take the focus is passed over without a word.
        if (!edit->isEnabled() || !edit->isVisibleTo(form) || edit->focusPolicy() == Qt::NoFocus)
            continue;
        edit->setFocus(Qt::OtherFocusReason);
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        edit->setCursorPosition(start);
        break;
    }
    QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<ushort>(event->count()));
    QCoreApplication::sendEvent(form, &copy);
}

void TIndexCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    LaidOut();
}

void TIndexCombo::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        LaidOut();
}

void TIndexCombo::LaidOut()
{
    // The height the combo box needs for its font: the bar takes it as its own.
    const int h = sizeHint().height();
    if (h <= 0 || h == m_lastClientHeight)
        return;
    m_lastClientHeight = static_cast<int16_t>(h);
    if (m_bar)
        m_bar->ChooserLaidOut(h);
}

} // namespace tabwell::components::ui
