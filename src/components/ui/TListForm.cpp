/*
 * Shows the records of a source table in a modal grid, using a second table object, QVTList, so
 * that browsing the list does not move the source. RunListForm copies the source's settings to the
 * list, opens it, copies the field looks, puts it on the source's current record and shows the
 * form. OK and a double click both go through ChooseRecord, which moves the source to the list's
 * record; Cancel leaves it where it was. All of these close the form with reject(), so the dialog
 * result does not tell whether a record was chosen.
 */
#include "components/ui/TListForm.h"

#include "components/GridLayout.h"
#include "components/ui/QVDBGRID.h"
#include "components/ui/TDBSearchBar.h"
#include "data/Field.h"
#include "data/FieldKind.h"
#include "data/Table.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TDataSource.h"
#include "platform/ui/FormLook.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ModalSeam.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tabwell::components::ui {

namespace {

using Modal = platform::ModalSeam<TListForm>;

// With framed false the shape is NoFrame, and the bevel then has no visible effect.
QFrame* Panel(QWidget* parent, const char* name, QFrame::Shadow bevel, bool framed)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(framed ? QFrame::Panel : QFrame::NoFrame);
    panel->setFrameShadow(bevel);
    return panel;
}

// The looks of each list field from the source's first field of the same field number.
void CopyListFieldLooks(data::Table& list, data::Table& source)
{
    // Fields are paired by field number, not by place or name, so the two tables may hold their
    // fields in a different order. A list field without a partner keeps its own looks.
    for (int i = 0; i < list.FieldCount(); ++i) {
        data::Field& field = list.Fields(i);
        for (int j = 0; j < source.FieldCount(); ++j) {
            const data::Field& partner = source.Fields(j);
            if (partner.FieldNo() != field.FieldNo())
                continue;
            // A label that only repeats the field name is passed on as an empty one: for a field
            // CITY, the label CITY becomes empty, while Town stays Town.
            field.SetDisplayLabel(partner.DisplayLabel() == partner.FieldName() ? std::string()
                                                                                : partner.DisplayLabel());
            field.SetVisible(partner.Visible());
            field.SetAlignment(partner.FieldAlignment());
            // Only float kinds and SmallInt take over the display format; a list field of another
            // kind keeps its own.
            if (data::IsFloatKind(field.Kind()) || field.Kind() == data::FieldKind::SmallInt)
                field.SetDisplayFormat(partner.DisplayFormat());
            break;
        }
    }
}

} // namespace

TListForm::TListForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("ListForm");
    // Sizable, with the system menu (and its close) and the maximise box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setWindowTitle("List");
    platform::ApplyFormLook(*this);
    const QFont font = platform::FormFont();
    // This place and size last only if RunListForm finds no form behind the data source.
    setGeometry(200, 99, 472, 274);

    Panel1 = Panel(this, "Panel1", QFrame::Plain, false);
    // Panel2, which holds the grid, is created before the table and its data source. Qt deletes
    // children from the front of the list, so the grid goes first; keep this order.
    Panel2 = Panel(this, "Panel2", QFrame::Sunken, true);
    // The table and its data source are children of the form, so the grid still reads them when the form's
    // destruction makes it write its layout.
    QVTList = new data::ui::QVTTable(this);
    QVTList->SetComponentName("QVTList");
    QVTList->SetConfirmCancel(true);
    QVTList->SetConfirmNavDelete(true);
    QVTList->SetCharSearch(false);
    // The chooser of DBSearchBar2 depends on this: TIndexCombo::RefreshIndexList empties itself
    // for a table that does not keep its controls.
    QVTList->SetKeepControls(true);
    SList = new data::ui::TDataSource(this, QVTList);
    SList->SetName("SList");
    SList->SetAutoEdit(false);
    QVDBListGRID = new QVDBGRID(Panel2);
    QVDBListGRID->setObjectName("QVDBListGRID");
    QVDBListGRID->horizontalHeader()->setFont(font);
    QVDBListGRID->SetForceInitData(true);
    QVDBListGRID->SetDataSource(SList);
    Panel3 = Panel(Panel1, "Panel3", QFrame::Plain, false);
    Panel4 = Panel(Panel1, "Panel4", QFrame::Raised, true);
    OKBtn = new QPushButton("&OK", Panel3);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    // With autoDefault off on both buttons the default does not move with the focus: Enter
    // reaching the dialog presses OK, even while CancelBtn has the focus.
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton("Cancel", Panel3);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setAutoDefault(false);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(Panel1);
    form->addWidget(Panel2, 1);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(Panel3);
    top->addWidget(Panel4);
    top->addStretch();
    auto* buttons = new QHBoxLayout(Panel3);
    buttons->setContentsMargins(0, 1, 2, 1);
    buttons->setSpacing(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    Panel3->setMinimumWidth(137);
    Panel4->setMinimumWidth(176);
    // The list's own search bar: its search button and the index chooser only, on SList.
    DBSearchBar2 = new TDBSearchBar(Panel4);
    DBSearchBar2->setObjectName("DBSearchBar2");
    DBSearchBar2->SetVisibleButtons(TButtonSet{TSearchBtn::nbSearch});
    DBSearchBar2->SetSaveListToIni(true);
    DBSearchBar2->SetDataSource(SList);
    auto* bar = new QVBoxLayout(Panel4);
    bar->setContentsMargins(1, 2, 1, 0);
    bar->addStretch();
    bar->addWidget(DBSearchBar2);
    auto* grid = new QVBoxLayout(Panel2);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(QVDBListGRID);
    setFocusProxy(QVDBListGRID);

    connect(OKBtn, &QPushButton::clicked, this, [this] { platform::GuardedSlot([this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(QVDBListGRID, &QAbstractItemView::doubleClicked, this,
            [this] { platform::GuardedSlot([this] { QVDBListGRIDDblClick(); }); });
}

TListForm::~TListForm() = default;

void TListForm::SetModalRunner(ModalRunner runner)
{
    Modal::Set(std::move(runner));
}

int TListForm::ShowModal()
{
    QVDBListGRID->setFocus();
    return Modal::Run(*this, [this] { return exec(); });
}

void TListForm::OKBtnClick()
{
    ChooseRecord();
}

void TListForm::QVDBListGRIDDblClick()
{
    ChooseRecord();
}

void TListForm::CancelBtnClick()
{
    reject();
}

void TListForm::ChooseRecord()
{
    // The destructor closes the form on every way out, also when GotoCurrent throws; the exception
    // then goes on to the GuardedSlot call around the handler. It must be declared before the
    // move.
    struct CloseAfter
    {
        TListForm& form;
        ~CloseAfter() { form.reject(); }
    } closeAfter{*this};
    // Without a source table, or with either table closed, nothing is moved and the form just
    // closes.
    if (m_sourceTable && m_sourceTable->Active() && QVTList->Active())
        m_sourceTable->GotoCurrent(*QVTList);
}

void TListForm::keyPressEvent(QKeyEvent* event)
{
    // No button is the cancel button, so Esc closes nothing.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would reject the dialog on Esc, so the key must not reach it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns when the list has been closed, or at once if the source is not open. The source must
// stay alive until then, as the form keeps a pointer to it. dataSource serves only to place the
// window and may be null.
void RunListForm(QWidget* owner, data::Table& source, const data::DataSource* dataSource, bool saveListToIni,
                 const std::string& iniFile)
{
    if (!source.Active())
        return;
    try {
        auto form = std::make_unique<TListForm>(owner);
        data::ui::QVTTable& list = *form->QVTList;
        // Everything that decides which records the list shows, and in what order, is set before
        // Open().
        list.SetDatabaseName(source.DatabaseName());
        list.SetTableName(source.TableName());
        list.SetIndexName(source.IndexName());
        list.SetMasterSource(source.MasterSource());
        list.SetMasterFields(source.MasterFields());
        list.SetOptions(source.Options());
        // Opened the way the source was (a code page found from the texts of an unmarked table included).
        if (source.Opener())
            list.SetSourceOpener(source.Opener());
        list.SetFormat(source.Format());
        // On the same file and index the source's order holds: it is taken over, not computed again.
        list.SetOrderDonor(&source);
        list.Open();
        // The donor is needed only while opening, so the list does not keep the pointer.
        list.SetOrderDonor(nullptr);
        CopyListFieldLooks(list, source);
        const std::string tableName = TableNameOf(source.TableName());
        form->setWindowTitle(QString::fromStdString("Liste - " + tableName));
        form->SetSourceTable(&source);
        // The same call as in ChooseRecord, the other way round: here the list follows the source.
        list.GotoCurrent(source);
        const QWidget* sourceForm = nullptr;
        // The walk goes up the QObject parents to the first widget and takes its window. A data
        // source that is no QObject, or has no widget above it, leaves sourceForm null.
        const auto* sourceObject = dynamic_cast<const QObject*>(dataSource);
        for (const QObject* o = sourceObject ? sourceObject->parent() : nullptr; o && !sourceForm;
             o = o->parent())
            if (const auto* w = qobject_cast<const QWidget*>(o))
                sourceForm = w->window();
        // The list gets the size of the source's form, shifted by 10 pixels each way: a form at
        // 100, 80 sized 800 x 600 gives 110, 90 and 800 x 600.
        if (sourceForm)
            form->setGeometry(sourceForm->x() + 10, sourceForm->y() + 10, sourceForm->width(),
                              sourceForm->height());
        if (saveListToIni) {
            form->QVDBListGRID->SetIniFile(iniFile);
            // The section name is built from the table name, so lists of different tables can
            // share one file.
            form->QVDBListGRID->SetIniFileSection(LayoutSectionName("SlcList-", tableName));
        } else {
            form->QVDBListGRID->SetIniFile(std::string());
            form->QVDBListGRID->SetIniFileSection(std::string());
        }
        // Comes after the file and section are set, since the layout is looked up by them.
        form->QVDBListGRID->LoadLayout(true);
        // The result is not needed: ChooseRecord has already moved the source while the dialog
        // ran.
        form->ShowModal();
    } catch (...) {
        // A list that cannot be built, opened or shown is dropped without a message; the form is freed.
    }
}

} // namespace tabwell::components::ui
