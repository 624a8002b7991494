// The export as a user starts it in the main window, offscreen: the table chosen with a click in the file
// list, every field marked with Enter, the separator and the field-name line chosen like the command line's
// defaults, then a click on Start Export, which runs the whole export with the progress dialog's rhythm.
//
//   bench_window TABLE OUT [RUNS]
//
// Prints the median time of the click over RUNS exports (default 5), in seconds, and the bytes written.
#include "app/ui/FileListBox.h"
#include "app/ui/StartOptions.h"
#include "app/ui/TFFileSelect.h"
#include "app/ui/TFInfo.h"
#include "app/ui/TMainForm.h"
#include "export/ui/FieldListGrid.h"
#include "export/ui/TFStatus.h"
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace tabwell;

namespace {

bool ClickEntry(QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->text() != name)
            continue;
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(item).center());
        return true;
    }
    return false;
}

// Writes the file's bytes out to the disk (a file that is not there yet has none).
void WriteOut(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_window TABLE OUT [RUNS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QFileInfo table(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    QTemporaryDir user;
    app::StartOptions options;
    options.userDirs.configDir = user.filePath("config");
    options.userDirs.dataDir = user.filePath("data");
    options.sourceDir = table.absolutePath();
    platform::QtMessageService& messages = platform::QtMessageService::Instance();
    messages.SetAnswerInAdvance(true);
    app::TFFileSelect fileSelect;
    exporting::TFStatus status(messages);
    app::TFInfo info;
    app::TMainForm form(options, fileSelect, status, info, messages);
    status.SetRunWindow(&form);
    form.show();
    QApplication::processEvents();

    if (!ClickEntry(form.FileList, table.fileName())) {
        std::fprintf(stderr, "bench_window: %s is not in the file list\n", qPrintable(table.fileName()));
        return 1;
    }
    QApplication::processEvents();
    exporting::FieldGrid& grid = form.FieldList->Grid();
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.Cell(exporting::GridColumn::Fieldname, r).empty())
            continue;
        form.FieldList->SetCurrentCell(0, r);
        QTest::keyClick(form.FieldList, Qt::Key_Return);
    }
    form.SeparatorCombo->setCurrentIndex(form.SeparatorCombo->findText("<TAB>"));
    if (!form.CheckFieldnames->isChecked())
        QTest::mouseClick(form.CheckFieldnames, Qt::LeftButton);
    form.EditDestination->setText(out);

    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        // The export empties the file the run before it wrote; while that one's bytes are still on their way
        // to the disk, emptying it waits for them. They are written out first, untimed, as bench/run.sh does
        // for the command line's file, so that both start from the same state.
        WriteOut(out);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(form.BtnStartExport, Qt::LeftButton);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (i > 0) // the first run warms the page cache and the window
            times.push_back(seconds);
        for (const platform::ShownMessage& shown : messages.TakeShown()) {
            std::fprintf(stderr, "bench_window: the export showed \"%s\"\n", qPrintable(shown.text));
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%.4f %lld\n", times[times.size() / 2], static_cast<long long>(QFileInfo(out).size()));
    return 0;
}
