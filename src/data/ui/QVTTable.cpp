/*
 * Couples a table's state to the look of the controls on its owner form, and adds refreshes,
 * generated keys and a question before changes are dropped. RunEvent wraps the base table's
 * lifecycle events and calls UpdateControls when browsing turns into editing or back;
 * NotifyDataEvent refreshes after a move. UpdateControls does nothing when m_appliedLook already
 * equals the wanted look, so code that must force a repaint first sets that flag to the opposite.
 * Edit controls are matched to the table by its name, navigators and search bars by pointer.
 */
#include "data/ui/QVTTable.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/FlagScope.h"
#include "data/ui/ControlColor.h"
#include "data/ui/DBSearchBarInterface.h"
#include "data/ui/TDataSource.h"
#include "data/ui/TDBComboBox.h"
#include "data/ui/TDBEdit.h"
#include "data/ui/TDBGrid.h"
#include "data/ui/TDBLookupComboPlus.h"
#include "data/ui/TDBMemo.h"
#include "data/ui/TDBNavigator.h"
#include "platform/Error.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tabwell::data::ui {

namespace {

constexpr int kRefreshInterval = 8000;
constexpr size_t kMaxComponentName = 63;
constexpr const char* kCancelQuestion = "Bearbeitung des Datensatzes abbrechen?";
constexpr const char* kKennField = "_KENN";

// A count and not a flag: with nested scopes, teardown ends only when the outermost one is left.
int t_tearingDown = 0;

// The QPointer turns null when the form is destroyed, so UpdateControls can test it and never
// meets a dangling main form.
QPointer<QWidget>& MainForm()
{
    static QPointer<QWidget> form;
    return form;
}

bool IsMdiFrame(const QWidget* form)
{
    const auto* window = qobject_cast<const QMainWindow*>(form);
    return window && qobject_cast<QMdiArea*>(window->centralWidget()) != nullptr;
}

// SetKey counts as editing here, so CanRefresh refuses in that state too, while SetKeepControls
// looks at Edit and Insert only.
bool Editing(DataSetState state)
{
    return state == DataSetState::Edit || state == DataSetState::Insert || state == DataSetState::SetKey;
}

// Both type and name must match: a text field called _KENN is neither hidden on open nor given a
// key.
bool IsKennField(const Field& field)
{
    return field.Kind() == FieldKind::Float && field.FieldName() == kKennField;
}

} // namespace

QVTTable::QVTTable(QWidget* owner) : QObject(owner)
{
    // UpdateControls and CanRefresh cast Owner() back to QWidget without a check, so the owner
    // must be a widget.
    SetOwner(owner);
    // clWindow and clBtnFace: the system's window and button-face colours.
    const QPalette palette = QApplication::palette();
    m_colorEnabled = palette.color(QPalette::Base);
    m_colorDisabled = palette.color(QPalette::Button);
    m_seam = SystemKennSeam();
    m_keyCounter = 0;
    // The refresh after a move follows the scroll event, whether or not a control hears it.
    WatchEvent(DataEvent::DataSetScroll);
    // A plain setObjectName from outside also reaches the table's name, which UpdateControls
    // compares when it looks for bound controls.
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString& name) { SetName(name.toStdString()); });
}

QVTTable::TearDownScope::TearDownScope()
{
    ++t_tearingDown;
}
QVTTable::TearDownScope::~TearDownScope()
{
    --t_tearingDown;
}
bool QVTTable::TearDownScope::Active()
{
    return t_tearingDown > 0;
}

// Order matters here: the timer goes first so that it cannot tick into a half-dismantled table,
// then the master link, then the data sources. The try block is needed because an exception
// leaving a destructor ends the program.
QVTTable::~QVTTable()
{
    delete m_timer;
    m_timer = nullptr;
    // The links go now, while this is still a whole QVTTable; the base table then has none to tell.
    TearDownScope scope;
    try {
        SetMasterSource(nullptr);
        // The loop walks a copy, so detaching a source cannot disturb the iteration.
        const std::vector<DataSource*> sources = DataSources();
        for (DataSource* source : sources)
            source->SetDataSet(nullptr);
    } catch (...) {
        // A detail that cannot post its record on the way out keeps nothing to post it to.
    }
}

// Qt emits objectNameChanged only for a different name, so SetName is called directly as well and
// the table's name is right in either case.
void QVTTable::SetComponentName(const QString& name)
{
    setObjectName(name);
    SetName(name.toStdString());
}

void QVTTable::SetApplicationMainForm(QWidget* form)
{
    MainForm() = form;
}

// Gives an empty string without a source or table. A name of 70 bytes comes back as its first 63.
std::string QVTTable::DataSourceTableName(const DataSource* source)
{
    if (!source || !source->DataSet())
        return {};
    const std::string& name = source->DataSet()->Name();
    return name.size() > kMaxComponentName ? name.substr(0, kMaxComponentName) : name;
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void QVTTable::SetColorEnabled(const QColor& color)
{
    if (color == m_colorEnabled)
        return;
    m_colorEnabled = color;
    UpdateControls(!Active());
}

void QVTTable::SetColorDisabled(const QColor& color)
{
    if (color == m_colorDisabled)
        return;
    m_colorDisabled = color;
    UpdateControls(!Active());
}

// This setter and SetRefreshAuto exclude each other, yet cannot recurse: each switches the other
// off only while being switched on itself. Both may be off together.
void QVTTable::SetRefreshByMove(bool on)
{
    if (on == m_refreshByMove)
        return;
    m_refreshByMove = on;
    if (on)
        SetRefreshAuto(false);
}

// The tick runs inside GuardedSlot because an exception must not travel out of a slot into Qt's
// event loop. A failed creation leaves m_timer null, which SetRefreshAuto tests before using it.
void QVTTable::MakeTimer()
{
    try {
        auto* timer = new QTimer(this);
        timer->setObjectName("RefreshTimer");
        timer->setInterval(kRefreshInterval);
        connect(timer, &QTimer::timeout, this, [this] { platform::GuardedSlot([this] { TimerRefresh(); }); });
        m_timer = timer;
    } catch (...) {
        // Without a timer the table simply does not refresh on its own; the next change tries again.
        m_timer = nullptr;
    }
}

// The timer is created on the first real change and kept afterwards; switching off merely stops
// it. While on, it ticks every 8000 ms, and TimerRefresh skips the ticks at which CanRefresh says
// no.
void QVTTable::SetRefreshAuto(bool on)
{
    if (on == m_refreshAuto)
        return;
    if (on)
        SetRefreshByMove(false);
    m_refreshAuto = on;
    if (!m_timer)
        MakeTimer();
    if (m_timer) {
        if (on)
            m_timer->start();
        else
            m_timer->stop();
    }
}

void QVTTable::SetKeepControls(bool on)
{
    if (on == m_keepControls)
        return;
    // While the property is off, UpdateControls records the look without painting it. Switching it
    // on therefore sets m_appliedLook to the opposite of the wanted look, or the call would return
    // early and leave stale colours.
    m_keepControls = on;
    if (!on)
        return;
    if (State() == DataSetState::Edit || State() == DataSetState::Insert) {
        m_appliedLook = false;
        UpdateControls(true);
    } else {
        m_appliedLook = true;
        UpdateControls(false);
        if (State() == DataSetState::Browse && CanRefresh())
            Resync();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Refresh

bool QVTTable::CanRefresh() const
{
    // An inactive table, or one being edited, never qualifies; a refresh would collide with the
    // record in progress.
    if (!Active() || Editing(State()))
        return false;
    const auto* owner = static_cast<QWidget*>(Owner());
    if (!owner || TearDownScope::Active())
        return true;
    // A detail being edited blocks its master as well, since moving or re-reading the master could
    // pull the record from under that edit. Details are found through the TDataSource objects
    // below the owner form.
    for (const TDataSource* source : owner->findChildren<TDataSource*>()) {
        const Table* detail = source->DataSet();
        if (detail && detail->MasterSource() && detail->MasterSource()->DataSet() == this &&
            Editing(detail->State()))
            return false;
    }
    return true;
}

void QVTTable::TimerRefresh()
{
    if (!CanRefresh())
        return;
    // While the flag is up, a scroll event raised by Refresh does not start a second refresh in
    // NotifyDataEvent.
    const FlagScope refreshing(m_refreshing);
    Refresh();
}

void QVTTable::NotifyDataEvent(DataEvent event, int64_t info)
{
    // The base table handles the event first. If that throws and the table is back in Browse, the
    // controls get the browsing look before the exception goes on, so they do not stay in the
    // editing look.
    try {
        Table::NotifyDataEvent(event, info);
    } catch (...) {
        if (State() == DataSetState::Browse)
            UpdateControls(false);
        throw;
    }
    // The refresh after a move: a step to a record that is neither before the first nor past the last.
    if (event == DataEvent::DataSetScroll && Owner() && Active() && m_keepControls && m_refreshByMove &&
        !m_refreshing && !Bof() && !Eof())
        Refresh();
}

// ---------------------------------------------------------------------------------------------------------
// Looks

bool QVTTable::IsMasterSource(const DataSource* source) const
{
    return source && source == MasterSource();
}

// Goes one step further than IsMasterSource: the source's own table must have a master source, and
// that one must point at this table.
bool QVTTable::IsDetailSource(const DataSource* source) const
{
    if (!source || !source->DataSet())
        return false;
    const DataSource* master = source->DataSet()->MasterSource();
    return master && master->DataSet() == this;
}

void QVTTable::UpdateControls(bool editing)
{
    if (editing == m_appliedLook)
        return;
    // Recorded before the checks below, so the flag follows the state even when no control is
    // touched.
    m_appliedLook = editing;
    auto* owner = static_cast<QWidget*>(Owner());
    if (!m_keepControls || !owner || TearDownScope::Active())
        return;
    const std::string& name = Name();
    // Compares names, so a control bound to another table of the same name takes the look as well.
    const auto boundHere = [&](const DataSource* source) {
        return source && source->DataSet() && DataSourceTableName(source) == name;
    };
    const QColor editColour = editing ? m_colorEnabled : m_colorDisabled;
    for (QObject* child : owner->findChildren<QObject*>()) {
        if (auto* plus = qobject_cast<TDBLookupComboPlus*>(child)) {
            if (boundHere(plus->DataSource())) {
                SetControlColor(plus, editColour);
                plus->setEnabled(editing);
            }
        } else if (auto* edit = qobject_cast<TDBEdit*>(child)) {
            if (boundHere(edit->DataSource()))
                SetControlColor(edit, editColour);
        } else if (auto* combo = qobject_cast<TDBComboBox*>(child)) {
            // Combo boxes and the plain lookup combo (a combo box too) take the colour only.
            if (boundHere(combo->DataSource()))
                SetControlColor(combo, editColour);
        } else if (auto* memo = qobject_cast<TDBMemo*>(child)) {
            if (boundHere(memo->DataSource()))
                SetControlColor(memo, editColour);
        } else if (auto* grid = qobject_cast<TDBGrid*>(child)) {
            const DataSource* source = grid->DataSource();
            const Table* gridTable = source ? source->DataSet() : nullptr;
            // A grid is affected when it shows this table, its master or one of its details; the
            // last case is decided by the master table's name.
            bool bound = boundHere(source) || IsMasterSource(source);
            if (!bound && gridTable && gridTable->MasterSource() && gridTable->MasterSource()->DataSet())
                bound = gridTable->MasterSource()->DataSet()->Name() == name;
            if (!bound)
                continue;
            // Grids run opposite to edit controls: during an edit they take the disabled colour
            // and are locked, which keeps the user from leaving the record through them. A grid on
            // another QVTTable uses that table's colours.
            QColor colour = editing ? m_colorDisabled : m_colorEnabled;
            if (const auto* own = dynamic_cast<const QVTTable*>(gridTable))
                colour = editing ? own->ColorDisabled() : own->ColorEnabled();
            SetControlColor(grid, colour);
            grid->setEnabled(!editing);
        } else if (auto* navigator = qobject_cast<TDBNavigator*>(child)) {
            UpdateNavigator(*navigator, editing);
        } else if (auto* bar = dynamic_cast<DBSearchBarInterface*>(child)) {
            UpdateSearchBar(*bar, editing);
        }
    }
    // Navigators and search bars in an MDI main window lie outside the owner form, so they need a
    // pass of their own; nothing else there is changed.
    QWidget* mainForm = MainForm();
    if (mainForm && IsMdiFrame(mainForm)) {
        for (QObject* child : mainForm->findChildren<QObject*>()) {
            if (auto* navigator = qobject_cast<TDBNavigator*>(child))
                UpdateNavigator(*navigator, editing);
            else if (auto* bar = dynamic_cast<DBSearchBarInterface*>(child))
                UpdateSearchBar(*bar, editing);
        }
    }
}

void QVTTable::UpdateNavigator(TDBNavigator& navigator, bool editing)
{
    DataSource* source = navigator.DataSource();
    if (source && source->DataSet() == this) {
        navigator.SetConfirmDelete(m_confirmNavDelete);
        navigator.SetVisibleButtons(editing ? m_navButtonsEdit : m_navButtonsBrowse);
    }
    // Inside an MDI frame only the rule for this table's own source applies; the master and detail
    // rules below are for navigators on ordinary forms.
    if (IsMdiFrame(navigator.window()))
        return;
    // While this table is edited, its master's navigator offers Cancel alone, but a detail's
    // navigator offers Post and Cancel.
    if (IsMasterSource(source))
        navigator.SetVisibleButtons(editing ? NavigateButtons{NavigateButton::Cancel}
                                            : NavigateButtons::AllButCancel());
    if (IsDetailSource(source))
        navigator.SetVisibleButtons(editing ? NavigateButtons{NavigateButton::Post, NavigateButton::Cancel}
                                            : NavigateButtons::AllButCancel());
}

// A bar that searches this table itself is left as it is; those on the master or a detail are
// disabled during the edit.
void QVTTable::UpdateSearchBar(DBSearchBarInterface& searchBar, bool editing)
{
    const DataSource* source = searchBar.SearchDataSource();
    if (IsMasterSource(source))
        searchBar.SetSearchBarEnabled(!editing);
    if (IsDetailSource(source))
        searchBar.SetSearchBarEnabled(!editing);
}

// ---------------------------------------------------------------------------------------------------------
// Hooks

// The form's own part of the lifecycle: around the open, the look of its controls and the key counter; in
// editing, the controls and the starting values; before a post, a new key for an empty key field; before a
// cancel of changes, the question.
void QVTTable::RunEvent(TableEventSlot event)
{
    if (event == &TableEvents::beforeOpen) {
        Table::RunEvent(event);
        // Set to true so that the following call really paints the browsing look, whatever was
        // applied before the open.
        m_appliedLook = true;
        m_refreshing = false;
        UpdateControls(false);
    } else if (event == &TableEvents::afterOpen) {
        Table::RunEvent(event);
        if (m_seam.randomize)
            m_seam.randomize();
        m_keyCounter = static_cast<int16_t>(m_seam.random ? m_seam.random(9999) : 0);
        for (int i = 0; i < FieldCount(); ++i) {
            if (IsKennField(Fields(i)))
                Fields(i).SetVisible(false);
        }
    } else if (event == &TableEvents::afterEdit || event == &TableEvents::afterInsert) {
        // The base event comes last, so whatever it runs already finds the editing look and the
        // filled starting values.
        UpdateControls(true);
        FillEmptyFields(*this);
        Table::RunEvent(event);
    } else if (event == &TableEvents::beforePost) {
        // A key is made only where the field reads 0, so editing a record that has one leaves it
        // unchanged. The base event runs after the stamping.
        for (int i = 0; i < FieldCount(); ++i) {
            Field& field = Fields(i);
            if (IsKennField(field) && field.AsFloat() == 0.0)
                NewKennValue(field);
        }
        Table::RunEvent(event);
    } else if (event == &TableEvents::afterPost || event == &TableEvents::afterCancel) {
        UpdateControls(false);
        Table::RunEvent(event);
    } else if (event == &TableEvents::beforeCancel) {
        // An unmodified record is dropped without asking. Any answer but Ok throws Abort before
        // the base event runs, which breaks off the cancel.
        if (Modified() && m_confirmCancel) {
            platform::MessageService& service =
                m_messages ? *m_messages : platform::QtMessageService::Instance();
            const platform::MessageButton answer =
                service.Confirm(kCancelQuestion, {platform::MessageButton::No, platform::MessageButton::Ok});
            if (answer != platform::MessageButton::Ok)
                throw Abort();
        }
        Table::RunEvent(event);
    } else {
        Table::RunEvent(event);
    }
}

// The counter runs from 0 to 9999: after 9999 the sum 10000 wraps to 0, well within int16_t. It
// moves on with each key, so two keys made on one day with equal random numbers still get
// different counter values until it wraps. Without the seam's functions, date and random parts are
// 0.
void QVTTable::NewKennValue(Field& field)
{
    m_keyCounter = static_cast<int16_t>(m_keyCounter + 1);
    if (m_keyCounter >= 10000)
        m_keyCounter = 0;
    const int32_t today = m_seam.today ? m_seam.today() : 0;
    const int random3 = m_seam.random ? m_seam.random(999) : 0;
    const int random2 = m_seam.random ? m_seam.random(99) : 0;
    field.SetAsString(KennValueText(today, m_keyCounter, random3, random2));
}

} // namespace tabwell::data::ui
