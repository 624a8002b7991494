#pragma once

namespace tabwell::data {

// What a table tells its data sources and their links.
enum class DataEvent
{
    FieldChange,     // a field of the current record or key buffer was written; info: the Field*
    RecordChange,    // the current record's values changed; info: the Field* or 0
    DataSetChange,   // new data: opened, jumped, range, refresh; the cursor's Bof/Eof tell where it stands
    DataSetScroll,   // moved by Next or Prior; info: the distance
    LayoutChange,    // fields moved or changed their looks
    UpdateRecord,    // controls are asked to write their pending edits into the fields
    UpdateState,     // the table's state changed (opened, closed, key entry, editing)
    CheckBrowseMode, // an operation is about to leave the current record
};

} // namespace tabwell::data
