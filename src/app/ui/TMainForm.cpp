#include "app/ui/TMainForm.h"

#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "app/ui/FilterComboBox.h"
#include "app/ui/MainFormPersistence.h"
#include "app/ui/TBrowseForm.h"
#include "app/ui/TFInfo.h"
#include "components/ui/TDBSearchBar.h"
#include "data/ui/TablePasswordPrompt.h"
#include "export/ExportRun.h"
#include "export/ui/FieldListGrid.h"
#include "export/ui/TFStatus.h"
#include "filter/ExportRange.h"
#include "filter/ui/FilterEnvironment.h"
#include "filter/ui/UserFilter.h"
#include "migrate/CodePageDetection.h"
#include "platform/Error.h"
#include "platform/MessageService.h"
#include "platform/Strings.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FormLook.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ScreenFit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

namespace tabwell::app {

namespace {

constexpr size_t kNoCut = std::numeric_limits<size_t>::max();
constexpr const char* kExportFilter = "Textfiles (*.TXT)|*.TXT|Datafiles (*.DAT)|*.DAT|All Files (*.*)|*.*";
constexpr const char* kSourceMask = "*.DB;*.DBF";

template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

QFont Bold(QFont font)
{
    font.setBold(true);
    return font;
}

// Enabled input controls take the window colour, disabled ones the button face.
void SetInputColour(QWidget* widget, bool enabled)
{
    QPalette palette = widget->palette();
    const QColor colour = palette.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

// The part of a path after its last separator, a to z in capitals.
QString NamePart(const QString& path)
{
    const std::string text = path.toStdString();
    const size_t slash = text.find_last_of('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    return QString::fromStdString(platform::UpperAscii(name));
}

} // namespace

TMainForm::TMainForm(const StartOptions& options, TFFileSelect& fileSelect, exporting::TFStatus& status,
                     TFInfo& info, platform::MessageService& messages, QWidget* parent)
    : QMainWindow(parent), m_fileSelect(fileSelect), m_status(status), m_info(info), m_messages(messages),
      m_userDirs(options.userDirs)
{
    setObjectName("MainForm");
    TExport.SetComponentName("TExport");
    data::ui::PromptForPasswords(TExport, this, m_messages);
    // A table whose header names no code page is read in the one its text tells, as on the command line.
    TExport.SetSourceOpener(migrate::DecidingOpener(TExport.Opener()));
    // The list form's grid, and the browse window's, keep their layouts in the data directory.
    components::ui::TDBSearchBar::SetListIniDirectory(m_userDirs.dataDir);
    resize(760, 448);
    platform::ApplyFormLook(*this);
    const QFont font = platform::FormFont();

    // The window's contents scroll when the window is made smaller than they are, so a small screen at a
    // large scale still reaches every control.
    auto* scroller = Named(new QScrollArea(this), "MainScroller");
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    setCentralWidget(scroller);
    auto* central = new QWidget(scroller);

    // The upper part: description, database name, table path, destination.
    EditDescription = Named(new QLineEdit(central), "EditDescription");
    EditDescription->setFont(Bold(font));
    auto* descriptionLabel = new QLabel("&Description", central);
    descriptionLabel->setBuddy(EditDescription);
    LDBName = Named(new platform::ElidedLabel(central), "LDBName");
    QFont big = Bold(font);
    big.setPixelSize(16);
    LDBName->setFont(big);
    LDBName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LTable = Named(new platform::ElidedLabel(central), "LTable");
    LTable->setFont(Bold(font));
    LTable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    EditDestination = Named(new QLineEdit(central), "EditDestination");
    EditDestination->setFont(Bold(font));
    auto* destinationLabel = new QLabel("Des&tination", central);
    destinationLabel->setBuddy(EditDestination);

    auto* upper = new QGridLayout;
    upper->addWidget(descriptionLabel, 0, 0);
    upper->addWidget(EditDescription, 0, 1);
    upper->addWidget(LDBName, 0, 2);
    upper->addWidget(new QLabel("Table", central), 1, 0);
    upper->addWidget(LTable, 1, 1, 1, 2);
    upper->addWidget(destinationLabel, 2, 0);
    upper->addWidget(EditDestination, 2, 1, 1, 2);
    upper->setColumnStretch(1, 3);
    upper->setColumnStretch(2, 1);

    TabbedNotebook1 = Named(new QTabWidget(central), "TabbedNotebook1");
    TabbedNotebook1->setMinimumHeight(295);
    TabbedNotebook1->addTab(CreateSourcePage(), "Source");
    TabbedNotebook1->addTab(CreateExportPage(), "Export");

    auto* layout = new QVBoxLayout(central);
    layout->addLayout(upper);
    layout->addWidget(TabbedNotebook1, 1);
    scroller->setWidget(central);

    CreateMenu();

    // The lists start in the current directory, or where the command line says.
    try {
        DirList->SetDirectory(options.sourceDir);
    } catch (const Error&) {
        // A folder given on the command line that is gone: the current directory, as without one.
        DirList->SetDirectory(QString());
    }
    ExportDirList->SetDirectory(QString());

    ConnectHandlers();
    ConnectWindowKeys();
}

TMainForm::~TMainForm() = default;

void TMainForm::ConnectWindowKeys()
{
    // The buttons' accelerators belong to the window, not to the page the button sits on: pressed while the
    // other page is shown, one starts its button when that is enabled and does nothing otherwise, and the
    // key never reaches the focused field as a typed letter.
    for (QPushButton* button : {BtnRangeSel, BtnRangeCancel, BtnStartExport}) {
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        button->setShortcut(QKeySequence());
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from any control of the window.
    auto turn = [this](int step) {
        const int count = TabbedNotebook1->count();
        TabbedNotebook1->setCurrentIndex((TabbedNotebook1->currentIndex() + step + count) % count);
    };
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [turn] { turn(1); });
    // Shift+Tab comes as Backtab from some keyboards and as Tab with Shift from others; where both keys
    // match, the shortcut is told so and turns the page once all the same.
    auto* previous = new QShortcut(this);
    previous->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(previous, &QShortcut::activated, this, [turn] { turn(-1); });
    connect(previous, &QShortcut::activatedAmbiguously, this, [turn] { turn(-1); });
}

QWidget* TMainForm::CreateSourcePage()
{
    auto* page = new QWidget;
    page->setObjectName("SourcePage");
    DirList = Named(new DirectoryListBox(page), "DirList");
    FileList = Named(new FileListBox(page), "FileList");
    FileList->SetMask(kSourceMask);
    DirList->SetFileList(FileList);
    FieldList = new exporting::FieldListGrid(page);

    auto* lists = new QVBoxLayout;
    lists->addWidget(DirList, 1);
    lists->addWidget(FileList, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(lists, 0);
    layout->addWidget(FieldList, 1);
    DirList->setFixedWidth(200);
    FileList->setFixedWidth(200);
    return page;
}

QWidget* TMainForm::CreateExportPage()
{
    auto* page = new QWidget;
    page->setObjectName("ExportPage");
    const QFont bold = Bold(font());

    // Destination column.
    auto* destination = new QLabel("Destination", page);
    destination->setFont(bold);
    ExportDirList = Named(new DirectoryListBox(page), "ExportDirList");
    ExportFileList = Named(new FileListBox(page), "ExportFileList");
    ExportFileList->SetMask("*.TXT");
    ExportDirList->SetFileList(ExportFileList);
    ExportFileFilter = Named(new FilterComboBox(page), "ExportFileFilter");
    ExportFileFilter->SetFilter(kExportFilter);
    ExportFileFilter->setCurrentIndex(0);
    ExportFileFilter->SetFileList(ExportFileList);
    auto* destinationColumn = new QVBoxLayout;
    destinationColumn->addWidget(destination);
    destinationColumn->addWidget(ExportDirList, 1);
    destinationColumn->addWidget(ExportFileList, 1);
    destinationColumn->addWidget(ExportFileFilter);

    // Format group.
    GroupFormat = Named(new QGroupBox("Format", page), "GroupFormat");
    RadioColumns = Named(new QRadioButton("Culumns", GroupFormat), "RadioColumns");
    RadioLines = Named(new QRadioButton("Lines", GroupFormat), "RadioLines");
    SeparatorCombo = Named(new QComboBox(GroupFormat), "SeparatorCombo");
    SeparatorCombo->setEditable(true);
    SeparatorCombo->setInsertPolicy(QComboBox::NoInsert);
    SeparatorCombo->addItems({";", ",", "<TAB>"});
    SeparatorCombo->setFont(bold);
    auto* separatorLabel = new QLabel("Separator", GroupFormat);
    separatorLabel->setFont(bold);
    CheckFieldnames = Named(new QCheckBox("Fieldnames", GroupFormat), "CheckFieldnames");
    CheckFieldnames->setLayoutDirection(Qt::RightToLeft);
    CheckFieldnames->setToolTip("at first Line");
    auto* format = new QGridLayout(GroupFormat);
    format->addWidget(RadioColumns, 0, 0, 1, 2);
    format->addWidget(separatorLabel, 1, 0);
    format->addWidget(SeparatorCombo, 1, 1);
    format->addWidget(RadioLines, 2, 0, 1, 2);
    format->addWidget(CheckFieldnames, 3, 0, 1, 2, Qt::AlignLeft);
    // The migration formats go below the two layouts, so those keep their places.
    RadioMigration = Named(new QRadioButton("Migration", GroupFormat), "RadioMigration");
    MigrationFormatCombo = Named(new QComboBox(GroupFormat), "MigrationFormatCombo");
    MigrationFormatCombo->addItems({"CSV", "JSON Lines", "SQL"});
    MigrationSeparatorCombo = Named(new QComboBox(GroupFormat), "MigrationSeparatorCombo");
    MigrationSeparatorCombo->addItems({",", ";", "<TAB>"});
    MigrationEncodingCombo = Named(new QComboBox(GroupFormat), "MigrationEncodingCombo");
    MigrationEncodingCombo->setEditable(true);
    MigrationEncodingCombo->setInsertPolicy(QComboBox::NoInsert);
    MigrationEncodingCombo->addItems({"utf-8", "utf-8-bom", "1252", "850", "437"});
    MigrationEncodingCombo->setToolTip("utf-8, utf-8-bom or a code page number");
    MigrationBlobsCombo = Named(new QComboBox(GroupFormat), "MigrationBlobsCombo");
    MigrationBlobsCombo->addItems({"files", "inline"});
    MigrationBlobsCombo->setToolTip(
        "binary values as files in a folder beside the output, or base64 in the cell");
    SqlDialectCombo = Named(new QComboBox(GroupFormat), "SqlDialectCombo");
    SqlDialectCombo->addItems({"sqlite", "postgresql"});
    format->addWidget(RadioMigration, 4, 0, 1, 2);
    int migrationRow = 5;
    for (auto [text, control] : {std::pair<const char*, QComboBox*>{"Format", MigrationFormatCombo},
                                 {"Separator", MigrationSeparatorCombo},
                                 {"Encoding", MigrationEncodingCombo},
                                 {"Blobs", MigrationBlobsCombo},
                                 {"Dialect", SqlDialectCombo}}) {
        format->addWidget(new QLabel(text, GroupFormat), migrationRow, 0);
        format->addWidget(control, migrationRow, 1);
        ++migrationRow;
    }
    format->setRowStretch(migrationRow, 1);

    // Index and range.
    IndexCombo = Named(new QComboBox(page), "IndexCombo");
    IndexCombo->setEditable(true);
    IndexCombo->setInsertPolicy(QComboBox::NoInsert);
    auto* indexLabel = new QLabel("Index", page);
    LRangeActive = Named(new QLabel(page), "LRangeActive");
    LRangeActive->setFont(bold);
    QPalette red = LRangeActive->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LRangeActive->setPalette(red);
    GroupRange = Named(new QGroupBox("Range", page), "GroupRange");
    EditVon1 = Named(new QLineEdit(GroupRange), "EditVon1");
    EditVon2 = Named(new QLineEdit(GroupRange), "EditVon2");
    EditBis1 = Named(new QLineEdit(GroupRange), "EditBis1");
    EditBis2 = Named(new QLineEdit(GroupRange), "EditBis2");
    auto* range = new QGridLayout(GroupRange);
    range->addWidget(new QLabel("From", GroupRange), 0, 0);
    range->addWidget(EditVon1, 0, 1);
    range->addWidget(EditVon2, 0, 2);
    range->addWidget(new QLabel("To", GroupRange), 1, 0);
    range->addWidget(EditBis1, 1, 1);
    range->addWidget(EditBis2, 1, 2);
    // The range texts are shown, never typed: they change only through the range operations.
    for (QLineEdit* edit : {EditVon1, EditVon2, EditBis1, EditBis2}) {
        edit->setEnabled(false);
        SetInputColour(edit, false);
    }
    BtnRangeSel = Named(new QPushButton("Select &Range", page), "BtnRangeSel");
    BtnRangeCancel = Named(new QPushButton("&Cancel Range", page), "BtnRangeCancel");
    BtnStartExport = Named(new QPushButton("&Start Export", page), "BtnStartExport");

    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(indexLabel);
    indexRow->addWidget(IndexCombo, 1);
    auto* rangeButtons = new QHBoxLayout;
    rangeButtons->addWidget(BtnRangeSel);
    rangeButtons->addWidget(BtnRangeCancel);
    auto* rangeColumn = new QVBoxLayout;
    rangeColumn->addLayout(indexRow);
    rangeColumn->addWidget(LRangeActive);
    rangeColumn->addWidget(GroupRange);
    rangeColumn->addLayout(rangeButtons);
    rangeColumn->addStretch(1);
    rangeColumn->addWidget(BtnStartExport, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(destinationColumn, 3);
    layout->addWidget(GroupFormat, 2);
    layout->addLayout(rangeColumn, 3);
    return page;
}

void TMainForm::CreateMenu()
{
    File1 = Named(menuBar()->addMenu("&File"), "File1");
    // The blanks widen the menu.
    New1 = Named(File1->addAction(QString("&New") + QString(19, ' ')), "New1");
    Open1 = Named(File1->addAction("&Open"), "Open1");
    Save1 = Named(File1->addAction("&Save"), "Save1");
    Browse1 = Named(File1->addAction("&Browse..."), "Browse1");
    Browse1->setEnabled(false);
    // Enabled while a table is open.
    connect(File1, &QMenu::aboutToShow, this, [this] { Browse1->setEnabled(TExport.Active()); });
    File1->addSeparator();
    Beenden1 = Named(File1->addAction("&Exit"), "Beenden1");
    Help1 = Named(menuBar()->addMenu("&Help"), "Help1");
    Info1 = Named(Help1->addAction("&Info"), "Info1");
}

void TMainForm::ConnectHandlers()
{
    using platform::GuardedSlot;
    auto guarded = [this](void (TMainForm::*handler)()) {
        return [this, handler] { GuardedSlot([this, handler] { (this->*handler)(); }); };
    };
    connect(DirList, &DirectoryListBox::Changed, this, guarded(&TMainForm::DirListChange));
    connect(FileList, &FileListBox::Changed, this, guarded(&TMainForm::FileListChange));
    connect(ExportDirList, &DirectoryListBox::Changed, this, guarded(&TMainForm::ExportDirListChange));
    connect(ExportFileList, &FileListBox::Changed, this, guarded(&TMainForm::ExportFileListChange));
    connect(MigrationFormatCombo, &QComboBox::currentIndexChanged, this,
            guarded(&TMainForm::MigrationFormatChange));
    // Only the user's changes: picking an entry or typing.
    connect(IndexCombo, &QComboBox::textActivated, this, guarded(&TMainForm::IndexComboChange));
    connect(IndexCombo->lineEdit(), &QLineEdit::textEdited, this, guarded(&TMainForm::IndexComboChange));
    // What the user clicks: the buttons and the menu items.
    const std::pair<QObject*, void (TMainForm::*)()> clicks[] = {
        {RadioColumns, &TMainForm::RadioColumnsClick},
        {RadioLines, &TMainForm::RadioLinesClick},
        {RadioMigration, &TMainForm::RadioMigrationClick},
        {BtnRangeSel, &TMainForm::BtnRangeSelClick},
        {BtnRangeCancel, &TMainForm::BtnRangeCancelClick},
        {BtnStartExport, &TMainForm::BtnStartExportClick},
        {New1, &TMainForm::New1Click},
        {Open1, &TMainForm::Open1Click},
        {Save1, &TMainForm::Save1Click},
        {Browse1, &TMainForm::Browse1Click},
        {Beenden1, &TMainForm::Beenden1Click},
        {Info1, &TMainForm::Info1Click},
    };
    for (const auto& [sender, handler] : clicks) {
        if (auto* item = qobject_cast<QAction*>(sender))
            connect(item, &QAction::triggered, this, guarded(handler));
        else
            connect(qobject_cast<QAbstractButton*>(sender), &QAbstractButton::clicked, this,
                    guarded(handler));
    }
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The start-up steps run when the window first appears, not when it comes back after a run.
    if (m_shown)
        return;
    m_shown = true;
    platform::FitIntoScreen(*this);
    platform::GuardedSlot([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A run holds the table and the grid until its closing steps; the window closes after it, as the
    // progress dialog does.
    if (m_exportRunning) {
        event->ignore();
        return;
    }
    platform::GuardedSlot([this] { FormClose(); });
    // The browse windows go with the main window.
    for (TBrowseForm* browse : findChildren<TBrowseForm*>(Qt::FindDirectChildrenOnly))
        browse->close();
    event->accept();
}

void TMainForm::Browse1Click()
{
    if (!TExport.Active())
        return;
    QDir().mkpath(m_userDirs.dataDir);
    auto* browse =
        new TBrowseForm(TExport, components::ui::TDBSearchBar::ListIniFileName().toStdString(), this);
    browse->show();
}

void TMainForm::FormShow()
{
    FieldList->Grid().WriteTitles();
    FieldList->setColumnWidth(0, 40);
    FieldList->setColumnWidth(1, 135);
    ResetExportSet();
    if (ReadSettings()) {
        DirListChange();
        FileListChange();
    }
}

void TMainForm::FormClose()
{
    TExport.Close();
    WriteSettings();
}

bool TMainForm::ReadSettings()
{
    // A refused directory or file raises out of here, past the refresh of the source selection in FormShow,
    // to the general error handler; the keys after it keep the values the window has.
    MainFormPersistence(*this, m_fileSelect).ReadSettings(ConfigPath());
    return true;
}

void TMainForm::WriteSettings()
{
    // The configuration directory of a new user may not exist yet; the settings file is created by the
    // first write, and the directory with it.
    if (!m_userDirs.configDir.isEmpty())
        QDir().mkpath(m_userDirs.configDir);
    MainFormPersistence(*this, m_fileSelect).WriteSettings(ConfigPath());
}

std::filesystem::path TMainForm::ConfigPath() const
{
    return std::filesystem::path(m_userDirs.configDir.toStdString());
}

void TMainForm::ResetExportSet()
{
    TExport.Close();
    SetExportSetName(kNoName);
    RadioColumns->setChecked(true);
    RadioLines->setChecked(false);
    SeparatorCombo->setEditText(";");
    MigrationFormatCombo->setCurrentIndex(0);
    MigrationSeparatorCombo->setCurrentIndex(0);
    MigrationEncodingCombo->setCurrentIndex(0);
    MigrationBlobsCombo->setCurrentIndex(0);
    SqlDialectCombo->setCurrentIndex(0);
    EditDescription->clear();
    DirListChange();
    UpdateFormatControls();
    IndexCombo->clear();
    IndexCombo->setEditText(QString());
    IndexCombo->setEnabled(false);
    ResetRange();
}

void TMainForm::SetExportSetName(const std::string& name)
{
    m_exportSetName = name;
    setWindowTitle(QString("Tabwell ") + QString::fromStdString(m_exportSetName));
}

void TMainForm::ShowTablePath(const QString& path)
{
    LTable->setText(path);
    LDBName->setText(NamePart(path));
}

void TMainForm::DirListChange()
{
    ShowTablePath(DirList->Directory());
    BtnRangeSel->setEnabled(false);
    BtnStartExport->setEnabled(false);
    TExport.Close();
    ClearFieldList();
}

void TMainForm::FileListChange()
{
    const QString name = FileList->SelectedName();
    if (FileList->count() == 0 || name.isEmpty())
        return;
    const std::string path =
        platform::AddPathSeparator(DirList->Directory().toStdString(), kNoCut) + name.toStdString();
    LoadSourceTable(path);
}

void TMainForm::ClearFieldList()
{
    FieldList->ClearFieldList();
}

void TMainForm::LoadSourceTable(const std::string& path)
{
    ShowTablePath(QString::fromStdString(path));
    ClearFieldList();
    TExport.Close();
    TExport.SetTableName(path);
    TExport.SetIndexName(std::string());
    IndexCombo->setEditText(QString());
    IndexCombo->clear();
    IndexCombo->setEnabled(false);

    try {
        TExport.Open();
    } catch (...) {
        // A table that cannot be opened is passed over without a word: the grid and the index chooser stay
        // empty and the buttons keep their state. The range of the table before goes with it.
        ResetRange();
        return;
    }
    FieldList->Grid().LoadFromTable(TExport);

    {
        ResetRange();
        std::vector<std::string> names;
        TExport.GetIndexNames(names);
        // An index that carries the name of a field is not offered.
        for (const std::string& indexName : names) {
            const std::string upperIndex = platform::UpperAscii(indexName);
            bool namesField = false;
            for (int p = 0; p < TExport.FieldCount() && !namesField; ++p)
                namesField = platform::UpperAscii(TExport.Fields(p).FieldName()) == upperIndex;
            if (!namesField)
                IndexCombo->addItem(QString::fromStdString(indexName));
        }
        if (IndexCombo->count() > 0)
            IndexCombo->setCurrentIndex(0);
        else
            IndexCombo->setEditText(QString());
        TExport.SetIndexName(IndexCombo->currentText().toStdString());
        if (!IndexCombo->currentText().isEmpty())
            IndexCombo->setEnabled(true);
    }

    TExport.Close();
    OpenSourceTable(LTable->text().toStdString());
}

void TMainForm::OpenSourceTable(const std::string& path)
{
    BtnRangeSel->setEnabled(false);
    BtnStartExport->setEnabled(false);
    try {
        TExport.Close();
        TExport.SetTableName(path);
        TExport.Open();
        TExport.SetIndexName(IndexCombo->currentText().toStdString());
        if (!TExport.IndexName().empty())
            BtnRangeSel->setEnabled(true);
        BtnStartExport->setEnabled(true);
    } catch (...) {
        // Refused table or index: no message, the buttons stay as they are at this point.
    }
}

void TMainForm::UpdateFormatControls()
{
    const bool columns = RadioColumns->isChecked();
    SeparatorCombo->setEnabled(columns);
    SetInputColour(SeparatorCombo, columns);
    // Each migration option is open only where the chosen format reads it; the field-name box is the CSV
    // header line as well.
    const bool migration = RadioMigration->isChecked();
    const int format = MigrationFormatCombo->currentIndex();
    const bool csv = migration && format == 0;
    const bool sql = migration && format == 2;
    CheckFieldnames->setEnabled(columns || csv);
    MigrationFormatCombo->setEnabled(migration);
    MigrationSeparatorCombo->setEnabled(csv);
    MigrationEncodingCombo->setEnabled(csv || sql);
    MigrationBlobsCombo->setEnabled(migration && !sql);
    SqlDialectCombo->setEnabled(sql);
    for (QComboBox* combo : {MigrationFormatCombo, MigrationSeparatorCombo, MigrationEncodingCombo,
                             MigrationBlobsCombo, SqlDialectCombo})
        SetInputColour(combo, combo->isEnabled());
}

std::optional<exporting::MigrationOptions> TMainForm::MigrationChoice() const
{
    if (!RadioMigration->isChecked())
        return std::nullopt;
    exporting::MigrationOptions options;
    const exporting::MigrationFormat formats[] = {exporting::MigrationFormat::Csv,
                                                  exporting::MigrationFormat::JsonLines,
                                                  exporting::MigrationFormat::Sql};
    options.format = formats[std::clamp(MigrationFormatCombo->currentIndex(), 0, 2)];
    options.separator = MigrationSeparatorCombo->currentText().toStdString();
    options.header = CheckFieldnames->isChecked();
    if (!exporting::MigrationEncodingFromName(MigrationEncodingCombo->currentText().trimmed().toStdString(),
                                              options.encoding))
        throw Error("Encoding " + MigrationEncodingCombo->currentText().toStdString() +
                    " is none of utf-8, utf-8-bom or a code page number");
    exporting::BlobPlacementFromName(MigrationBlobsCombo->currentText().toStdString(), options.blobs);
    exporting::SqlDialectFromName(SqlDialectCombo->currentText().toStdString(), options.dialect);
    return options;
}

void TMainForm::SetMigrationChoice(const std::optional<exporting::MigrationOptions>& choice)
{
    if (!choice) {
        // Clearing the one button leaves the two layouts as they are, which the exclusive group would refuse.
        RadioMigration->setAutoExclusive(false);
        RadioMigration->setChecked(false);
        RadioMigration->setAutoExclusive(true);
        UpdateFormatControls();
        return;
    }
    RadioMigration->setChecked(true);
    MigrationFormatCombo->setCurrentIndex(static_cast<int>(choice->format));
    MigrationSeparatorCombo->setCurrentText(QString::fromStdString(choice->separator));
    MigrationEncodingCombo->setCurrentText(
        QString::fromStdString(exporting::MigrationEncodingName(choice->encoding)));
    MigrationBlobsCombo->setCurrentText(
        QString::fromStdString(std::string(exporting::BlobPlacementName(choice->blobs))));
    SqlDialectCombo->setCurrentText(
        QString::fromStdString(std::string(exporting::SqlDialectName(choice->dialect))));
    UpdateFormatControls();
}

void TMainForm::RadioMigrationClick()
{
    UpdateFormatControls();
}

void TMainForm::MigrationFormatChange()
{
    UpdateFormatControls();
}

void TMainForm::RadioColumnsClick()
{
    UpdateFormatControls();
}

void TMainForm::RadioLinesClick()
{
    UpdateFormatControls();
}

void TMainForm::ExportDirListChange()
{
    EditDestination->setText(ExportDirList->Directory());
}

void TMainForm::ExportFileListChange()
{
    const QString name = ExportFileList->SelectedName();
    if (ExportFileList->count() == 0 || name.isEmpty())
        return;
    EditDestination->setText(
        QString::fromStdString(platform::AddPathSeparator(ExportDirList->Directory().toStdString(), kNoCut)) +
        name);
}

void TMainForm::SetRangeActive(bool value)
{
    m_rangeActive = value;
    LRangeActive->setText(value ? kRangeActiveText : "");
    LRangeActive->repaint();
}

void TMainForm::ResetRange()
{
    // The range texts and the table go together: whatever range the open table carries is taken off too.
    if (TExport.Active())
        TExport.CancelRange();
    for (QLineEdit* edit : {EditVon1, EditVon2, EditBis1, EditBis2})
        edit->clear();
    SetRangeActive(false);
}

filter::ExportRange TMainForm::CurrentRange() const
{
    filter::ExportRange range;
    range.active = m_rangeActive;
    range.begin1 = EditVon1->text().toStdString();
    range.begin2 = EditVon2->text().toStdString();
    range.end1 = EditBis1->text().toStdString();
    range.end2 = EditBis2->text().toStdString();
    return range;
}

void TMainForm::IndexComboChange()
{
    IndexCombo->setEnabled(true);
    TExport.SetIndexName(IndexCombo->currentText().toStdString());
    ResetRange();
    if (IndexCombo->currentText().isEmpty())
        IndexCombo->setEnabled(false);
}

void TMainForm::BtnRangeSelClick()
{
    if (TExport.IndexName().empty())
        return;
    filter::SetFilterMessages(&m_messages);
    if (!m_userDirs.dataDir.isEmpty())
        filter::SetFilterMemoryDirectory(m_userDirs.dataDir.toStdString());
    const int16_t result =
        filter::UserFilter("Export Selection", &TExport, TExport.IndexName().c_str(), true, nullptr, nullptr);
    {
        // The dialog may have switched the index; the chooser follows without counting as the user's change.
        const QSignalBlocker blocker(IndexCombo);
        IndexCombo->setCurrentText(QString::fromStdString(TExport.IndexName()));
    }
    if (result != filter::kFilterConfirmed)
        return;
    filter::ExportRange range = CurrentRange();
    filter::TakeRangeTexts(TExport, range);
    EditVon1->setText(QString::fromStdString(range.begin1));
    EditVon2->setText(QString::fromStdString(range.begin2));
    EditBis1->setText(QString::fromStdString(range.end1));
    EditBis2->setText(QString::fromStdString(range.end2));
    SetRangeActive(true);
}

void TMainForm::BtnRangeCancelClick()
{
    ResetRange();
}

void TMainForm::BtnStartExportClick()
{
    exporting::ExportOptions options;
    options.destination = EditDestination->text().toStdString();
    if (RadioColumns->isChecked())
        options.layout = exporting::ExportLayout::Columns;
    else if (RadioLines->isChecked())
        options.layout = exporting::ExportLayout::Lines;
    else
        options.layout = exporting::ExportLayout::None;
    options.separator = SeparatorCombo->currentText().toStdString();
    options.fieldNames = CheckFieldnames->isChecked();
    if (const std::optional<exporting::MigrationOptions> migration = MigrationChoice()) {
        options.layout = exporting::ExportLayout::Migration;
        options.migration = *migration;
    }
    options.exportSetPath = m_exportSetPath;

    // Whatever the end of the run, the window comes back enabled and may be closed again.
    struct EnableAgain
    {
        TMainForm* form;
        ~EnableAgain()
        {
            form->m_exportRunning = false;
            form->setEnabled(true);
        }
    } enableAgain{this};
    m_exportRunning = true;

    exporting::ExportRun run(FieldList->Grid(), TExport, m_messages, m_status);
    // The same range step as export sets and the command line, so the window exports the same records.
    run.applyExportRange = [this](data::Table& table) { filter::ApplyExportRange(table, CurrentRange()); };
    run.cancelExportRange = [](data::Table& table) { table.CancelRange(); };
    run.namesWriteFailures = true;
    m_status.SetRunWindow(this);
    const exporting::ExportResult result = run.Run(options);
    // What a migration format had to change is told once the output is complete.
    if (result.status == exporting::ExportStatus::Finished && !result.warningSummary.empty())
        m_messages.Information("Export finished with " + result.warningSummary + ".");
}

void TMainForm::New1Click()
{
    MainFormPersistence(*this, m_fileSelect).New1Click();
}

void TMainForm::Open1Click()
{
    // A stored directory, file or index name the window refuses passes on to the general error handler.
    MainFormPersistence(*this, m_fileSelect).Open1Click();
}

void TMainForm::Save1Click()
{
    MainFormPersistence(*this, m_fileSelect).Save1Click(m_messages);
}

void TMainForm::Beenden1Click()
{
    close();
}

void TMainForm::Info1Click()
{
    m_info.exec();
}

} // namespace tabwell::app
