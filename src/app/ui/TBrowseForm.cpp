#include "app/ui/TBrowseForm.h"

#include "components/GridLayout.h"
#include "components/ListPrint.h"
#include "components/ui/PrintList.h"
#include "components/ui/QVDBGRID.h"
#include "components/ui/TDBSearchBar.h"
#include "data/Table.h"
#include "data/ui/QVTTable.h"
#include "data/ui/TablePasswordPrompt.h"
#include "data/ui/TDataSource.h"
#include "platform/ui/FormLook.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/QtMessageService.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace tabwell::app {

TBrowseForm::TBrowseForm(const data::Table& source, const std::string& layoutIniFile, QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName("BrowseForm");
    setAttribute(Qt::WA_DeleteOnClose);
    const std::string tableName = components::TableNameOf(source.TableName());
    setWindowTitle(QString::fromStdString("Browse - " + tableName));
    setFont(platform::FormFont());

    // The table, its data source and the grid are children of the window, so they are still there when
    // the window's destruction makes the grid write its layout.
    QVTBrowse = new data::ui::QVTTable(this);
    QVTBrowse->SetComponentName("QVTBrowse");
    QVTBrowse->SetDatabaseName(source.DatabaseName());
    QVTBrowse->SetTableName(source.TableName());
    QVTBrowse->SetOptions(source.Options());
    // Opened the way the source was (a code page found from the texts of an unmarked table included).
    if (source.Opener())
        QVTBrowse->SetSourceOpener(source.Opener());
    QVTBrowse->SetFormat(source.Format());
    SBrowse = new data::ui::TDataSource(this, QVTBrowse);
    SBrowse->SetName("SBrowse");
    SBrowse->SetAutoEdit(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SearchBarRow = new QWidget(this);
    SearchBarRow->setObjectName("SearchBarRow");
    auto* barLayout = new QHBoxLayout(SearchBarRow);
    barLayout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(SearchBarRow);

    // The preview and print buttons each run the one item of their menu, which prints the grid's list.
    MenuPreview = new QMenu(this);
    MenuPreview->setObjectName("MenuPreview");
    QAction* preview = MenuPreview->addAction("Preview list");
    MenuPrint = new QMenu(this);
    MenuPrint->setObjectName("MenuPrint");
    QAction* print = MenuPrint->addAction("Print list");
    // The copy is read only, so the bar must not ask for a table it may modify.
    BrowseSearchBar = new components::ui::TDBSearchBar(SearchBarRow);
    BrowseSearchBar->setObjectName("BrowseSearchBar");
    BrowseSearchBar->SetRequireModify(false);
    BrowseSearchBar->SetMenuPreview(MenuPreview);
    BrowseSearchBar->SetMenuPrint(MenuPrint);
    barLayout->addWidget(BrowseSearchBar);
    barLayout->addStretch();

    QVDBBrowseGRID = new components::ui::QVDBGRID(this);
    QVDBBrowseGRID->setObjectName("QVDBBrowseGRID");
    QVDBBrowseGRID->SetReadOnly(true);
    QVDBBrowseGRID->SetIniFile(layoutIniFile);
    QVDBBrowseGRID->SetIniFileSection(components::LayoutSectionName("Browse-", tableName));
    layout->addWidget(QVDBBrowseGRID, 1);

    QVTBrowse->SetIndexName(source.IndexName());
    QVTBrowse->SetOrderDonor(&source);
    // The copy opens the file itself, so a protected table asks for its password here too; Abbrechen lets
    // the open fail, and the window is not shown.
    data::ui::PromptForPasswords(*QVTBrowse, this, platform::QtMessageService::Instance());
    QVTBrowse->Open();
    // The order is the browse table's own from here on: the source may close or open another table.
    QVTBrowse->SetOrderDonor(nullptr);
    QVDBBrowseGRID->SetDataSource(SBrowse);
    BrowseSearchBar->SetDataSource(SBrowse);
    setFocusProxy(QVDBBrowseGRID);
    connect(preview, &QAction::triggered, this, [this] {
        platform::GuardedSlot([this] { components::ui::PreviewList(*QVDBBrowseGRID, 2, 2, 8); });
    });
    connect(print, &QAction::triggered, this, [this] {
        platform::GuardedSlot([this] { components::ui::PrintList(*QVDBBrowseGRID, 2, 2, 8); });
    });

    if (owner)
        setGeometry(owner->x() + 10, owner->y() + 10, owner->width(), owner->height());
    else
        resize(640, 420);
}

TBrowseForm::~TBrowseForm() = default;

void TBrowseForm::closeEvent(QCloseEvent* event)
{
    if (components::ListPrintRunning() && components::ListPrintTable() == QVTBrowse) {
        components::CancelListPrint();
        event->ignore();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace tabwell::app
