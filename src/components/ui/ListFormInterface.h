#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tabwell::data {
class Table;
}

namespace tabwell::components::ui {

class TDBSearchBar;

// What the search bar's list button needs of the list form: its window, its table (the second copy of the
// bar's table, set up and opened by the bar), the grid's layout store, and its modal run. The list form
// implements it; a factory set once makes the forms.
class ListFormInterface
{
public:
    virtual ~ListFormInterface() = default;
    virtual QWidget &Form() = 0;
    virtual data::Table &ListTable() = 0;
    virtual void SetSourceTable(data::Table *table) = 0;
    virtual void SetGridLayoutFile(const QString &iniFile, const QString &iniSection) = 0;
    virtual void LoadLayout(bool restore) = 0;
    virtual int ShowModal() = 0;
};

using ListFormFactory = std::function<std::unique_ptr<ListFormInterface>(TDBSearchBar &owner)>;

} // namespace tabwell::components::ui
