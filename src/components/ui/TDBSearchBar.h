#pragma once

#include "components/SearchBarStates.h"
#include "components/SearchBtn.h"
#include "components/ui/TSrchDataLink.h"
#include "data/ui/DBSearchBarInterface.h"

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace tabwell::data {
class DataSource;
class Table;
} // namespace tabwell::data

namespace tabwell::components::ui {

class TFSearchDlg;
class TIndexCombo;
class TSrchButton;

// The search bar: four picture buttons (search, list, preview, print) and an index chooser, bound to a data
// source. The buttons act on the table behind it; the bar enables and disables them as the table opens,
// closes, changes index and goes in and out of editing, and OnClick tells which button was pressed.
class TDBSearchBar : public QFrame, public data::ui::DBSearchBarInterface
{
    Q_OBJECT

public:
    using ESrchClick = std::function<void(TDBSearchBar& sender, TSearchBtn button)>;

    explicit TDBSearchBar(QWidget* owner = nullptr);
    ~TDBSearchBar() override;

    // Published properties.
    bool SaveListToIni() const { return m_saveListToIni; }
    void SetSaveListToIni(bool on) { m_saveListToIni = on; }
    data::DataSource* DataSource() const { return m_dataLink->DataSource(); }
    void SetDataSource(data::DataSource* source);
    TButtonSet VisibleButtons() const { return m_visibleButtons; }
    void SetVisibleButtons(TButtonSet buttons);
    const QStringList& Hints() const { return m_hints; }
    void SetHints(const QStringList& hints);
    ESrchClick OnClick;
    QMenu* MenuPreview() const { return m_menuPreview; }
    void SetMenuPreview(QMenu* menu);
    QMenu* MenuPrint() const { return m_menuPrint; }
    void SetMenuPrint(QMenu* menu);
    // The buttons and the chooser want a table that may be modified (True, the default); the browse window
    // turns this off so that read-only copies of tables can be searched too.
    bool RequireModify() const { return m_requireModify; }
    void SetRequireModify(bool on);
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool on);

    int16_t ButtonWidth() const { return m_buttonWidth; }
    int16_t ChooserWidth() const { return m_chooserWidth; }
    TSearchBtn CurrentButton() const { return m_currentButton; }
    TSrchButton* Button(TSearchBtn button) const
    {
        return m_buttons[static_cast<size_t>(ButtonNumber(button))];
    }
    TIndexCombo* Chooser() const { return m_chooser; }
    // Whether the bar works on its table: one that may be modified, unless RequireModify is off.
    bool TableAllowed() const { return Situation().mayModify; }
    // A bar that a layout sizes counts as aligned: it takes the width it is given.
    bool Aligned() const;

    void RunButton(TSearchBtn button);
    void UpdateOnDataChange();
    void UpdateOnEditChange();
    void UpdateOnLinkChange();
    void ApplyHints();

    // DBSearchBarInterface: the table component enables and disables bars bound to its master or details.
    data::DataSource* SearchDataSource() const override { return DataSource(); }
    void SetSearchBarEnabled(bool enabled) override;
    bool SearchBarEnabled() const override { return isEnabled(); }

    // Where the list form's grid keeps its layouts (the per-user data directory unless set).
    static void SetListIniDirectory(const QString& directory);
    static QString ListIniFileName();

    // Called by the chooser and the buttons.
    void ChooserLaidOut(int height);
    void ButtonPressed(TSearchBtn button);
    void DataSetChanged();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void CreateButtons();
    void Arrange(bool resizeSelf);
    BarSituation Situation() const;
    void Apply(const BarStates& states);
    void RunSearch(data::Table& table);
    void RunList(data::Table& table);
    void RunMenu(QMenu* menu, int offset);
    QPoint PopupPoint(int offset) const;

    std::unique_ptr<TSrchDataLink> m_dataLink;
    TIndexCombo* m_chooser = nullptr;
    int16_t m_buttonWidth = 0;
    int16_t m_chooserWidth = 145;
    QPoint m_minButtonSize{20, 18};
    TSearchBtn m_currentButton = TSearchBtn::nbSearch;
    std::array<TSrchButton*, kSearchButtonCount> m_buttons{};

    bool m_saveListToIni = true;
    TButtonSet m_visibleButtons = TButtonSet::All();
    QStringList m_hints;
    QPointer<QMenu> m_menuPreview;
    QPointer<QMenu> m_menuPrint;
    bool m_requireModify = true;
    bool m_arranging = false;
    QSize m_arranged{226, 25};
};

} // namespace tabwell::components::ui
