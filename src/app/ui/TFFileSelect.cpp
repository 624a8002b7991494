/*
 * Builds a modal chooser in which a directory list drives a file list, and the file list drives a
 * name edit. The edit is the single source of the result: SetName returns its text and SetPath
 * joins that text to the current directory, so both stay readable after the dialog closes. A
 * caller runs PrepareOpen or PrepareSave first, then Execute, and reads the result only when
 * Execute returns true.
 */
#include "app/ui/TFFileSelect.h"

#include "app/ExportSetFile.h"
#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ScreenFit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tabwell::app {

namespace {

// Hands the widget back with its own type, so creating, naming and storing it fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

TFFileSelect::TFFileSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName("FFileSelect");
    setWindowTitle(kOpenCaption);
    resize(350, 270);

    Label1 = Named(new platform::ElidedLabel(this), "Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    DirList = Named(new DirectoryListBox(this), "DirList");
    FileList = Named(new FileListBox(this), "FileList");
    FileList->SetMask(ExportSetFile::kMask);
    DirList->SetFileList(FileList);
    Edit1 = Named(new QLineEdit(ExportSetFile::kMask, this), "Edit1");
    BitBtn1 = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this), "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", this),
                    "BitBtn2");
    auto* line = Named(new QFrame(this), "Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* left = new QVBoxLayout;
    left->addWidget(Edit1);
    left->addWidget(FileList, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(Label1);
    right->addWidget(DirList, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
    // The connections below do not exist yet, so the starting directory is put into the label by
    // hand.
    Label1->setText(DirList->Directory());

    // Everything typed into the name is turned into capitals.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end, so it is saved and restored: typing "b" between "A"
        // and "C" gives "ABC" with the cursor still after "B". setText does not emit textEdited,
        // so this handler does not call itself.
        const int cursor = Edit1->cursorPosition();
        Edit1->setText(text.toUpper());
        Edit1->setCursorPosition(cursor);
    });
    connect(DirList, &DirectoryListBox::Changed, this, [this] {
        Label1->setText(DirList->Directory());
        FileListChange(); // the file list has been read again
    });
    connect(FileList, &FileListBox::Changed, this, &TFFileSelect::FileListChange);
    connect(FileList, &QListWidget::itemDoubleClicked, this, &TFFileSelect::FileListDblClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFFileSelect::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFFileSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::FitIntoScreen(*this);
}

void TFFileSelect::Refresh()
{
    DirList->Update();
    FileList->Update();
    // Label and edit are set here directly, without relying on a Changed signal from the lists.
    Label1->setText(DirList->Directory());
    FileListChange();
}

void TFFileSelect::PrepareSave(const std::string& setName)
{
    setWindowTitle(kSaveCaption);
    // Existing sets appear pale while a name is chosen to save under.
    QPalette palette = FileList->palette();
    palette.setColor(QPalette::Text, palette.color(QPalette::Button));
    FileList->setPalette(palette);
    // Refresh puts the mask into the edit, so the set's name has to be written after it.
    Refresh();
    Edit1->setText(QString::fromStdString(setName));
}

void TFFileSelect::PrepareOpen()
{
    setWindowTitle(kOpenCaption);
    QPalette palette = FileList->palette();
    // The same list widget serves both modes, so the pale text of an earlier save has to be undone
    // here.
    palette.setColor(QPalette::Text, Qt::black);
    FileList->setPalette(palette);
    Refresh();
}

bool TFFileSelect::Execute()
{
    Edit1->setFocus();
    return exec() == QDialog::Accepted;
}

std::string TFFileSelect::SetName() const
{
    return Edit1->text().toStdString();
}

std::string TFFileSelect::SetPath() const
{
    return ExportSetFile::PathFor(DirList->Directory().toStdString(), SetName());
}

void TFFileSelect::BitBtn1Click()
{
    if (!ExportSetFile::AcceptsName(SetName())) {
        Edit1->setFocus();
        return;
    }
    accept();
}

void TFFileSelect::FileListDblClick()
{
    // Takes the selected name again, replacing anything typed over it since the selection.
    if (FileList->ItemIndex() >= 0)
        FileListChange();
    accept();
}

void TFFileSelect::FileListChange()
{
    const QString name = FileList->SelectedName();
    // With nothing selected the edit shows "*.EXP", which BitBtn1Click refuses because of the "*".
    // A selected name keeps its case, since setText bypasses the capitals handler.
    Edit1->setText(name.isEmpty() ? FileList->Mask() : name);
}

} // namespace tabwell::app
