// The data grid over a table in memory on a form: rows read on demand, following and moving the table, the
// layout read when the window is made and written when the form is destroyed, the printing keys and clicks
// against the printing seam, and Ctrl+Del.

#include "components/ui/QVDBGRID.h"

#include "components/ui/PrintList.h"
#include "data/Field.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TDataSource.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/ui/QtMessageService.h"
#include "support/MemoryTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <fstream>
#include <memory>
#include <vector>

using namespace tabwell;
using namespace tabwell::components::ui;
using data::FieldKind;
using data::ui::QVTTable;
using data::ui::TDataSource;
using platform::MessageButton;
using platform::QtMessageService;

namespace {

// Puts a QVDBGRID over a small table in memory and drives it with real mouse and key events.
// Kunden builds the records, with NR one above the row number, and Form joins table, data source
// and grid under one widget, whose destruction is itself part of the layout tests. Tests that
// depend on painting or on cell positions call Show first. Before each test the INI file is
// removed and a handler installed that records print requests in m_prints in place of printing;
// cleanup takes it off again, as it holds the test object.
std::unique_ptr<test::MemoryTableSource> Kunden(int records)
{
    auto s = std::make_unique<test::MemoryTableSource>();
    s->AddField("NR", FieldKind::Integer)
        .AddField("NAME", FieldKind::String, 20)
        .AddField("ORT", FieldKind::String, 15);
    for (int i = 0; i < records; ++i)
        s->AddRecord({test::Int(i + 1), test::Text("Kunde " + std::to_string(i + 1)), test::Text("Ort")});
    s->AddIndex("ByName", "NAME");
    return s;
}

// A form with a grid over a table; the table and the data source are the form's children, as on the list
// form.
struct Form
{
    // Members are made in the order of their declaration, so the widget has to stay first: the
    // others take it as their parent. It owns them, and after widget.reset() the three raw
    // pointers must not be used. Deleting the grid alone is allowed, as a QObject takes itself off
    // its parent.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QVTTable* table = new QVTTable(widget.get());
    TDataSource* source = new TDataSource(widget.get(), table);
    QVDBGRID* grid = new QVDBGRID(widget.get());

    Form(int records, const std::string& ini, const std::string& section)
    {
        widget->resize(500, 300);
        (new QVBoxLayout(widget.get()))->addWidget(grid);
        // File and section are named before the grid gets its open table. That is when its window
        // is made and the layout read, even if the form is never shown.
        grid->SetIniFile(ini);
        grid->SetIniFileSection(section);
        test::OpenMemoryTable(*table, Kunden(records));
        grid->SetDataSource(source);
    }
    void Show()
    {
        widget->show();
        // Waits for the window and then handles what is still queued, so that the grid has been
        // painted. A layout is written only for a grid that was.
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        QCoreApplication::processEvents();
    }
    QString Title(int column) const { return grid->model()->headerData(column, Qt::Horizontal).toString(); }
    QString Cell(int row, int column) const
    {
        return grid->model()->data(grid->model()->index(row, column)).toString();
    }
    // In coordinates of the viewport, so clicks built from it go to grid->viewport() and not to
    // the grid.
    QPoint CellCentre(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
};

struct PrintCall
{
    QVDBGRID* grid;
    int top, bottom, left;
};

} // namespace

class QVDBGRIDTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::string m_ini;
    std::vector<PrintCall> m_prints;

    void WriteIni(const std::string& text) { std::ofstream(m_ini) << text; }

private slots:
    void initTestCase() { QtMessageService::Instance().SetAnswerInAdvance(true); }
    void init()
    {
        m_ini = m_dir.filePath("tabwell.INI").toStdString();
        // A file left by the test before would load its layout into the next grid and break the
        // check that nothing is written.
        std::remove(m_ini.c_str());
        m_prints.clear();
        SetPrintListHandler([this](QVDBGRID& g, int t, int b, int l) { m_prints.push_back({&g, t, b, l}); });
        QtMessageService::Instance().TakeShown();
    }
    void cleanup() { SetPrintListHandler({}); }

    void optionsAreThoseOfTheProgramsGrid()
    {
        Form f(3, "", "");
        QVERIFY(f.grid->Options() == QVDBGRID::kOptions);
        QVERIFY(f.grid->horizontalHeader()->isVisibleTo(f.widget.get()));
        QVERIFY(!f.grid->verticalHeader()->isVisibleTo(f.widget.get())); // no row indicator
        QCOMPARE(f.grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(f.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(f.grid->tabKeyNavigation());
        QVERIFY(!(f.grid->model()->flags(f.grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(f.grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }

    void rowsColumnsAndTheCursorFollowEachOther()
    {
        Form f(500, "", "");
        f.Show();
        QCOMPARE(f.grid->model()->rowCount(), 500);
        QCOMPARE(f.Title(1), QString("NAME"));
        QCOMPARE(
            f.grid->model()->data(f.grid->model()->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(f.grid->horizontalHeader()->sectionSize(1), f.grid->ColumnPixels(20));

        // A click on a row moves the table there; the keys move it on.
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellCentre(3, 1));
        // Row and RecNo both count from 0 and NR is one more: row 3 is RecNo 3, and one step down
        // is RecNo 4 with NR 5. Ctrl+End lands on RecNo 499, which shows 500.
        QCOMPARE(f.table->RecNo(), int64_t{3});
        QTest::keyClick(f.grid, Qt::Key_Down);
        QCOMPARE(f.table->FieldByName("NR").AsInteger(), int64_t{5});
        QTest::keyClick(f.grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.table->RecNo(), int64_t{499});
        QCOMPARE(f.Cell(499, 0), QString("500"));
        QVERIFY(f.grid->verticalScrollBar()->value() > 400);

        // The table moved elsewhere: the selection follows it.
        f.table->First();
        QCOMPARE(f.grid->currentIndex().row(), 0);
        f.table->MoveBy(10);
        QCOMPARE(f.grid->currentIndex().row(), 10);
        QVERIFY(f.grid->selectionModel()->isRowSelected(10, {}));

        // Switching the index re-reads the rows in the new order; only a few blocks are ever held.
        f.table->SetIndexName("ByName");
        QCOMPARE(f.Cell(0, 1), QString("Kunde 1"));
        // The index orders the names as text, so "Kunde 10" directly follows "Kunde 1", and "Kunde
        // 2" comes only after all names that begin with "Kunde 1".
        QCOMPARE(f.Cell(1, 1), QString("Kunde 10"));
        for (int r = 0; r < 500; r += 10)
            f.Cell(r, 0);
        // The loop read 50 rows spread over the whole table, so a cache that never dropped a block
        // would grow past this limit.
        QVERIFY(f.grid->GridModel()->CachedRows() <=
                data::ui::DataGridModel::kBlockRows * data::ui::DataGridModel::kMaxBlocks);
        QCOMPARE(f.table->RecNo(), int64_t{0}); // reading rows never moved the table
    }

    void whileControlsAreDisabledTheGridDoesNotFollow()
    {
        Form f(50, "", "");
        f.Show();
        f.table->DisableControls();
        f.table->MoveBy(20);
        // The table is already at row 20 while the grid still shows row 0. EnableControls makes it
        // catch up in one go.
        QCOMPARE(f.grid->currentIndex().row(), 0);
        f.table->EnableControls();
        QCOMPARE(f.grid->currentIndex().row(), 20);
    }

    void layoutLoadPlacesColumnsAndADragSetsTheWidth()
    {
        // The key is the place of the column, the value its field and its width in characters. NR
        // is not named, so it goes behind the two that are and becomes the third column.
        WriteIni("[Browse-K:Fields]\n0=ORT;18\n1=NAME;25\n");
        Form f(5, m_ini, "Browse-K");
        f.Show();
        QVERIFY(f.grid->LayoutLoaded());
        QCOMPARE(f.Title(0), QString("ORT"));
        QCOMPARE(f.Title(1), QString("NAME"));
        QCOMPARE(f.Title(2), QString("NR"));
        QCOMPARE(f.grid->horizontalHeader()->sectionSize(0), f.grid->ColumnPixels(18));
        QCOMPARE(f.grid->horizontalHeader()->sectionSize(1), f.grid->ColumnPixels(25));
        QCOMPARE(f.Cell(0, 1), QString("Kunde 1"));

        // Dragging the border of the first column to the right widens the field.
        QHeaderView* header = f.grid->horizontalHeader();
        // The last pixel that still belongs to the first column, where the header takes a press as
        // the start of a resize and not as a click on the title. From the press to the release
        // ColumnSizing is true.
        const int border = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
        QVERIFY(f.grid->ColumnSizing());
        // The distance is built from ColumnPixels and so follows the font. If one character took
        // 13 pixels, the border would move 130 - 80 = 50 pixels to the right.
        QTest::mouseMove(header->viewport(), QPoint(border + 10 * f.grid->ColumnPixels(1) - 80, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {},
                            QPoint(border + 10 * f.grid->ColumnPixels(1) - 80, y));
        QVERIFY(!f.grid->ColumnSizing());
        QVERIFY(f.table->FieldByName("ORT").DisplayWidth() > 18);
    }

    void aBadWidthStopsTheLoadAndRestoresTheCursor()
    {
        // The entries are applied one after the other. ORT comes before the bad one and keeps its
        // first place, while "breit" is no number and NAME stays at its width of 20.
        WriteIni("[L:Fields]\n0=ORT;18\n1=NAME;breit\n");
        Form f(5, m_ini, "L");
        QVERIFY_THROWS_EXCEPTION(ConversionError, f.grid->LoadLayout(true));
        QCOMPARE(f.Title(0), QString("ORT"));
        QCOMPARE(f.table->FieldByName("NAME").DisplayWidth(), 20);
        // The exception must not skip the step that takes back the wait cursor, or it would stay
        // over the whole program.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    void layoutIsWrittenWhenThePaintedGridsFormIsDestroyed()
    {
        {
            Form f(5, m_ini, "SlcList-K");
            f.Show();
            // ORT moves to the front and pushes NR and NAME one place back, so entry 0 is "ORT;18"
            // and the other two follow with the widths they had, 11 and 20.
            f.table->FieldByName("ORT").SetIndex(0);
            f.table->FieldByName("ORT").SetDisplayWidth(18);
            // Destroying the form is what writes the layout, so the INI file can be read only
            // after this.
            f.widget.reset();
        }
        platform::IniFile ini(m_ini);
        QCOMPARE(QString::fromStdString(ini.ReadString("SlcList-K:Fields", "0", "")), QString("ORT;18"));
        // A folder that is not there yet is made for the file.
        {
            const std::string nested = m_dir.filePath("new/folder/tabwell.INI").toStdString();
            Form f(5, nested, "L");
            f.Show();
            f.widget.reset();
            QVERIFY(QFile::exists(QString::fromStdString(nested)));
        }
        QCOMPARE(QString::fromStdString(ini.ReadString("SlcList-K:Fields", "1", "")), QString("NR;11"));
        QCOMPARE(QString::fromStdString(ini.ReadString("SlcList-K:Fields", "2", "")), QString("NAME;20"));

        // The reopened grid shows the columns as they were left.
        Form again(5, m_ini, "SlcList-K");
        again.Show();
        QCOMPARE(again.Title(0), QString("ORT"));
        QCOMPARE(again.grid->horizontalHeader()->sectionSize(0), again.grid->ColumnPixels(18));
    }

    void nothingIsWrittenByAGridFreedAloneOrNeverPainted()
    {
        {
            Form f(5, m_ini, "L");
            f.Show();
            delete f.grid; // freed on its own: its form lives on
        }
        {
            Form f(5, m_ini, "L");         // never shown, so never painted
            QVERIFY(f.grid->WindowMade()); // ForceInitData made it when the table opened
            QVERIFY(!f.grid->ShownSinceLoad());
        }
        {
            Form f(5, "", ""); // no INI file named
            f.Show();
        }
        // Asked once after all three blocks: a file written by any of them would still be there.
        QVERIFY(!QFile::exists(QString::fromStdString(m_ini)));
    }

    void rightClickAndF6PrintTheList()
    {
        Form f(5, "", "");
        f.Show();
        const QPoint at = f.CellCentre(1, 0);
        // A right click with Ctrl or Shift held and a plain left click must not print; only the
        // bare right click does, and F6 follows the same rule for Shift.
        QTest::mouseClick(f.grid->viewport(), Qt::RightButton, Qt::ControlModifier, at);
        QTest::mouseClick(f.grid->viewport(), Qt::RightButton, Qt::ShiftModifier, at);
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(m_prints.empty());
        QTest::mouseClick(f.grid->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(m_prints.size(), size_t{1});
        QCOMPARE(m_prints[0].grid, f.grid);
        // The handler receives the grid's margins in the order top, bottom, left.
        QCOMPARE(m_prints[0].top, 2);
        QCOMPARE(m_prints[0].bottom, 2);
        QCOMPARE(m_prints[0].left, 8);

        QTest::keyClick(f.grid, Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(m_prints.size(), size_t{1});
        QTest::keyClick(f.grid, Qt::Key_F6);
        QCOMPARE(m_prints.size(), size_t{2});
        // With the table closed F6 asks for no print, so the count stays at 2.
        f.table->Close();
        QTest::keyClick(f.grid, Qt::Key_F6);
        QCOMPARE(m_prints.size(), size_t{2});
    }

    void ctrlDelAsksAndTheEngineSaysWhyItCannotDelete()
    {
        Form f(5, "", "");
        f.Show();
        // The answer is queued before the key, because the question is put and answered while the
        // key press is being handled.
        QtMessageService::Instance().QueueAnswer(MessageButton::No);
        QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
        auto shown = QtMessageService::Instance().TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString::fromUtf8("Datensatz löschen?"));
        QCOMPARE(f.table->RecordCount(), 5);

        // A table in memory has no file to delete from: the engine's refusal is shown.
        QtMessageService::Instance().QueueAnswer(MessageButton::Yes);
        QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
        shown = QtMessageService::Instance().TakeShown();
        // The question comes first again and the refusal second, so the error is at index 1.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, platform::ShownMessage::Kind::ApplicationError);
        QCOMPARE(f.table->RecordCount(), 5);

        // A read-only grid does not even ask. No answer is queued for this key press, and no
        // message may turn up.
        f.grid->SetReadOnly(true);
        QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(QtMessageService::Instance().TakeShown().size(), 0);
    }
};

QTEST_MAIN(QVDBGRIDTest)
#include "QVDBGRIDTest.moc"
