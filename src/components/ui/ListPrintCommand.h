#pragma once

#include <QString>

namespace tabwell::components::ui {

// tabwell --print-list TABLE --pdf FILE: the list of a table as the data grid prints it (every visible field
// in field order, the grid's default font, from the first record) written to a PDF file without a window.
struct ListPrintCommand
{
    QString table;
    QString pdf;
    QString index;
    QString title; // empty: the table's file name without folder and extension
    bool allPages = false;
};

// Runs it; 0 on success, else 1 with one line on stderr that names the file at fault. The PDF is put in
// place only when the whole list was written.
int RunListPrintCommand(const ListPrintCommand& command);

} // namespace tabwell::components::ui
