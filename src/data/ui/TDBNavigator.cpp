/*
 * Drives a table from a row of buttons. One constant array, indexed by button number, supplies
 * both the look of a button and the table method its click runs. Which buttons are enabled is
 * worked out afresh from the data link and the table whenever the link reports a change, a data
 * source is set or a click has been handled, so no copy of the table's state is kept here.
 */
#include "data/ui/TDBNavigator.h"

#include "data/DataSource.h"
#include "data/Table.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/QtMessageService.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tabwell::data::ui {

namespace {
struct NavigatorButton
{
    const char* name;
    const char* text;
    const char* hint;
    void (Table::*action)();
};
// The position of an entry is its NavigateButton value, so both orders must change together;
// otherwise a button would run another one's action.
constexpr NavigatorButton kButtons[kNavigateButtonCount] = {
    {"nbFirst", "|<", "Erster Datensatz", &Table::First},
    {"nbPrior", "<", "Voriger Datensatz", &Table::Prior},
    {"nbNext", ">", "Nächster Datensatz", &Table::Next},
    {"nbLast", ">|", "Letzter Datensatz", &Table::Last},
    {"nbInsert", "+", "Datensatz einfügen", &Table::Insert},
    {"nbDelete", "-", "Datensatz löschen", &Table::Delete},
    {"nbEdit", "^", "Datensatz bearbeiten", &Table::Edit},
    {"nbPost", "✓", "Datensatz speichern", &Table::Post},
    {"nbCancel", "x", "Bearbeitung abbrechen", &Table::Cancel},
    {"nbRefresh", "↻", "Daten aktualisieren", &Table::Refresh},
};
constexpr const char* kDeleteQuestion = "Datensatz löschen?";
} // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(kButtons[i].name);
        button->setText(QString::fromUtf8(kButtons[i].text));
        button->setToolTip(QString::fromUtf8(kButtons[i].hint));
        layout->addWidget(button);
        const auto which = static_cast<NavigateButton>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        m_buttons[static_cast<size_t>(i)] = button;
    }
    EnableButtons();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(tabwell::data::DataSource* source)
{
    m_link.SetDataSource(source);
    EnableButtons();
}

// Changes visibility only: a hidden button is still enabled and disabled with the rest, and
// BtnClick still accepts it.
void TDBNavigator::SetVisibleButtons(NavigateButtons buttons)
{
    m_visible = buttons;
    for (int i = 0; i < kNavigateButtonCount; ++i)
        m_buttons[static_cast<size_t>(i)]->setVisible(buttons.Contains(static_cast<NavigateButton>(i)));
}

void TDBNavigator::EnableButtons()
{
    Table* table = m_link.DataSet();
    const bool active = m_link.Active() && table;
    const bool editing = active && m_link.Editing();
    // False without a table, so the && below stops before the table pointer is used. While a
    // record is edited, only Post and Cancel are on; when browsing with Bof true and Eof false,
    // First and Prior are off, Next and Last on.
    const bool browsing = active && !editing;
    const auto set = [this](NavigateButton b, bool on) { m_buttons[static_cast<size_t>(b)]->setEnabled(on); };
    set(NavigateButton::First, browsing && !table->Bof());
    set(NavigateButton::Prior, browsing && !table->Bof());
    set(NavigateButton::Next, browsing && !table->Eof());
    set(NavigateButton::Last, browsing && !table->Eof());
    set(NavigateButton::Insert, browsing);
    set(NavigateButton::Delete, browsing && table->RecNo() >= 0);
    set(NavigateButton::Edit, browsing);
    set(NavigateButton::Post, editing);
    set(NavigateButton::Cancel, editing);
    set(NavigateButton::Refresh, browsing);
}

void TDBNavigator::BtnClick(NavigateButton button)
{
    Table* table = m_link.DataSet();
    // BtnClick can be called directly, past a disabled button, so it checks the table itself.
    if (!table || !table->Active())
        return;
    platform::GuardedSlot([&] {
        if (button == NavigateButton::Delete && m_confirmDelete &&
            platform::QtMessageService::Instance().Confirm(
                kDeleteQuestion, {platform::MessageButton::Ok, platform::MessageButton::Cancel}) !=
                platform::MessageButton::Ok)
            return;
        (table->*kButtons[static_cast<size_t>(button)].action)();
    });
    EnableButtons();
}

} // namespace tabwell::data::ui
