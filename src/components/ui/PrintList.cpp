/*
 * Hands a data grid's columns, data set, font and margins to PrintGridList or PreviewGridList. A
 * handler, once set, takes the place of printing but not of previewing. The outcome of the print
 * or preview is dropped, so callers do not learn of a cancel.
 */
#include "components/ui/PrintList.h"

#include "components/ListColumns.h"
#include "components/ui/ListPrintWindows.h"
#include "components/ui/QVDBGRID.h"

#include <utility>

namespace tabwell::components::ui {

namespace {
PrintListHandler& Handler()
{
    static PrintListHandler handler;
    return handler;
}
} // namespace

void PrintList(QVDBGRID& grid, int topMargin, int bottomMargin, int leftMargin)
{
    if (Handler()) {
        Handler()(grid, topMargin, bottomMargin, leftMargin);
        return;
    }
    // The grid's visible columns in their order, with their widths as the user left them.
    FieldColumns columns(grid.GridModel()->ColumnFields());
    PrintGridList(&grid, grid.GridModel()->DataSet(), columns, grid.font(),
                  ListPrintMargins{topMargin, bottomMargin, leftMargin});
}

void PreviewList(QVDBGRID& grid, int topMargin, int bottomMargin, int leftMargin)
{
    FieldColumns columns(grid.GridModel()->ColumnFields());
    PreviewGridList(&grid, grid.GridModel()->DataSet(), columns, grid.font(),
                    ListPrintMargins{topMargin, bottomMargin, leftMargin});
}

PrintListHandler SetPrintListHandler(PrintListHandler handler)
{
    // Putting in an empty handler brings the real printing back, since PrintList tests it before
    // the call.
    return std::exchange(Handler(), std::move(handler));
}

} // namespace tabwell::components::ui
