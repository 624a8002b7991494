/*
 * Runs a modal search mask on a borrowed table: one or two key inputs, masked after the key
 * fields' edit masks, and a combo box for changing the index. The constructor builds the widgets,
 * then FillKeyFields reads the key fields of the active index. A picked index is set on the table
 * and the inputs are filled again, so the masks and field positions follow the index in use. OK
 * passes the texts and positions to SearchNearest, which works on the caller's own table. Cancel
 * does not set a changed index back.
 */
#include "components/ui/TFSearchDlg.h"

#include "components/EditMask.h"
#include "components/SearchKeyFields.h"
#include "components/ui/SearchGlyphs.h"
#include "data/Table.h"
#include "platform/Error.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/QtMessageService.h"
#include "platform/ui/ScreenFit.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tabwell::components::ui {

namespace {

using Modal = platform::ModalSeam<TFSearchDlg>;

template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The separators come from the table's own format settings, so the same edit mask may give
// different input masks for two tables.
QString InputMask(const data::Table& table, const std::string& editMask)
{
    const platform::FormatSettings& format = table.Format();
    return QString::fromStdString(
        InputMaskFromEditMask(editMask, format.dateSeparator, format.timeSeparator));
}

} // namespace

TFSearchDlg::TFSearchDlg(data::Table* owner, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSearchDlg"));
    setWindowTitle(QStringLiteral("Suchen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    setFont(font);
    QFont bold = font;
    bold.setBold(true);

    // The order and proportions of the design (415 x 222 at 96 dpi), sized by layouts for the font and scale.
    LabelIndex = Named(new QLabel(QStringLiteral("Index"), this), "LabelIndex");
    LabelIndex->setFont(bold);
    LabelIndex->setMinimumWidth(137);
    IndexCombo = Named(new QComboBox(this), "IndexCombo");
    IndexCombo->setEditable(false);
    IndexCombo->setMinimumWidth(145);
    connect(IndexCombo, &QComboBox::activated, this,
            [this](int) { platform::GuardedSlot([this] { IndexComboChange(); }); });

    Bevel1 = Named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Label1 = Named(new QLabel(Bevel1), "Label1");
    Label1->setFont(bold);
    Label1->setMinimumWidth(149);
    MaskEdit1 = Named(new QLineEdit(Bevel1), "MaskEdit1");
    MaskEdit1->setMinimumWidth(181);
    MaskEdit1->setMaxLength(32767); // no length limit of its own
    Label2 = Named(new QLabel(Bevel1), "Label2");
    Label2->setFont(bold);
    Label2->setMinimumWidth(149);
    MaskEdit2 = Named(new QLineEdit(Bevel1), "MaskEdit2");
    MaskEdit2->setMinimumWidth(181);
    MaskEdit2->setMaxLength(32767);
    // The second key row keeps its place in the grid while it is hidden. Without this the dialog,
    // whose size is fixed to the layout's hint, would shrink and grow as the user changes between
    // indexes with one and two key fields.
    for (QWidget* second : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(MaskEdit2)}) {
        QSizePolicy policy = second->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        second->setSizePolicy(policy);
    }
    Image1 = Named(new QLabel(Bevel1), "Image1");
    Image1->setPixmap(SearchMaskPicture());
    Image1->setMinimumSize(33, 37);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    OKBtn =
        Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this),
              "OKBtn");
    OKBtn->setMinimumWidth(77);
    OKBtn->setDefault(true);
    // The result is set before the search runs, so the dialog closes with OK whatever the search meets.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        accept();
        platform::GuardedSlot([this] { OKBtnClick(); });
    });
    CancelBtn = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                      QStringLiteral("Abbrechen"), this),
                      "CancelBtn");
    CancelBtn->setMinimumWidth(77);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* indexRow = new QHBoxLayout;
    indexRow->setContentsMargins(12, 0, 0, 0);
    indexRow->addWidget(LabelIndex);
    indexRow->addSpacing(19);
    indexRow->addWidget(IndexCombo);
    indexRow->addStretch(1);
    auto* fields = new QGridLayout(Bevel1);
    fields->setContentsMargins(12, 20, 12, 4);
    fields->setHorizontalSpacing(7);
    fields->setVerticalSpacing(14);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(MaskEdit1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(MaskEdit2, 1, 1);
    fields->addWidget(Image1, 2, 0);
    fields->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addSpacing(11);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 8, 10, 12);
    layout->addLayout(indexRow);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The table is attached last, because FillKeyFields writes to the widgets made above. With a
    // null owner the dialog is still built, and its index and search handlers return at once.
    SearchTable = owner;
    if (SearchTable && !FillKeyFields()) {
        platform::QtMessageService::Instance().Message(kNoUsableField);
        // This leaves a constructor, so the destructor of TFSearchDlg does not run; the finished
        // QDialog base is destroyed and deletes the child widgets with it.
        throw Abort();
    }
    MaskEdit1->setFocus(Qt::OtherFocusReason);
}

// Resets before it reads, so the second row of a previous index does not linger: going from two
// key fields to one hides Label2 and MaskEdit2 again and puts KeyField2 back to 0.
bool TFSearchDlg::FillKeyFields()
{
    MaskEdit1->setInputMask(QString());
    MaskEdit1->clear();
    MaskEdit2->setInputMask(QString());
    MaskEdit2->clear();
    Label2->hide();
    MaskEdit2->hide();
    KeyField1 = 0;
    KeyField2 = 0;
    if (!SearchTable)
        return false;
    // The qualified name is needed: inside the class, FillKeyFields alone means this method.
    const SearchKeyFields fields = components::FillKeyFields(*SearchTable);
    if (fields.count >= 1) {
        KeyField1 = static_cast<int16_t>(fields.first.position);
        Label1->setText(QString::fromStdString(fields.first.label));
        // The mask is in place before the text, so the starting value is fitted to the mask's
        // positions.
        MaskEdit1->setInputMask(InputMask(*SearchTable, fields.first.editMask));
        MaskEdit1->setText(QString::fromStdString(fields.firstText));
    }
    if (fields.count >= 2) {
        KeyField2 = static_cast<int16_t>(fields.second.position);
        Label2->setText(QString::fromStdString(fields.second.label));
        Label2->show();
        MaskEdit2->show();
        MaskEdit2->setInputMask(InputMask(*SearchTable, fields.second.editMask));
    }
    return fields.found;
}

// Runs on QComboBox::activated, which comes from the user's picks and not from setCurrentIndex in
// code. A table with an empty index name keeps its order, and only the inputs are filled again.
void TFSearchDlg::IndexComboChange()
{
    if (!SearchTable)
        return;
    // The bar and its chooser follow the new index through the bar's data link.
    if (!SearchTable->IndexName().empty())
        SearchTable->SetIndexName(IndexCombo->currentText().toStdString());
    // The result is dropped here. Only the constructor turns a missing key field into an abort;
    // once the dialog is open it stays open.
    FillKeyFields();
}

void TFSearchDlg::OKBtnClick()
{
    if (!SearchTable)
        return;
    // accept() has already hidden the dialog when this runs, so isVisible() would be false for
    // both inputs. isHidden() tells whether MaskEdit2 itself was hidden, which is how
    // FillKeyFields marks an index without a second key field.
    SearchNearest(*SearchTable, KeyField1, MaskEdit1->text().toStdString(), !MaskEdit2->isHidden(), KeyField2,
                  MaskEdit2->text().toStdString());
}

void TFSearchDlg::SetModalRunner(ModalRunner runner)
{
    Modal::Set(std::move(runner));
}

int TFSearchDlg::ShowModal()
{
    return Modal::RunCentred(*this);
}

// Puts the cursor in the first key input at every show, although the index combo box was created
// earlier and so comes first in the tab order.
void TFSearchDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::FitIntoScreen(*this);
    MaskEdit1->setFocus(Qt::OtherFocusReason);
}

} // namespace tabwell::components::ui
