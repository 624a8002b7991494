#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::components::ui {

// The print dialog of list printing ("Listendruck"): printer, start, orientation, page range and page title.
// It works on the printer it is given: the orientation is set on it at once, and the printer set-up dialog
// runs on it. On a machine without any printer it prints to a PDF file, which OK lets the user choose.
class TQVPrintDialog : public QDialog
{
    Q_OBJECT

public:
    TQVPrintDialog(QPrinter& printer, platform::MessageService& messages, QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* LDrucker = nullptr;
    QGroupBox* RadioDruckAb = nullptr;
    QRadioButton* RadioDruckAbStart = nullptr;   // "Tabellenanfang"
    QRadioButton* RadioDruckAbCurrent = nullptr; // "aktueller Position"
    QGroupBox* RadioOrientation = nullptr;
    QRadioButton* RadioOrientationPortrait = nullptr;  // "Hoch"
    QRadioButton* RadioOrientationLandscape = nullptr; // "Quer"
    QRadioButton* RadioAlles = nullptr;
    QGroupBox* GroupBoxBereich = nullptr;
    QRadioButton* RadioSeiten = nullptr;
    QLineEdit* EditVon = nullptr;
    QLabel* LBis = nullptr;
    QLineEdit* EditBis = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QPushButton* BtnDrucker = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditPageHeader = nullptr;

    int MinPage = 1;
    int MaxPage = 30000;
    bool FromTableStart = false;
    bool Landscape = false;
    int FirstPage = 1;
    int LastPage = 1;
    QString PageHeader;

    void SetPageHeader(const QString& text);
    void SetFromTableStart(bool fromStart);
    void SetLandscape(bool landscape);
    void SetPageEdit(QLineEdit* edit, int value, bool enable);
    void SetFirstPage(int value);
    void SetLastPage(int value);

    // Whether the printer writes a PDF file (no printer on this machine, or chosen so in the set-up).
    bool PrintsToFile() const;
    // Off for a preview: OK then asks for no PDF file (the preview's own print button does).
    void SetAsksForFile(bool on) { m_asksForFile = on; }

public slots:
    void FormCreate();
    void RadioDruckAbClick();
    void RadioOrientationClick();
    void RadioAllesClick();
    void RadioSeitenClick();
    void BtnDruckerClick();
    void BtnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPrinter();
    // Asks for the PDF file to write; false when the user did not choose one.
    bool ChoosePdfFile();

    QPrinter& m_printer;
    platform::MessageService& m_messages;
    bool m_okResult = false;
    bool m_proposedFile = false;
    bool m_asksForFile = true;
};

} // namespace tabwell::components::ui
