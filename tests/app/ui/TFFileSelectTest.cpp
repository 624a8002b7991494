#include "app/ui/TFFileSelect.h"

#include "app/ui/DirectoryListBox.h"
#include "app/ui/FileListBox.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using tabwell::app::TFFileSelect;

class TFFileSelectTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void Touch(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Shows the chooser without blocking, as exec would, so the buttons can be pressed.
    void Show(TFFileSelect& chooser)
    {
        chooser.setResult(0);
        chooser.open();
        QVERIFY(chooser.isVisible());
    }
    int Row(TFFileSelect& chooser, const QString& name)
    {
        for (int i = 0; i < chooser.FileList->count(); ++i) {
            if (chooser.FileList->item(i)->text() == name)
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Touch("NONAME.EXP");
        Touch("CUST.EXP");
        Touch("notes.txt");
    }

    void SaveAndOpenSetCaptionColourAndName()
    {
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());

        chooser.PrepareSave("CUST.EXP");
        QCOMPARE(chooser.windowTitle(), QString("Save Export-Set"));
        QCOMPARE(chooser.Edit1->text(), QString("CUST.EXP"));
        const QPalette save = chooser.FileList->palette();
        QCOMPARE(save.color(QPalette::Text), save.color(QPalette::Button));

        chooser.PrepareOpen();
        QCOMPARE(chooser.windowTitle(), QString("Open Export-Set"));
        QCOMPARE(chooser.Edit1->text(), QString("*.EXP"));
        QCOMPARE(chooser.FileList->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(chooser.Label1->text(), chooser.DirList->Directory());
    }

    void ListIsReadAgainAndFollowsTheSelection()
    {
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        Touch("later.exp"); // saved meanwhile, and in small letters
        chooser.PrepareOpen();
        QCOMPARE(chooser.FileList->count(), 3);
        QCOMPARE(Row(chooser, "notes.txt"), -1);
        QVERIFY(Row(chooser, "later.exp") >= 0);

        chooser.FileList->SetItemIndex(Row(chooser, "CUST.EXP"));
        QCOMPARE(chooser.Edit1->text(), QString("CUST.EXP"));
        QCOMPARE(QString::fromStdString(chooser.SetPath()), m_dir.path() + "/CUST.EXP");
        QFile::remove(m_dir.filePath("later.exp"));
    }

    void TypedNamesBecomeCapitals()
    {
        TFFileSelect chooser;
        chooser.Edit1->clear();
        QTest::keyClicks(chooser.Edit1, "new.exp");
        QCOMPARE(chooser.Edit1->text(), QString("NEW.EXP"));
    }

    void OkRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("mask") << "*.EXP" << false;
        QTest::newRow("wildcard inside") << "A*B" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no name") << "NONAME.EXP" << false;
        QTest::newRow("a name") << "SET.EXP" << true;
        QTest::newRow("without extension") << "SET" << true;
    }

    void OkRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        chooser.PrepareSave("X");
        Show(chooser);
        chooser.Edit1->setText(name);
        QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton);
        QCOMPARE(chooser.isVisible(), !accepted);
        QCOMPARE(chooser.result() == QDialog::Accepted, accepted);
        chooser.close();
    }

    void DoubleClickAcceptsWithoutTheRule()
    {
        TFFileSelect chooser;
        chooser.DirList->SetDirectory(m_dir.path());
        chooser.PrepareOpen();
        Show(chooser);
        const int row = Row(chooser, "NONAME.EXP");
        QVERIFY(row >= 0);
        chooser.FileList->SetItemIndex(row);
        emit chooser.FileList->itemDoubleClicked(chooser.FileList->item(row));
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.Edit1->text(), QString("NONAME.EXP"));
    }

    void CancelCloses()
    {
        TFFileSelect chooser;
        Show(chooser);
        QTest::mouseClick(chooser.BitBtn2, Qt::LeftButton);
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TFFileSelectTest)
#include "TFFileSelectTest.moc"
