#include "components/ui/PrintList.h"

#include <utility>

namespace tabwell::components::ui {

namespace {
PrintListHandler &Handler()
{
    static PrintListHandler handler;
    return handler;
}
} // namespace

void PrintList(QVDBGRID &grid, int topMargin, int bottomMargin, int leftMargin)
{
    if (Handler())
        Handler()(grid, topMargin, bottomMargin, leftMargin);
}

PrintListHandler SetPrintListHandler(PrintListHandler handler) { return std::exchange(Handler(), std::move(handler)); }

} // namespace tabwell::components::ui
