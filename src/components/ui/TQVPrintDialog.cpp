/*
 * Builds the print dialog at fixed coordinates and turns the user's choices into public fields and
 * settings of the caller's printer. The constructor ends in FormCreate, which takes the starting
 * state from the printer, and the setters keep each field and its control in step. OK runs
 * BtnOKClick, which stores and checks the page range and may ask for a PDF file; the dialog is
 * accepted only if m_okResult is still true afterwards. m_proposedFile marks a file name the
 * dialog made up itself, which follows the page title until the set-up or the file chooser settles
 * it.
 */
#include "components/ui/TQVPrintDialog.h"

#include "platform/Convert.h"
#include "platform/MessageService.h"
#include "platform/ui/FormLook.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/ScreenFit.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>

namespace tabwell::components::ui {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, h);
    return label;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    radio->setGeometry(x, y, w, h);
    return radio;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w, int h, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, w, h);
    edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, 70, 24);
    return button;
}

// A group box at the dialog's left with two radio buttons, one under the other, that exclude each other.
struct RadioPair
{
    QGroupBox* box;
    QRadioButton* first;
    QRadioButton* second;
};

// The radio buttons are children of the box, so their positions count from its corner, while the
// button group belongs to `owner` and is freed with it.
RadioPair MakeRadioPair(QWidget* owner, const char* name, const QString& title, int y, const char* firstName,
                        const QString& firstText, const char* secondName, const QString& secondText)
{
    auto* box = new QGroupBox(title, owner);
    box->setObjectName(name);
    box->setGeometry(12, y, 129, 63);
    const RadioPair pair{box, MakeRadio(box, firstName, firstText, 8, 18, 117, 17),
                         MakeRadio(box, secondName, secondText, 8, 38, 117, 17)};
    auto* group = new QButtonGroup(owner);
    group->addButton(pair.first);
    group->addButton(pair.second);
    return pair;
}

QFrame* MakeBevel(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setGeometry(x, y, w, h);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

QString DocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return folder;
}

// A file name made of a page title: characters a file name cannot hold become "_".
QString PdfNameFor(const QString& title)
{
    // For example, "Kunden/Orte: A" becomes "Kunden_Orte_ A.pdf"; control characters such as a tab
    // inside the title are replaced too.
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c == '/' || c == '\\' || c == ':' || c < QChar(32))
            c = '_';
    // An empty title gives "Liste.pdf" and ".neu" gives "Liste.neu.pdf", so the name does not
    // start with a dot, which would hide the file on Unix-like systems.
    if (name.isEmpty() || name.startsWith('.'))
        name.prepend("Liste");
    return name + ".pdf";
}

} // namespace

// The printer and the message service are held by reference and must outlive the dialog.
TQVPrintDialog::TQVPrintDialog(QPrinter& printer, platform::MessageService& messages, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_printer(printer), m_messages(messages)
{
    setObjectName("QVPrintDialog");
    setWindowTitle("Listendruck");
    setFixedSize(378, 326);
    platform::ApplyFormLook(*this);

    Bevel1 = MakeBevel(this, "Bevel1", 8, 34, 233, 225);
    Bevel2 = MakeBevel(this, "Bevel2", 268, 34, 85, 107);

    Label1 = MakeLabel(this, "Label1", "Drucker", 12, 12, 49, 14);
    LDrucker = MakeLabel(this, "LDrucker", QString(), 68, 12, 289, 14);
    QFont bold = LDrucker->font();
    bold.setBold(true);
    LDrucker->setFont(bold);

    const RadioPair start = MakeRadioPair(this, "RadioDruckAb", "Druck ab", 40, "RadioDruckAbStart",
                                          "Tabellenanfang", "RadioDruckAbCurrent", "aktueller Position");
    RadioDruckAb = start.box;
    RadioDruckAbStart = start.first;
    RadioDruckAbCurrent = start.second;

    const RadioPair orientation =
        MakeRadioPair(this, "RadioOrientation", "Format", 108, "RadioOrientationPortrait", "Hoch",
                      "RadioOrientationLandscape", "Quer");
    RadioOrientation = orientation.box;
    RadioOrientationPortrait = orientation.first;
    RadioOrientationLandscape = orientation.second;

    RadioAlles = MakeRadio(this, "RadioAlles", "Alles", 20, 198, 61, 17);

    GroupBoxBereich = new QGroupBox("Druckbereich", this);
    GroupBoxBereich->setObjectName("GroupBoxBereich");
    GroupBoxBereich->setGeometry(12, 176, 221, 75);

    RadioSeiten = MakeRadio(this, "RadioSeiten", "Seiten", 20, 222, 57, 17);

    // The edits are children of the group box and count from its corner: y 44 in a box at 176 is
    // 220 on the form, level with RadioSeiten at 222.
    EditVon = MakeEdit(GroupBoxBereich, "EditVon", 96, 44, 41, 21, 3);
    LBis = MakeLabel(GroupBoxBereich, "LBis", "bis", 144, 48, 25, 17);
    EditBis = MakeEdit(GroupBoxBereich, "EditBis", 168, 44, 41, 21, 3);

    // The two range buttons belong to the form, lie over the group box and exclude each other.
    RadioAlles->raise();
    RadioSeiten->raise();
    auto* range = new QButtonGroup(this);
    range->addButton(RadioAlles);
    range->addButton(RadioSeiten);

    BtnDrucker = MakeButton(this, "BtnDrucker", "&Drucker", 276, 106);
    BtnCancel = MakeButton(this, "BtnCancel", "&Abbruch", 276, 74);
    BtnOK = MakeButton(this, "BtnOK", "&OK", 276, 44);
    BtnOK->setDefault(true);

    Label2 = MakeLabel(this, "Label2", "Seitenüberschrift", 12, 273, 85, 14);
    EditPageHeader = MakeEdit(this, "EditPageHeader", 108, 266, 249, 21, 200);

    // The tab order is the order of the controls.
    QWidget::setTabOrder(RadioDruckAbStart, RadioOrientationPortrait);
    QWidget::setTabOrder(RadioOrientationPortrait, RadioAlles);
    QWidget::setTabOrder(RadioAlles, RadioSeiten);
    QWidget::setTabOrder(RadioSeiten, EditVon);
    QWidget::setTabOrder(EditVon, EditBis);
    QWidget::setTabOrder(EditBis, BtnDrucker);
    QWidget::setTabOrder(BtnDrucker, BtnCancel);
    QWidget::setTabOrder(BtnCancel, BtnOK);
    QWidget::setTabOrder(BtnOK, EditPageHeader);

    // Wraps a handler so that a click runs it inside GuardedSlot. The member pointer is captured
    // by value, because the returned lambda outlives this call.
    auto guarded = [this](void (TQVPrintDialog::*slot)()) {
        return [this, slot] { platform::GuardedSlot([this, slot] { (this->*slot)(); }); };
    };
    // The handlers hang on clicked, which setChecked does not send, so the setters can check a
    // button without calling the handlers again.
    connect(RadioDruckAbStart, &QRadioButton::clicked, this, guarded(&TQVPrintDialog::RadioDruckAbClick));
    connect(RadioDruckAbCurrent, &QRadioButton::clicked, this, guarded(&TQVPrintDialog::RadioDruckAbClick));
    connect(RadioOrientationPortrait, &QRadioButton::clicked, this,
            guarded(&TQVPrintDialog::RadioOrientationClick));
    connect(RadioOrientationLandscape, &QRadioButton::clicked, this,
            guarded(&TQVPrintDialog::RadioOrientationClick));
    connect(RadioAlles, &QRadioButton::clicked, this, guarded(&TQVPrintDialog::RadioAllesClick));
    connect(RadioSeiten, &QRadioButton::clicked, this, guarded(&TQVPrintDialog::RadioSeitenClick));
    connect(BtnDrucker, &QPushButton::clicked, this, guarded(&TQVPrintDialog::BtnDruckerClick));
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        // An OK button: the result is OK before its click runs, which may take it back.
        m_okResult = true;
        // The flag is cleared before the exception goes on to GuardedSlot, because the test below
        // looks at the flag alone and a failed check must not close the dialog as accepted.
        platform::GuardedSlot([this] {
            try {
                BtnOKClick();
            } catch (...) {
                m_okResult = false;
                throw;
            }
        });
        if (m_okResult)
            accept();
    });

    // Comes last, since it works on controls that must exist by then.
    FormCreate();
}

void TQVPrintDialog::FormCreate()
{
    RadioAlles->setChecked(false);
    RadioSeiten->setChecked(true);
    RadioSeiten->setFocus();
    SetFromTableStart(false);
    // With no printer installed and no file name set by the caller, the output becomes "Liste.pdf"
    // in the documents folder. The name counts as a proposal, so SetPageHeader may still replace
    // it.
    if (QPrinterInfo::availablePrinters().isEmpty() && m_printer.outputFileName().isEmpty()) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(QDir(DocumentsFolder()).filePath(PdfNameFor(QString())));
        m_proposedFile = true;
    }
    // The printer's own orientation is read first, so opening the dialog does not change it;
    // SetLandscape then writes the same value back and checks the matching button.
    SetLandscape(m_printer.pageLayout().orientation() == QPageLayout::Landscape);
    ShowPrinter();
}

bool TQVPrintDialog::PrintsToFile() const
{
    return !m_printer.outputFileName().isEmpty();
}

// Shows the bare file name with the full path as tool tip, or else the printer's name with the
// tool tip emptied, so that no old path stays behind. It must run after a change of printer or
// output file, as the label does not follow by itself.
void TQVPrintDialog::ShowPrinter()
{
    if (PrintsToFile()) {
        LDrucker->setText("PDF-Datei: " + QFileInfo(m_printer.outputFileName()).fileName());
        LDrucker->setToolTip(m_printer.outputFileName());
    } else {
        LDrucker->setText(m_printer.printerName());
        LDrucker->setToolTip(QString());
    }
}

void TQVPrintDialog::SetPageHeader(const QString& text)
{
    PageHeader = text;
    EditPageHeader->setText(text);
    // Only a proposed name follows the title, such as "Kunden" giving "Kunden.pdf"; a name the
    // user chose or the caller set stays.
    if (m_proposedFile) {
        m_printer.setOutputFileName(QDir(DocumentsFolder()).filePath(PdfNameFor(text)));
        ShowPrinter();
    }
}

void TQVPrintDialog::SetFromTableStart(bool fromStart)
{
    FromTableStart = fromStart;
    (fromStart ? RadioDruckAbStart : RadioDruckAbCurrent)->setChecked(true);
}

void TQVPrintDialog::SetLandscape(bool landscape)
{
    Landscape = landscape;
    m_printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    (landscape ? RadioOrientationLandscape : RadioOrientationPortrait)->setChecked(true);
}

// Either shows `value` in an enabled edit, or empties and disables it without using `value`.
// FirstPage and LastPage are not touched here, so the stored numbers survive while the edits are
// empty.
void TQVPrintDialog::SetPageEdit(QLineEdit* edit, int value, bool enable)
{
    QPalette palette = edit->palette();
    if (enable) {
        edit->setText(QString::number(value));
        edit->setEnabled(true);
    } else {
        edit->clear();
        edit->setEnabled(false);
    }
    // The colours come from the form: the edit's own Base is the one set here last time.
    const QColor colour =
        QWidget::palette().color(QPalette::Active, enable ? QPalette::Base : QPalette::Button);
    palette.setColor(QPalette::Active, QPalette::Base, colour);
    palette.setColor(QPalette::Inactive, QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    edit->setPalette(palette);
}

void TQVPrintDialog::SetFirstPage(int value)
{
    FirstPage = value;
    SetPageEdit(EditVon, value, true);
}

void TQVPrintDialog::SetLastPage(int value)
{
    LastPage = value;
    SetPageEdit(EditBis, value, true);
}

void TQVPrintDialog::RadioDruckAbClick()
{
    SetFromTableStart(RadioDruckAbStart->isChecked());
}

void TQVPrintDialog::RadioOrientationClick()
{
    SetLandscape(RadioOrientationLandscape->isChecked());
}

// Empties the edits but leaves the page fields alone, so RadioSeitenClick can bring back the
// numbers last stored, for example 2 and 7. BtnOKClick stores the full range if Alles is still
// chosen.
void TQVPrintDialog::RadioAllesClick()
{
    SetPageEdit(EditVon, MinPage, false);
    SetPageEdit(EditBis, MaxPage, false);
}

void TQVPrintDialog::RadioSeitenClick()
{
    SetFirstPage(FirstPage);
    SetLastPage(LastPage);
    EditVon->setFocus();
}

void TQVPrintDialog::BtnDruckerClick()
{
    QPrintDialog setup(&m_printer, this);
    setup.setOption(QAbstractPrintDialog::PrintPageRange, false);
    setup.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    setup.setOption(QAbstractPrintDialog::PrintSelection, false);
    setup.exec();
    // A file name present after the set-up counts as settled, and a later title no longer renames
    // it.
    if (m_printer.outputFileName().isEmpty() != true)
        m_proposedFile = false;
    ShowPrinter();
    // The set-up may have turned the page, so the orientation is read back to bring the field and
    // the radio buttons in line.
    SetLandscape(m_printer.pageLayout().orientation() == QPageLayout::Landscape);
}

bool TQVPrintDialog::ChoosePdfFile()
{
    QFileDialog chooser(this, "PDF-Datei", m_printer.outputFileName(), "PDF-Dateien (*.pdf)");
    chooser.setObjectName("PdfFileDialog");
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setDefaultSuffix("pdf");
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.selectFile(m_printer.outputFileName());
    // Giving up here leaves the printer's file name as it was, and BtnOKClick then keeps the
    // dialog open.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return false;
    m_printer.setOutputFileName(chooser.selectedFiles().front());
    m_proposedFile = false;
    ShowPrinter();
    return true;
}

// Expects m_okResult to be true on entry and only clears it. The range is stored first and checked
// afterwards, so the page fields can hold refused numbers while the dialog stays open.
void TQVPrintDialog::BtnOKClick()
{
    if (RadioAlles->isChecked()) {
        SetFirstPage(MinPage);
        SetLastPage(MaxPage);
    } else {
        // An empty edit counts as page 0, which lies below the default MinPage of 1 and is refused
        // by the range check below.
        if (EditVon->text().isEmpty())
            EditVon->setText("0");
        if (EditBis->text().isEmpty())
            EditBis->setText("0");
        repaint();
        // A page number that is no number keeps the dialog open with the focus on its edit.
        const auto pageIn = [this](QLineEdit* edit) {
            try {
                return static_cast<int>(platform::TextToInteger(edit->text().toStdString()));
            } catch (...) {
                m_okResult = false;
                edit->setFocus();
                throw;
            }
        };
        SetFirstPage(pageIn(EditVon));
        SetLastPage(pageIn(EditBis));
        const std::string range = std::to_string(MinPage) + " - " + std::to_string(MaxPage) + ").";
        // The checks do not stop at the first failure. With 5 and 0 the user gets two messages,
        // one for the order of the pages and one for the last page, and the focus ends on EditBis
        // because its check runs last.
        if (FirstPage > LastPage) {
            m_messages.Error("Erste Seite ist größer als letzte Seite.");
            m_okResult = false;
        }
        if (FirstPage < MinPage || FirstPage > MaxPage) {
            m_messages.Error("Ungültiger Wert für Erste Seite (" + range);
            m_okResult = false;
        }
        if (!m_okResult)
            EditVon->setFocus();
        if (LastPage < MinPage || LastPage > MaxPage) {
            m_messages.Error("Ungültiger Wert für Letzte Seite (" + range);
            m_okResult = false;
            EditBis->setFocus();
        }
    }
    // The file is asked for last, so a refused page range brings up no file chooser.
    if (m_okResult && m_asksForFile && PrintsToFile() && !ChoosePdfFile())
        m_okResult = false;
}

void TQVPrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres the window on its screen: with 1920 by 1040 pixels free from 0,0 the screen's centre
    // is 959,519, that of the 378 by 326 window is 188,162, and it moves to 771,357.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    platform::FitIntoScreen(*this);
}

} // namespace tabwell::components::ui
