#pragma once

namespace tabwell::data {
class DataSource;
}

namespace tabwell::data::ui {

// What the table component needs of a search bar (TDBSearchBar derives from this beside its widget class):
// the data source it searches and its enabling. The component finds search bars among a form's children by
// this interface.
class DBSearchBarInterface
{
public:
    virtual ~DBSearchBarInterface() = default;
    virtual tabwell::data::DataSource* SearchDataSource() const = 0;
    virtual void SetSearchBarEnabled(bool enabled) = 0;
    virtual bool SearchBarEnabled() const = 0;
};

} // namespace tabwell::data::ui
