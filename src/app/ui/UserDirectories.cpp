/*
 * Asks Qt for both directories; the data path includes the application's name, so that name must
 * be set first.
 */
#include "app/ui/UserDirectories.h"

#include <QStandardPaths>

namespace tabwell::app {

UserDirectories UserDirectories::Standard()
{
    UserDirectories dirs;
    dirs.configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    dirs.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dirs;
}

} // namespace tabwell::app
