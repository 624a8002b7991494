#include "app/ui/AppWindows.h"
#include "app/ui/TMainForm.h"
#include "platform/ui/GuardedSlot.h"
#include "platform/ui/TabwellApplication.h"

#include <QCommandLineParser>
#include <QDir>

#include <memory>

int main(int argc, char** argv)
{
    tabwell::platform::TabwellApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription("Writes the records of Paradox and dBASE tables into text files.");
    parser.addHelpOption();
    const QCommandLineOption samples("samples", "Start the source lists in DIR.", "DIR");
    parser.addOption(samples);
    parser.process(app);

    tabwell::app::StartOptions options;
    options.userDirs = tabwell::app::UserDirectories::Standard();
    if (parser.isSet(samples))
        options.sourceDir = QDir(parser.value(samples)).absolutePath();

    std::unique_ptr<tabwell::app::AppWindows> windows;
    tabwell::platform::GuardedSlot([&] { windows = std::make_unique<tabwell::app::AppWindows>(options); });
    if (!windows)
        return 1;
    windows->MainForm().show();
    return app.exec();
}
