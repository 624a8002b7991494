#pragma once

#include <QString>

namespace tabwell::app {

// Where the program keeps its files for the user: the configuration directory holds "Tabwell.INI", the data
// directory the filter memory and the grid layouts (an installed program's own directory is not writable).
struct UserDirectories
{
    QString configDir;
    QString dataDir;

    // The per-user locations of the desktop (usually ~/.config and ~/.local/share/Tabwell).
    static UserDirectories Standard();
};

} // namespace tabwell::app
