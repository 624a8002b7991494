#pragma once

#include "data/DataEvent.h"

#include <cstdint>
#include <functional>

namespace tabwell::data {

class Table;
using TableEvent = std::function<void(Table&)>;
using DataEventHook = std::function<void(Table&, DataEvent event, int64_t info)>;

// The hooks a table runs around its lifecycle operations; an empty one is skipped. A before-hook may throw
// Abort to stop the operation before it changes anything, and the Abort passes on to the caller.
struct TableEvents
{
    TableEvent beforeOpen;
    TableEvent afterOpen;
    TableEvent beforeClose;
    TableEvent afterClose;
    TableEvent beforeScroll;
    TableEvent afterScroll;
    TableEvent beforeEdit;
    TableEvent afterEdit;
    TableEvent beforeInsert;
    TableEvent afterInsert;
    TableEvent beforePost;
    TableEvent afterPost;
    TableEvent beforeCancel;
    TableEvent afterCancel;
    TableEvent beforeDelete;
    TableEvent afterDelete;
    // Runs after the table has passed an event to its data sources (also while controls are disabled).
    DataEventHook onDataEvent;
};

// One of the lifecycle hooks, as the table names it when it runs it.
using TableEventSlot = TableEvent TableEvents::*;

} // namespace tabwell::data
