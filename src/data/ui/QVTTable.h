#pragma once

#include "data/NavigateButton.h"
#include "data/Table.h"
#include "data/TableDefaults.h"

#include <QColor>
#include <QObject>

#include <cstdint>

class QTimer;
class QWidget;

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::data::ui {

class TDBNavigator;
class DBSearchBarInterface;

// The program's table component: a table that ties the look of the controls bound to it, its master and
// its details on its owner form to its state (edit controls coloured as read-only while browsing, grids and
// navigators changed while a record is edited), asks before an edited record is thrown away, gives empty
// numeric, time and Boolean fields a value when editing starts, stamps a generated key into a float field
// named "_KENN", keeps the shown record fresh (after every move or on a timer) and tells whether it may be
// repositioned now. The owner form is the QObject parent; its components are the form's QObject children.
class QVTTable : public QObject, public Table
{
    Q_OBJECT
public:
    explicit QVTTable(QWidget* owner = nullptr);
    ~QVTTable() override;

    // The component name, shared by the QObject and the table (bound controls match tables by it).
    void SetComponentName(const QString& name);

    // Published properties.
    QColor ColorEnabled() const { return m_colorEnabled; }
    void SetColorEnabled(const QColor& color);
    QColor ColorDisabled() const { return m_colorDisabled; }
    void SetColorDisabled(const QColor& color);
    bool RefreshAuto() const { return m_refreshAuto; }
    void SetRefreshAuto(bool on);
    bool RefreshByMove() const { return m_refreshByMove; }
    void SetRefreshByMove(bool on);
    QWidget* NavForm() const { return m_navForm; }
    void SetNavForm(QWidget* form) { m_navForm = form; }
    NavigateButtons NavButtonsEdit() const { return m_navButtonsEdit; }
    void SetNavButtonsEdit(NavigateButtons buttons) { m_navButtonsEdit = buttons; }
    NavigateButtons NavButtonsBrowse() const { return m_navButtonsBrowse; }
    void SetNavButtonsBrowse(NavigateButtons buttons) { m_navButtonsBrowse = buttons; }
    bool ConfirmCancel() const { return m_confirmCancel; }
    void SetConfirmCancel(bool on) { m_confirmCancel = on; }
    bool ConfirmNavDelete() const { return m_confirmNavDelete; }
    void SetConfirmNavDelete(bool on) { m_confirmNavDelete = on; }
    bool CharSearch() const { return m_charSearch; }
    void SetCharSearch(bool on) { m_charSearch = on; }
    bool KeepControls() const { return m_keepControls; }
    void SetKeepControls(bool on);

    // Whether the table may be refreshed, repositioned or given a new range now.
    bool CanRefresh() const;
    bool Refreshing() const { return m_refreshing; }
    bool AppliedLook() const { return m_appliedLook; }
    int KeyCounter() const { return m_keyCounter; }
    // Applies the editing look (true) or the browsing look (false) to the owner form's bound controls.
    void UpdateControls(bool editing);
    // The refresh timer, once RefreshAuto has changed for the first time; nullptr before.
    QTimer* RefreshTimer() const { return m_timer; }

    // Seams: where confirmations go (the desktop program's message service by default), where keys take
    // the date and random numbers from, and the application's main form (looked at for MDI frames).
    void SetMessageService(platform::MessageService* service) { m_messages = service; }
    void SetKennSeam(KennSeam seam) { m_seam = std::move(seam); }
    static void SetApplicationMainForm(QWidget* form);
    // One tick of the refresh timer.
    void TimerRefresh();

    static std::string DataSourceTableName(const DataSource* source);

    // While a form takes its components down, tables and data sources let go of each other inside one of
    // these: what the others do in reply (a detail losing its master) leaves the dying form's controls alone.
    class TearDownScope
    {
    public:
        TearDownScope();
        ~TearDownScope();
        TearDownScope(const TearDownScope&) = delete;
        TearDownScope& operator=(const TearDownScope&) = delete;
        static bool Active();
    };

protected:
    void NotifyDataEvent(DataEvent event, int64_t info) override;
    void RunEvent(TableEventSlot event) override;

private:
    void UpdateNavigator(TDBNavigator& navigator, bool editing);
    void UpdateSearchBar(DBSearchBarInterface& searchBar, bool editing);
    void NewKennValue(Field& field);
    bool IsMasterSource(const DataSource* source) const;
    bool IsDetailSource(const DataSource* source) const;
    void MakeTimer();

    QColor m_colorEnabled;
    QColor m_colorDisabled;
    bool m_refreshAuto = false;
    bool m_refreshByMove = true;
    QWidget* m_navForm = nullptr;
    NavigateButtons m_navButtonsEdit{NavigateButton::Post, NavigateButton::Cancel};
    NavigateButtons m_navButtonsBrowse = NavigateButtons::AllButCancel();
    bool m_confirmCancel = true;
    bool m_confirmNavDelete = true;
    bool m_charSearch = false;
    bool m_keepControls = true;

    bool m_appliedLook = false;
    bool m_refreshing = false;
    int16_t m_keyCounter = 0;
    QTimer* m_timer = nullptr;
    platform::MessageService* m_messages = nullptr;
    KennSeam m_seam;
};

} // namespace tabwell::data::ui
