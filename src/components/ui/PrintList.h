#pragma once

#include <functional>

namespace tabwell::components::ui {

class QVDBGRID;

// Prints the table of a grid as a list, with the margins in millimetres (right click and F6 on a data grid).
// The list printing itself goes in through SetPrintListHandler; until one is set, nothing is printed.
void PrintList(QVDBGRID &grid, int topMargin, int bottomMargin, int leftMargin);

using PrintListHandler = std::function<void(QVDBGRID &grid, int topMargin, int bottomMargin, int leftMargin)>;
// Puts in what PrintList runs; answers the one it replaces.
PrintListHandler SetPrintListHandler(PrintListHandler handler);

} // namespace tabwell::components::ui
