// The range filter dialog, offscreen. No box is ever shown: the message service answers in advance, and the
// dialog's modal loop is replaced by a runner that acts for the user.
#include "data/Field.h"
#include "data/Table.h"
#include "filter/ExportRange.h"
#include "filter/ui/FilterEnvironment.h"
#include "filter/ui/TFFilterDlg.h"
#include "filter/ui/UserFilter.h"
#include "platform/Collation.h"
#include "platform/ui/QtMessageService.h"

// The in-memory table reader of the core tests; this program does not link their support library.
#include "support/MemoryTable.cpp"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace tabwell;
using namespace tabwell::filter;
using data::FieldKind;
using platform::QtMessageService;
using platform::ShownMessage;

namespace {

// Customers: a hidden generated key, a name and a number, with the indexes the cases need.
void OpenCustomers(data::Table& table, const std::function<void(test::MemoryTableSource&)>& indexes)
{
    // The source is filled completely while this function still owns it. After the move into
    // OpenMemoryTable below it can no longer be reached from here, so the fields, indexes and
    // records have to go in first.
    auto source = std::make_unique<test::MemoryTableSource>();
    source->AddField("_KENN", FieldKind::Integer)
        .AddField("Kunde", FieldKind::String, 20)
        .AddField("Nummer", FieldKind::Integer)
        .AddField("Datum", FieldKind::Date);
    // The callback runs after the fields are added, so the index definitions can name them.
    indexes(*source);
    const char* names[] = {"Bauer", "Meyer", "Zander", "Abel", "Müller", "Kraus"};
    // The numbers run from -20 (Bauer, 2000) in steps of ten to 30 (Kraus, 2005). The first three
    // records get _KENN 1 and the last three _KENN 2. Names are not in alphabetical order, so an
    // index on Kunde gives another sequence than one on Nummer.
    for (int i = 0; i < 6; ++i) {
        source->AddRecord({test::Int(i < 3 ? 1 : 2), test::Text(names[i]), test::Int(i * 10 - 20),
                           test::Date(2000 + i, 1, 1)});
    }
    test::OpenMemoryTable(table, std::move(source));
    table.SetName("TExport");
}

// Walks the table from First to Eof, so with a range set it counts just the records the range lets
// through. The cursor is left at the end.
int CountRecords(data::Table& table)
{
    int n = 0;
    for (table.First(); !table.Eof(); table.Next())
        ++n;
    return n;
}

// Taking the messages also empties the list. A second call therefore reports just what was shown
// since the first, which the cases use to tie a message to the step that caused it.
QStringList ShownTexts()
{
    QStringList texts;
    for (const ShownMessage& m : QtMessageService::Instance().TakeShown())
        texts << m.text;
    return texts;
}

} // namespace

// A case arms Run with a lambda and then calls UserFilter, which hands its dialog to that runner
// where the modal loop would be. A failed QCOMPARE or QVERIFY inside the lambda returns from the
// lambda alone: the failure is recorded, the dialog ends with its present result and the case goes
// on.
class TestFilterDlg : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and before every data row. The memory
    // directory is the same throughout the run, so texts confirmed in one case can still be found
    // by a later one.
    void init()
    {
        QVERIFY(m_dir.isValid());
        SetFilterMemoryDirectory(m_dir.path().toStdString());
        QtMessageService::Instance().SetAnswerInAdvance(true);
        // Drops messages left by an earlier case, which would otherwise turn up in the next
        // ShownTexts.
        QtMessageService::Instance().TakeShown();
        // A case that stops early at a failed check does not reach its own reset, so the hook is
        // cleared here too.
        SetCanRefreshTest({});
        m_runs = 0;
    }
    // The runner holds lambdas with references to a case's local variables. Removing it here keeps
    // it from being called after those are gone.
    void cleanup() { TFFilterDlg::SetModalRunner({}); }

    void primaryIndexOnlyShowsOneDisabledEntryAndKeepsThePrimaryIndex()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) { s.AddIndex("", "Kunde;Datum"); });
        Run([&](TFFilterDlg& dlg) {
            QCOMPARE(dlg.IndexCombo->count(), 1);
            // An index without a name has its key fields shown instead: "Kunde;Datum" becomes "#
            // Kunde/Datum".
            QCOMPARE(dlg.IndexCombo->currentText(), QStringLiteral("# Kunde/Datum"));
            QVERIFY(!dlg.IndexCombo->isEnabled());
            QCOMPARE(dlg.Von1Label->text(), QStringLiteral("Kunde"));
            // The dialog itself is not shown here, so isVisible would be false for its controls.
            // isVisibleTo asks whether the box would appear if the dialog did.
            QVERIFY(dlg.Von2->isVisibleTo(&dlg));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Export Selection - Datenbankfilter"));
        });
        // The lambda does not click OK, so the dialog keeps the result Rejected it started with,
        // and that comes back as not confirmed.
        QCOMPARE(UserFilter("Export Selection", &table, nullptr, true, nullptr, nullptr),
                 kFilterNotConfirmed);
        // Proves that the dialog was opened. Without this count the checks inside the lambda could
        // be passed over unnoticed.
        QCOMPARE(m_runs, 1);
        QCOMPARE(table.IndexName(), std::string());
    }

    void singleIndexIsShownWithTheChooserDisabled()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) { s.AddIndex("ByKunde", "Kunde"); });
        Run([&](TFFilterDlg& dlg) {
            QCOMPARE(dlg.IndexCombo->count(), 1);
            QCOMPARE(dlg.IndexCombo->currentText(), QStringLiteral("ByKunde"));
            QVERIFY(!dlg.IndexCombo->isEnabled());
            // The index has one key field, so the second pair of boxes has nothing to bound and
            // stays hidden.
            QVERIFY(!dlg.Von2->isVisibleTo(&dlg));
            QVERIFY(!dlg.Bis2Label->isVisibleTo(&dlg));
            QCOMPARE(dlg.DescLabel->text(), QString());
        });
        // The table ran on its primary order: the first index name is taken.
        QCOMPARE(UserFilter("", &table, nullptr, true, nullptr, nullptr), kFilterNotConfirmed);
        QCOMPARE(table.IndexName(), std::string("ByKunde"));
    }

    void indexesNamedLikeAFieldAreNotOffered()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) {
            s.AddIndex("Nummer", "Nummer").AddIndex("ByKunde", "Kunde").AddIndex("ADatum", "Datum");
        });
        Run([&](TFFilterDlg& dlg) {
            QCOMPARE(dlg.IndexCombo->count(), 2);
            // ADatum was added last and is listed first, so the list does not follow the order of
            // adding. The index Nummer is missing because a field has the same name.
            QCOMPARE(dlg.IndexCombo->itemText(0), QStringLiteral("ADatum"));
            QCOMPARE(dlg.IndexCombo->itemText(1), QStringLiteral("ByKunde"));
            QCOMPARE(dlg.IndexCombo->currentText(), QStringLiteral("ByKunde"));
            QVERIFY(dlg.IndexCombo->isEnabled());
            // Choosing another index switches the table at once and follows with labels.
            dlg.IndexCombo->setCurrentIndex(0);
            // Qt does not emit activated when code changes the current entry. Calling the handler
            // directly makes the case independent of the signal the dialog listens to.
            dlg.IndexComboChange();
            QCOMPARE(dlg.Von1Label->text(), QStringLiteral("Datum"));
        });
        UserFilter("X", &table, "ByKunde", true, nullptr, nullptr);
        // The dialog was left without OK, yet the table stays on the index chosen in it: the
        // switch is not undone.
        QCOMPARE(table.IndexName(), std::string("ADatum"));
    }

    void hiddenFirstKeyFieldKeepsTheCurrentRecordsValue()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) { s.AddIndex("ByKennKunde", "_KENN;Kunde"); });
        // The field must be hidden and the cursor placed before UserFilter runs, because the value
        // of the hidden key field is taken from the current record.
        table.FieldByName("_KENN").SetVisible(false);
        table.SetIndexName("ByKennKunde");
        table.First(); // _KENN 1: Bauer, Meyer, Zander
        Run([&](TFFilterDlg& dlg) {
            // Counted from 0, this is the first key field the user may fill in. With _KENN hidden
            // it is Kunde, so the first row of boxes serves the second key field and no second row
            // is needed.
            QCOMPARE(int(dlg.FirstKeyIndex), 1);
            QCOMPARE(dlg.Von1Label->text(), QStringLiteral("Kunde"));
            QVERIFY(!dlg.Von2->isVisibleTo(&dlg));
            dlg.Von1->setText("B");
            // Zander also has _KENN 1 but sorts after "N", so this bound is what drops it.
            dlg.Bis1->setText("N");
            dlg.OKBtn->click();
        });
        QCOMPARE(UserFilter("", &table, nullptr, true, nullptr, nullptr), kFilterConfirmed);
        QVERIFY(table.RangeActive());
        QCOMPARE(CountRecords(table), 2); // Bauer and Meyer of _KENN 1; Kraus and Müller have _KENN 2
        ExportRange state;
        TakeRangeTexts(table, state);
        QCOMPARE(state.begin1, std::string("1"));
        QCOMPARE(state.end1, std::string("1"));
        // What was typed into the first row arrives as the second key part, since the hidden field
        // occupies the first with the same value at both ends.
        QCOMPARE(state.begin2, std::string("B"));
        QCOMPARE(state.end2, std::string("N"));
    }

    void emptyBoundsTakeTheWholeTable_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::newRow("ascending") << false;
        QTest::newRow("descending") << true;
    }
    // Two empty boxes are replaced by the limits of the field type, so the range is set and still
    // holds all six records.
    void emptyBoundsTakeTheWholeTable()
    {
        QFETCH(bool, descending);
        data::Table table;
        OpenCustomers(table,
                      [&](test::MemoryTableSource& s) { s.AddIndex("ByNummer", "Nummer", descending); });
        Run([&](TFFilterDlg& dlg) {
            QCOMPARE(dlg.DescLabel->text(), descending ? QStringLiteral("Absteigender Index!") : QString());
            dlg.OKBtn->click();
        });
        QCOMPARE(UserFilter("Export Selection", &table, "ByNummer", true, nullptr, nullptr),
                 kFilterConfirmed);
        QCOMPARE(CountRecords(table), 6);
        ExportRange state;
        TakeRangeTexts(table, state);
        const std::string lowest = "-2147483648";
        const std::string highest = "2147483647";
        // Begin and end follow the index order, not the size of the numbers. On a descending index
        // the range therefore begins at 2147483647 and ends at -2147483648.
        QCOMPARE(state.begin1, descending ? highest : lowest);
        QCOMPARE(state.end1, descending ? lowest : highest);
        // What Select Range takes from the dialog gives the same records to the export.
        state.active = true;
        // The limits go back in as text, so this count also shows that both extreme values are
        // accepted on the return path, in either direction.
        ApplyExportRange(table, state);
        QCOMPARE(CountRecords(table), 6);
    }

    void confirmedTextsComeBackAndPresetsAreThenIgnored()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) { s.AddIndex("ByNummerDatum", "Nummer;Datum"); });
        Run([&](TFFilterDlg& dlg) {
            QVERIFY(!dlg.Restored);
            QCOMPARE(dlg.Von1->text(), QStringLiteral("-20")); // the preset
            QCOMPARE(dlg.Bis1->text(), QStringLiteral("20"));
            QVERIFY(dlg.Von2->isVisibleTo(&dlg));
            // The two From boxes form one combined start of -20 and 01.01.2001. The date decides
            // just among records with number -20; from -10 on the number alone is already past the
            // start. Bis2 stays empty, so the record with number 20 is kept whatever its date.
            dlg.Von2->setText("01.01.2001");
            dlg.OKBtn->click();
        });
        QCOMPARE(UserFilter("Export Selection", &table, "ByNummerDatum", true, "-20", "20"),
                 kFilterConfirmed);
        QCOMPARE(CountRecords(table), 4); // -20 is left out: its date lies before the second start
        Run([&](TFFilterDlg& dlg) {
            QVERIFY(dlg.Restored);
            QCOMPARE(dlg.Von1->text(), QStringLiteral("-20"));
            QCOMPARE(dlg.Bis1->text(), QStringLiteral("20"));
            QCOMPARE(dlg.Von2->text(), QStringLiteral("01.01.2001"));
            QCOMPARE(dlg.Bis2->text(), QString());
        });
        // The presets 99 and 100 differ from the remembered -20 and 20, so the texts seen in the
        // lambda show which of the two won.
        QCOMPARE(UserFilter("Export Selection", &table, "ByNummerDatum", true, "99", "100"),
                 kFilterNotConfirmed);
        // A different caption is a different memory.
        Run([&](TFFilterDlg& dlg) { QCOMPARE(dlg.Von1->text(), QString()); });
        UserFilter("Suche", &table, "ByNummerDatum", true, nullptr, nullptr);
        // One run for each of the three dialogs, so the checks in all three lambdas were reached.
        QCOMPARE(m_runs, 3);
    }

    void conversionErrorKeepsTheDialogOpen()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) { s.AddIndex("ByNummer", "Nummer"); });
        Run([&](TFFilterDlg& dlg) {
            dlg.Von1->setText("abc");
            dlg.Bis1->setText("10");
            dlg.OKBtn->click();
            // A dialog's result is Rejected until it is accepted, so this value after the click on
            // OK means that the click did not accept it.
            QCOMPARE(dlg.result(), int(QDialog::Rejected)); // not closed
            // Reading the list here also empties it. The check at the end of the case then speaks
            // for the second click alone.
            QCOMPARE(ShownTexts(), QStringList{"'abc' ist kein gültiger Integerwert"});
            QVERIFY(!table.RangeActive());
            QCOMPARE(dlg.Von1->text(), QStringLiteral("abc"));
            dlg.Von1->setText("0");
            dlg.OKBtn->click();
        });
        QCOMPARE(UserFilter("", &table, "ByNummer", true, nullptr, nullptr), kFilterConfirmed);
        QCOMPARE(CountRecords(table), 2); // 0 and 10
        QVERIFY(ShownTexts().isEmpty());
    }

    void refusalsBeforeTheDialogOpens()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) {
            s.AddIndex("ByNummer", "Nummer").AddIndex("ByKenn", "_KENN");
        });
        // Should a dialog open against expectation, this empty runner ends it at once and the
        // count checked at the end is no longer 0.
        Run([&](TFFilterDlg&) {});
        SetCanRefreshTest([](data::Table&) { return false; });
        QCOMPARE(UserFilter("", &table, "ByNummer", true, nullptr, nullptr), kFilterNotConfirmed);
        QCOMPARE(ShownTexts(), QStringList{"Userfilter: Datenbank in Bearbeitung oder inaktiv."});
        FilterOff(&table);
        QCOMPARE(ShownTexts(), QStringList{"FilterOff: Datenbank in Bearbeitung oder inaktiv."});
        // The hook has to go before the next step, or its refusal would come first and the message
        // about the hidden field would not be reached.
        SetCanRefreshTest({});

        // _KENN is the single key field of ByKenn, so hiding it leaves the user nothing to fill
        // in.
        table.FieldByName("_KENN").SetVisible(false);
        QCOMPARE(UserFilter("", &table, "ByKenn", true, nullptr, nullptr), kFilterNotConfirmed);
        QCOMPARE(ShownTexts(), QStringList{"Index verfügt nicht über freigegebene Felder."});

        table.Close();
        QCOMPARE(UserFilter("", &table, "ByNummer", true, nullptr, nullptr), kFilterNotConfirmed);
        QCOMPARE(ShownTexts(), QStringList{"Userfilter: Datenbank ist nicht aktiv."});
        // Without a table just the returned value is checked here, not whether a message was
        // shown.
        QCOMPARE(UserFilter("", nullptr, nullptr, true, nullptr, nullptr), kFilterNotConfirmed);
        QCOMPARE(m_runs, 0);
    }

    // Typed by the user: a From box and an empty To box. The open end is the true end of the index order,
    // in the international order too, and an open start keeps the records whose key is empty.
    void openEndsReachTheEndsOfTheOrder_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("string from S") << "ByKunde"
                                       << "S"
                                       << "" << QStringList{"Schulz", "Zander"};
        // "Bauer" is longer than "B" and sorts after it, so it lies outside. The empty name comes
        // first, and "ärger" stands between Abel and B.
        QTest::newRow("string to B") << "ByKunde"
                                     << ""
                                     << "B" << QStringList{"", "Abel", "ärger"};
        // Kraus has no number. An empty key sorts before -3 and 0, so an open start includes it.
        QTest::newRow("number to 0") << "ByNummer"
                                     << ""
                                     << "0" << QStringList{"Kraus", "Abel", "Bauer"};
        // On the descending index the same three records come in reverse: 0, then -3, and the
        // empty key last, where the open end must still reach it.
        QTest::newRow("descending from 0") << "ByNummerDesc"
                                           << "0"
                                           << "" << QStringList{"Bauer", "Abel", "Kraus"};
        // The start is inclusive, so Zander with exactly 01.01.2003 belongs to the result. The two
        // records without a date sort before it and stay out.
        QTest::newRow("date from 2003") << "ByDatum"
                                        << "01.01.2003"
                                        << "" << QStringList{"Zander", "Schulz"};
    }
    void openEndsReachTheEndsOfTheOrder()
    {
        QFETCH(QString, index);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        data::Table table;
        auto source = std::make_unique<test::MemoryTableSource>();
        source->AddField("Kunde", FieldKind::String, 20)
            .AddField("Nummer", FieldKind::Integer)
            .AddField("Datum", FieldKind::Date);
        // Without this order the case would prove less: by byte value "ä" lies above "Z", and
        // "ärger" would land behind Zander.
        source->SetSortOrder(data::SortOrder::International, 1252);
        source->AddIndex("ByKunde", "Kunde").AddIndex("ByNummer", "Nummer").AddIndex("ByDatum", "Datum");
        source->AddIndex("ByNummerDesc", "Nummer", true);
        source->AddRecord({test::Text("Bauer"), test::Int(0), test::Date(2001, 1, 1)});
        source->AddRecord({test::Text("Zander"), test::Int(5), test::Date(2003, 1, 1)});
        source->AddRecord({test::Text("ärger"), test::Int(7), test::Null()});
        source->AddRecord({test::Text("Abel"), test::Int(-3), test::Date(1999, 1, 1)});
        source->AddRecord({test::Text("Schulz"), test::Int(9), test::Date(2010, 1, 1)});
        // The empty Kunde is stored as null and appears as an empty string in the expected lists.
        source->AddRecord({test::Null(), test::Int(3), test::Date(2000, 1, 1)});
        source->AddRecord({test::Text("Kraus"), test::Null(), test::Null()});
        test::OpenMemoryTable(table, std::move(source));
        table.SetName("TExport");
        TypeAndConfirm(from, to);
        // The temporary byte array from toUtf8 lives until the whole call has ended, so the
        // pointer stays valid while UserFilter runs.
        QCOMPARE(UserFilter("Export Selection", &table, index.toUtf8().constData(), true, nullptr, nullptr),
                 kFilterConfirmed);
        // Compares the sequence as well as the set of names, so a range walked in the wrong order
        // fails too.
        QCOMPARE(Names(table, "Kunde"), expected);
    }

    // The same on a real table of the international order: CUSTOMER.DB by City, From "S", To empty.
    void openEndOfARealInternationalTable()
    {
        const QString path = QStringLiteral(TABWELL_CORPUS_DIR "/paradox/paradoxdriver/db/CUSTOMER.DB");
        if (!QFile::exists(path))
            QSKIP("no corpus");
        data::Table table;
        table.SetTableName(path.toStdString());
        table.Open();
        table.SetName("TExport");
        table.SetIndexName("City");
        QStringList expected;
        // The expected list is gathered before the filter is set, because Names sees just the
        // records a range lets through. It comes from comparing every city with "S", independently
        // of the range code.
        for (const QString& city : Names(table, "City")) {
            if (platform::CompareInternational(city.toStdString(), "S", false) >= 0)
                expected << city;
        }
        // Guards against an empty expectation, which an empty range would match without proving
        // anything.
        QVERIFY(!expected.isEmpty());
        TypeAndConfirm("S", "");
        QCOMPARE(UserFilter("Export Selection", &table, "City", true, nullptr, nullptr), kFilterConfirmed);
        QCOMPARE(Names(table, "City"), expected);
    }

    void indexNotSelectableDisablesTheChooser()
    {
        data::Table table;
        OpenCustomers(table, [](test::MemoryTableSource& s) {
            s.AddIndex("ByNummer", "Nummer").AddIndex("ByKunde", "Kunde");
        });
        // Two indexes would normally enable the chooser. The false passed as the fourth argument
        // of UserFilter is what disables it here.
        Run([&](TFFilterDlg& dlg) { QVERIFY(!dlg.IndexCombo->isEnabled()); });
        UserFilter("", &table, "ByNummer", false, nullptr, nullptr);
        QCOMPARE(m_runs, 1);
    }

    void noControlCoversAnotherAndTheFrameTitlesSitInTheirFrames()
    {
        TFFilterDlg dlg;
        // The second row can be hidden, depending on the index. It is shown here so that the
        // layout is checked at its fullest.
        for (QWidget* second : {static_cast<QWidget*>(dlg.Von2Label), static_cast<QWidget*>(dlg.Von2),
                                static_cast<QWidget*>(dlg.Bis2Label), static_cast<QWidget*>(dlg.Bis2)})
            second->show();
        dlg.Von1Label->setText("Kundennummer");
        dlg.DescLabel->setText(TFFilterDlg::kDescending);
        dlg.show();
        // The layout is applied when the dialog is shown, so the geometries are read after this
        // wait.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        // Siblings never overlap, and each control is as tall as its text needs.
        QList<QWidget*> parents = dlg.findChildren<QWidget*>();
        parents << &dlg;
        // geometry() is relative to the parent widget, so rectangles are compared just among
        // children of the same parent.
        for (QWidget* parent : parents) {
            QList<QWidget*> shown;
            for (QObject* child : parent->children()) {
                auto* widget = qobject_cast<QWidget*>(child);
                // Widgets without an object name are passed over, and so are children that are
                // windows of their own, since these have no place in the parent's layout.
                if (widget && widget->isVisible() && !widget->isWindow() && !widget->objectName().isEmpty())
                    shown << widget;
            }
            for (int i = 0; i < shown.size(); ++i) {
                QVERIFY2(shown[i]->height() >= shown[i]->minimumSizeHint().height(),
                         qPrintable(shown[i]->objectName()));
                for (int j = i + 1; j < shown.size(); ++j) {
                    QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                             qPrintable(shown[i]->objectName() + " covers " + shown[j]->objectName()));
                }
            }
        }
        for (QGroupBox* group : {dlg.GroupBox1, dlg.GroupBox2}) {
            // QGroupBox::initStyleOption is protected, so the option is filled by hand. The style
            // needs the title text and both subcontrols to work out the two rectangles.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            const QRect frame =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
            // The title is the caption in the frame's top line.
            QVERIFY2(frame.top() > title.top() && frame.top() < title.bottom(),
                     qPrintable(group->objectName()));
            QVERIFY(group->rect().contains(title));
            // The rows are inside the frame, below its title.
            for (QWidget* row : group->findChildren<QWidget*>()) {
                if (!row->isVisible())
                    continue;
                // Title and frame are in the group's own coordinates, and so is the geometry of
                // its direct children, which makes them comparable without mapping.
                QVERIFY2(frame.contains(row->geometry()), qPrintable(row->objectName()));
                QVERIFY2(row->geometry().top() > title.bottom(), qPrintable(row->objectName()));
            }
        }
    }

private:
    // The next dialog is shown; the texts are typed into its From and To boxes and OK is clicked.
    void TypeAndConfirm(const QString& from, const QString& to)
    {
        // The texts are captured by value because the lambda runs later, inside UserFilter. By
        // then a temporary made from a literal such as "S" is already gone.
        Run([from, to](TFFilterDlg& dlg) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Whatever the memory brought back is selected and replaced.
            for (auto [edit, text] : {std::pair{dlg.Von1, from}, std::pair{dlg.Bis1, to}}) {
                // Select all and Backspace also work on an empty box, so it does not matter
                // whether anything was restored.
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, text);
                // Confirms that the box took every key. If it did not, the lambda ends before the
                // click on OK and UserFilter reports not confirmed.
                QCOMPARE(edit->text(), text);
            }
            QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        });
    }

    // The texts of one field over the visible records, in order.
    static QStringList Names(data::Table& table, const char* field)
    {
        QStringList names;
        // Like CountRecords this moves the cursor to the end, so a case that relies on the current
        // record must place it again afterwards.
        for (table.First(); !table.Eof(); table.Next())
            names << QString::fromStdString(table.FieldByName(field).AsString());
        return names;
    }

    // The next dialog is answered by `act`, then closed with whatever result it was left with.
    void Run(std::function<void(TFFilterDlg&)> act)
    {
        // The runner replaces the one before it and stays in force for every following dialog
        // until the next Run or cleanup. It keeps its own copy of `act`, but whatever `act`
        // captured by reference must outlive the UserFilter call.
        TFFilterDlg::SetModalRunner([this, act](TFFilterDlg& dlg) {
            ++m_runs;
            act(dlg);
            // Accepted if the lambda's click on OK went through, otherwise Rejected. UserFilter
            // gets this value as if the modal loop had returned it.
            return dlg.result();
        });
    }

    // Lives as long as the test object and deletes its directory when destroyed, so remembered
    // texts last for the run and not beyond it.
    QTemporaryDir m_dir;
    // Dialogs opened since init, counted by the runner before the lambda acts, so a check that
    // fails in the lambda does not change the count.
    int m_runs = 0;
};

// The macro supplies main with the application object that widgets need. The moc file is included
// below it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFilterDlg)
#include "TestFilterDlg.moc"
