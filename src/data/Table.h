#pragma once

#include "data/DataEvent.h"
#include "data/Field.h"
#include "data/KeyComparator.h"
#include "data/RecordOrder.h"
#include "data/TableEvents.h"
#include "data/TableFileWatch.h"
#include "data/TableSource.h"
#include "platform/FormatSettings.h"
#include "platform/MappingGuard.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabwell::data {

class DataLink;
class DataSource;

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey,
};

// The three key buffers of a table.
enum class KeyBufferKind
{
    SearchKey,
    RangeStart,
    RangeEnd,
};

// A remembered record: its record number in the table's natural order, whatever index is active.
struct Bookmark
{
    int64_t record = -1;
    bool IsValid() const { return record >= 0; }
};

// Opens the reader for a table file; the default is OpenTableSource (the extension selects the reader).
using SourceOpener = std::function<std::unique_ptr<TableSource>(const std::string& path, const OpenOptions&)>;

// The table interface the program works with: open a table file, choose an index, walk its records and read
// its fields; key buffers, ranges and key searches over the index order, bookmarks, data sources and
// master/detail links, and the lifecycle events around all of it.
class Table
{
public:
    Table();
    virtual ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Written while closed. The table name is the full path; the extension selects the reader.
    const std::string& TableName() const { return m_tableName; }
    void SetTableName(const std::string& name);
    const std::string& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const std::string& name);
    // The file the table name and database name give together.
    std::string FilePath() const;

    // The component name (for messages, memories and bound controls) and the owning form, opaque here.
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    void* Owner() const { return m_owner; }
    void SetOwner(void* owner) { m_owner = owner; }

    const OpenOptions& Options() const { return m_options; }
    void SetOptions(OpenOptions options) { m_options = std::move(options); }
    const platform::FormatSettings& Format() const { return m_format; }
    void SetFormat(const platform::FormatSettings& format) { m_format = format; }
    // How SetActive(true) opens the file; tests and tools may put another reader in.
    void SetSourceOpener(SourceOpener opener);
    const SourceOpener& Opener() const { return m_opener; }
    // A table whose computed order this one takes over, instead of sorting again, when it opens or chooses
    // an index while `donor` is open on the same file, unchanged since the donor read it, under the same
    // index and code page. nullptr (the default) sorts always. The donor must outlive this table or be
    // cleared first.
    void SetOrderDonor(const Table* donor) { m_orderDonor = donor; }

    bool Active() const { return m_source != nullptr; }
    // true opens (raising on any failure, the table stays closed), false closes. The before-hooks may stop
    // either with Abort, which passes on to the caller.
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // Opens the table over a reader that is already open (an in-memory table, a reader made elsewhere);
    // the table name stays as it is and names the file for GotoCurrent; the file is not watched for changes.
    void OpenSource(std::unique_ptr<TableSource> source);
    DataSetState State() const { return m_state; }

    // Empty is the primary order; an open table re-orders at once; a name the table lacks raises. Choosing an
    // index ends key entry, removes the range and clears the key buffers.
    const std::string& IndexName() const { return m_indexName; }
    void SetIndexName(const std::string& name);
    // Empty while an index is chosen by name (the engine has no choice by field names).
    const std::string& IndexFieldNames() const;
    // Appends the names of the table's indexes, empty names and indexes with a damaged file left out.
    void GetIndexNames(std::vector<std::string>& names) const;
    const std::vector<IndexDef>& IndexDefs() const;
    const IndexDef* FindIndexDef(const std::string& name) const; // without regard to case
    const IndexDef* ActiveIndex() const { return m_activeIndex; }
    // The key fields of the active index. An index whose key is computed (a dBASE expression) has one key
    // field of its own, named by the expression, found by FindField but in no field list: it shows the
    // current record's key, and key buffers take the key through it in the key's own form (a text for a
    // character key).
    int IndexFieldCount() const;
    Field& IndexField(int keyPosition);
    bool IsIndexField(const Field& field) const;

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& Fields(int position);
    Field& FieldByName(const std::string& name); // raises "Feld '%s' nicht gefunden"
    Field* FindField(const std::string& name);   // nullptr when missing; without regard to case

    // Navigation in the active order, within the range and the master's restriction.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int32_t RecordCount() const;
    // Position of the current record in the visible order, 0-based; -1 when there is none.
    int64_t RecNo() const;
    // The current record's number in the natural order; -1 when there is none.
    int64_t RecordNumber() const;
    // Moves `distance` records on (or back, when negative) in one step; a move past either end stands on the
    // last (first) record with Eof (Bof) set. Tells the data sources as a scroll by the distance moved.
    void MoveBy(int64_t distance);
    // The display texts of `fields` in the record at `position` of the visible order (the active order
    // within the range and the master's restriction), read without moving the cursor, without telling the
    // data sources and without any refresh, so a grid can read the rows it shows while the table stands
    // elsewhere. The current record reads as its fields do (a record being edited shows its edits). False,
    // with `texts` empty, when there is no record at that position.
    bool ReadDisplayTexts(int64_t position, const std::vector<Field*>& fields,
                          std::vector<std::string>& texts);
    // The records First and Next walk, in that order: `count` record numbers of the natural order, taken
    // from `order` from `first` on, or the numbers first, first + 1, ... while the natural order is used.
    // The order stays valid for its holder even when the table builds a new one.
    struct VisibleRecords
    {
        std::shared_ptr<const std::vector<uint32_t>> order;
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t At(uint32_t position) const { return order ? (*order)[first + position] : first + position; }
    };
    VisibleRecords Visible() const;

    // Ends key entry (committing the key buffer) or editing (posting a modified record, cancelling an
    // unmodified one) before an operation that leaves the current state.
    void CheckBrowseMode();
    // Editing. Edit opens the current record (on an empty table: a new one), Insert and Append a new empty
    // record; fields then read and write that record, converted by their type. Post stores it in the table
    // file and returns to browsing on it; a post the file cannot take raises and leaves the record in edit
    // or insert state with its changes. Cancel drops the changes. Delete removes the current record from
    // the file. Each runs its before-hook first, which may stop it with Abort.
    // In key entry: Post keeps the key buffer, Cancel restores what it held before it was opened.
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // Whether the records may be changed: an open table over a file the user may write, in a format the
    // engine writes, without index files it does not keep up to date.
    bool CanModify() const;
    // Why not, in the engine's German words; empty when CanModify holds or the table is closed.
    std::string ModifyRefusal() const;

    // Key buffers. Set* clears the buffer, Edit* reopens it with its contents; either puts the table into key
    // entry on it, where the key fields read and write the buffer. A field left unassigned in a range start
    // stands for the start of the order, in a range end for its end; in the search key for the start.
    void SetKey();
    void EditKey();
    void SetRangeStart();
    void SetRangeEnd();
    void EditRangeStart();
    void EditRangeEnd();
    // Keeps the records from range start to range end (both included) in the index order; moves to the first.
    void ApplyRange();
    // Removes the range; the current record stays current.
    void CancelRange();
    bool RangeActive() const { return m_rangeActive; }
    // Moves to the record whose key equals the search key (its assigned fields); false leaves the cursor.
    bool GotoKey();
    // Moves to the first record whose key is equal to or after the search key in the index order; past the
    // last key, to the last record.
    void GotoNearest();
    // Moves to the record that is current in `other`, which must be open on the same file.
    void GotoCurrent(Table& other);

    Bookmark GetBookmark() const;
    // Raises "Datensatz nicht gefunden" when the record is not in the visible records.
    void GotoBookmark(const Bookmark& bookmark);
    void FreeBookmark(Bookmark& bookmark) { bookmark.record = -1; }
    bool BookmarkValid(const Bookmark& bookmark) const;

    // Bound controls stop following the table until as many EnableControls have come; then one data set
    // change is sent.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Re-read the current record. A file that changed on disk (time or size) is opened again, keeping the
    // current record by its key or number. Refresh looks at the file at most once per check interval, so a
    // refresh after every move stays cheap; Resync always looks.
    void Refresh();
    void Resync();
    void SetChangeCheckInterval(std::chrono::milliseconds interval) { m_fileWatch.SetInterval(interval); }

    // Master/detail: the detail shows only the records whose leading fields of its active index equal the
    // master's current values of MasterFields (";"-separated). Setting the master source again rebuilds it.
    DataSource* MasterSource() const;
    void SetMasterSource(DataSource* source);
    const std::string& MasterFields() const { return m_masterFields; }
    void SetMasterFields(const std::string& fields);

    // Data sources on this table (maintained by DataSource::SetDataSet).
    const std::vector<DataSource*>& DataSources() const { return m_dataSources; }

    // The lifecycle hooks (see TableEvents), set by assigning its members.
    TableEvents& Events() { return m_events; }
    const TableEvents& Events() const { return m_events; }

    TableSource& Source();
    const TableInfo& Info() const;
    // Raises the damaged-file error (FormatError naming the file) when a file of the open table was cut
    // short while it was mapped. CheckFaults looks at the files only once a read somewhere in the process
    // met a file cut short, so the navigation and the export run it for every record.
    void CheckFiles() const;
    void CheckFaults() const
    {
        if (platform::MappingGuard::FaultCount() != m_faultsSeen)
            CheckFiles();
    }

    // The raw bytes of the current record, for the fields' decoding; nullptr when there is none.
    const uint8_t* CurrentRecord() const { return m_record; }
    // While a key buffer (or, later, an edited record) is open, the fields read its values instead.
    const Value* BufferValue(int column) const
    {
        return m_buffer ? &m_buffer->values[static_cast<size_t>(column)] : nullptr;
    }

protected:
    // The data-event notification: passes the event to the data sources unless controls are disabled, then
    // runs the onDataEvent hook. A derived table extends it by calling this first.
    virtual void NotifyDataEvent(DataEvent event, int64_t info);
    // Whether an event of this kind reaches anything: a data source, the onDataEvent hook, the event held
    // back while controls are disabled, or a derived table's own part (WatchEvent). Every move tells two or
    // three events; they are told only when this holds, so that a move nobody hears costs no calls.
    bool EventHeard(DataEvent event) const
    {
        return !m_dataSources.empty() || m_disableCount != 0 || m_events.onDataEvent ||
               ((m_watchedEvents >> static_cast<unsigned>(event)) & 1u) != 0;
    }
    // A derived table's NotifyDataEvent acts on events of this kind even when nothing else hears them.
    void WatchEvent(DataEvent event) { m_watchedEvents |= 1u << static_cast<unsigned>(event); }
    // Runs one of the lifecycle hooks. A derived table adds its own part before or after the caller's hook
    // by calling this. The two scroll hooks, which every move runs, come here only when they are set.
    virtual void RunEvent(TableEventSlot event);

    // What a buffer holds for a column (RecordBuffer::assigned): nothing, a value, an open bound of a key
    // buffer, or a starting value the table filled in. Every one but kUnassigned is stored with the record.
    static constexpr uint8_t kUnassigned = 0;
    static constexpr uint8_t kAssigned = 1;
    static constexpr uint8_t kLowestBound = 2;
    static constexpr uint8_t kHighestBound = 3;
    static constexpr uint8_t kDefaulted = 4;

    // Stores a value (already converted to the field's type) into the open buffer as `slot`; raises outside
    // key entry and editing. Only kAssigned is a change of an edited record; bounds count only in key entry.
    virtual void WriteFieldValue(Field& field, const Value& value, uint8_t slot);
    void SetState(DataSetState state);
    void CheckActive() const;
    void BuildOrder();
    // Whether the donor's computed order for `def` holds for this table's records (see SetOrderDonor).
    bool DonorOrderFits(const IndexDef& def, uint32_t count) const;
    void MoveTo(int64_t position);

    // The values of one record or key buffer, one per field column.
    struct RecordBuffer
    {
        std::vector<Value> values;
        std::vector<uint8_t> assigned;
        bool modified = false;
        // Empty values, nothing assigned, for `columns` columns.
        void Reset(size_t columns)
        {
            values.assign(columns, Value{});
            assigned.assign(columns, kUnassigned);
            modified = false;
        }
    };
    RecordBuffer* m_buffer = nullptr;
    bool m_modified = false;

private:
    friend class Field;
    friend class DataSource;
    class MasterLink;

    // Opening and closing (Table.cpp).
    void CloseNow();
    // A field's display attributes or place changed: bound controls lay themselves out again.
    void FieldLayoutChanged();
    void AttachSource(std::unique_ptr<TableSource> source);
    void OpenWith(const std::function<std::unique_ptr<TableSource>()>& open);
    // Opens the table file anew for a re-read; raises when its fields are no longer those of the table.
    std::unique_ptr<TableSource> OpenSameStructure(const std::string& path);

    // The order and its visible window (Table.cpp).
    // The visible window of the order: the master's restriction, then the range.
    void BuildView();
    void BuildViewUnguarded();
    uint32_t RecordAt(int64_t absolute) const;
    // Counts the records of the natural order if that was left for later; every use of m_count and m_total
    // outside the plain walk goes through it first.
    void EnsureCount() const;
    // Whether the visible order has a record at position, counting nothing that need not be counted.
    bool HasPosition(int64_t position) const;
    void ReadKeyOfRecord(uint32_t record, std::vector<KeyPart>& out);
    // ReadKeyOfRecord for the searches over the order.
    RecordOrder::KeyReader KeyOfRecord();
    // The computed key of a record under def, from the fields it is computed from.
    void ComputeKey(const IndexDef& def, const uint8_t* rec, Value& out);
    // What the key field of a computed index shows: the open key buffer's value or the current record's key.
    const Value& KeyFieldValue();
    // The visible position of a record, or -1 when it is not among the visible records.
    int64_t FindRecord(uint32_t record);
    void RestoreCurrentRecord();
    void PositionOn(int64_t position);

    // Navigation (Table.cpp): what every move does first and last.
    void StartMove();
    void EndMove(DataEvent event, int64_t info);

    // Key buffers, ranges and key searches (TableKeys.cpp).
    void ClearKeyBuffers();
    void InitKeyBuffer(RecordBuffer& buffer) const;
    void StartKeyEntry(KeyBufferKind kind, bool clear);
    void PostKeyBuffer(bool commit);
    void CheckKeyIndex() const;
    void PrepareBufferKey(const RecordBuffer& buffer, KeyPart::Class unassigned,
                          std::vector<KeyPart>& out) const;
    void PrepareComputedBufferKey(const RecordBuffer& buffer, KeyPart::Class unassigned,
                                  std::vector<KeyPart>& out) const;
    // First absolute position in [begin, end) whose key compares >= (or, with after, >) the key.
    int64_t LowerBound(const std::vector<KeyPart>& key, int64_t begin, int64_t end, bool after);
    int64_t StartKeySearch(std::vector<KeyPart>& key);

    // Editing (TableEditing.cpp).
    void StartEditing(DataSetState state);
    void EndEditing();
    // The place of the edit buffer's record in the natural order of a keyed table, among the other records;
    // raises on a key another record holds.
    uint32_t KeyPosition(int64_t editedRecord);
    std::string FindRefusal();

    // The file watch (TableFileWatch.cpp).
    bool FileChanged();
    // Raises when another program changed the file since it was read.
    void CheckUnchangedOnDisk();
    void ReloadSource();
    // After a write of the engine's own: the file read again, the cursor on natural record `record`.
    void ReopenAt(int64_t record);

    // The master link (TableMasterLink.cpp).
    void MasterChanged();
    void MasterDisabled();

    // The table's file and how it is read.
    std::string m_tableName;
    std::string m_databaseName;
    std::string m_indexName;
    std::string m_name;
    void* m_owner = nullptr;
    OpenOptions m_options;
    platform::FormatSettings m_format;
    SourceOpener m_opener;
    const Table* m_orderDonor = nullptr;
    std::unique_ptr<TableSource> m_source;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Field*> m_fieldOrder;
    mutable uint64_t m_faultsSeen = 0; // MappingGuard::FaultCount when the files were last found whole
    DataSetState m_state = DataSetState::Inactive;

    // The active index and the order.
    const IndexDef* m_activeIndex = nullptr;
    KeyComparator m_comparator;
    // The one key field of an active index whose key is computed (a dBASE expression); in no field list.
    std::unique_ptr<Field> m_keyField;
    std::vector<Value> m_keyValues; // scratch: the values a computed key is made of
    Value m_keyFieldValue;
    // The active order. Shared with the export's workers, which read it while the table may build a new one.
    RecordOrder m_order;
    // Counted on first need while m_countKnown is false (the natural order of a reader whose count costs a
    // pass over the file); until then the window is the whole natural order and the reader tells which
    // positions exist.
    mutable uint32_t m_total = 0;    // records in the whole order
    mutable int64_t m_viewBegin = 0; // the visible window [m_viewBegin, m_viewBegin + m_count) of the order
    int64_t m_position = -1;         // visible position of the current record
    mutable int64_t m_count = 0;
    mutable bool m_countKnown = true;
    const uint8_t* m_record = nullptr;
    bool m_eof = true;
    bool m_bof = true;

    // Key buffers and the range.
    RecordBuffer m_keyBuffers[3];
    RecordBuffer m_keySave;
    RecordBuffer m_rangeStart; // the applied range
    RecordBuffer m_rangeEnd;
    bool m_rangeActive = false;
    // Scratch for key searches, kept to spare allocations.
    std::vector<KeyPart> m_probe;
    Value m_probeValue;

    // Editing.
    RecordBuffer m_editBuffer; // the record of edit and insert state
    std::string m_refusal;     // why the file may not be changed, found at open
    bool m_refusalKnown = false;

    FileWatch m_fileWatch;

    // The master link.
    std::unique_ptr<MasterLink> m_masterLink;
    std::string m_masterFields;
    bool m_masterRestricted = false;
    std::vector<Value> m_masterValues;

    // Data sources and the lifecycle hooks.
    std::vector<DataSource*> m_dataSources;
    int m_disableCount = 0;
    uint32_t m_watchedEvents = 0; // the kinds of events a derived table acts on (WatchEvent)
    DataSetState m_disableState = DataSetState::Inactive;
    DataEvent m_enableEvent = DataEvent::DataSetChange;
    TableEvents m_events;
};

inline char* Field::PutText(char* p) const
{
    if (m_computedKey) [[unlikely]]
        return PutBufferedText(m_table.KeyFieldValue(), p);
    if (const Value* buffered = m_table.BufferValue(m_column)) [[unlikely]]
        return PutBufferedText(*buffered, p);
    const uint8_t* rec = m_table.CurrentRecord();
    // A current record means the table is open, so the reader is there.
    return rec ? m_table.m_source->PutText(rec, m_column, m_table.m_format, p) : p;
}

} // namespace tabwell::data
