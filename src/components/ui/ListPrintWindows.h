#pragma once

#include "components/ListPrint.h"

#include <QFont>

class QPrinter;
class QWidget;

namespace tabwell::data {
class Table;
}

namespace tabwell::components::ui {

// The printer list printing uses: one for the program, so the printer, file and orientation chosen stay
// chosen for the next list. Printer pixels in high resolution.
QPrinter& ListPrinter();

// The grid font as a print font: its point size (a font given in pixels counts at 96 pixels per inch).
PrintFont PrintFontOf(const QFont& font);

// Prints the list of a grid's table: the print dialog, then the pages with the progress dialog. grid owns
// the dialogs; the caption of the form it sits on names the list.
ListPrintOutcome PrintGridList(QWidget* grid, data::Table* table, const ListColumns& columns,
                               const QFont& font, const ListPrintMargins& margins = {});

// The same dialog, then a print preview of exactly what OK would print: the pages are laid out once and the
// preview draws them from there.
ListPrintOutcome PreviewGridList(QWidget* grid, data::Table* table, const ListColumns& columns,
                                 const QFont& font, const ListPrintMargins& margins = {});

} // namespace tabwell::components::ui
