/*
 * A bar of buttons and an index chooser that act on the table of a data source. Changes of the
 * link, the data or the edit state are gathered into a BarSituation, from which free functions
 * work out what is enabled, and Apply puts that on the widgets. Geometry takes a similar path:
 * Arrange fills a request, ArrangeButtons computes the rectangles, and the bar then adjusts its
 * own size. Clicks, also those made with the space bar, end in RunButton, which runs the built-in
 * action and then OnClick.
 */
#include "components/ui/TDBSearchBar.h"

#include "components/ListIniFile.h"
#include "components/SearchBarLayout.h"
#include "components/ui/TFSearchDlg.h"
#include "components/ui/TIndexCombo.h"
#include "components/ui/TListForm.h"
#include "components/ui/TSrchButton.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "filter/KeyValues.h"
#include "platform/Error.h"
#include "platform/ui/GuardedSlot.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QStandardPaths>

namespace tabwell::components::ui {

namespace {

QString& IniDirectory()
{
    // One directory shared by all bars, constructed at first use.
    static QString directory;
    return directory;
}

} // namespace

TDBSearchBar::TDBSearchBar(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("DBSearchBar"));
    setFrameStyle(QFrame::NoFrame);
    setAutoFillBackground(true);
    // The link and the chooser come before the rest: the update methods read the link, and
    // CreateButtons already places the chooser with the visible set and width assigned here.
    m_dataLink = std::make_unique<TSrchDataLink>(this);
    m_chooser = new TIndexCombo(this);
    m_visibleButtons = TButtonSet::All();
    m_chooserWidth = kChooserWidth;
    CreateButtons();
    setFocusPolicy(Qt::NoFocus); // TabStop off unless set
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Arrange takes the present size as its input, so the bar is given one first.
    resize(m_chooserWidth + 81, 25);
    Arrange(true);
    m_buttonWidth = 0;
    m_currentButton = TSearchBtn::nbSearch;
    m_saveListToIni = true;
}

TDBSearchBar::~TDBSearchBar()
{
    // The link is told to forget the bar before anything is torn down. The chooser pointer is
    // cleared after the delete because Arrange and the update methods take null as the sign to do
    // nothing.
    m_dataLink->ForgetBar();
    m_dataLink.reset();
    delete m_chooser;
    m_chooser = nullptr;
}

void TDBSearchBar::CreateButtons()
{
    m_minButtonSize = QPoint(kMinButtonWidth, kMinButtonHeight);
    int x = 0;
    for (TSearchBtn kind : kSearchButtons) {
        auto* button = new TSrchButton(this, kind);
        button->setVisible(m_visibleButtons.Contains(kind));
        button->setEnabled(true);
        // Provisional places, side by side from the left; Arrange replaces them.
        button->setGeometry(x, 0, kMinButtonWidth, kMinButtonHeight);
        connect(button, &QToolButton::clicked, this,
                [this, kind] { platform::GuardedSlot([this, kind] { RunButton(kind); }); });
        // Stored under the button's number, the same index that ApplyHints and Arrange use for
        // their results.
        m_buttons[static_cast<size_t>(ButtonNumber(kind))] = button;
        x += kMinButtonWidth;
    }
    m_chooser->setGeometry(x, 0, m_chooserWidth, kMinButtonHeight);
    m_chooser->setEnabled(true);
    m_chooser->UpdateChooserState(true);
    ApplyHints();
}

void TDBSearchBar::ApplyHints()
{
    std::vector<std::string> lines;
    for (const QString& line : m_hints)
        lines.push_back(line.toStdString());
    // The qualified name is needed: inside the class, the plain one would find this method.
    const auto hints = components::ApplyHints(lines);
    for (TSearchBtn kind : kSearchButtons)
        Button(kind)->setToolTip(QString::fromStdString(hints[static_cast<size_t>(ButtonNumber(kind))]));
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void TDBSearchBar::SetDataSource(data::DataSource* source)
{
    m_dataLink->SetDataSource(source);
    UpdateOnLinkChange();
}

void TDBSearchBar::SetVisibleButtons(TButtonSet buttons)
{
    m_visibleButtons = buttons;
    for (TSearchBtn kind : kSearchButtons)
        Button(kind)->setVisible(buttons.Contains(kind));
    // The set of visible buttons changes the width the bar wants, so the bar may resize itself
    // here.
    Arrange(true);
    update();
}

void TDBSearchBar::SetHints(const QStringList& hints)
{
    m_hints = hints;
    ApplyHints();
}

void TDBSearchBar::SetMenuPreview(QMenu* menu)
{
    m_menuPreview = menu;
    UpdateOnLinkChange();
}

void TDBSearchBar::SetMenuPrint(QMenu* menu)
{
    m_menuPrint = menu;
    UpdateOnLinkChange();
}

void TDBSearchBar::SetRequireModify(bool on)
{
    if (on == m_requireModify)
        return;
    m_requireModify = on;
    UpdateOnLinkChange();
}

void TDBSearchBar::SetTabStop(bool on)
{
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TDBSearchBar::SetSearchBarEnabled(bool enabled)
{
    // isEnabled also counts the parents. Enabling a bar on a disabled form leaves it false, Qt
    // sends no EnabledChange, and the update has to be run by hand.
    const bool before = isEnabled();
    setEnabled(enabled); // a change of Enabled runs UpdateOnLinkChange
    if (isEnabled() == before)
        UpdateOnLinkChange();
}

void TDBSearchBar::SetListIniDirectory(const QString& directory)
{
    IniDirectory() = directory;
}

QString TDBSearchBar::ListIniFileName()
{
    // An empty directory stands for the per-user data folder, so setting an empty one returns to
    // that default.
    const QString directory = IniDirectory().isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                  : IniDirectory();
    return QString::fromStdString(components::ListIniFileName(
        directory.toStdString(), QCoreApplication::applicationFilePath().toStdString()));
}

// ---------------------------------------------------------------------------------------------------------
// Geometry

namespace {

bool Holds(const QLayout* layout, const QWidget* widget)
{
    // Looks through nested layouts too, so a bar in a row inside a column is found from the form's
    // outer layout.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && Holds(item->layout(), widget)))
            return true;
    }
    return false;
}

} // namespace

bool TDBSearchBar::Aligned() const
{
    const QWidget* parent = parentWidget();
    return parent && parent->layout() && Holds(parent->layout(), this);
}

void TDBSearchBar::Arrange(bool resizeSelf)
{
    // Moving the chooser or resizing the bar can call back into Arrange through ChooserLaidOut or
    // resizeEvent. The flag drops those nested calls; without it they would start new layouts in
    // the middle of this one.
    if (m_arranging || !m_chooser)
        return;
    m_arranging = true;
    BarLayoutRequest request;
    request.width = width();
    request.height = height();
    request.currentWidth = width();
    request.currentHeight = height();
    request.aligned = Aligned();
    request.visible = m_visibleButtons;
    request.chooserWidth = m_chooserWidth;
    request.lastClientHeight = m_chooser->LastClientHeight();
    const BarLayout layout = ArrangeButtons(request);
    m_buttonWidth = static_cast<int16_t>(layout.buttonWidth);
    for (TSearchBtn kind : kSearchButtons) {
        const BarRect& r = layout.buttons[static_cast<size_t>(ButtonNumber(kind))];
        Button(kind)->setGeometry(r.left, r.top, r.width, r.height);
    }
    m_chooser->setGeometry(layout.chooser.left, layout.chooser.top, layout.chooser.width,
                           layout.chooser.height);
    const QSize wanted(layout.width, layout.height);
    // m_arranged is what sizeHint answers, so a parent layout is told only when it really changes.
    if (wanted != m_arranged) {
        m_arranged = wanted;
        updateGeometry();
    }
    if (resizeSelf && wanted != size()) {
        // In a layout the width belongs to the layout, so only the height is fixed. A free bar
        // takes both.
        if (request.aligned)
            setFixedHeight(layout.height);
        else
            resize(wanted);
    }
    m_arranging = false;
    // The new size lays the buttons out once more on the height they now have.
    if (resizeSelf && (layout.buttons[0].height != height() || layout.chooser.height != height()))
        Arrange(false);
}

QSize TDBSearchBar::sizeHint() const
{
    return m_arranged;
}

QSize TDBSearchBar::minimumSizeHint() const
{
    // Neighbouring buttons are counted with one pixel of overlap: four take 4 * kMinButtonWidth -
    // 3 pixels, plus the chooser. With no button visible, room for one is still kept.
    const int n = std::max(1, m_visibleButtons.Count());
    return QSize((kMinButtonWidth - 1) * n + 1 + m_chooserWidth, m_arranged.height());
}

void TDBSearchBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Arrange(true);
}

void TDBSearchBar::ChooserLaidOut(int)
{
    Arrange(true);
}

// ---------------------------------------------------------------------------------------------------------
// States

BarSituation TDBSearchBar::Situation() const
{
    // A bar without a table counts as Inactive with an empty index name. It may still count as
    // modifiable, because the table is asked only when RequireModify is on.
    BarSituation s;
    const data::Table* table = m_dataLink->DataSet();
    s.barEnabled = isEnabled();
    s.linkActive = m_dataLink->Active();
    s.linkEditing = m_dataLink->Editing();
    s.hasTable = table != nullptr;
    s.mayModify = !m_requireModify || (table && TableMayBeModified(*table));
    s.state = table ? table->State() : data::DataSetState::Inactive;
    s.indexNameEmpty = !table || table->IndexName().empty();
    s.menuPreview = !m_menuPreview.isNull();
    s.menuPrint = !m_menuPrint.isNull();
    return s;
}

void TDBSearchBar::Apply(const BarStates& states)
{
    // The chooser gets its state twice: as the widget's enabled flag and through
    // UpdateChooserState.
    for (TSearchBtn kind : kSearchButtons)
        Button(kind)->setEnabled(states.Button(kind));
    m_chooser->setEnabled(states.chooser);
    m_chooser->UpdateChooserState(states.chooser);
}

void TDBSearchBar::UpdateOnDataChange()
{
    if (!m_chooser)
        return;
    // As in the two methods below, the qualified call goes to the free function that works out the
    // states; the member only applies them.
    Apply(components::UpdateOnDataChange(Situation()));
    if (m_dataLink->DataSet())
        m_chooser->RefreshIndexList();
}

void TDBSearchBar::UpdateOnEditChange()
{
    if (!m_chooser)
        return;
    Apply(components::UpdateOnEditChange(Situation()));
}

void TDBSearchBar::UpdateOnLinkChange()
{
    if (!m_chooser)
        return;
    const BarSituation s = Situation();
    // A disabled bar or an inactive link is settled by the link rules alone. Otherwise the data
    // rules go first and the edit rules second, so the edit rules have the last word on every
    // button.
    if (!s.barEnabled || !s.linkActive)
        Apply(components::UpdateOnLinkChange(s));
    else {
        UpdateOnDataChange();
        UpdateOnEditChange();
    }
    // Outside the branches, so that a disabled bar with a table gets its index list as well.
    if (m_dataLink->DataSet())
        m_chooser->RefreshIndexList();
}

void TDBSearchBar::DataSetChanged()
{
    const data::Table* table = m_chooser ? m_chooser->Table() : nullptr;
    // Acts only when the table's index differs from the one the chooser last showed; other changes
    // of the data set cost no more than this comparison.
    if (table && m_chooser->LastIndexName() != table->IndexName())
        UpdateOnDataChange();
}

void TDBSearchBar::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Qt sends this also when a parent is enabled or disabled, so the buttons follow the form.
    if (event->type() == QEvent::EnabledChange)
        UpdateOnLinkChange();
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard and mouse

void TDBSearchBar::keyPressEvent(QKeyEvent* event)
{
    const TSearchBtn old = m_currentButton;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Left: {
        const auto direction = event->key() == Qt::Key_Right ? StepDirection::Right : StepDirection::Left;
        m_currentButton = StepCurrentButton(m_currentButton, m_visibleButtons, direction);
        // The step may end on the same button; then nothing is repainted, but the key is still
        // accepted and does not travel on to the parent.
        if (m_currentButton != old) {
            Button(old)->update();
            Button(m_currentButton)->update();
        }
        event->accept();
        return;
    }
    case Qt::Key_Space:
        // click emits the same signal as the mouse, so the key reaches RunButton by the usual way.
        // A disabled button swallows the key.
        if (Button(m_currentButton)->isEnabled())
            Button(m_currentButton)->click();
        event->accept();
        return;
    default:
        // Nothing of the bar's own; the key goes on as the frame would pass it.
        event->ignore();
        return;
    }
}

void TDBSearchBar::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    Button(m_currentButton)->update();
}

void TDBSearchBar::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    Button(m_currentButton)->update();
}

void TDBSearchBar::ButtonPressed(TSearchBtn button)
{
    const TSearchBtn old = m_currentButton;
    // The pressed button becomes the current one even if the bar takes no focus, so the arrow keys
    // later start from it.
    m_currentButton = button;
    if (TabStop() && !hasFocus() && isEnabled() && isVisible()) {
        // focusInEvent repaints the current button, so this branch needs no update of its own.
        setFocus(Qt::MouseFocusReason);
    } else if (TabStop() && hasFocus() && old != button) {
        Button(old)->update();
        Button(button)->update();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Actions

QPoint TDBSearchBar::PopupPoint(int offset) const
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // Global coordinates, two pixels above the bar's lower edge: a bar at 100, 50 with height 25
    // and offset 55 gives 155, 73.
    return QPoint(topLeft.x() + offset, topLeft.y() + height() - 2);
}

void TDBSearchBar::RunButton(TSearchBtn button)
{
    data::DataSource* source = DataSource();
    data::Table* table = source ? source->DataSet() : nullptr;
    // Without an open table the built-in action is left out, but OnClick below still runs.
    if (source && source->State() != data::DataSetState::Inactive && table) {
        switch (button) {
        case TSearchBtn::nbSearch:
            RunSearch(*table);
            break;
        case TSearchBtn::nbList:
            RunList(*table);
            break;
        case TSearchBtn::nbPreview:
            RunMenu(m_menuPreview, m_buttonWidth + 30);
            break;
        case TSearchBtn::nbPrint:
            RunMenu(m_menuPrint, 2 * m_buttonWidth + 30);
            break;
        }
    }
    if (OnClick)
        OnClick(*this, button);
}

void TDBSearchBar::RunSearch(data::Table& table)
{
    // A constructor that finds no usable key field ends here with a silent abort, before OnClick.
    auto dialog = std::make_unique<TFSearchDlg>(&table, window());
    for (int i = 0; i < m_chooser->count(); ++i) {
        const std::string entry = m_chooser->itemText(i).toStdString();
        // The dialog offers only those entries of the chooser for which this answers 0, so its
        // list can be shorter and its positions differ.
        if (filter::IndexHasVisibleField(&table, entry) == 0)
            dialog->IndexCombo->addItem(QString::fromStdString(entry));
    }
    dialog->IndexCombo->setCurrentIndex(0);
    // Searched by text because of those shifted positions. If the chooser's index was left out,
    // the first entry set above stays selected.
    const int shown =
        dialog->IndexCombo->findText(m_chooser->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (shown >= 0)
        dialog->IndexCombo->setCurrentIndex(shown);
    QPalette palette = dialog->IndexCombo->palette();
    // With one entry or none there is nothing to choose, so the box is disabled and painted in the
    // button colour. With more it copies the chooser's state and background.
    if (dialog->IndexCombo->count() > 1) {
        dialog->IndexCombo->setEnabled(m_chooser->isEnabled());
        palette.setColor(QPalette::Base, m_chooser->palette().color(QPalette::Base));
    } else {
        dialog->IndexCombo->setEnabled(false);
        palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    }
    dialog->IndexCombo->setPalette(palette);
    // Everything is handed over before ShowModal, and the dialog is deleted when this method
    // returns.
    dialog->BarChooser = m_chooser;
    dialog->ShowModal();
}

void TDBSearchBar::RunList(data::Table& table)
{
    RunListForm(this, table, DataSource(), m_saveListToIni, ListIniFileName().toStdString());
}

void TDBSearchBar::RunMenu(QMenu* menu, int offset)
{
    if (!menu)
        return;
    const QList<QAction*> items = menu->actions();
    // A menu with a single action runs it at once instead of opening; with any other number it
    // pops up under the bar.
    if (items.size() == 1)
        items.front()->trigger();
    else
        menu->popup(PopupPoint(offset));
}

} // namespace tabwell::components::ui
