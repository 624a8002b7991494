// The about box as the user sees it: a readable text that cannot be changed, closed by OK or Esc.

#include "app/ui/TFInfo.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using tabwell::app::TFInfo;

class TFInfoTest : public QObject
{
    Q_OBJECT

private:
    static const QString& Text()
    {
        static const QString text("\nTabwell\n\n\nThe export utility for paradox and dbase tables.");
        return text;
    }

private slots:
    void theTextIsDarkOnTheBoxFace()
    {
        TFInfo info;
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        QCOMPARE(info.Memo1->toPlainText(), Text());
        // The darkest pixel of the memo is its text; the disabled look drew it pale grey (about 190 of 255).
        const QImage picture = info.Memo1->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                darkest = std::min(darkest, qGray(picture.pixel(x, y)));
        }
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
        const int face = qGray(info.palette().color(QPalette::Window).rgb());
        QVERIFY(qGray(picture.pixel(1, 1)) >= face - 10);
    }

    void theTextCannotBeChangedAndEscCloses()
    {
        TFInfo info;
        QTimer::singleShot(0, &info, [&info] {
            // A click into the memo and typing change nothing; Esc then presses OK.
            QTest::mouseClick(info.Memo1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            QTest::keyClicks(info.Memo1, "xy");
            QTest::keyClick(&info, Qt::Key_Escape);
        });
        QCOMPARE(info.exec(), int(QDialog::Accepted));
        QCOMPARE(info.Memo1->toPlainText(), Text());
    }
};

QTEST_MAIN(TFInfoTest)
#include "TFInfoTest.moc"
