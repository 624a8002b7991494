// The field grid widget: the marks, the key rule of in-place editing and the Size mask.

#include "export/ui/FieldListGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace tabwell::exporting;

class FieldListGridTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FieldListGrid> m_grid;

    FieldGrid& Grid() { return m_grid->Grid(); }
    std::string Cell(GridColumn col, int row) { return Grid().Cell(col, row); }

    // Rows 1 to 9: one per type code, a field name and a size; row 10 stays empty.
    void FillRows()
    {
        const char* types[] = {"A", "S", "I", "W", "N", "L", "D", "T", "#", ""};
        for (int r = 1; r <= 10; ++r) {
            Grid().SetCell(GridColumn::Fieldname, r, "F" + std::to_string(r));
            Grid().SetCell(GridColumn::Type, r, types[r - 1]);
            Grid().SetCell(GridColumn::Size, r, "10");
        }
    }

    QPoint CellCentre(int col, int row)
    {
        return m_grid->visualRect(m_grid->model()->index(row - 1, col)).center();
    }

    // The first click of a double click moves the current cell, the second one reaches the handler.
    void DoubleClick(int col, int row)
    {
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, CellCentre(col, row));
        QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, CellCentre(col, row));
    }

    // Types into the current cell as a user does: the first key reaches the grid, the others go to the
    // editor if that key opened it, and Enter inside the editor ends the edit.
    void Type(const QString& text)
    {
        QTest::keyClicks(m_grid.get(), text.left(1));
        if (!m_grid->IsEditing())
            return;
        auto* editor = m_grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes its editor through the event queue.
        QTRY_VERIFY(!m_grid->IsEditing());
    }

private slots:
    void init()
    {
        m_grid = std::make_unique<FieldListGrid>();
        m_grid->resize(500, 400);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->setFocus();
        FillRows();
    }

    void cleanup() { m_grid.reset(); }

    void enterTogglesTheMarkAndNeverEdits()
    {
        m_grid->SetCurrentCell(static_cast<int>(GridColumn::Size), 1);
        QTest::keyClick(m_grid.get(), Qt::Key_Return);
        QCOMPARE(Cell(GridColumn::Export, 1), std::string("YES"));
        QVERIFY(!m_grid->EditingAllowed());
        QVERIFY(!m_grid->IsEditing());
        QTest::keyClick(m_grid.get(), Qt::Key_Enter);
        QVERIFY(Cell(GridColumn::Export, 1).empty());

        // Any text counts as a mark and one toggle clears it; an empty row takes a mark too.
        Grid().SetCell(GridColumn::Export, 2, "x");
        m_grid->SetCurrentCell(0, 2);
        QTest::keyClick(m_grid.get(), Qt::Key_Return);
        QVERIFY(Cell(GridColumn::Export, 2).empty());
        m_grid->SetCurrentCell(0, 15);
        QTest::keyClick(m_grid.get(), Qt::Key_Return);
        QCOMPARE(Cell(GridColumn::Export, 15), std::string("YES"));
        QVERIFY(!Grid().IsSelected(15));
    }

    void doubleClickTogglesTheRowUnderTheMouse()
    {
        m_grid->SetCurrentCell(0, 1);
        DoubleClick(1, 4);
        QCOMPARE(m_grid->Row(), 4);
        QCOMPARE(Cell(GridColumn::Export, 4), std::string("YES"));
        QVERIFY(Cell(GridColumn::Export, 1).empty());
        QVERIFY(!m_grid->IsEditing());
        DoubleClick(3, 4);
        QVERIFY(Cell(GridColumn::Export, 4).empty());
    }

    void typingEditsOnlyWhereTheRuleAllows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const int size = static_cast<int>(GridColumn::Size);
        const int from = static_cast<int>(GridColumn::From);
        const int to = static_cast<int>(GridColumn::To);
        QTest::newRow("Size of an A row") << 1 << size << "7"
                                          << "7";
        QTest::newRow("Size takes a sign") << 1 << size << "-3"
                                           << "-3";
        QTest::newRow("Size holds two places") << 1 << size << "123"
                                               << "12";
        QTest::newRow("Size refuses letters") << 1 << size << "ab"
                                              << "10";
        QTest::newRow("Size of an I row") << 3 << size << "7"
                                          << "10";
        QTest::newRow("Size of a row without type") << 10 << size << "7"
                                                    << "10";
        QTest::newRow("From of an A row") << 1 << from << "Ab c"
                                          << "Ab c";
        QTest::newRow("From of an S row") << 2 << from << "-5"
                                          << "-5";
        QTest::newRow("To of a W row") << 4 << to << "9"
                                       << "9";
        QTest::newRow("From of an N row") << 5 << from << "1,5"
                                          << "1,5";
        QTest::newRow("To of an L row") << 6 << to << "1"
                                        << "1";
        QTest::newRow("From of a D row") << 7 << from << "01.02.2003"
                                         << "01.02.2003";
        QTest::newRow("To of a T row") << 8 << to << "12:00"
                                       << "12:00";
        QTest::newRow("From of a # row") << 9 << from << "5"
                                         << "";
        QTest::newRow("From of a row without type") << 10 << from << "5"
                                                    << "";
        QTest::newRow("Fieldname is never typed") << 1 << static_cast<int>(GridColumn::Fieldname) << "X"
                                                  << "F1";
        QTest::newRow("Type is never typed") << 1 << static_cast<int>(GridColumn::Type) << "I"
                                             << "A";
        QTest::newRow("Export is never typed") << 1 << static_cast<int>(GridColumn::Export) << "Y"
                                               << "";
        QTest::newRow("rows without a field") << 15 << from << "5"
                                              << "";
    }

    void typingEditsOnlyWhereTheRuleAllows()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        m_grid->SetCurrentCell(col, row);
        Type(typed);
        QCOMPARE(QString::fromStdString(Grid().Cell(col, row)), expected);
    }

    void theRuleIsDecidedAnewAtEveryKeyPress()
    {
        // From of an I row is editable; the arrow key decides for that cell, the next key for the Size cell.
        m_grid->SetCurrentCell(static_cast<int>(GridColumn::From), 3);
        QTest::keyClick(m_grid.get(), Qt::Key_Left);
        QVERIFY(m_grid->EditingAllowed());
        QCOMPARE(m_grid->Col(), static_cast<int>(GridColumn::Size));
        QTest::keyClick(m_grid.get(), Qt::Key_7);
        QVERIFY(!m_grid->EditingAllowed());
        QCOMPARE(Cell(GridColumn::Size, 3), std::string("10"));
        // The edit key opens the editor only in an editable cell.
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        QVERIFY(!m_grid->IsEditing());
        m_grid->SetCurrentCell(static_cast<int>(GridColumn::Size), 1);
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        QVERIFY(m_grid->IsEditing());
    }

    void tabOutOfAnEditorOpensNoEditorWhereTypingIsRefused_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("landingCol");
        QTest::addColumn<int>("landingRow");
        QTest::addColumn<bool>("editorThere");
        const int size = static_cast<int>(GridColumn::Size);
        const int to = static_cast<int>(GridColumn::To);
        // From the last cell of a row Tab goes on to the Export cell of the next one.
        QTest::newRow("Tab from To to the next Export cell") << to << false << 0 << 2 << false;
        QTest::newRow("Shift+Tab from Size to Type")
            << size << true << static_cast<int>(GridColumn::Type) << 1 << false;
        // Between editable cells Tab carries the editor on.
        QTest::newRow("Tab from Size to From")
            << size << false << static_cast<int>(GridColumn::From) << 1 << true;
    }

    void tabOutOfAnEditorOpensNoEditorWhereTypingIsRefused()
    {
        QFETCH(int, col);
        QFETCH(bool, backwards);
        QFETCH(int, landingCol);
        QFETCH(int, landingRow);
        QFETCH(bool, editorThere);
        m_grid->SetCurrentCell(col, 1);
        QTest::keyClick(m_grid.get(), Qt::Key_5);
        QVERIFY(m_grid->IsEditing());
        auto* editor = m_grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_COMPARE(m_grid->Col(), landingCol);
        QCOMPARE(m_grid->Row(), landingRow);
        QCOMPARE(Cell(static_cast<GridColumn>(col), 1), std::string("5"));
        QCOMPARE(m_grid->IsEditing(), editorThere);
        if (editorThere)
            return;
        // Typing there does nothing, wherever the focus went.
        const std::string before = Grid().Cell(landingCol, landingRow);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClicks(focused, "xy");
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(Grid().Cell(landingCol, landingRow), before);
    }

    void enterThatEndsAnEditCommitsItAndKeepsTheMark_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("key");
        QTest::newRow("Size, Return")
            << static_cast<int>(GridColumn::Size) << static_cast<int>(Qt::Key_Return);
        QTest::newRow("From, Enter") << static_cast<int>(GridColumn::From) << static_cast<int>(Qt::Key_Enter);
        QTest::newRow("To, Return") << static_cast<int>(GridColumn::To) << static_cast<int>(Qt::Key_Return);
    }

    void enterThatEndsAnEditCommitsItAndKeepsTheMark()
    {
        QFETCH(int, col);
        QFETCH(int, key);
        Grid().SetCell(GridColumn::Export, 1, "YES");
        m_grid->SetCurrentCell(col, 1);
        QTest::keyClick(m_grid.get(), Qt::Key_4);
        auto* editor = m_grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, static_cast<Qt::Key>(key));
        QTRY_VERIFY(!m_grid->IsEditing());
        QCOMPARE(Cell(static_cast<GridColumn>(col), 1), std::string("4"));
        QCOMPARE(Cell(GridColumn::Export, 1), std::string("YES"));
        // The next Enter, on the grid itself, toggles as always.
        QTest::keyClick(m_grid.get(), static_cast<Qt::Key>(key));
        QVERIFY(Cell(GridColumn::Export, 1).empty());
    }

    void theSizeColumnAloneHasAMask()
    {
        for (int col = 0; col < FieldGrid::kColumnCount; ++col) {
            const QString mask = FieldListGrid::FieldListGetEditMask(col, 1, "given");
            QCOMPARE(mask, col == static_cast<int>(GridColumn::Size) ? QString("##") : QString("given"));
        }
    }

    void clearingGoesBackToTwentyEmptyRowsWithRowOneCurrent()
    {
        Grid().SetRowCount(26);
        Grid().SetCell(GridColumn::Fieldname, 25, "LAST");
        m_grid->SetCurrentCell(2, 25);
        m_grid->scrollToBottom();
        QCOMPARE(m_grid->model()->rowCount(), 25);
        m_grid->ClearFieldList();
        QCOMPARE(Grid().RowCount(), 20);
        QCOMPARE(m_grid->model()->rowCount(), 19);
        QCOMPARE(m_grid->Row(), 1);
        QCOMPARE(m_grid->TopRow(), 1);
        for (int r = 1; r < 20; ++r) {
            for (int c = 0; c < FieldGrid::kColumnCount; ++c)
                QVERIFY(Grid().Cell(c, r).empty());
        }
        QCOMPARE(m_grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Fieldname"));
    }

    void theViewFollowsChangesOfTheModel()
    {
        // The record test writes its defaults into the grid while a run lasts.
        Grid().SetCell(GridColumn::From, 3, "0");
        QCOMPARE(
            m_grid->model()->data(m_grid->model()->index(2, static_cast<int>(GridColumn::From))).toString(),
            QString("0"));
    }
};

QTEST_MAIN(FieldListGridTest)
#include "FieldListGridTest.moc"
