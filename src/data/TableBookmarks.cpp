/*
 * Moves a table's cursor to a record named by number, taken from a bookmark or from another table
 * on the same file. FindRecord turns the number into a position in the current view; PositionOn
 * and EndMove complete the move. Pending edits are ended first, since posting can change numbers
 * and positions.
 */
#include "data/Table.h"
#include "data/TableFiles.h"
#include "data/TableMessages.h"
#include "platform/Error.h"
#include "platform/Messages.h"

namespace tabwell::data {

namespace msg = platform::messages;
namespace tmsg = tablemessages;

// ---------------------------------------------------------------------------------------------------------
// Bookmarks and the record of another table

Bookmark Table::GetBookmark() const
{
    return Bookmark{RecordNumber()};
}

bool Table::BookmarkValid(const Bookmark& bookmark) const
{
    if (!Active() || !bookmark.IsValid())
        return false;
    return const_cast<Table*>(this)->FindRecord(static_cast<uint32_t>(bookmark.record)) >= 0;
}

void Table::GotoBookmark(const Bookmark& bookmark)
{
    CheckActive();
    if (!bookmark.IsValid())
        return;
    CheckBrowseMode();
    RunEvent(&TableEvents::beforeScroll);
    // Anything beyond 32 bits counts as not found; cast down, 4294967296 would become record 0.
    const int64_t position =
        bookmark.record > UINT32_MAX ? -1 : FindRecord(static_cast<uint32_t>(bookmark.record));
    if (position < 0)
        throw EngineError(tmsg::kRecordNotFound);
    PositionOn(position);
    EndMove(DataEvent::DataSetChange, 0);
}

void Table::GotoCurrent(Table& other)
{
    CheckActive();
    other.CheckActive();
    if (!SameTableFile(FilePath(), other.FilePath()))
        throw EngineError(msg::kIncompatibleTables);
    // Settled before its RecordNumber is read, because posting may give the record a new number.
    other.CheckBrowseMode();
    CheckBrowseMode();
    const int64_t record = other.RecordNumber();
    if (record < 0)
        return;
    RunEvent(&TableEvents::beforeScroll);
    const int64_t position = FindRecord(static_cast<uint32_t>(record));
    if (position < 0)
        throw EngineError(tmsg::kRecordNotFound);
    PositionOn(position);
    EndMove(DataEvent::DataSetChange, 0);
}

} // namespace tabwell::data
