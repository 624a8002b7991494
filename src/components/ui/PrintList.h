#pragma once

#include <functional>

namespace tabwell::components::ui {

class QVDBGRID;

// Prints the table of a grid as a list (right click and F6 on a data grid): the print dialog, then the pages
// with the progress dialog. The margins are lines above the title and off the page length, and estimated
// character widths on the left. A handler put in through SetPrintListHandler runs instead (tests).
void PrintList(QVDBGRID& grid, int topMargin, int bottomMargin, int leftMargin);
// The same dialog, then a print preview of exactly what OK would print.
void PreviewList(QVDBGRID& grid, int topMargin, int bottomMargin, int leftMargin);

using PrintListHandler = std::function<void(QVDBGRID& grid, int topMargin, int bottomMargin, int leftMargin)>;
// Puts in what PrintList runs; answers the one it replaces.
PrintListHandler SetPrintListHandler(PrintListHandler handler);

} // namespace tabwell::components::ui
