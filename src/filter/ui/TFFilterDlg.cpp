/*
 * Runs the range filter dialog: the user picks an index, enters from and to values for its first
 * two usable key fields, and OK turns them into a range on the table. FillDialog fills the index
 * list and then loads labels and remembered texts for the active index; a change of index repeats
 * the second part. OK builds both key buffers, closes the dialog, applies the range and stores the
 * texts. Without a FilterTable these steps do nothing.
 */
#include "filter/ui/TFFilterDlg.h"

#include "data/DataSource.h"
#include "data/Field.h"
#include "data/IndexDef.h"
#include "data/Table.h"
#include "filter/FilterMemory.h"
#include "filter/KeyFieldUse.h"
#include "filter/KeyValues.h"
#include "filter/RangeEntries.h"
#include "filter/ui/FilterEnvironment.h"
#include "platform/Error.h"
#include "platform/MessageService.h"
#include "platform/Strings.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/PaintedPicture.h"
#include "platform/ui/ScreenFit.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tabwell::filter {

namespace {

// Matches the 255 bytes that SaveFilter keeps. The four texts share them with three semicolons,
// which leaves 252 bytes for the texts together.
constexpr size_t kMaxText = 255;

using Modal = platform::ModalSeam<TFFilterDlg>;

template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The 32 x 32 picture of a dark blue funnel.
QPixmap FunnelPicture()
{
    return platform::PaintedPicture(32, [](QPainter& painter) {
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(QColor(0, 0, 128));
        const QPolygon funnel(
            {QPoint(2, 4), QPoint(29, 4), QPoint(18, 16), QPoint(18, 28), QPoint(13, 30), QPoint(13, 16)});
        painter.drawPolygon(funnel);
    });
}

std::string Text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

} // namespace

TFFilterDlg::TFFilterDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FFilterDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Datenbankfilter"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(false);
    setFont(font);
    QFont bold = font;
    bold.setBold(true);

    // The controls keep the order and proportions of the design (a 389 x 233 box at 96 dpi), but layouts size
    // them for the font and the screen's scale, so nothing overlaps.
    Bevel1 = Named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);

    Image1 = Named(new QLabel(Bevel1), "Image1");
    Image1->setPixmap(FunnelPicture());
    Image1->setMinimumSize(45, 37);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    IndexLabel = Named(new QLabel(QStringLiteral("&Index"), Bevel1), "IndexLabel");
    IndexLabel->setFont(bold);
    IndexCombo = Named(new QComboBox(Bevel1), "IndexCombo");
    IndexCombo->setMinimumWidth(181);
    IndexLabel->setBuddy(IndexCombo);
    // The activated signal comes only from a choice by the user, not from code that sets the
    // current entry, so filling the list does not load the key fields. The handler runs in
    // GuardedSlot because an exception must not leave a slot into Qt's event loop.
    connect(IndexCombo, &QComboBox::activated, this,
            [this](int) { platform::GuardedSlot([this] { IndexComboChange(); }); });

    // The title sits in the frame's top line, as the frame's caption, and the rows below it.
    const QString groupLook = QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.7em; padding: 0.5em 6px 4px 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 3px; }");
    // Builds one frame with its two rows and hands the four widgets back through the reference
    // parameters. The frame's font is bold for its title; the labels and boxes would inherit it
    // and therefore get the plain font again.
    auto makeGroup = [&](const char* name, const char* title, QLabel*& label1, QLabel*& label2,
                         QLineEdit*& edit1, QLineEdit*& edit2, const char* l1, const char* l2, const char* e1,
                         const char* e2) {
        QGroupBox* group = Named(new QGroupBox(QString::fromUtf8(title), Bevel1), name);
        group->setFont(bold);
        group->setStyleSheet(groupLook);
        auto makeLabel = [&](const char* labelName) {
            QLabel* label = Named(new QLabel(group), labelName);
            label->setFont(font);
            label->setMinimumWidth(157);
            return label;
        };
        auto makeEdit = [&](const char* editName) {
            QLineEdit* edit = Named(new QLineEdit(group), editName);
            edit->setFont(font);
            edit->setMinimumWidth(181);
            edit->setMaxLength(32767); // no length limit of its own
            return edit;
        };
        label1 = makeLabel(l1);
        label2 = makeLabel(l2);
        edit1 = makeEdit(e1);
        edit2 = makeEdit(e2);
        // The second key field's row keeps its place while it is hidden, so the frames keep their size.
        for (QWidget* second : {static_cast<QWidget*>(label2), static_cast<QWidget*>(edit2)}) {
            QSizePolicy policy = second->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            second->setSizePolicy(policy);
        }
        auto* rows = new QGridLayout(group);
        rows->setHorizontalSpacing(3);
        rows->addWidget(label1, 0, 0);
        rows->addWidget(edit1, 0, 1);
        rows->addWidget(label2, 1, 0);
        rows->addWidget(edit2, 1, 1);
        rows->setColumnStretch(1, 1);
        return group;
    };
    GroupBox1 = makeGroup("GroupBox1", "&Von", Von1Label, Von2Label, Von1, Von2, "Von1Label", "Von2Label",
                          "Von1", "Von2");
    GroupBox2 = makeGroup("GroupBox2", "&Bis", Bis1Label, Bis2Label, Bis1, Bis2, "Bis1Label", "Bis2Label",
                          "Bis1", "Bis2");

    DescLabel = Named(new QLabel(this), "DescLabel");
    DescLabel->setFont(bold);
    QPalette red = DescLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    DescLabel->setPalette(red);

    OKBtn = Named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    OKBtn->setMinimumWidth(77);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { platform::GuardedSlot([this] { OKBtnClick(); }); });
    CancelBtn = Named(new QPushButton(QStringLiteral("&Abbruch"), this), "CancelBtn");
    CancelBtn->setMinimumWidth(77);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(Image1);
    indexRow->addStretch(1);
    indexRow->addWidget(IndexLabel);
    indexRow->addWidget(IndexCombo);
    auto* body = new QVBoxLayout(Bevel1);
    body->setContentsMargins(8, 4, 8, 4);
    body->addLayout(indexRow);
    body->addWidget(GroupBox1);
    body->addWidget(GroupBox2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DescLabel, 1);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 8, 6);
    layout->addWidget(Bevel1);
    layout->addLayout(bottom);
    // A dialog of one size, the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFFilterDlg::SetModalRunner(ModalRunner runner)
{
    Modal::Set(std::move(runner));
}

int TFFilterDlg::ShowModal()
{
    return Modal::RunCentred(*this);
}

void TFFilterDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::FitIntoScreen(*this);
}

std::string TFFilterDlg::MemoryKey() const
{
    // Loading and saving both use this key, so each index has its own record and a new window
    // title starts with an empty memory. Table Orders with index ByDate gives
    // "Orders;Datenbankfilter;ByDate" under the title set in the constructor.
    return FilterTable->Name() + ";" + windowTitle().toStdString() + ";" + FilterTable->IndexName();
}

// Sets the table's own master source once more, and does nothing for a table without one. It
// follows the steps that switch indexes or take a range off.
void TFFilterDlg::ReassignMasterSource()
{
    if (data::DataSource* master = FilterTable->MasterSource())
        FilterTable->SetMasterSource(master);
}

bool TFFilterDlg::CurrentIndexDescending() const
{
    // An index without a definition counts as ascending. LoadKeyFields uses this for the label;
    // FillRangeBuffers finds the direction from the active index itself.
    const data::IndexDef* def = FilterTable->FindIndexDef(FilterTable->IndexName());
    return def && def->descending;
}

void TFFilterDlg::FillDialog()
{
    if (!FilterTable)
        return;
    Restored = false;
    // The list comes first, because filling it can select an index, and the memory key and the key
    // fields both depend on the active index.
    FillIndexList();
    LoadKeyFields();
}

void TFFilterDlg::FillIndexList()
{
    if (!FilterTable)
        return;
    data::Table& table = *FilterTable;
    const QSignalBlocker blocker(IndexCombo);
    IndexCombo->clear();
    IndexCombo->setEnabled(true);
    // The destructor runs on every way out, so the master source is assigned again even when a
    // table call below raises.
    struct Restore
    {
        TFFilterDlg* dialog;
        ~Restore() { dialog->ReassignMasterSource(); }
    } restore{this};

    std::vector<std::string> names;
    table.GetIndexNames(names);
    // Only ASCII letters are compared without case, and the stable sort keeps names that differ
    // just in case in the order the table gave them.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::UpperAscii(a) < platform::UpperAscii(b);
    });
    // A table without a named index is put on the first name in sort order. This must come before
    // the trials below, which return to the index that was active when they began.
    if (table.IndexName().empty() && !names.empty())
        table.SetIndexName(names.front());
    RemoveUnusableIndexes(names);
    int selected = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        IndexCombo->addItem(QString::fromStdString(names[i]));
        if (names[i] == table.IndexName())
            selected = static_cast<int>(i);
    }
    // With no index name the entry shows the index fields instead, such as "# Nr/Name" for two
    // fields, and the box is locked.
    if (table.IndexName().empty()) {
        std::string entry = "# ";
        for (int i = 0; i < table.IndexFieldCount(); ++i) {
            if (i > 0)
                entry += "/";
            entry += table.IndexField(i).FieldName();
        }
        IndexCombo->addItem(QString::fromStdString(entry));
        IndexCombo->setEnabled(false);
    }
    if (names.size() <= 1)
        IndexCombo->setEnabled(false);
    const int byName = IndexCombo->findText(QString::fromStdString(table.IndexName()), Qt::MatchExactly);
    IndexCombo->setCurrentIndex(byName >= 0 ? byName : selected);
    if (IndexCombo->currentIndex() < 0 && IndexCombo->count() > 0)
        IndexCombo->setCurrentIndex(0);
}

// Takes out names that equal a field name, without regard to ASCII case, and those the table
// cannot switch to or whose fields it cannot deliver. The second test really selects the index, so
// the table must be open. A list of one name is not tested.
void TFFilterDlg::RemoveUnusableIndexes(std::vector<std::string>& names)
{
    if (!FilterTable || !FilterTable->Active() || names.size() <= 1)
        return;
    data::Table& table = *FilterTable;
    size_t i = 0;
    while (i < names.size()) {
        bool remove = false;
        for (int f = 0; f < table.FieldCount() && !remove; ++f)
            remove = platform::EqualsIgnoreAsciiCase(table.Fields(f).FieldName(), names[i]);
        if (!remove) {
            const std::string previous = table.IndexName();
            // Keeps attached controls from following each trial switch. They are enabled again
            // both after a normal trial and when the return to the previous index fails.
            table.DisableControls();
            try {
                table.SetIndexName(names[i]);
                // The loop has no result of its own; it serves to raise for an index whose fields
                // cannot be reached.
                for (int k = 0; k < table.IndexFieldCount(); ++k)
                    (void)table.IndexField(k).FieldName();
            } catch (const std::exception&) {
                remove = true;
            }
            try {
                table.SetIndexName(previous);
            } catch (...) {
                table.EnableControls();
                throw;
            }
            table.EnableControls();
        }
        // After an erase the next name moves to position i, so i stays: with A, B, C and B removed
        // at 1, C is tried at 1.
        if (remove)
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void TFFilterDlg::LoadKeyFields()
{
    if (!FilterTable)
        return;
    data::Table& table = *FilterTable;
    Von2Label->hide();
    Bis2Label->hide();
    const std::string remembered =
        LoadFilter(kUserNumber, FilterMemoryDirectory(), MemoryKey(), kMaxText, FilterMessages());
    // OK stores three semicolons even with four empty boxes, so ";;;" counts as restored, while a
    // missing record gives an empty text.
    Restored = remembered.find(';') != std::string::npos;
    std::string piece;
    // The results are ignored, since GetPiece clears the piece when there is none. A remembered
    // "10;20;;" fills the first pair of boxes and empties the second.
    GetPiece(remembered, 1, piece);
    Von1->setText(QString::fromStdString(piece));
    GetPiece(remembered, 2, piece);
    Bis1->setText(QString::fromStdString(piece));
    GetPiece(remembered, 3, piece);
    Von2->setText(QString::fromStdString(piece));
    GetPiece(remembered, 4, piece);
    Bis2->setText(QString::fromStdString(piece));
    Von2->hide();
    Bis2->hide();
    Von1->setFocus();

    FirstKeyIndex = 0;
    SecondKeyIndex = 0;
    int usable = 0;
    const bool descending = CurrentIndexDescending();
    // The stored positions count all index fields, also those left out: with an unusable field at
    // 0, the first pair of boxes stands for position 1. A third or later usable field gets no box,
    // and FillRemainingKeyFields opens it when the range is built.
    for (int i = 0; i < table.IndexFieldCount(); ++i) {
        data::Field& field = table.IndexField(i);
        if (!IsUsableKeyField(table, field))
            continue;
        ++usable;
        const QString label = QString::fromStdString(field.DisplayLabel());
        const QString mask = QString::fromStdString(field.EditMask());
        if (usable == 1) {
            FirstKeyIndex = static_cast<int16_t>(i);
            Von1Label->setText(label);
            Bis1Label->setText(label);
            // The mask is kept as a dynamic property, apart from QLineEdit's own inputMask, so
            // setting it does not restrict typing.
            Von1->setProperty("editMask", mask);
            Bis1->setProperty("editMask", mask);
        } else if (usable == 2) {
            SecondKeyIndex = static_cast<int16_t>(i);
            Von2Label->setText(label);
            Bis2Label->setText(label);
            Von2Label->show();
            Bis2Label->show();
            Von2->show();
            Bis2->show();
            Von2->setProperty("editMask", mask);
            Bis2->setProperty("editMask", mask);
        }
        DescLabel->setText(descending ? QString::fromUtf8(kDescending) : QString());
    }
    ReassignMasterSource();
    // Without a usable field there is nothing to enter. The flag and the result are set in either
    // case, but reject() is called just when the dialog is already on the screen, as after a
    // change of index.
    if (usable == 0) {
        FilterMessages().Message(kNoUsableField);
        m_ended = true;
        setResult(QDialog::Rejected);
        if (isVisible())
            reject();
    }
}

void TFFilterDlg::IndexComboChange()
{
    // Without an index name the list shows the "# " entry, which must not be set as an index name.
    if (FilterTable && !FilterTable->IndexName().empty())
        FilterTable->SetIndexName(IndexCombo->currentText().toStdString());
    LoadKeyFields();
}

void TFFilterDlg::OKBtnClick()
{
    if (!FilterTable)
        return;
    data::Table& table = *FilterTable;
    RangeEntries entries;
    entries.firstKeyIndex = FirstKeyIndex;
    entries.secondKeyIndex = SecondKeyIndex;
    entries.von1 = Text(Von1);
    entries.bis1 = Text(Bis1);
    entries.von2 = Text(Von2);
    entries.bis2 = Text(Bis2);
    // isVisibleTo disregards whether the dialog itself is shown, so this tells only whether
    // LoadKeyFields left the second row visible.
    entries.secondShown = Von2->isVisibleTo(this) && Bis2->isVisibleTo(this);
    try {
        FillRangeBuffers(table, entries);
    } catch (const Abort&) {
        // An Abort goes on to the caller without a message here, and the dialog is not accepted.
        throw;
    } catch (const std::exception& e) {
        // The range comes off again and the dialog stays open with every entry for correction.
        table.CancelRange();
        table.Refresh();
        ReassignMasterSource();
        FilterMessages().Error(e.what());
        return;
    }
    // From here the dialog closes with OK whatever happens; a failure goes to the general error display.
    accept();
    table.ApplyRange();
    // Reached only once ApplyRange has returned, so the texts of a range that failed to apply are
    // not remembered.
    SaveFilter(kUserNumber, FilterMemoryDirectory(), MemoryKey(),
               entries.von1 + ";" + entries.bis1 + ";" + entries.von2 + ";" + entries.bis2, FilterMessages());
}

} // namespace tabwell::filter
