/*
 * Runs either as a command that prints one table's list to a PDF file and exits, or as the window
 * application. Both ways share the application object and the parser. The platform variable must
 * be set before that object is built, since Qt reads it then. The windows are declared after the
 * application object, so they are destroyed before it.
 */
#include "app/ui/AppWindows.h"
#include "app/ui/TMainForm.h"
#include "components/ui/ListPrintCommand.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/TabwellApplication.h"

#include <QCommandLineParser>
#include <QDir>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    // A list printed from the command line shows no window: Qt's offscreen platform unless one is chosen.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--print-list") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    tabwell::platform::TabwellApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription("Writes the records of Paradox and dBASE tables into text files.");
    parser.addHelpOption();
    const QCommandLineOption samples("samples", "Start the source lists in DIR.", "DIR");
    parser.addOption(samples);
    const QCommandLineOption printList("print-list", "Print the list of TABLE to a PDF file and exit.",
                                       "TABLE");
    const QCommandLineOption pdf("pdf", "The PDF file --print-list writes.", "FILE");
    const QCommandLineOption index("index", "Print in the order of the index NAME.", "NAME");
    const QCommandLineOption title("title", "The page title (default: the table's name).", "TEXT");
    const QCommandLineOption allPages("all-pages", "Print every page, not only the first.");
    parser.addOptions({printList, pdf, index, title, allPages});
    parser.process(app);

    if (parser.isSet(printList))
        return tabwell::components::ui::RunListPrintCommand({parser.value(printList), parser.value(pdf),
                                                             parser.value(index), parser.value(title),
                                                             parser.isSet(allPages)});

    tabwell::app::StartOptions options;
    options.userDirs = tabwell::app::UserDirectories::Standard();
    // A relative DIR is resolved against the current directory right here, so a later change of
    // that directory does not move the source lists.
    if (parser.isSet(samples))
        options.sourceDir = QDir(parser.value(samples)).absolutePath();

    std::unique_ptr<tabwell::app::AppWindows> windows;
    // If the constructor does not finish, the pointer stays null, and the test below ends the
    // program with status 1 instead of entering an event loop without a window.
    tabwell::platform::GuardedSlot([&] { windows = std::make_unique<tabwell::app::AppWindows>(options); });
    if (!windows)
        return 1;
    windows->MainForm().show();
    return app.exec();
}
