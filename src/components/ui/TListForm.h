#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QFrame;
class QPushButton;

namespace tabwell::data {
class DataSource;
class Table;
} // namespace tabwell::data

namespace tabwell::data::ui {
class QVTTable;
class TDataSource;
} // namespace tabwell::data::ui

namespace tabwell::components::ui {

class QVDBGRID;
class TDBSearchBar;

// The modal screen list of the search bar's list button: a grid over a second copy of the bar's table,
// opened on the same index and master link and standing on the bar's record. OK or a double click moves the
// bar's table to the record chosen; Cancel and the window's close leave it. Esc does not close it. The grid
// keeps its layout per table in the layout INI file.
class TListForm : public QDialog
{
    Q_OBJECT
public:
    explicit TListForm(QWidget* owner = nullptr);
    ~TListForm() override;

    data::Table* SourceTable() const { return m_sourceTable; }
    void SetSourceTable(data::Table* table) { m_sourceTable = table; }

    // The modal run; tests put a runner in that drives the shown form and answers its result.
    using ModalRunner = std::function<int(TListForm&)>;
    static void SetModalRunner(ModalRunner runner);
    int ShowModal();

    void OKBtnClick();
    void CancelBtnClick();
    void QVDBListGRIDDblClick();
    // Moves the source table to the list's current record (when both are open), then closes the form, also
    // when the move fails; the failure then goes on.
    void ChooseRecord();

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QVDBGRID* QVDBListGRID = nullptr;
    data::ui::QVTTable* QVTList = nullptr;
    data::ui::TDataSource* SList = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    // The list's own search bar: only its search button and the index chooser, on SList.
    TDBSearchBar* DBSearchBar2 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    data::Table* m_sourceTable = nullptr;
};

// What the search bar's list button does: opens the list form over a second copy of `source` (on the same
// database, table, index and master link, with the source's field looks, taking over the source's computed
// order), standing on the source's record, placed 10 pixels right of and below the form that holds
// `dataSource` with that form's size, its grid's layout in `iniFile` under "SlcList-" + table name when
// `saveListToIni` holds; shows it modally and frees it. Any failure is dropped without a message.
void RunListForm(QWidget* owner, data::Table& source, const data::DataSource* dataSource, bool saveListToIni,
                 const std::string& iniFile);

} // namespace tabwell::components::ui
