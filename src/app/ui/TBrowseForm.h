#pragma once

#include <QWidget>

#include <string>

class QMenu;
class QVBoxLayout;

namespace tabwell::data {
class Table;
}

namespace tabwell::data::ui {
class QVTTable;
class TDataSource;
} // namespace tabwell::data::ui

namespace tabwell::components::ui {
class QVDBGRID;
class TDBSearchBar;
} // namespace tabwell::components::ui

namespace tabwell::app {

// A window beside the main window that shows the records of the source table in a data grid. It reads a copy
// of the table of its own, on the same file and index, so browsing never moves the export's table or changes
// an export, and it keeps that table when the main window opens another one. It never changes the table.
// The grid keeps its layout per table in the layout INI file, section "Browse-" + table name.
class TBrowseForm : public QWidget
{
    Q_OBJECT
public:
    // Opens its own table on the file and index of `source` (raising when that fails) and its grid on it.
    TBrowseForm(const data::Table& source, const std::string& layoutIniFile, QWidget* owner);
    ~TBrowseForm() override;

    data::ui::QVTTable* QVTBrowse = nullptr;
    data::ui::TDataSource* SBrowse = nullptr;
    components::ui::QVDBGRID* QVDBBrowseGRID = nullptr;
    // The row above the grid with the search bar: all four buttons, on SBrowse; its preview and print
    // buttons run the one item of these menus, which print the grid's list.
    QWidget* SearchBarRow = nullptr;
    components::ui::TDBSearchBar* BrowseSearchBar = nullptr;
    QMenu* MenuPreview = nullptr;
    QMenu* MenuPrint = nullptr;

protected:
    // A list being printed from this window is cancelled first; the window closes once the print has ended.
    void closeEvent(QCloseEvent* event) override;
};

} // namespace tabwell::app
