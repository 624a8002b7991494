#pragma once

#include "data/DataLink.h"
#include "data/NavigateButton.h"

#include <QWidget>

#include <array>

class QToolButton;

namespace tabwell::data::ui {

// A navigator bound to a data source: ten buttons (first, prior, next, last, insert, delete, edit, post,
// cancel, refresh) named "nbFirst" … "nbRefresh", of which VisibleButtons are shown. Delete asks
// "Datensatz löschen?" first when ConfirmDelete is set.
class TDBNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    tabwell::data::DataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(tabwell::data::DataSource* source);
    NavigateButtons VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(NavigateButtons buttons);
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    QToolButton* Button(NavigateButton button) const { return m_buttons[static_cast<size_t>(button)]; }

    // What a click on the button does, also for tests.
    void BtnClick(NavigateButton button);

private:
    class Link : public DataLink
    {
    public:
        explicit Link(TDBNavigator& navigator) : m_navigator(navigator) {}

    protected:
        void ActiveChanged() override { m_navigator.EnableButtons(); }
        void EditingChanged() override { m_navigator.EnableButtons(); }
        void DataSetChanged() override { m_navigator.EnableButtons(); }

    private:
        TDBNavigator& m_navigator;
    };

    void EnableButtons();

    Link m_link{*this};
    std::array<QToolButton*, kNavigateButtonCount> m_buttons{};
    NavigateButtons m_visible = NavigateButtons::All();
    bool m_confirmDelete = true;
};

} // namespace tabwell::data::ui
