#pragma once

#include <QComboBox>

#include <cstdint>
#include <functional>
#include <string>

namespace tabwell::data {
class Table;
}

namespace tabwell::components::ui {

class TDBSearchBar;

// The index chooser at the right end of a search bar: a list-only combo box with the names of the indexes
// of the bar's table, the active one selected; picking an entry makes it the table's index. Function keys
// pressed in it go, with the focus, to the form that owns the table.
class TIndexCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TIndexCombo(TDBSearchBar* bar);
    ~TIndexCombo() override;

    // The table of the bar's data source, or nullptr.
    data::Table* Table() const;
    int16_t LastClientHeight() const { return m_lastClientHeight; }
    const std::string& LastIndexName() const { return m_lastIndexName; }

    void RefreshIndexList();
    void UpdateChooserState(bool enabled);
    // The reaction to a picked entry: the table takes the entry as its index, and a detail table's master
    // link is set up again on it.
    void SelectionChange();

    // The combo box's own change notification, run first in every selection change.
    std::function<void(TIndexCombo&)> OnChange;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void HandOverKey(QKeyEvent* event);
    void LaidOut();

    TDBSearchBar* m_bar;
    int16_t m_lastClientHeight = 0;
    std::string m_lastIndexName;
};

} // namespace tabwell::components::ui
