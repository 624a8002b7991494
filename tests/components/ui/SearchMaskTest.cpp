// The search mask opened from the search bar's button, offscreen: its controls filled for the active index,
// the nearest record found on a one-field and a two-field index and on a detail table, the index switched
// from the mask, edit masks, a bad typed date, and the silent abort of an index without usable fields.
#include "components/ui/SearchBarFixtures.h"
#include "components/ui/TDBSearchBar.h"
#include "components/ui/TFSearchDlg.h"
#include "components/ui/TIndexCombo.h"
#include "components/ui/TSrchButton.h"
#include "data/ui/TDataSource.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tabwell;
using namespace tabwell::components;
using namespace tabwell::components::ui;
using data::FieldKind;
using data::ui::QVTTable;
using data::ui::TDataSource;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

// Plays a user at the modal search mask. A test builds the form with MakeForm, opens a table,
// registers a handler with WhenShown and then presses the bar's button with ClickSearch. The
// runner behind WhenShown shows the mask, lets the handler type and click, and hands the dialog's
// result back, so the table can be checked as soon as ClickSearch returns. The handlers run inside
// that click, and what they learn reaches the test through captured locals and the members m_runs
// and m_clicks. Those members, the mask runner and the recorded messages are reset between tests.
QStringList Entries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// Replaces an edit's text the way a user does: select everything, type.
void Type(QLineEdit* edit, const QString& text)
{
    // The mask may open with the focus on the other edit, so the focus is set before any key is
    // sent.
    edit->setFocus();
    edit->selectAll();
    // Backspace deletes the selection even if text is empty, as in the last detail search, where
    // keyClicks has no key to send and the old value would stay.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Joins the three key fields so that one comparison identifies a record. NAME and VORNAME alone
// would not do, as MEIER/Hans occurs twice and differs only in ORT.
std::string Person(data::Table& t)
{
    return t.FieldByName("NAME").AsString() + "/" + t.FieldByName("VORNAME").AsString() + "/" +
           t.FieldByName("ORT").AsString();
}

} // namespace

// Holds one form per test. The raw pointers are set by MakeForm and become stale once cleanup has
// destroyed the form, so each test calls MakeForm before it touches them.
class SearchMaskTest : public QObject
{
    Q_OBJECT

private:
    // Receives the copied fixture table. It has to outlive m_form, whose table works on a file in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_form;
    QVTTable* m_table = nullptr;
    TDataSource* m_source = nullptr;
    TDBSearchBar* m_bar = nullptr;
    // Filled by the bar's OnClick in the order of the calls, which lets a test tell a search that
    // reported its click from one that ended before it.
    QList<TSearchBtn> m_clicks;
    // Counts the masks handed to the runner, also those that are cancelled.
    int m_runs = 0;

    // Builds the widgets only: the table is still closed and the bar has no data source yet. Each
    // test, or OpenPeople, does that afterwards, because the tests differ in table and index.
    void MakeForm()
    {
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 200);
        m_table = new QVTTable(m_form.get());
        m_table->SetComponentName("Personen");
        m_source = new TDataSource(m_form.get(), m_table);
        m_bar = new TDBSearchBar(m_form.get());
        m_bar->OnClick = [this](TDBSearchBar&, TSearchBtn b) { m_clicks << b; };
    }

    // People on an index of NAME, VORNAME, ORT; a date index; an index whose only field is hidden.
    void OpenPeople(const std::string& index)
    {
        auto source = std::make_unique<test::MemoryTableSource>();
        source->AddField("NAME", FieldKind::String, 20)
            .AddField("VORNAME", FieldKind::String, 20)
            .AddField("ORT", FieldKind::String, 20)
            .AddField("GEBURT", FieldKind::Date)
            .AddField("_KENN", FieldKind::Float)
            .AddIndex("BYNAME", "NAME;VORNAME;ORT")
            .AddIndex("BYBIRTH", "GEBURT")
            .AddIndex("BYKENN", "_KENN");
        // The rows already stand in BYNAME order. The two MEIER/Hans rows differ only in ORT and
        // are followed by MEIER/Karl, so the third key field decides where a search for MEIER and
        // Hans ends.
        const char* people[][3] = {{"ABEL", "Anna", "Bonn"},
                                   {"MEIER", "Hans", "Aachen"},
                                   {"MEIER", "Hans", "Berlin"},
                                   {"MEIER", "Karl", "Aachen"},
                                   {"ZANDER", "Ute", "Köln"}};
        // Birth dates and key numbers rise with the row: i = 0 gives 01.05.1950 and 1, i = 4 gives
        // 01.05.1990 and 5. BYBIRTH therefore puts the people in the same order as BYNAME.
        for (int i = 0; i < 5; ++i)
            source->AddRecord({test::Text(people[i][0]), test::Text(people[i][1]), test::Text(people[i][2]),
                               test::Date(1950 + 10 * i, 5, 1), test::Real(i + 1)});
        m_bar->SetRequireModify(false); // a table in memory has no file to modify
        m_bar->SetDataSource(m_source);
        test::OpenMemoryTable(*m_table, std::move(source)); // hides the float "_KENN"
        m_table->SetIndexName(index);
    }

    // The click runs the whole search, mask included, before it returns. WhenShown must therefore
    // be called first, and the checks on the table can follow directly.
    void ClickSearch()
    {
        TSrchButton* button = m_bar->Button(TSearchBtn::nbSearch);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    // The next search mask is shown and handled by `act`.
    void WhenShown(const std::function<void(TFSearchDlg&)>& act)
    {
        // act is captured by value because the runner is called after WhenShown has returned. The
        // handler itself refers to locals of the test, so the runner must not survive the test;
        // cleanup removes it.
        TFSearchDlg::SetModalRunner([this, act](TFSearchDlg& dialog) {
            // Counted before the wait for exposure, so a count of 0 proves that no mask was opened
            // at all, not just that none became visible.
            ++m_runs;
            dialog.show();
            // On a timeout the handler is skipped and -1 is returned, which is neither Accepted
            // nor Rejected.
            if (!QTest::qWaitForWindowExposed(&dialog))
                return -1;
            act(dialog);
            // A failed QCOMPARE or QVERIFY returns from the handler only and can leave the mask
            // open. Rejecting it here ends the search as a cancel; handlers that press no button
            // rely on this too.
            if (dialog.isVisible())
                dialog.reject();
            return dialog.result();
        });
    }

private slots:
    // Nobody is there to answer a message during the run. The tests read what was shown through
    // TakeShown instead.
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_clicks.clear();
        m_runs = 0;
        // The result is dropped on purpose: messages left by an earlier test would spoil the
        // checks that expect exactly one.
        QtMessageService::Instance().TakeShown();
    }

    // The order matters: the runner goes first because it holds references into the finished test,
    // then the form with its table, and last the folder with the table's file.
    void cleanup()
    {
        TFSearchDlg::SetModalRunner({});
        m_form.reset();
        m_dir.reset();
    }

    // The expected record is found by walking the table before the search, so the test does not
    // depend on 57 itself being present in the fixture.
    void aOneFieldKeyOfAFixtureTable()
    {
        MakeForm();
        m_table->SetTableName(test::CopyFixture(*m_dir, "paradox/keyed.db", "keyed.db", false).toStdString());
        m_bar->SetDataSource(m_source);
        m_table->Open();
        // What the primary order holds: the first number and the first one at or after 57.
        std::string nearest;
        // The condition on nearest ends the loop after the first hit. Next still runs once more,
        // which does no harm because the value was already copied.
        for (m_table->First(); !m_table->Eof() && nearest.empty(); m_table->Next()) {
            if (m_table->FieldByName("Nr").AsInteger() >= 57)
                nearest = m_table->FieldByName("Nr").AsString();
        }
        // The walk has moved the table. The mask starts with the current record's value, so the
        // table goes back to a known record first.
        m_table->First();
        const QString first = QString::fromStdString(m_table->FieldByName("Nr").AsString());
        // A first number of 57 or more would let the test pass without the search moving the
        // table.
        QVERIFY(!nearest.empty() && first.toInt() < 57);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        int result = 0;
        WhenShown([&](TFSearchDlg& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Suchen"));
            QCOMPARE(dialog.Label1->text(), QStringLiteral("Nr"));
            QCOMPARE(dialog.MaskEdit1->text(), first);
            QVERIFY(dialog.MaskEdit1->hasFocus());
            QVERIFY(dialog.MaskEdit2->isHidden());
            QVERIFY(dialog.Label2->isHidden());
            // The primary order names no index: the list is empty and grey.
            QCOMPARE(dialog.IndexCombo->count(), 0);
            QVERIFY(!dialog.IndexCombo->isEnabled());
            QCOMPARE(dialog.BarChooser, m_bar->Chooser());
            Type(dialog.MaskEdit1, "57");
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
            result = dialog.result();
        });
        ClickSearch();
        QCOMPARE(m_runs, 1);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(m_table->FieldByName("Nr").AsString(), nearest);
        QCOMPARE(m_table->State(), data::DataSetState::Browse);
        // Exactly one entry: the bar reported the click once for the whole search.
        QCOMPARE(m_clicks, QList<TSearchBtn>{TSearchBtn::nbSearch});
    }

    // The index has three fields but the mask takes only two values. The third part of the key
    // comes from the record the table stands on, so the starting record influences the result.
    void aTwoFieldKeyWithTheCurrentRecordsValueInTheThird()
    {
        MakeForm();
        OpenPeople("BYNAME");
        // Standing on ZANDER supplies Köln as the third key value, which sorts after both Aachen
        // and Berlin.
        m_table->Last(); // ZANDER/Ute/Köln
        // Only NAME gets a display label, so the mask has to show "Name" for the first field and
        // the plain field name VORNAME for the second.
        m_table->FieldByName("NAME").SetDisplayLabel("Name");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        WhenShown([&](TFSearchDlg& dialog) {
            // The bar's entries with a visible field; the index of the hidden "_KENN" is not offered.
            QCOMPARE(Entries(m_bar->Chooser()), (QStringList{"BYBIRTH", "BYKENN", "BYNAME"}));
            QCOMPARE(Entries(dialog.IndexCombo), (QStringList{"BYBIRTH", "BYNAME"}));
            QCOMPARE(dialog.IndexCombo->currentText(), QStringLiteral("BYNAME"));
            QVERIFY(dialog.IndexCombo->isEnabled());
            QCOMPARE(dialog.IndexCombo->palette().color(QPalette::Base),
                     m_bar->Chooser()->palette().color(QPalette::Base));
            QCOMPARE(dialog.Label1->text(), QStringLiteral("Name"));
            QCOMPARE(dialog.MaskEdit1->text(), QStringLiteral("ZANDER"));
            QCOMPARE(dialog.Label2->text(), QStringLiteral("VORNAME"));
            QVERIFY(!dialog.MaskEdit2->isHidden());
            QCOMPARE(dialog.MaskEdit2->text(), QString());
            // Positions count from 0. NAME and VORNAME hold 0 and 1 in the record as well as in
            // the index.
            QCOMPARE(dialog.KeyField1, int16_t{0});
            QCOMPARE(dialog.KeyField2, int16_t{1});
            Type(dialog.MaskEdit1, "MEIER");
            Type(dialog.MaskEdit2, "Hans");
            QTest::keyClick(dialog.MaskEdit2, Qt::Key_Return); // the default button
        });
        ClickSearch();
        // (MEIER, Hans, Köln): after both Hans records, the current ORT decides.
        QCOMPARE(Person(*m_table), std::string("MEIER/Karl/Aachen"));

        // The table now stands on MEIER/Karl. An empty VORNAME sorts before Hans, so the nearest
        // record is the first MEIER, which lies before the current one.
        WhenShown([&](TFSearchDlg& dialog) {
            QCOMPARE(dialog.MaskEdit1->text(), QStringLiteral("MEIER"));
            Type(dialog.MaskEdit1, "MEIER");
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); // the second value left empty
        });
        ClickSearch();
        QCOMPARE(Person(*m_table), std::string("MEIER/Hans/Aachen"));
        QCOMPARE(m_runs, 2);
    }

    // Picking an index takes effect on the table at once, not with OK. Cancel gives up the search
    // but does not switch the index back.
    void cancelLeavesTheTableButAChosenIndexStaysSwitched()
    {
        MakeForm();
        OpenPeople("BYNAME");
        m_table->First();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        WhenShown([&](TFSearchDlg& dialog) {
            QVERIFY(test::PickEntry(dialog.IndexCombo, "BYBIRTH"));
            QCOMPARE(m_table->IndexName(), std::string("BYBIRTH"));
            // The bar's chooser follows through its data link; the mask shows the date field alone.
            QCOMPARE(m_bar->Chooser()->currentText(), QStringLiteral("BYBIRTH"));
            QCOMPARE(dialog.Label1->text(), QStringLiteral("GEBURT"));
            QCOMPARE(dialog.MaskEdit1->text(), QStringLiteral("01.05.1950"));
            QVERIFY(dialog.MaskEdit2->isHidden());
            QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
        });
        ClickSearch();
        QCOMPARE(m_table->IndexName(), std::string("BYBIRTH"));
        // ABEL comes first in both orders, so the record is unchanged although the index is
        // another one.
        QCOMPARE(Person(*m_table), std::string("ABEL/Anna/Bonn"));
        // A cancelled search still reports its click.
        QCOMPARE(m_clicks.size(), 1);
    }

    void anEditMaskShapesWhatIsTyped()
    {
        MakeForm();
        OpenPeople("BYNAME");
        m_table->First();
        // The field's mask asks for up to eight letters in capitals. The handler sees it in Qt's
        // notation, where "a" stands for an optional letter and ">" turns what follows into
        // capitals.
        m_table->FieldByName("NAME").SetEditMask(">llllllll;0;_");
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        WhenShown([&](TFSearchDlg& dialog) {
            QCOMPARE(dialog.MaskEdit1->inputMask(), QStringLiteral(">aaaaaaaa;_"));
            // Each key is checked on its own: z, a and n become ZAN, the 1 is dropped, and d, e
            // and r complete ZANDER.
            Type(dialog.MaskEdit1, "zan1der");
            QCOMPARE(dialog.MaskEdit1->text(), QStringLiteral("ZANDER")); // the digit is refused
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        });
        ClickSearch();
        QCOMPARE(Person(*m_table), std::string("ZANDER/Ute/Köln"));
    }

    void aDetailSearchOffersNoSharedFieldAndStaysWithinTheMaster()
    {
        MakeForm();
        auto* master = new QVTTable(m_form.get());
        master->SetComponentName("Kunden");
        auto heads = std::make_unique<test::MemoryTableSource>();
        heads->AddField("KUNDNR", FieldKind::Integer).AddIndex("", "KUNDNR");
        heads->AddRecord({test::Int(1)}).AddRecord({test::Int(2)});
        test::OpenMemoryTable(*master, std::move(heads));
        auto* masterSource = new TDataSource(m_form.get(), master);
        auto lines = std::make_unique<test::MemoryTableSource>();
        lines->AddField("KUNDNR", FieldKind::Integer)
            .AddField("DATUM", FieldKind::Date)
            .AddIndex("KUNDNR", "KUNDNR")
            .AddIndex("KUNDDAT", "KUNDNR;DATUM");
        // Each customer gets the same three dates, 01.03., 01.06. and 01.09.2000. A search that
        // left customer 1 would find equally valid dates under customer 2, which is why KUNDNR is
        // checked as well.
        for (int k = 1; k <= 2; ++k) {
            for (int m = 1; m <= 3; ++m)
                lines->AddRecord({test::Int(k), test::Date(2000, m * 3, 1)});
        }
        m_bar->SetRequireModify(false);
        m_bar->SetDataSource(m_source);
        test::OpenMemoryTable(*m_table, std::move(lines));
        m_table->SetIndexName("KUNDDAT");
        // KUNDNR is the first field of KUNDDAT and is fixed by the master. Only DATUM is left to
        // ask for, so the mask shows one edit and KeyField1 is 1, not 0.
        m_table->SetMasterFields("KUNDNR");
        m_table->SetMasterSource(masterSource);
        master->First();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // 02.03.2000 lies just after the first date and finds 01.06. 01.12.2000 is past customer
        // 1's last date and stays on 01.09. instead of running into customer 2. An empty value
        // finds the first date.
        const struct
        {
            QString typed;
            std::string date;
        } searches[] = {{"02.03.2000", "01.06.2000"}, {"01.12.2000", "01.09.2000"}, {"", "01.03.2000"}};
        for (const auto& s : searches) {
            WhenShown([&](TFSearchDlg& dialog) {
                QCOMPARE(dialog.Label1->text(), QStringLiteral("DATUM"));
                QCOMPARE(dialog.KeyField1, int16_t{1});
                QVERIFY(dialog.MaskEdit2->isHidden());
                Type(dialog.MaskEdit1, s.typed);
                QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
            });
            ClickSearch();
            QCOMPARE(m_table->FieldByName("KUNDNR").AsString(), std::string("1"));
            QCOMPARE(m_table->FieldByName("DATUM").AsString(), s.date);
        }
    }

    // The mask accepts the text and closes with Accepted; the failed conversion then appears as an
    // application error. The table must not be left in a search state or on another record.
    void aBadTypedDateIsShownAndTheTableBrowsesWhereItStood()
    {
        MakeForm();
        OpenPeople("BYBIRTH");
        m_table->First();
        // Standing on the second record shows that the position is kept; on the first one, a jump
        // to the start would go unnoticed.
        m_table->Next(); // 1960
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        int result = 0;
        WhenShown([&](TFSearchDlg& dialog) {
            Type(dialog.MaskEdit1, "32.13.2000");
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
            result = dialog.result();
        });
        ClickSearch();
        QCOMPARE(result, int(QDialog::Accepted));
        const QList<ShownMessage> shown = QtMessageService::Instance().TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, ShownMessage::Kind::ApplicationError);
        QCOMPARE(shown[0].title, QStringLiteral("Tabwell"));
        QCOMPARE(shown[0].text, QStringLiteral("'32.13.2000' ist kein gültiges Datum."));
        QCOMPARE(m_table->State(), data::DataSetState::Browse);
        QCOMPARE(m_table->FieldByName("GEBURT").AsString(), std::string("01.05.1960"));
        // The bar is usable again and the next move is a plain move.
        QVERIFY(m_bar->Button(TSearchBtn::nbSearch)->isEnabled());
        m_table->Next();
        QCOMPARE(m_table->FieldByName("GEBURT").AsString(), std::string("01.05.1970"));
        QCOMPARE(m_clicks.size(), 1);
    }

    void anIndexWithoutUsableFieldsEndsSilentlyBeforeOnClick()
    {
        MakeForm();
        OpenPeople("BYKENN"); // its only field is the hidden "_KENN"
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The handler has nothing to do. It is registered so that m_runs would count a mask if one
        // were opened.
        WhenShown([](TFSearchDlg&) {});
        ClickSearch();
        QCOMPARE(m_runs, 0);
        QVERIFY(m_clicks.isEmpty());
        const QList<ShownMessage> shown = QtMessageService::Instance().TakeShown();
        QCOMPARE(shown.size(), 1);
        // This is a plain message, unlike the bad date, which is reported as an application error.
        QCOMPARE(shown[0].kind, ShownMessage::Kind::Message);
        QCOMPARE(shown[0].text, QString::fromUtf8("Index verfügt nicht über freigegebene Felder."));
    }

    void screenshotOfTheMask()
    {
        MakeForm();
        OpenPeople("BYNAME");
        m_table->First();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
        QDir().mkpath(folder);
        // Set only inside the handler, so the final check also fails if the mask never appeared.
        bool saved = false;
        WhenShown([&](TFSearchDlg& dialog) {
            Type(dialog.MaskEdit2, "Hans");
            saved = dialog.grab().save(folder + "/searchmask.png");
            // Setting the variable to a number of milliseconds keeps the mask on the screen for a
            // look at it. Without it the test does not wait.
            if (qEnvironmentVariableIsSet("TABWELL_HOLD_MS"))
                QTest::qWait(qEnvironmentVariableIntValue("TABWELL_HOLD_MS"));
        });
        ClickSearch();
        QVERIFY(saved);
    }
};

QTEST_MAIN(SearchMaskTest)
#include "SearchMaskTest.moc"
