// tabwell --print-list: the list of a table written to a PDF file without a window, and its errors.

#include "components/ui/PdfText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the desktop program as a child process with --print-list and judges it from outside, by
// its exit status, its stderr and the PDF file left on disk. Each test hands its arguments to
// Tabwell and gets a Run back. What the pages say is read through PdfText, and those checks are
// skipped when no text comes back, so the exit status is checked before them. The tests share one
// temporary folder, which is why each of them names a PDF file of its own.
struct Run
{
    // Keeps -1 when the program could not be started or did not finish in time, so a comparison
    // with 0 fails. In the error test -1 would pass as a failure status, but err is empty then and
    // the check for the named file fails instead.
    int status = -1;
    QString err;
};

Run Tabwell(const QStringList& arguments)
{
    // A runtime folder of its own, so Qt has nothing to say about it on stderr.
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM"); // the option itself chooses the offscreen platform
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    process.setProcessEnvironment(env);
    process.start(TABWELL_DESKTOP_EXE, arguments);
    if (!process.waitForFinished(120000))
        return {};
    // Trimming takes off the closing line break, so a message of one line has no '\n' left; the
    // error test counts on that.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

QString Fixture(const char* name)
{
    return QString(TABWELL_FIXTURES_DIR) + "/" + name;
}

using tabwell::test::PdfText;

} // namespace

class ListPrintCommandTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void printsEveryPageOfATable()
    {
        const QString pdf = m_dir.filePath("keyed.pdf");
        const Run run = Tabwell({"--print-list", Fixture("paradox/keyed.db"), "--pdf", pdf, "--all-pages"});
        QCOMPARE(run.status, 0);
        QVERIFY(QFile::exists(pdf));
        const QString text = PdfText(pdf);
        if (text.isEmpty())
            QSKIP("neither pdftotext nor gs is installed");
        // keyed.db holds Nr 10 to 2000, "Satz <Nr>", in key order; the title is the file's name.
        QVERIFY(text.contains("keyed"));
        QVERIFY(text.contains("Satz 10"));
        QVERIFY(text.contains("Satz 2000"));
        QVERIFY(text.contains("Page  2") || text.contains("Page 2"));
    }

    void firstPageOnlyWithTitleAndIndex()
    {
        const QString pdf = m_dir.filePath("first.pdf");
        const Run run = Tabwell({"--print-list", Fixture("paradox/keyed.db"), "--pdf", pdf, "--title",
                                 "Sätze nach Name", "--index", "byname"});
        QCOMPARE(run.status, 0);
        const QString text = PdfText(pdf);
        if (text.isEmpty())
            QSKIP("neither pdftotext nor gs is installed");
        QVERIFY(text.contains("Sätze nach Name"));
        QVERIFY(!text.contains("Page  2") && !text.contains("Page 2"));
        // byname is descending: "Satz 990" comes before "Satz 10" on the first page.
        QVERIFY(text.indexOf("Satz 990") >= 0);
        // The blank after the number keeps "Satz 100" and "Satz 1000" from counting as "Satz 10".
        QVERIFY(!text.contains("Satz 10 "));
    }

    void errorsNameTheFileAndLeaveNoPdf_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("named");
        const QString missing = m_dir.filePath("gone.db");
        const QString damaged = Fixture("paradox/damaged/truncated.db");
        // Only m_dir itself exists, none of the folders below it. The table of this row is a good
        // one, so the message has to name the PDF path and not the table.
        const QString noFolder = m_dir.filePath("no/such/folder/list.pdf");
        QTest::newRow("missing table") << missing << m_dir.filePath("a.pdf") << missing;
        QTest::newRow("damaged table") << damaged << m_dir.filePath("b.pdf") << damaged;
        QTest::newRow("pdf folder missing") << Fixture("paradox/keyed.db") << noFolder << noFolder;
    }

    void errorsNameTheFileAndLeaveNoPdf()
    {
        QFETCH(QString, table);
        QFETCH(QString, pdf);
        QFETCH(QString, named);
        const Run run = Tabwell({"--print-list", table, "--pdf", pdf});
        QVERIFY(run.status != 0);
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        QCOMPARE(run.err.count('\n'), 0);
        QVERIFY(!QFile::exists(pdf));
        // Names that begin with a dot are hidden on Unix, so without QDir::Hidden the list would
        // be empty even with a temporary file left behind.
        QCOMPARE(QDir(m_dir.path()).entryList({".*.tmp*"}, QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(ListPrintCommandTest)
#include "ListPrintCommandTest.moc"
