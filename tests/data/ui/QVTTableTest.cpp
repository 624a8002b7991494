// The table component over fixture tables copied to a temporary folder: properties, the looks of bound
// controls on a form (own, master and detail bindings), the cancel confirmation, generated "_KENN" keys with
// a fixed date and fixed random numbers, the refresh after moves, CanRefresh and the bound controls.

#include "data/ui/QVTTable.h"

#include "data/DataLink.h"
#include "data/Field.h"
#include "data/ui/DBSearchBarInterface.h"
#include "data/ui/TDataSource.h"
#include "data/ui/TDBComboBox.h"
#include "data/ui/TDBEdit.h"
#include "data/ui/TDBGrid.h"
#include "data/ui/TDBLookupCombo.h"
#include "data/ui/TDBLookupComboPlus.h"
#include "data/ui/TDBMemo.h"
#include "data/ui/TDBNavigator.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>

using namespace tabwell;
using namespace tabwell::data;
using namespace tabwell::data::ui;
using platform::MessageButton;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

// TABWELL_FIXTURES_DIR must be a string literal supplied by the build, because it is joined to "/"
// inside QStringLiteral at compile time.
QString Fixture(const QString& relative)
{
    return QStringLiteral(TABWELL_FIXTURES_DIR "/") + relative;
}

// Gives a test its own writable copy, so edits and deletes do not touch the shared fixture.
// QFile::copy does not overwrite an existing target, so names within one folder must differ.
QString CopyFixture(const QTemporaryDir& dir, const QString& relative, const QString& name)
{
    const QString target = dir.filePath(name);
    QFile::copy(Fixture(relative), target);
    // The copy takes over the permissions of its source. Without this, a read-only fixture would
    // yield a table that cannot be edited.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// A dBASE III table with a float field "_KENN", a text field and a number, written byte by byte.
QString WriteKennTable(const QTemporaryDir& dir, const std::vector<std::pair<double, const char*>>& records)
{
    // One column of the table as it goes into a field descriptor: name, type letter, width in
    // characters and digits after the point.
    struct Def
    {
        const char* name;
        char type;
        uint8_t length;
        uint8_t decimals;
    };
    const Def defs[] = {{"_KENN", 'N', 20, 2}, {"NAME", 'C', 10, 0}, {"ANZAHL", 'N', 5, 0}};
    // One 32-byte file header, three 32-byte field descriptors and the closing 0x0D make 129
    // bytes. The 3 must follow the length of defs, as must the loop bound below.
    const uint16_t headerLength = 32 + 32 * 3 + 1;
    // One byte for the deletion flag plus the three field widths, 36 in total. The fixed offsets
    // used when the records are filled below depend on these widths.
    const uint16_t recordLength = 1 + 20 + 10 + 5;
    QByteArray bytes(headerLength, '\0');
    bytes[0] = 0x03;
    bytes[1] = 97;
    bytes[2] = 1;
    bytes[3] = 1;
    const auto count = static_cast<uint32_t>(records.size());
    // The dBASE header stores its numbers low byte first, so copying them straight from memory
    // relies on a little-endian machine. The record count sits at offset 4, the header length at 8
    // and the record length at 10.
    std::memcpy(bytes.data() + 4, &count, 4);
    std::memcpy(bytes.data() + 8, &headerLength, 2);
    std::memcpy(bytes.data() + 10, &recordLength, 2);
    for (int i = 0; i < 3; ++i) {
        // Descriptor i starts at 32 + 32 * i, so the three begin at 32, 64 and 96. The name takes
        // 11 bytes, which strncpy fills up with zeros; type, width and decimals sit at 11, 16 and
        // 17.
        char* d = bytes.data() + 32 + 32 * i;
        std::strncpy(d, defs[i].name, 11);
        d[11] = defs[i].type;
        d[16] = static_cast<char>(defs[i].length);
        d[17] = static_cast<char>(defs[i].decimals);
    }
    bytes[headerLength - 1] = 0x0D;
    for (const auto& [kenn, name] : records) {
        // Starting from blanks leaves the deletion flag at "not deleted" and ANZAHL empty, which
        // the tests rely on when they expect it to be null.
        QByteArray record(recordLength, ' ');
        // A key of 0 stands for "no key" and leaves the field blank instead of writing "0.00".
        const QByteArray k = kenn == 0 ? QByteArray() : QByteArray::number(kenn, 'f', 2);
        // Right-aligns the number in bytes 1 to 20: 1234.5 becomes "1234.50", 7 characters, and
        // goes to 14 to 20. Replacing as many bytes as are inserted keeps the record at its 36
        // bytes.
        record.replace(1 + 20 - k.size(), k.size(), k);
        // NAME begins at byte 21, after the flag and the 20 characters of _KENN. A name over 10
        // characters would run into ANZAHL.
        record.replace(21, static_cast<int>(std::strlen(name)), name);
        bytes += record;
    }
    bytes += '\x1A';
    const QString path = dir.filePath("kenn.dbf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A search bar stand-in: the component sees it only through its interface.
class FakeSearchBar : public QWidget, public DBSearchBarInterface
{
public:
    explicit FakeSearchBar(QWidget* parent, DataSource* source) : QWidget(parent), m_source(source) {}
    DataSource* SearchDataSource() const override { return m_source; }
    // The widget's own enabled flag holds the state, so a test can check isEnabled() directly to
    // see whether the table switched the bar off.
    void SetSearchBarEnabled(bool enabled) override { setEnabled(enabled); }
    bool SearchBarEnabled() const override { return isEnabled(); }

private:
    DataSource* m_source;
};

// Counts what the table reports: moves by Next/Prior apart from whole changes (the refresh sends one).
class CountingLink : public DataLink
{
public:
    int changes = 0;
    int scrolls = 0;

protected:
    void DataSetChanged() override { ++changes; }
    void DataSetScrolled(int64_t) override { ++scrolls; }
};

// QWidget::palette() selects the colour group matching the widget's state, so for a disabled
// control this reads the Disabled group. The comparisons thus cover the colour the control really
// has in its present state.
QColor BaseOf(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

NavigateButtons Shown(const TDBNavigator* navigator)
{
    uint16_t bits = 0;
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        // Uses isHidden() and not isVisible(), because the form may not be shown, and then
        // isVisible() would be false for every button. Button i sets bit i, so the result compares
        // directly with the table's button sets.
        if (!navigator->Button(static_cast<NavigateButton>(i))->isHidden())
            bits |= static_cast<uint16_t>(1u << i);
    }
    return NavigateButtons(bits);
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test slot, so a test starts
// with fresh files, tables and data sources. The message service is shared by the whole process:
// tests queue an answer before the step that asks, then collect the questions with TakeShown,
// which also empties the list. A test that leaves questions uncollected does not disturb the next
// one, since init drains them.
class QVTTableTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_form;
    // The tables and data sources are children of m_form, which deletes them. These pointers hold
    // from init until cleanup resets the form.
    QVTTable* m_master = nullptr;
    QVTTable* m_table = nullptr;
    QVTTable* m_detail = nullptr;
    TDataSource* m_masterSource = nullptr;
    TDataSource* m_source = nullptr;
    TDataSource* m_detailSource = nullptr;

    // The file name must differ for each table of a test, since it names the copy in the temporary
    // folder. The table is returned closed, so the caller can set master links and intervals
    // before opening it.
    QVTTable* MakeTable(const QString& name, const QString& file)
    {
        auto* table = new QVTTable(m_form.get());
        table->SetComponentName(name);
        table->SetTableName(CopyFixture(*m_dir, "paradox/keyed.db", file).toStdString());
        return table;
    }

private slots:
    // Lets questions be answered from the queue filled by QueueAnswer, so that no test waits for a
    // user at a dialog.
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    // Builds the chain from the top down: each table is opened after its master is open and after
    // its own link is set. Placing Heads on a number therefore decides which record Orders shows,
    // and Orders in turn decides what Lines shows.
    void init()
    {
        QtMessageService::Instance().TakeShown();
        m_dir = std::make_unique<QTemporaryDir>();
        m_form = std::make_unique<QWidget>();
        // Master "Heads", the table "Orders", its detail "Lines": three copies of one keyed table, linked by
        // Nr.
        m_master = MakeTable("Heads", "heads.db");
        m_table = MakeTable("Orders", "orders.db");
        m_detail = MakeTable("Lines", "lines.db");
        m_masterSource = new TDataSource(m_form.get(), m_master);
        m_source = new TDataSource(m_form.get(), m_table);
        m_detailSource = new TDataSource(m_form.get(), m_detail);
        m_master->Open();
        m_table->SetMasterSource(m_masterSource);
        m_table->SetMasterFields("Nr");
        m_table->Open();
        m_detail->SetMasterSource(m_source);
        m_detail->SetMasterFields("Nr");
        m_detail->Open();
    }

    void cleanup()
    {
        // The form goes first, because it deletes the tables that use the files. Removing the
        // folder while tables are still open could fail on systems that lock open files.
        m_form.reset();
        m_dir.reset();
    }

    void newInstanceHasTheDefaults()
    {
        QVTTable table;
        QCOMPARE(table.ColorEnabled(), QApplication::palette().color(QPalette::Base));
        QCOMPARE(table.ColorDisabled(), QApplication::palette().color(QPalette::Button));
        QVERIFY(!table.RefreshAuto());
        QVERIFY(table.RefreshByMove());
        // 384 is 128 + 256, so bits 7 and 8 are set. 767 is 512 + 255, so bits 0 to 7 and 9 are
        // set and bit 8 is clear.
        QCOMPARE(table.NavButtonsEdit().Bits(), uint16_t{384});
        QCOMPARE(table.NavButtonsBrowse().Bits(), uint16_t{767});
        QVERIFY(table.ConfirmCancel());
        QVERIFY(table.ConfirmNavDelete());
        QVERIFY(!table.CharSearch());
        QVERIFY(table.KeepControls());
        QVERIFY(!table.AppliedLook());
        QCOMPARE(table.KeyCounter(), 0);
        // The timer is created when automatic refresh is first switched on, not with the table.
        QVERIFY(table.RefreshTimer() == nullptr);
        QVERIFY(table.findChild<QTimer*>("RefreshTimer") == nullptr);
        QVERIFY(!table.CanRefresh()); // closed
    }

    // Automatic refresh and refresh by move exclude each other: switching one on switches the
    // other off. The test goes through both directions and checks that a single timer object is
    // reused.
    void refreshTimerFollowsRefreshAuto()
    {
        QVTTable table;
        table.SetRefreshAuto(true);
        auto* timer = table.findChild<QTimer*>("RefreshTimer");
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 8000);
        QVERIFY(timer->isActive());
        QVERIFY(!table.RefreshByMove());
        table.SetRefreshAuto(false);
        QCOMPARE(table.findChild<QTimer*>("RefreshTimer"), timer); // kept, stopped
        QVERIFY(!timer->isActive());
        table.SetRefreshAuto(true);
        table.SetRefreshByMove(true);
        QVERIFY(!table.RefreshAuto());
        QVERIFY(!timer->isActive());
    }

    // Edit controls and grids take opposite looks: while browsing the grids have the enabled
    // colour and the edit controls the disabled one, and during an edit this is swapped. The
    // controls are created before the table is reopened so that the look reaches them, and the
    // loose ones show that controls without a data source are left alone.
    void looksFollowTheStateForOwnMasterAndDetailControls()
    {
        auto* edit = new TDBEdit(m_form.get());
        edit->SetDataSource(m_source);
        edit->SetDataField("Name");
        auto* memo = new TDBMemo(m_form.get());
        memo->SetDataSource(m_source);
        memo->SetDataField("Name");
        auto* combo = new TDBComboBox(m_form.get());
        // The combos get no data field: the data source alone decides whether a control belongs to
        // the table.
        combo->SetDataSource(m_source);
        auto* lookup = new TDBLookupCombo(m_form.get());
        lookup->SetDataSource(m_source);
        auto* plus = new TDBLookupComboPlus(m_form.get());
        plus->SetDataSource(m_source);
        auto* masterEdit = new TDBEdit(m_form.get()); // bound to the master: not this table's edit control
        masterEdit->SetDataSource(m_masterSource);
        auto* grid = new TDBGrid(m_form.get());
        grid->SetDataSource(m_source);
        auto* masterGrid = new TDBGrid(m_form.get());
        masterGrid->SetDataSource(m_masterSource);
        auto* detailGrid = new TDBGrid(m_form.get());
        detailGrid->SetDataSource(m_detailSource);
        auto* looseGrid = new TDBGrid(m_form.get()); // no data source: never changed
        auto* navigator = new TDBNavigator(m_form.get());
        navigator->SetDataSource(m_source);
        // Set to the opposite of the table's ConfirmNavDelete, so the check for true further down
        // proves that the table overwrote it.
        navigator->SetConfirmDelete(false);
        auto* masterNavigator = new TDBNavigator(m_form.get());
        masterNavigator->SetDataSource(m_masterSource);
        auto* detailNavigator = new TDBNavigator(m_form.get());
        detailNavigator->SetDataSource(m_detailSource);
        auto* looseNavigator = new TDBNavigator(m_form.get());
        auto* ownBar = new FakeSearchBar(m_form.get(), m_source);
        auto* masterBar = new FakeSearchBar(m_form.get(), m_masterSource);
        auto* detailBar = new FakeSearchBar(m_form.get(), m_detailSource);
        m_detail->SetColorEnabled(QColor(Qt::yellow)); // the detail grid takes its own table's colours

        const QColor enabled(Qt::white);
        const QColor disabled(Qt::gray);
        m_table->Close();
        m_table->SetColorEnabled(enabled);
        m_table->SetColorDisabled(disabled);
        m_table->Open(); // opening applies the browsing look anew
        // Read after the table has opened and compared again during the edit, so a change made by
        // the edit would show up.
        const QColor looseBefore = BaseOf(looseGrid);

        for (QWidget* w : std::initializer_list<QWidget*>{edit, memo, combo, lookup, plus})
            QCOMPARE(BaseOf(w), disabled);
        // Of the own edit controls, this one is also disabled while browsing, whereas the plain
        // edit merely changes colour and stays enabled.
        QVERIFY(!plus->isEnabled());
        QVERIFY(edit->isEnabled());
        QVERIFY(BaseOf(masterEdit) != disabled);
        QCOMPARE(BaseOf(grid), enabled);
        QCOMPARE(BaseOf(masterGrid), m_master->ColorEnabled()); // a grid on a QVTTable takes its colours
        QCOMPARE(BaseOf(detailGrid), QColor(Qt::yellow));
        QCOMPARE(Shown(navigator), m_table->NavButtonsBrowse());
        QCOMPARE(Shown(masterNavigator), NavigateButtons::AllButCancel());
        QCOMPARE(Shown(detailNavigator), NavigateButtons::AllButCancel());
        QVERIFY(navigator->ConfirmDelete()); // ConfirmNavDelete copied in

        // Editing the middle table changes the look of controls bound to its master and its detail
        // too, although those two tables stay in browse state.
        m_table->Edit();
        QVERIFY(m_table->AppliedLook());
        for (QWidget* w : std::initializer_list<QWidget*>{edit, memo, combo, lookup, plus})
            QCOMPARE(BaseOf(w), enabled);
        QVERIFY(plus->isEnabled());
        QCOMPARE(BaseOf(grid), disabled);
        QCOMPARE(BaseOf(masterGrid), m_master->ColorDisabled());
        QCOMPARE(BaseOf(detailGrid), m_detail->ColorDisabled());
        // The grids of the whole chain are switched off, since a move in one of them would leave
        // the record being edited.
        for (TDBGrid* g : {grid, masterGrid, detailGrid})
            QVERIFY(!g->isEnabled());
        QVERIFY(looseGrid->isEnabled());
        QCOMPARE(BaseOf(looseGrid), looseBefore);
        QCOMPARE(Shown(navigator), (NavigateButtons{NavigateButton::Post, NavigateButton::Cancel}));
        // The master's navigator keeps Cancel alone, while the detail's navigator shows the same
        // pair as the table's own.
        QCOMPARE(Shown(masterNavigator), NavigateButtons{NavigateButton::Cancel});
        QCOMPARE(Shown(detailNavigator), (NavigateButtons{NavigateButton::Post, NavigateButton::Cancel}));
        QCOMPARE(Shown(looseNavigator), NavigateButtons::All());
        // The table's own search bar stays usable during the edit; those of master and detail are
        // switched off until it ends.
        QVERIFY(ownBar->isEnabled());
        QVERIFY(!masterBar->isEnabled());
        QVERIFY(!detailBar->isEnabled());

        // Nothing was changed since Edit, so this ends without a question and needs no queued
        // answer.
        m_table->Cancel();
        QCOMPARE(BaseOf(edit), disabled);
        QVERIFY(!plus->isEnabled());
        QVERIFY(grid->isEnabled());
        QVERIFY(masterBar->isEnabled());
        QCOMPARE(Shown(navigator), m_table->NavButtonsBrowse());

        // KeepControls off: the look is remembered, not applied; switching it on applies the right one.
        m_table->SetKeepControls(false);
        m_table->Edit();
        // AppliedLook already reports the editing look while the control below still has the
        // browsing colour. That remembered value is what SetKeepControls(true) then applies.
        QVERIFY(m_table->AppliedLook());
        QCOMPARE(BaseOf(edit), disabled);
        m_table->SetKeepControls(true);
        QCOMPARE(BaseOf(edit), enabled);
        m_table->Cancel();
    }

    void cancelAsksOnlyForAChangedRecord()
    {
        m_table->First();
        m_table->Edit();
        m_table->Cancel(); // no changes: no question
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);

        m_table->Edit();
        m_table->FieldByName("Name").SetAsString("geändert");
        // The answer must be queued before Cancel, because the question is asked inside that call.
        QtMessageService::Instance().QueueAnswer(MessageButton::No);
        // A No is reported by throwing Abort, which stops the caller's further steps. The record
        // stays in edit state with the typed value, as the checks below confirm.
        QVERIFY_THROWS_EXCEPTION(Abort, m_table->Cancel());
        const auto shown = QtMessageService::Instance().TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Confirmation);
        QCOMPARE(shown[0].text, QString::fromUtf8("Bearbeitung des Datensatzes abbrechen?"));
        QCOMPARE(m_table->State(), DataSetState::Edit);
        QCOMPARE(QString::fromStdString(m_table->FieldByName("Name").AsString()),
                 QString::fromUtf8("geändert"));

        QtMessageService::Instance().QueueAnswer(MessageButton::Ok);
        m_table->Cancel();
        // The earlier TakeShown emptied the list, so this counts the second question alone.
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 1);
        QCOMPARE(m_table->State(), DataSetState::Browse);
        // The stored value is back, so the confirmed Cancel dropped the change.
        QCOMPARE(QString::fromStdString(m_table->FieldByName("Name").AsString()), QString("Satz 10"));

        m_table->SetConfirmCancel(false);
        // With ConfirmCancel off, even a changed record is dropped silently. No answer is queued
        // here.
        m_table->Edit();
        m_table->FieldByName("Name").SetAsString("x");
        m_table->Cancel();
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);
    }

    // Edit by the navigator on a record with an empty number: the number shows its starting value, but the
    // record is unchanged, so Cancel does not ask and a move does not write it; what the user types is stored
    // with the starting values.
    void startingValuesAreNoChangeOfTheRecord()
    {
        // The order of these locals matters. The folder is declared first and so removed last,
        // after the table has gone. The table is declared after the form and so is destroyed
        // before it; otherwise the form would try to delete a child living on the stack.
        QTemporaryDir dir;
        const QString path = WriteKennTable(dir, {{1234.5, "leer"}, {99, "zwei"}});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is kept, so the later comparison would notice even a 0 written over the
        // blanks of ANZAHL.
        const QByteArray before = file.readAll();
        file.close();
        QWidget form;
        QVTTable table(&form);
        table.SetComponentName("Kenn");
        table.SetTableName(path.toStdString());
        auto* source = new TDataSource(&form, &table);
        auto* navigator = new TDBNavigator(&form);
        navigator->SetDataSource(source);
        auto* name = new TDBEdit(&form);
        name->SetDataSource(source);
        name->SetDataField("NAME");
        auto* number = new TDBEdit(&form);
        number->SetDataSource(source);
        number->SetDataField("ANZAHL");
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(navigator);
        layout->addWidget(name);
        layout->addWidget(number);
        form.show();
        // The mouse clicks and key presses below go to real widgets, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        table.Open();
        table.First();
        QVERIFY(table.FieldByName("ANZAHL").IsNull());

        QTest::mouseClick(navigator->Button(NavigateButton::Edit), Qt::LeftButton);
        QCOMPARE(table.State(), DataSetState::Edit);
        // The control shows the starting value 0, although the field was null a moment ago and
        // Modified stays false.
        QCOMPARE(number->text(), QString("0"));
        QVERIFY(!table.Modified());
        QTest::mouseClick(navigator->Button(NavigateButton::Cancel), Qt::LeftButton);
        QCOMPARE(table.State(), DataSetState::Browse);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);

        QTest::mouseClick(navigator->Button(NavigateButton::Edit), Qt::LeftButton);
        // Moving away ends the edit state. Since the starting value does not count as a change,
        // the record is left without a write, and the file below must match byte for byte.
        table.Next();
        QCOMPARE(table.State(), DataSetState::Browse);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        table.First();
        // The 0 lived in the edit buffer alone; back on the record, the field reads as empty
        // again.
        QVERIFY(table.FieldByName("ANZAHL").IsNull());

        QTest::mouseClick(navigator->Button(NavigateButton::Edit), Qt::LeftButton);
        // Selecting the text first makes the typed "neu" replace "leer" instead of being added to
        // it.
        name->selectAll();
        QTest::keyClicks(name, "neu");
        QTest::mouseClick(navigator->Button(NavigateButton::Post), Qt::LeftButton);
        QCOMPARE(table.State(), DataSetState::Browse);
        QCOMPARE(QString::fromStdString(table.FieldByName("NAME").AsString()), QString("neu"));
        // A real change writes the whole buffer, so the starting value 0 is now stored as well.
        // The key 1234.5 was already set and is kept.
        QVERIFY(!table.FieldByName("ANZAHL").IsNull());
        QCOMPARE(table.FieldByName("ANZAHL").AsInteger(), int64_t{0});
        QCOMPARE(table.FieldByName("_KENN").AsFloat(), 1234.5);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);
    }

    // Follows a generated key through its parts: two-digit year, month and day, a four-digit
    // counter, three random digits, and two more random digits after the point. The counter goes
    // up by one before it is used and returns to 0 after 9999.
    void kennKeysWithFixedDateAndRandomNumbers()
    {
        QTemporaryDir dir;
        const QString path = WriteKennTable(dir, {{0, "leer"}, {1234.5, "voll"}});
        QWidget form;
        QVTTable table(&form);
        table.SetComponentName("Kenn");
        // Used from the front: 9997 starts the counter, then each generated key takes two numbers,
        // first the three digits before the point and then the two after it. An extra draw
        // anywhere would shift the later values, and the list must hold enough for every draw.
        std::deque<int> randoms = {9997, 7, 5, 123, 45, 8, 9};
        KennSeam seam;
        seam.today = [] { return platform::DayNumber(1997, 12, 31); };
        seam.random = [&randoms](int range) {
            const int r = randoms.front();
            randoms.pop_front();
            // The remainder keeps the number below the limit asked for, as a real generator would.
            // The listed values are small enough to come through unchanged.
            return r % range;
        };
        // Does nothing, so the fixed sequence is not disturbed by seeding.
        seam.randomize = [] {};
        // Must come before Open, which already draws a number for the start of the counter.
        table.SetKennSeam(seam);
        table.SetTableName(path.toStdString());
        // The user's events run after the component's own steps of edit and before-post.
        bool lookInAfterEdit = false;
        bool filledInAfterEdit = false;
        // -1 is neither an empty nor a generated key, so the check also fails if the event does
        // not run.
        double keyInBeforePost = -1;
        table.Events().afterEdit = [&](Table& t) {
            lookInAfterEdit = static_cast<QVTTable&>(t).AppliedLook();
            filledInAfterEdit = !t.FieldByName("ANZAHL").IsNull();
        };
        table.Events().beforePost = [&](Table& t) { keyInBeforePost = t.FieldByName("_KENN").AsFloat(); };
        table.Open();
        QCOMPARE(table.KeyCounter(), 9997);
        Field& kenn = table.FieldByName("_KENN");
        QVERIFY(!kenn.Visible());

        table.First();
        table.Edit(); // empty numbers get MinValue 0 first
        // Reading 0 here does not make the key count as set: Post below still replaces it with a
        // generated one.
        QCOMPARE(kenn.AsFloat(), 0.0);
        QVERIFY(!table.FieldByName("ANZAHL").IsNull());
        table.Post();
        QCOMPARE(table.KeyCounter(), 9998);
        // Built from 971231, the counter 9998, 007 and .05. The random numbers 7 and 5 are padded
        // with zeros to three and two digits.
        QCOMPARE(kenn.AsFloat(), 9712319998007.05);
        QVERIFY(lookInAfterEdit);
        QVERIFY(filledInAfterEdit);
        QCOMPARE(keyInBeforePost, 9712319998007.05);

        table.Next();
        table.Edit();
        table.FieldByName("NAME").SetAsString("bleibt");
        table.Post();
        QCOMPARE(kenn.AsFloat(), 1234.5); // a key that is set stays

        table.Append();
        table.FieldByName("NAME").SetAsString("neu");
        table.Post();
        // The counter moved from 9998 to 9999, so posting the record that already had a key used
        // up neither a counter value nor random numbers. The next two numbers, 123 and 45, give
        // 123.45.
        QCOMPARE(table.KeyCounter(), 9999);
        QCOMPARE(kenn.AsFloat(), 9712319999123.45);
        table.Append();
        table.Post();
        // 9999 is followed by 0, which still fills four places in the key: 971231 and 0000. Only
        // the first ten characters are compared, leaving out the random digits.
        QCOMPARE(table.KeyCounter(), 0);
        QCOMPARE(QString::fromStdString(kenn.AsString()).left(10), QString("9712310000"));
    }

    void refreshFollowsStepsButNotJumpsOrEnds()
    {
        CountingLink link;
        link.SetDataSource(m_masterSource);
        m_master->First();
        // Binding the link and going to the first record may already have reported changes, so
        // counting starts here.
        link.changes = link.scrolls = 0;
        m_master->Next();
        // One step sends both kinds of report: a scroll for the move itself and a whole change for
        // the refresh that follows it.
        QCOMPARE(link.scrolls, 1);
        QCOMPARE(link.changes, 1); // the refresh after the move
        m_master->Last();
        link.changes = 0;
        m_master->Next(); // past the last: EOF, no refresh
        QCOMPARE(link.changes, 0);
        m_master->First();
        QCOMPARE(link.changes, 1); // the jump's own change only
        link.changes = 0;
        // Switching KeepControls off also stops the refresh after a step, even though
        // RefreshByMove is still on.
        m_master->SetKeepControls(false);
        m_master->Next();
        QCOMPARE(link.changes, 0);
        m_master->SetKeepControls(true);
        m_master->SetRefreshByMove(false);
        link.changes = 0;
        m_master->Next();
        QCOMPARE(link.changes, 0);
    }

    // A table nothing is bound to still refreshes after a step (a file another writer changed is read
    // again) and runs the scroll hooks set on it.
    void aStepRefreshesAndRunsItsHooksWithNothingBound()
    {
        QVTTable* alone = MakeTable("Alone", "alone.db");
        alone->SetChangeCheckInterval(std::chrono::milliseconds(0));
        alone->Open();
        int before = 0;
        int after = 0;
        alone->Events().beforeScroll = [&](Table&) { ++before; };
        alone->Events().afterScroll = [&](Table&) { ++after; };
        alone->First();
        // First may have run the hooks itself, so the counters are cleared before the step under
        // test.
        before = after = 0;
        {
            // A second table on the same file changes the second record while the first table
            // stands on the first one. The block destroys the writer before the step, so its
            // change is complete by then.
            Table writer;
            writer.SetTableName(alone->TableName());
            writer.Open();
            writer.First();
            writer.Next();
            writer.Edit();
            writer.FieldByName("Name").SetAsString("von außen");
            writer.Post();
        }
        alone->Next();
        QCOMPARE(QString::fromStdString(alone->FieldByName("Name").AsString()),
                 QString::fromUtf8("von außen"));
        // The hooks run once for the step; the refresh that follows does not run them again.
        QCOMPARE(before, 1);
        QCOMPARE(after, 1);
    }

    void timerRefreshRunsOnlyWhenTheTableMayBeRefreshed()
    {
        struct RefreshingLink : DataLink
        {
            QVTTable* table = nullptr;
            int seen = 0;
            // Counts just the reports that arrive while the table says it is refreshing, so
            // changes from other causes do not disturb the numbers.
            void DataSetChanged() override { seen += table->Refreshing() ? 1 : 0; }
        } link;
        link.table = m_table;
        link.SetDataSource(m_source);
        // Calls the timer's work directly, so the test need not wait for the interval of 8
        // seconds.
        m_table->TimerRefresh();
        QCOMPARE(link.seen, 1); // Refreshing holds while the tick's refresh runs
        QVERIFY(!m_table->Refreshing());
        m_detail->Edit();
        m_table->TimerRefresh(); // a detail being edited: no refresh
        QCOMPARE(link.seen, 1);
        m_detail->Cancel();
    }

    void canRefreshIsFalseWhileADetailIsEdited()
    {
        QVERIFY(m_master->CanRefresh());
        QVERIFY(m_table->CanRefresh());
        m_table->Edit();
        QVERIFY(!m_table->CanRefresh());
        // An edit blocks the refresh of the table itself and of its master, but not of its detail.
        // Refreshing the master could move the table off the record being edited.
        QVERIFY(!m_master->CanRefresh());
        QVERIFY(m_detail->CanRefresh());
        m_table->Cancel();
        QVERIFY(m_master->CanRefresh());
        m_master->Close();
        QVERIFY(!m_master->CanRefresh());
    }

    void boundControlsShowAndWriteTheirField()
    {
        m_form->show();
        auto* edit = new TDBEdit(m_form.get());
        edit->SetDataSource(m_source);
        edit->SetDataField("Name");
        auto* number = new TDBEdit(m_form.get());
        number->SetDataSource(m_source);
        number->SetDataField("Nr");
        auto* memo = new TDBMemo(m_form.get());
        memo->SetDataSource(m_detailSource);
        memo->SetDataField("Name");
        auto* grid = new TDBGrid(m_form.get());
        grid->SetDataSource(m_detailSource);
        auto* combo = new TDBComboBox(m_form.get());
        combo->SetDataSource(m_detailSource);
        combo->SetDataField("Name");
        // Moving the master alone fills controls bound to two other tables: the edit through
        // Orders, the memo and grid through Lines.
        m_master->First();
        QCOMPARE(edit->text(), QString("Satz 10"));
        QCOMPARE(memo->toPlainText(), QString("Satz 10"));
        // The link by Nr leaves the detail the one record that has the master's number.
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->data(grid->model()->index(0, 1)).toString(), QString("Satz 10"));

        QTest::keyClicks(edit, " neu");
        // Typing in a bound control puts the table into edit state without a call to Edit. The
        // text is added at the end because the cursor stands there after the control was filled.
        QCOMPARE(m_table->State(), DataSetState::Edit);
        m_table->Post(); // the pending text goes into the field first
        QCOMPARE(QString::fromStdString(m_table->FieldByName("Name").AsString()), QString("Satz 10 neu"));
        QCOMPARE(edit->text(), QString("Satz 10 neu"));

        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, "abc");
        // Post first asks the control for its pending text, and "abc" cannot become a number. The
        // exception leaves the record in edit state.
        QVERIFY_THROWS_EXCEPTION(ConversionError, m_table->Post());
        QCOMPARE(m_table->State(), DataSetState::Edit);
        m_table->Cancel(); // the refused text never reached the field: nothing to confirm
        QCOMPARE(m_table->State(), DataSetState::Browse);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);

        // The new position passes through both links: the edit follows Orders and the combo
        // follows Lines, one level further down.
        m_master->Next();
        QCOMPARE(edit->text(), QString("Satz 20"));
        QCOMPARE(combo->currentText(), QString("Satz 20"));
        QTest::keyClicks(combo->lineEdit(), "!");
        // Typing in the combo starts an edit in the table it is bound to, the detail.
        QCOMPARE(m_detail->State(), DataSetState::Edit);
        m_detail->Post();
        QCOMPARE(QString::fromStdString(m_detail->FieldByName("Name").AsString()), QString("Satz 20!"));
    }

    // Each button, clicked, runs its own operation on the table.
    void navigatorClicksRunTheButtonsOperations()
    {
        auto* navigator = new TDBNavigator(m_form.get());
        navigator->SetDataSource(m_masterSource);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_master->First();
        const int64_t first = m_master->FieldByName("Nr").AsInteger();
        const auto click = [&](const char* name) {
            auto* button = navigator->findChild<QToolButton*>(name);
            // Checked before clicking, because a click on a disabled button does nothing and the
            // failure would then show up at a later, unrelated check.
            QVERIFY2(button && button->isEnabled(), name);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        click("nbNext");
        QVERIFY(!m_master->Bof());
        QVERIFY(m_master->FieldByName("Nr").AsInteger() != first);
        click("nbPrior");
        QCOMPARE(m_master->FieldByName("Nr").AsInteger(), first);
        click("nbLast");
        QVERIFY(m_master->Eof());
        click("nbFirst");
        QVERIFY(m_master->Bof());
        QCOMPARE(m_master->FieldByName("Nr").AsInteger(), first);
        const QString name = QString::fromStdString(m_master->FieldByName("Name").AsString());
        click("nbEdit");
        QCOMPARE(m_master->State(), DataSetState::Edit);
        m_master->FieldByName("Name").SetAsString("verworfen");
        QtMessageService::Instance().QueueAnswer(
            MessageButton::Ok); // the table asks before it drops a change
        click("nbCancel");
        QCOMPARE(m_master->State(), DataSetState::Browse);
        QCOMPARE(QString::fromStdString(m_master->FieldByName("Name").AsString()), name);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 1);
        click("nbEdit");
        m_master->FieldByName("Name").SetAsString("gespeichert");
        click("nbPost");
        QCOMPARE(m_master->State(), DataSetState::Browse);
        QCOMPARE(QString::fromStdString(m_master->FieldByName("Name").AsString()), QString("gespeichert"));
        // The new record is cancelled without any input, so no question is asked. The final check
        // for an empty list covers this and the steps after it.
        click("nbInsert");
        QCOMPARE(m_master->State(), DataSetState::Insert);
        click("nbCancel");
        QCOMPARE(m_master->State(), DataSetState::Browse);
        const int32_t count = m_master->RecordCount();
        click("nbRefresh");
        QCOMPARE(m_master->State(), DataSetState::Browse);
        QCOMPARE(m_master->RecordCount(), count);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);
    }

    void navigatorButtonsAndConfirmDelete()
    {
        auto* navigator = new TDBNavigator(m_form.get());
        navigator->SetDataSource(m_masterSource);
        m_master->First();
        // BtnClick runs a button's operation without a mouse event, so the form need not be shown
        // here.
        navigator->BtnClick(NavigateButton::Next);
        QCOMPARE(m_master->FieldByName("Nr").AsInteger(), int64_t{20});
        navigator->BtnClick(NavigateButton::Edit);
        QCOMPARE(m_master->State(), DataSetState::Edit);
        QVERIFY(navigator->Button(NavigateButton::Post)->isEnabled());
        QVERIFY(!navigator->Button(NavigateButton::Next)->isEnabled());
        navigator->BtnClick(NavigateButton::Cancel);
        QCOMPARE(m_master->State(), DataSetState::Browse);

        const int32_t count = m_master->RecordCount();
        navigator->SetConfirmDelete(true);
        // Declining leaves the record in place. The answer Ok further down deletes the record with
        // number 20, and the table then stands on its successor, 30.
        QtMessageService::Instance().QueueAnswer(MessageButton::Cancel);
        navigator->BtnClick(NavigateButton::Delete);
        QCOMPARE(m_master->RecordCount(), count);
        const auto shown = QtMessageService::Instance().TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString::fromUtf8("Datensatz löschen?"));
        QtMessageService::Instance().QueueAnswer(MessageButton::Ok);
        navigator->BtnClick(NavigateButton::Delete);
        QCOMPARE(m_master->RecordCount(), count - 1);
        QCOMPARE(m_master->FieldByName("Nr").AsInteger(), int64_t{30});
    }
};

// Supplies main with the application object the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(QVTTableTest)
#include "QVTTableTest.moc"
