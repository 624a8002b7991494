#pragma once

#include "data/DataLink.h"

namespace tabwell::components::ui {

class TDBSearchBar;

// The link through which the search bar hears of its table: activation, new data and editing.
class TSrchDataLink : public data::DataLink
{
public:
    explicit TSrchDataLink(TDBSearchBar* bar) : m_bar(bar) {}
    ~TSrchDataLink() override { m_bar = nullptr; }
    void ForgetBar() { m_bar = nullptr; }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void EditingChanged() override;

private:
    TDBSearchBar* m_bar;
};

} // namespace tabwell::components::ui
