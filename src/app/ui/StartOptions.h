#pragma once

#include "app/ui/UserDirectories.h"

#include <QString>

namespace tabwell::app {

// What the command line and the desktop give the main window at start-up.
struct StartOptions
{
    UserDirectories userDirs;
    // The folder the source lists start in when the settings name none (--samples); empty: the current one.
    QString sourceDir;
};

} // namespace tabwell::app
