// The search bar and its index chooser, offscreen, over fixture tables copied to a temporary folder and over
// in-memory tables: geometry, the button states as the table opens, changes index, is edited and closes,
// the chooser's entries and picks, the function keys handed to the form, the list form of the list button,
// the menus, the keyboard, and the table component's enabling of bars on masters and details.
#include "components/ui/QVDBGRID.h"
#include "components/ui/SearchBarFixtures.h"
#include "components/ui/TDBSearchBar.h"
#include "components/ui/TIndexCombo.h"
#include "components/ui/TListForm.h"
#include "components/ui/TSrchButton.h"
#include "data/ui/TDataSource.h"
#include "data/ui/TDBEdit.h"
#include "platform/ui/QtMessageService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace tabwell;
using namespace tabwell::components;
using namespace tabwell::components::ui;
using data::FieldKind;
using data::ui::QVTTable;
using data::ui::TDataSource;

namespace {

// Short names used throughout the tests. The state strings compared below list the buttons in this
// same order, with the chooser last.
constexpr TSearchBtn kS = TSearchBtn::nbSearch, kL = TSearchBtn::nbList, kV = TSearchBtn::nbPreview,
                     kP = TSearchBtn::nbPrint;

// The texts are returned in the order the combo box shows them, so comparing the list checks the
// sorting as well as the contents.
QStringList Entries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// Packs the bar's state into one string: a digit for each button in the order of kSearchButtons,
// then one for the chooser. "11010" means search and list on, preview off, print on, chooser off.
// Qt reports a child of a disabled widget as disabled, so a bar that is itself disabled gives
// "00000" too.
QString Enabled(const TDBSearchBar& bar)
{
    QString flags;
    for (TSearchBtn kind : kSearchButtons)
        flags += bar.Button(kind)->isEnabled() ? "1" : "0";
    return flags + (bar.Chooser()->isEnabled() ? "1" : "0");
}

// Takes the colour behind the entries from the widget's own palette, to be compared with one of
// the two application colours below.
QColor BaseOf(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}
// Gives the application's Base role, not its Window role: the background the chooser is expected
// to have while it can be used.
QColor WindowColour()
{
    return QApplication::palette().color(QPalette::Base);
}
// The grey the chooser's Base is expected to take while it is off; the tests tell the two states
// apart by this colour as well as by isEnabled.
QColor ButtonFaceColour()
{
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

// Each private slot is a test of its own. Qt Test calls init before it and cleanup after it, so
// each starts with a fresh folder, no recorded clicks and no pending messages. A test normally
// calls MakeForm, attaches the source to the bar and opens the table, either from the copied file
// or through OpenMemory. It then compares the bar's state string, the chooser's entries and
// m_clicks after each step.
class SearchBarTest : public QObject
{
    Q_OBJECT

private:
    // Holds the copied tables. It has to outlive the form, whose table may have files in it open;
    // it is declared before m_form, so even the implicit destruction comes in that order.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The window the table, the source and the bar are created on. The raw pointers below are not
    // reset when it goes, so after m_form.reset() they must not be used until MakeForm has set
    // them again.
    std::unique_ptr<test::KeyForm> m_form;
    QVTTable* m_table = nullptr;
    TDataSource* m_source = nullptr;
    TDBSearchBar* m_bar = nullptr;
    // The buttons reported through the bar's OnClick, oldest first. Only init and one test clear
    // it, so a second MakeForm within a test keeps what was recorded before.
    QList<TSearchBtn> m_clicks;

    // db4blk.dbf (two records; indexes NAME, NAMECITY, CITYDESC, ID, NAME3, ONLYBONN in its .mdx) on a form
    // with a bar; the table stays closed.
    void MakeForm(const QString& fixture = "dbase/db4blk.dbf", const QString& name = "kunden.dbf",
                  bool companions = true)
    {
        // A test may call this repeatedly: the assignment destroys the previous form once the new
        // one exists.
        m_form = std::make_unique<test::KeyForm>();
        m_form->resize(500, 300);
        m_table = new QVTTable(m_form.get());
        m_table->SetComponentName("Kunden");
        // QFile::copy does not overwrite, so a second call with the same name in one test goes on
        // with the copy already in the folder. CopyFixture still makes it readable and writable
        // for the owner again.
        m_table->SetTableName(test::CopyFixture(*m_dir, fixture, name, companions).toStdString());
        m_source = new TDataSource(m_form.get(), m_table);
        // The bar gets no data source here. Each test attaches it itself, because whether that
        // happens before or after the table opens is part of what is checked.
        m_bar = new TDBSearchBar(m_form.get());
        m_bar->move(10, 10);
        // The lambda holds the test object, which outlives each form, so a late click still has a
        // list to go to.
        m_bar->OnClick = [this](TDBSearchBar&, TSearchBtn b) { m_clicks << b; };
    }

    // A memory table on the form (no file of its own: the bar must not require a modifiable table).
    void OpenMemory(const std::function<void(test::MemoryTableSource&)>& shape, const std::string& index)
    {
        // The fields, indexes and records have to be in place before the source is moved into the
        // table, as nothing can be added through this pointer afterwards.
        auto source = std::make_unique<test::MemoryTableSource>();
        shape(*source);
        m_table->SetTableName(""); // no file of its own
        test::OpenMemoryTable(*m_table, std::move(source));
        // The index is chosen on the open table. An empty name leaves the order the table opened
        // in, which is how the primary order is tested.
        if (!index.empty())
            m_table->SetIndexName(index);
    }

    // Sends a real press and release to the middle of the button, so a disabled button does not
    // react. Tests that need the action regardless of the button's state call RunButton instead.
    void Click(TSearchBtn button)
    {
        QTest::mouseClick(m_bar->Button(button), Qt::LeftButton, Qt::NoModifier,
                          m_bar->Button(button)->rect().center());
    }

private slots:
    // Runs once before the first test, and nothing here takes the setting back, so it holds for
    // the whole run.
    void initTestCase() { platform::QtMessageService::Instance().SetAnswerInAdvance(true); }

    // Taking the shown messages throws away what an earlier test left, so a later check for an
    // empty list speaks only of the current test.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_clicks.clear();
        platform::QtMessageService::Instance().TakeShown();
    }

    // Qt Test calls this after a failed test as well, so nothing a test sets up may depend on its
    // last lines being reached.
    void cleanup()
    {
        // The runners capture local variables of their test by reference. One left in place would
        // use them after they are gone as soon as a later test opened a list.
        TListForm::SetModalRunner({});
        // The form goes before the folder, so that the table lets go of its files before they are
        // deleted.
        m_form.reset();
        m_dir.reset();
    }

    // The widths follow from the chooser's 145 pixels and from neighbouring buttons sharing one
    // pixel. Four buttons 21 wide start at 0, 20, 40 and 60 and end at 81; 81 + 145 = 226.
    void aNewBarTakesItsHeightFromTheChooserAndItsWidthFromTheButtons()
    {
        TDBSearchBar bar;
        QCOMPARE(bar.ButtonWidth(), int16_t{0}); // Create leaves it at 0
        QCOMPARE(bar.width(), 226);
        QCOMPARE(bar.VisibleButtons(), TButtonSet::All());
        QVERIFY(bar.SaveListToIni());
        QVERIFY(bar.RequireModify());
        QVERIFY(!bar.TabStop());
        QCOMPARE(bar.CurrentButton(), kS);
        QCOMPARE(Enabled(bar), QStringLiteral("11111"));
        QCOMPARE(bar.Button(kS)->toolTip(), QStringLiteral("Datensatz suchen"));
        QCOMPARE(bar.Button(kP)->toolTip(), QStringLiteral("Drucken"));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.ButtonWidth(), int16_t{21});
        QCOMPARE(bar.width(), 226);
        // The chooser is 145 wide behind the last button; the bar is as high as the chooser needs.
        const TIndexCombo* chooser = bar.Chooser();
        // The height is worked out only once the bar has been shown, so these checks have to come
        // after the exposure.
        QVERIFY(chooser->LastClientHeight() > 0);
        QCOMPARE(chooser->LastClientHeight(), chooser->sizeHint().height());
        QCOMPARE(bar.height(), int(chooser->LastClientHeight()));
        QCOMPARE(chooser->geometry(), QRect(81, 0, 145, bar.height()));
        QCOMPARE(bar.Button(kV)->geometry(), QRect(40, 0, 21, bar.height()));

        // One button: 81 wide at 226; it cannot become narrower than 165; the others wait outside.
        bar.SetVisibleButtons({kS});
        // A single button takes all the room the four had: 226 - 145 = 81.
        QCOMPARE(bar.width(), 226);
        QCOMPARE(bar.Button(kS)->width(), 81);
        QVERIFY(bar.Button(kL)->isHidden());
        // A button that is not shown is parked one pixel beyond the right edge, 226 + 1, and
        // hidden as well.
        QCOMPARE(bar.Button(kL)->x(), 227);
        bar.resize(100, bar.height());
        // The lower limit leaves 20 pixels for the one button: 145 + 20 = 165.
        QCOMPARE(bar.width(), 165);
        bar.SetVisibleButtons(TButtonSet::All());
        // The bar grows from 165 to fit four buttons at their least width of 20: 4 * 20 - 3 shared
        // pixels + 145 = 222.
        QCOMPARE(bar.width(), 222);
        // Not aligned: the bar keeps only the width it uses.
        bar.resize(231, bar.height());
        // 231 - 145 leaves 86 pixels; with the 3 shared ones that is 89, or four buttons of 22 and
        // one pixel over. Four such buttons need 4 * 22 - 3 = 85, so the bar settles at 85 + 145 =
        // 230.
        QCOMPARE(bar.width(), 230);

        // Hints: an empty line keeps the default.
        bar.SetHints({"", "Liste"});
        QCOMPARE(bar.Button(kS)->toolTip(), QStringLiteral("Datensatz suchen"));
        QCOMPARE(bar.Button(kL)->toolTip(), QStringLiteral("Liste"));
    }

    // The counterpart to the unaligned bar above: at the same 231 pixels the layout decides the
    // width, so the bar may not shrink to 230 and has to spend the odd pixel on a button.
    void aBarInALayoutTakesTheWidthItIsGiven()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout; // a layout within the window's layout places it as well
        column->addLayout(row);
        auto* bar = new TDBSearchBar(&window);
        row->addWidget(bar);
        window.resize(231, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The layout may set the size only after further events, so the width is polled; the
        // checks after it rely on that size having arrived.
        QTRY_COMPARE(bar->width(), 231);
        QCOMPARE(bar->ButtonWidth(), int16_t{22});
        // The pixel left over goes to the third button.
        QCOMPARE(bar->Button(kS)->width(), 22);
        QCOMPARE(bar->Button(kL)->width(), 22);
        QCOMPARE(bar->Button(kV)->width(), 23);
        QCOMPARE(bar->Button(kP)->width(), 22);
        QCOMPARE(bar->height(), int(bar->Chooser()->LastClientHeight()));
    }

    // Walks one table through its states and compares the whole bar after each. The print menu is
    // there to make the fourth digit meaningful; with no preview menu the third stays 0
    // throughout.
    void theBarFollowsOpenIndexChangeEditPostAndClose()
    {
        MakeForm();
        m_bar->SetDataSource(m_source); // a closed table: everything off until it opens
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        QCOMPARE(m_bar->Chooser()->count(), 0);
        auto* menu = new QMenu(m_form.get());
        menu->addAction("Liste drucken");
        m_bar->SetMenuPrint(menu);

        m_table->Open();
        // The natural order of a dBASE table: the entry of a key without fields, grey.
        QCOMPARE(Entries(m_bar->Chooser()), QStringList{"# "});
        // The chooser is off although the table has indexes, because its natural order is active
        // and the single entry leaves nothing to pick.
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11010"));
        QCOMPARE(BaseOf(m_bar->Chooser()), ButtonFaceColour());

        m_table->SetIndexName("NAMECITY");
        // The indexes named like a field (NAME, ID) are not offered.
        QCOMPARE(Entries(m_bar->Chooser()), (QStringList{"CITYDESC", "NAME3", "NAMECITY", "ONLYBONN"}));
        QCOMPARE(m_bar->Chooser()->currentText(), QStringLiteral("NAMECITY"));
        QCOMPARE(m_bar->Chooser()->LastIndexName(), std::string("NAMECITY"));
        // Only the chooser's digit has changed: an active named index with others beside it makes
        // it usable.
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11011"));
        QCOMPARE(BaseOf(m_bar->Chooser()), WindowColour());

        m_table->Edit();
        // Editing switches off everything, because searching or changing the index would move away
        // from the record being edited.
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        QCOMPARE(BaseOf(m_bar->Chooser()), ButtonFaceColour());
        m_table->FieldByName("CITY").SetAsString("Bonn");
        // The table cannot write its .mdx: the post is refused with the engine's message, the record stays
        // edited and the bar stays off; cancelling brings everything back.
        QVERIFY_THROWS_EXCEPTION(std::exception, m_table->Post());
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        // The answer is queued ahead of a Cancel that drops a changed field. The tests below that
        // cancel an untouched record queue none.
        platform::QtMessageService::Instance().QueueAnswer(platform::MessageButton::Ok);
        m_table->Cancel();
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11011"));

        m_table->Close();
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        QCOMPARE(m_bar->Chooser()->count(), 0);
    }

    // The successful counterpart to the refused post above: here Post itself, without a Cancel,
    // has to bring the bar back.
    void aPostedEditEnablesTheBarAgain()
    {
        // Without its secondary index files the keyed table can be written.
        MakeForm("paradox/keyed.db", "keyed.db", false);
        m_bar->SetDataSource(m_source);
        m_table->Open();
        QCOMPARE(Entries(m_bar->Chooser()), QStringList{"# Nr"});
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11000")); // the primary order: the chooser stays off
        m_table->Edit();
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        m_table->FieldByName("Name").SetAsString("Zzz");
        m_table->Post();
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11000"));
    }

    // Checks the writing rule twice, for a table in memory and for a read-only file. With
    // RequireModify off both give "11001": the chooser comes on because each table has several
    // indexes to offer, and the last two buttons stay off for want of menus.
    void aTableOnAFileTheUserCannotWriteDisablesTheBarUnlessItNeedNot()
    {
        // A table without a file of its own cannot be modified.
        MakeForm();
        m_bar->SetDataSource(m_source);
        OpenMemory(
            [](test::MemoryTableSource& s) {
                s.AddField("A", FieldKind::String, 5).AddIndex("X", "A").AddIndex("Y", "A");
            },
            "X");
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        // The table does nothing between these two checks, so the setter itself has to bring the
        // bar up to date.
        m_bar->SetRequireModify(false);
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11001"));
        // Permission bits do not hold root back, so the read-only half would prove nothing there.
        // The skip comes only after the half that works for every user.
        if (::geteuid() == 0)
            QSKIP("root writes every file");
        MakeForm();
        // This has to follow MakeForm, which gives the copy write permission, and come before
        // Open, so that the table meets the file as read-only.
        QFile::setPermissions(QString::fromStdString(m_table->TableName()), QFile::ReadOwner);
        m_table->Open();
        m_table->SetIndexName("NAMECITY");
        // Here the source is attached to a table that is already open, so the bar has to read the
        // state on attaching and cannot wait for the table to open.
        m_bar->SetDataSource(m_source);
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        m_bar->SetRequireModify(false);
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11001"));
    }

    // Each case builds a table in memory, activates an index and states what the chooser must then
    // show. The colour is checked together with the enabled state.
    void theChooserShowsTheEntriesOfTheExamples()
    {
        struct Case
        {
            // Printed when a check fails, as the line number alone would not tell which case it
            // was.
            const char* what;
            std::function<void(test::MemoryTableSource&)> shape;
            // Empty means that no index is set and the table's primary order stays active.
            std::string index;
            QStringList entries;
            QString selected;
            // Concerns the chooser alone; the buttons are not checked here.
            bool enabled;
        };
        // In the first case NAME and CITY go because fields have those names, and the one entry
        // left switches the chooser off. In the third, field Name in capitals equals index NAME,
        // which goes. "Grösse" becomes "GRöSSE", since ö keeps its case; that differs from field
        // GRÖSSE, so the index stays. In the last, the key KUNDE;DATUM is shown with a slash, and
        // BYDATE is not offered while the primary order is active.
        const Case cases[] = {
            {"field-named indexes dropped",
             [](test::MemoryTableSource& s) {
                 s.AddField("NAME", FieldKind::String, 10).AddField("CITY", FieldKind::String, 10);
                 s.AddIndex("BYNAME", "NAME").AddIndex("NAME", "NAME").AddIndex("CITY", "CITY");
             },
             "BYNAME",
             {"BYNAME"},
             "BYNAME",
             false},
            {"a table whose only index is NAME",
             [](test::MemoryTableSource& s) {
                 s.AddField("NAME", FieldKind::String, 10).AddField("CITY", FieldKind::String, 10);
                 s.AddIndex("NAME", "NAME");
             },
             "NAME",
             {"NAME"},
             "NAME",
             false},
            {"only a to z change case",
             [](test::MemoryTableSource& s) {
                 s.AddField("GRÖSSE", FieldKind::String, 10).AddField("Name", FieldKind::String, 10);
                 s.AddIndex("Grösse", "GRÖSSE").AddIndex("NAME", "Name").AddIndex("Lang", "Name");
             },
             "Grösse",
             {"Grösse", "Lang"},
             "Grösse",
             true},
            {"case-insensitive order",
             [](test::MemoryTableSource& s) {
                 s.AddField("A", FieldKind::String, 10);
                 s.AddIndex("gamma", "A").AddIndex("alpha", "A").AddIndex("Beta", "A");
             },
             "Beta",
             {"alpha", "Beta", "gamma"},
             "Beta",
             true},
            {"the primary order",
             [](test::MemoryTableSource& s) {
                 s.AddField("KUNDE", FieldKind::Integer).AddField("DATUM", FieldKind::Date);
                 s.AddIndex("", "KUNDE;DATUM").AddIndex("BYDATE", "DATUM");
             },
             "",
             {"# KUNDE/DATUM"},
             "# KUNDE/DATUM",
             false},
        };
        for (const Case& c : cases) {
            MakeForm();
            // These tables have no file to write to, so with the requirement left on the chooser
            // would be off in every case.
            m_bar->SetRequireModify(false);
            m_bar->SetDataSource(m_source);
            OpenMemory(c.shape, c.index);
            // QVERIFY2 returns from the whole function when it fails, so the cases after a failing
            // one are not run.
            QVERIFY2(Entries(m_bar->Chooser()) == c.entries, c.what);
            QVERIFY2(m_bar->Chooser()->currentText() == c.selected, c.what);
            QVERIFY2(m_bar->Chooser()->isEnabled() == c.enabled, c.what);
            QVERIFY2(BaseOf(m_bar->Chooser()) == (c.enabled ? WindowColour() : ButtonFaceColour()), c.what);
            m_form.reset();
        }
    }

    // The list may become wider than the box, but the box itself has to keep its 145 pixels
    // before, during and after, or it would no longer fit the bar.
    void theOpenListShowsTheLongestIndexNameWhole()
    {
        MakeForm();
        m_bar->SetRequireModify(false);
        m_bar->SetDataSource(m_source);
        const std::string longName = "KUNDENNUMMER_LIEFERDATUM_UND_RECHNUNGSNUMMER";
        OpenMemory(
            [&](test::MemoryTableSource& s) {
                s.AddField("A", FieldKind::String, 5).AddIndex("KURZ", "A").AddIndex(longName, "A");
            },
            "KURZ");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_bar->Chooser()->width(), 145);
        QTest::mouseClick(m_bar->Chooser(), Qt::LeftButton);
        QAbstractItemView* list = m_bar->Chooser()->view();
        QTRY_VERIFY(list->isVisible());
        // Measured in the list's own font and compared with the viewport, which leaves out the
        // frame and any scroll bar, so the text itself has to fit.
        const int needed = list->fontMetrics().horizontalAdvance(QString::fromStdString(longName));
        QVERIFY2(list->viewport()->width() >= needed, qPrintable(QString::number(list->viewport()->width())));
        m_bar->Chooser()->hidePopup();
        QCOMPARE(m_bar->Chooser()->width(), 145);
    }

    // The number of OnChange calls shows whether the entries were rebuilt, since filling the
    // chooser anew selects an entry and so raises the event.
    void rebuildingWithUnchangedIndexesLeavesTheEntriesAlone()
    {
        MakeForm();
        int changes = 0;
        // Set before the source is attached, so that the first filling is counted as well.
        m_bar->Chooser()->OnChange = [&](TIndexCombo&) { ++changes; };
        m_bar->SetDataSource(m_source);
        m_table->Open();
        QCOMPARE(changes, 1); // new entries select the active one, as a pick would
        m_table->SetIndexName("NAMECITY");
        QCOMPARE(changes, 2);
        // Moving through the records and toggling the bar both make it look at its state again,
        // with the indexes unchanged. The count has to stay at 2.
        m_table->Next();
        m_table->First();
        m_bar->setEnabled(false);
        m_bar->setEnabled(true);
        QCOMPARE(changes, 2);
        QCOMPARE(m_table->IndexName(), std::string("NAMECITY"));
    }

    // A pick must change the order and keep the link to the master. Both indexes begin with
    // KUNDNR, the linked field, so either can serve the link.
    void pickingAnEntrySwitchesTheIndexOfADetailAndItsMasterLink()
    {
        MakeForm();
        auto* master = new QVTTable(m_form.get());
        master->SetComponentName("Koepfe");
        auto heads = std::make_unique<test::MemoryTableSource>();
        heads->AddField("KUNDNR", FieldKind::Integer).AddIndex("", "KUNDNR");
        heads->AddRecord({test::Int(1)}).AddRecord({test::Int(2)});
        test::OpenMemoryTable(*master, std::move(heads));
        auto* masterSource = new TDataSource(m_form.get(), master);
        m_bar->SetRequireModify(false);
        m_bar->SetDataSource(m_source);
        OpenMemory(
            [](test::MemoryTableSource& s) {
                s.AddField("KUNDNR", FieldKind::Integer).AddField("DATUM", FieldKind::Date);
                s.AddField("BETRAG", FieldKind::Integer);
                s.AddIndex("KUNDDAT", "KUNDNR;DATUM").AddIndex("KUNDBETRAG", "KUNDNR;BETRAG");
                // i / 3 + 1 gives the first three records KUNDNR 1 and the last three KUNDNR 2,
                // one month apart. The amounts are out of order within each group, so that sorting
                // by date and by BETRAG gives different results.
                const int betrag[] = {30, 10, 20, 5, 50, 40};
                for (int i = 0; i < 6; ++i)
                    s.AddRecord({test::Int(i / 3 + 1), test::Date(2000, i + 1, 1), test::Int(betrag[i])});
            },
            "KUNDDAT");
        m_table->SetMasterFields("KUNDNR");
        m_table->SetMasterSource(masterSource);
        master->Last(); // KUNDNR 2: BETRAG 5, 50, 40 by date
        // The pick is made with real mouse clicks, which need a visible form for the list to open
        // on.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(Entries(m_bar->Chooser()), (QStringList{"KUNDBETRAG", "KUNDDAT"}));
        QVERIFY(test::PickEntry(m_bar->Chooser(), "KUNDBETRAG"));
        QCOMPARE(m_table->IndexName(), std::string("KUNDBETRAG"));
        QStringList seen;
        for (m_table->First(); !m_table->Eof(); m_table->Next())
            seen << QString::fromStdString(m_table->FieldByName("KUNDNR").AsString() + ":" +
                                           m_table->FieldByName("BETRAG").AsString());
        // By date the amounts would read 5, 50, 40, so 5, 40, 50 proves the new order; the absence
        // of any "1:" proves that the master link still limits the records.
        QCOMPARE(seen, (QStringList{"2:5", "2:40", "2:50"}));
        QCOMPARE(m_bar->Chooser()->LastIndexName(), std::string("KUNDBETRAG"));
    }

    // Every key starts from the same position: the chooser has the focus, the notebook is on its
    // second page and the edit box has its text selected. A key that is handed on must change all
    // of these, and one that is not must leave them alone.
    void functionKeysAreHandedToTheTablesForm()
    {
        const struct
        {
            int key;
            Qt::KeyboardModifiers modifiers;
            // Whether the form must receive the key. Modifiers count: F3 goes through plain and
            // with Shift, but not with Control, and F2 only plain.
            bool handed;
        } cases[] = {
            {Qt::Key_F2, Qt::NoModifier, true},     {Qt::Key_F3, Qt::NoModifier, true},
            {Qt::Key_F4, Qt::NoModifier, true},     {Qt::Key_F9, Qt::NoModifier, true},
            {Qt::Key_F3, Qt::ShiftModifier, true},  {Qt::Key_F3, Qt::ControlModifier, false},
            {Qt::Key_F2, Qt::ShiftModifier, false}, {Qt::Key_F5, Qt::NoModifier, false},
        };
        for (const auto& c : cases) {
            MakeForm();
            auto* notebook = new QTabWidget(m_form.get());
            notebook->addTab(new QWidget, "Eins");
            notebook->addTab(new QWidget, "Zwei");
            // The second page is chosen so that the return to the first, expected with a handed
            // key, can be seen.
            notebook->setCurrentIndex(1);
            notebook->setGeometry(10, 60, 300, 100);
            // Created before the usable edit box, so taking simply the first one on the form would
            // put the focus in the wrong place.
            auto* disabledEdit = new data::ui::TDBEdit(m_form.get());
            disabledEdit->setEnabled(false);
            auto* edit = new data::ui::TDBEdit(m_form.get());
            edit->setGeometry(10, 200, 100, 22);
            edit->setText("Meier");
            // Selected on purpose, so that a handed key can be seen to remove the selection when
            // the box gets the focus.
            edit->selectAll();
            m_bar->SetDataSource(m_source);
            m_table->Open();
            m_table->SetIndexName("NAMECITY");
            m_form->show();
            m_form->activateWindow();
            // Qt gives a widget the focus only in an active window; without the wait the hasFocus
            // checks would depend on timing.
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
            m_bar->Chooser()->setFocus();
            QVERIFY(m_bar->Chooser()->hasFocus());
            QTest::keyClick(m_bar->Chooser(), static_cast<Qt::Key>(c.key), c.modifiers);
            const QString what = QKeySequence(c.key | c.modifiers).toString();
            if (c.handed) {
                // The size has to be exactly 1: a key both handed over by the chooser and passed
                // up by Qt would arrive twice.
                QVERIFY2(m_form->keys.size() == 1 && m_form->keys[0].first == c.key &&
                             m_form->keys[0].second == c.modifiers,
                         qPrintable(what));
                QVERIFY2(edit->hasFocus(), qPrintable(what));
                QVERIFY2(!edit->hasSelectedText(), qPrintable(what));
                QVERIFY2(notebook->currentIndex() == 0, qPrintable(what));
                // A combo box in Qt opens its list on F4 by itself, so the key has to be caught
                // before that handling.
                QVERIFY2(!m_bar->Chooser()->view()->isVisible(), qPrintable(what));
            } else {
                QVERIFY2(m_form->keys.isEmpty(), qPrintable(what));
                QVERIFY2(m_bar->Chooser()->hasFocus(), qPrintable(what));
                QVERIFY2(notebook->currentIndex() == 1, qPrintable(what));
            }
            m_form.reset();
        }
        // Without an edit box on the form the form still gets the key.
        MakeForm();
        m_bar->SetDataSource(m_source);
        m_table->Open();
        m_table->SetIndexName("NAMECITY");
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_bar->Chooser()->setFocus();
        QTest::keyClick(m_bar->Chooser(), Qt::Key_F9);
        QCOMPARE(m_form->keys.size(), 1);
    }

    // The checks run inside the modal runner, while the list form still exists, and compare its
    // table with the one it was opened from.
    void theListButtonOpensTheListOnTheCurrentRecord()
    {
        MakeForm();
        TDBSearchBar::SetListIniDirectory(m_dir->path());
        m_bar->SetDataSource(m_source);
        m_table->Open();
        m_table->SetIndexName("CITYDESC");
        // A label set at run time is not in the file, so the list can show it only if it is taken
        // over from the source table.
        m_table->FieldByName("NAME").SetDisplayLabel("Kundenname");
        // The last record is chosen because a table that has merely been opened would not stand
        // there.
        m_table->Last();
        const std::string current = m_table->FieldByName("NAME").AsString();
        m_form->move(40, 50);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        int shown = 0;
        TListForm::SetModalRunner([&](TListForm& list) {
            ++shown;
            // A failing QCOMPARE or QVERIFY executes a plain return, which does not compile in a
            // function returning int. The inner lambda returns nothing and takes the checks; the
            // runner then gives its result.
            [&] {
                QVERIFY(list.QVTList->Active());
                QCOMPARE(list.QVTList->IndexName(), std::string("CITYDESC"));
                QCOMPARE(list.QVTList->FieldByName("NAME").AsString(), current);
                QCOMPARE(list.QVTList->FieldByName("NAME").DisplayLabel(), std::string("Kundenname"));
                QCOMPARE(list.SourceTable(), static_cast<data::Table*>(m_table));
                QCOMPARE(list.parent(), static_cast<QObject*>(m_bar));
                QCOMPARE(list.windowTitle(), QStringLiteral("Liste - kunden"));
                QCOMPARE(list.QVDBListGRID->IniFileSection(), std::string("SlcList-kunden"));
                QCOMPARE(QString::fromStdString(list.QVDBListGRID->IniFile()),
                         TDBSearchBar::ListIniFileName());
                QCOMPARE(QFileInfo(TDBSearchBar::ListIniFileName()).dir().path(), m_dir->path());
                QCOMPARE(list.size(), m_form->size());
            }();
            return 0;
        });
        Click(kL);
        QCOMPARE(shown, 1);
        QCOMPARE(m_clicks, QList<TSearchBtn>{kL});

        // Without SaveListToIni the grid keeps no layout; a failure while the list is shown says nothing.
        m_bar->SetSaveListToIni(false);
        // The return type has to be written out, as the body has no return statement and void
        // would be deduced.
        TListForm::SetModalRunner([&](TListForm& list) -> int {
            ++shown;
            [&] { QCOMPARE(list.QVDBListGRID->IniFile(), std::string()); }();
            // The exception must end within the click: no message is shown, and OnClick is still
            // raised, which gives the second kL below.
            throw std::runtime_error("kaputt");
        });
        Click(kL);
        QCOMPARE(shown, 2);
        QVERIFY(platform::QtMessageService::Instance().TakeShown().isEmpty());
        QCOMPARE(m_clicks, (QList<TSearchBtn>{kL, kL}));
    }

    // The number of items decides: preview has one, which runs at once without a menu appearing,
    // while the second item makes print open its menu and run nothing by itself.
    void previewAndPrintRunTheirSingleItemOrPopUpTheMenu()
    {
        MakeForm();
        auto* preview = new QMenu(m_form.get());
        int previewRuns = 0;
        connect(preview->addAction("Vorschau"), &QAction::triggered, [&] { ++previewRuns; });
        auto* print = new QMenu(m_form.get());
        int printRuns = 0;
        connect(print->addAction("Liste"), &QAction::triggered, [&] { ++printRuns; });
        print->addAction("Etiketten");
        m_bar->SetMenuPreview(preview);
        m_bar->SetMenuPrint(print);
        m_bar->SetDataSource(m_source);
        m_table->Open();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11110"));
        Click(kV);
        QCOMPARE(previewRuns, 1);
        QVERIFY(!preview->isVisible());
        Click(kP);
        QTRY_VERIFY(print->isVisible());
        QCOMPARE(printRuns, 0);
        const QPoint bar = m_bar->mapToGlobal(QPoint(0, 0));
        // The place is reckoned from the bar's corner, not from the button clicked. With buttons
        // 21 wide that is 2 * 21 + 30 = 72 to the right, and 2 pixels above the bar's lower edge.
        QCOMPARE(print->pos(),
                 QPoint(bar.x() + 2 * m_bar->ButtonWidth() + 30, bar.y() + m_bar->height() - 2));
        print->hide();
        QCOMPARE(m_clicks, (QList<TSearchBtn>{kV, kP}));

        // A menu that goes away is forgotten: its button is off at the next update and never uses it.
        delete preview;
        QVERIFY(m_bar->MenuPreview() == nullptr);
        // The deletion clears the pointer at once, but the button's state is brought up to date
        // only by this call.
        m_bar->UpdateOnLinkChange();
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11010"));
        // Called directly because the button is now off. With no menu there is nothing to run, but
        // the click is still reported.
        m_bar->RunButton(kV);
        QCOMPARE(m_clicks.last(), kV);
    }

    // RunButton is used because the buttons are off in most of these states and a mouse click
    // would not get through. Each of the four calls has to be reported, none may open a list, and
    // none may show a message.
    void withoutAnOpenTableNoActionRunsButOnClickFires()
    {
        MakeForm();
        int opened = 0;
        TListForm::SetModalRunner([&](TListForm&) {
            ++opened;
            return 0;
        });
        m_bar->RunButton(kL); // no data source
        m_bar->SetDataSource(m_source);
        m_bar->RunButton(kS); // closed table
        m_bar->RunButton(kL);
        m_table->Open();
        m_source->SetEnabled(false);
        m_bar->RunButton(kL); // a disabled data source
        QCOMPARE(opened, 0);
        QCOMPARE(m_clicks, (QList<TSearchBtn>{kL, kS, kL, kL}));
        QVERIFY(platform::QtMessageService::Instance().TakeShown().isEmpty());
    }

    void theKeyboardMovesTheFocusRectangleAndSpaceClicks()
    {
        MakeForm();
        // A new bar is not a tab stop, so the test turns this on before it works with the
        // keyboard.
        m_bar->SetTabStop(true);
        m_bar->SetDataSource(m_source);
        m_table->Open();
        int opened = 0;
        TListForm::SetModalRunner([&](TListForm&) {
            ++opened;
            return 0;
        });
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // A press on a button makes it current and gives the bar the focus.
        QTest::mousePress(m_bar->Button(kL), Qt::LeftButton);
        QVERIFY(m_bar->hasFocus());
        QCOMPARE(m_bar->CurrentButton(), kL);
        QTest::mouseRelease(m_bar->Button(kL), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QTest::keyClick(m_bar, Qt::Key_Left);
        QCOMPARE(m_bar->CurrentButton(), kS);
        // At the first button Left stays where it is and does not wrap round to the last.
        QTest::keyClick(m_bar, Qt::Key_Left);
        QCOMPARE(m_bar->CurrentButton(), kS);
        QTest::keyClick(m_bar, Qt::Key_Right);
        QTest::keyClick(m_bar, Qt::Key_Space);
        // Right has moved from search to list, so Space opens the list a second time.
        QCOMPARE(opened, 2);
        // Only nbSearch shown: Right goes to the hidden nbPrint, and Space clicks it only when it is enabled.
        m_bar->SetVisibleButtons({kS});
        QTest::keyClick(m_bar, Qt::Key_Left);
        QCOMPARE(m_bar->CurrentButton(), kS);
        QTest::keyClick(m_bar, Qt::Key_Right);
        QCOMPARE(m_bar->CurrentButton(), kP);
        m_clicks.clear();
        QTest::keyClick(m_bar, Qt::Key_Space);
        QVERIFY(m_clicks.isEmpty()); // no print menu: nbPrint is off
        // The focus rectangle is drawn on the current button.
        m_bar->SetVisibleButtons(TButtonSet::All());
        QTest::keyClick(m_bar, Qt::Key_Left);
        QCOMPARE(m_bar->CurrentButton(), kV);
        QVERIFY(m_bar->hasFocus());
        // The same button is pictured twice with only the focus changed in between, so a
        // difference between the images has to come from the focus rectangle.
        const QImage focused = m_bar->Button(kV)->grab().toImage();
        m_bar->clearFocus();
        QVERIFY(!m_bar->hasFocus());
        const QImage unfocused = m_bar->Button(kV)->grab().toImage();
        QVERIFY(focused != unfocused);
    }

    // Master and detail are two copies of one fixture, linked by Nr, each with a bar of its own.
    // Editing either table has to disable the other one's bar and not just its buttons, hence the
    // checks of isEnabled on the bar itself.
    void theTableComponentDisablesABarOnItsMasterWhileTheDetailIsEdited()
    {
        MakeForm("paradox/keyed.db", "heads.db", false);
        auto* detail = new QVTTable(m_form.get());
        detail->SetComponentName("Lines");
        detail->SetTableName(test::CopyFixture(*m_dir, "paradox/keyed.db", "lines.db", false).toStdString());
        auto* detailSource = new TDataSource(m_form.get(), detail);
        m_table->Open();
        detail->SetMasterSource(m_source);
        detail->SetMasterFields("Nr");
        detail->Open();
        m_bar->SetDataSource(m_source); // the master's bar
        auto* detailBar = new TDBSearchBar(m_form.get());
        detailBar->SetDataSource(detailSource);
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11000"));
        detail->Edit();
        QVERIFY(!m_bar->isEnabled());
        // Follows from the bar being disabled, as its children then report themselves disabled
        // too.
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        detail->FieldByName("Name").SetAsString("Neu");
        // This time the post ends the edit; the other direction below ends it with Cancel, so both
        // ways out are covered.
        detail->Post();
        QVERIFY(m_bar->isEnabled());
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11000"));
        // And the detail's bar while the master is edited.
        m_table->Edit();
        QVERIFY(!detailBar->isEnabled());
        m_table->Cancel();
        QVERIFY(detailBar->isEnabled());
        QCOMPARE(Enabled(*detailBar), QStringLiteral("11000"));
    }

    // Unlike a deleted menu, a deleted source has to switch the bar off at once: the state is
    // checked with no update call in between, while the table is still open.
    void aDataSourceThatGoesAwayIsForgotten()
    {
        MakeForm();
        m_bar->SetDataSource(m_source);
        m_table->Open();
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11000"));
        delete m_source;
        // The form no longer has this source, and the pointer is cleared so that nothing here can
        // use it again.
        m_source = nullptr;
        QVERIFY(m_bar->DataSource() == nullptr);
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        m_bar->RunButton(kS);
        QCOMPARE(m_clicks, QList<TSearchBtn>{kS});
    }

    // One menu serves both buttons, and the index NAMECITY makes the chooser usable, so the first
    // picture shows all five parts on. Editing then gives the second picture with all of them off.
    void screenshotsOfTheBar()
    {
        MakeForm();
        auto* menu = new QMenu(m_form.get());
        menu->addAction("Liste");
        m_bar->SetMenuPreview(menu);
        m_bar->SetMenuPrint(menu);
        m_bar->SetDataSource(m_source);
        m_table->Open();
        m_table->SetIndexName("NAMECITY");
        m_form->resize(260, 50);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Beside the test program in the build folder, for a person to look at.
        const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
        // mkpath also succeeds when the folder is already there, so repeated runs simply overwrite
        // the two pictures.
        QDir().mkpath(folder);
        QCOMPARE(Enabled(*m_bar), QStringLiteral("11111"));
        QVERIFY(m_bar->grab().save(folder + "/searchbar-enabled.png"));
        m_table->Edit();
        QCOMPARE(Enabled(*m_bar), QStringLiteral("00000"));
        QVERIFY(m_bar->grab().save(folder + "/searchbar-disabled.png"));
        m_table->Cancel();
        // Keeps the form on the screen for that many milliseconds; without the variable the test
        // ends at once. The edit has been cancelled by then, so the bar is seen enabled.
        if (qEnvironmentVariableIsSet("TABWELL_HOLD_MS"))
            QTest::qWait(qEnvironmentVariableIntValue("TABWELL_HOLD_MS"));
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the slots. The class is
// declared in a .cpp file, so its generated meta-object code has to be included after it.
QTEST_MAIN(SearchBarTest)
#include "SearchBarTest.moc"
