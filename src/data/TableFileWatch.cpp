#include "data/TableFileWatch.h"

#include "data/Table.h"
#include "data/WriteMessages.h"
#include "platform/Error.h"
#include "platform/MappedFile.h"

#include <algorithm>
#include <filesystem>
#include <time.h>

namespace tabwell::data {

namespace {

// The monotonic clock at the resolution of the scheduler tick. Refresh looks at it after every move of an
// export; the coarse clock reads a value the kernel keeps, where the precise one reads the CPU's counter
// (a fifth of the cost of a whole move). It is the steady clock's time base, a few milliseconds behind.
std::chrono::steady_clock::time_point CoarseNow()
{
    timespec ts{};
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0)
        return std::chrono::steady_clock::now();
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

} // namespace

FileWatch::State FileWatch::Stat(const std::string& path)
{
    State state;
    state.path = path;
    platform::MappedFile::Stat(path, state.time, state.size);
    return state;
}

void FileWatch::Watch(const std::string& path)
{
    m_known = platform::MappedFile::Stat(path, m_time, m_size);
    m_identity = platform::FileIdentity::Of(path);
}

void FileWatch::Update(const State& state)
{
    m_time = state.time;
    m_identity = platform::FileIdentity::Of(state.path);
    m_size = state.size;
}

bool FileWatch::Changed(const std::string& path) const
{
    if (!m_known)
        return false;
    int64_t time = 0;
    uint64_t size = 0;
    if (!platform::MappedFile::Stat(path, time, size))
        return false; // gone or unreadable: keep showing what was read
    return time != m_time || size != m_size || platform::FileIdentity::Of(path) != m_identity;
}

void FileWatch::Looked()
{
    m_lastLook = CoarseNow();
}

bool FileWatch::LookDue()
{
    const auto now = CoarseNow();
    if (now - m_lastLook < m_interval)
        return false;
    m_lastLook = now;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The table's file read again

// Record numbers name records of the file as it was read: a file another program changed since would have
// the change land on some other record.
void Table::CheckUnchangedOnDisk()
{
    if (FileChanged())
        throw EngineError(
            writemessages::ChangedMeanwhile(std::filesystem::path(FilePath()).filename().string()));
}

void Table::ReopenAt(int64_t record)
{
    const std::string path = FilePath();
    const FileWatch::State state = FileWatch::Stat(path);
    std::unique_ptr<TableSource> fresh = OpenSameStructure(path);
    const auto& defs = fresh->Fields();
    m_source = std::move(fresh);
    for (size_t i = 0; i < defs.size(); ++i)
        m_fields[i]->m_def = defs[i];
    m_fileWatch.Update(state);
    m_fileWatch.Looked();
    BuildOrder();
    BuildView();
    int64_t position = record >= 0 && record <= UINT32_MAX ? FindRecord(static_cast<uint32_t>(record)) : -1;
    // A record outside the range or the master's restriction leaves the cursor at the start.
    PositionOn(position >= 0 ? position : 0);
    m_bof = position < 0;
}

bool Table::FileChanged()
{
    return m_fileWatch.Changed(FilePath());
}

void Table::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    if (m_fileWatch.LookDue() && FileChanged()) {
        ReloadSource();
        RestoreCurrentRecord();
    } else if (!m_source->RecordsStay()) {
        // The reader may have handed out another record's bytes in the same buffer since the cursor read
        // its own; a reader whose records stay where they are still holds them.
        RestoreCurrentRecord();
    }
    if (EventHeard(DataEvent::DataSetChange))
        NotifyDataEvent(DataEvent::DataSetChange, 0);
}

void Table::Resync()
{
    CheckActive();
    CheckBrowseMode();
    m_fileWatch.Looked();
    if (FileChanged())
        ReloadSource();
    RestoreCurrentRecord();
    NotifyDataEvent(DataEvent::DataSetChange, 0);
}

void Table::ReloadSource()
{
    const std::string path = FilePath();
    const FileWatch::State state = FileWatch::Stat(path);
    std::unique_ptr<TableSource> fresh = OpenSameStructure(path);
    const auto& defs = fresh->Fields();

    // Where the cursor stands: the record's key in the active index, and its number.
    const int64_t record = RecordNumber();
    std::vector<Value> key;
    if (m_record && m_activeIndex) {
        for (int p = 0; p < IndexFieldCount(); ++p)
            key.push_back(IndexField(p).AsValue());
    }

    std::unique_ptr<TableSource> old = std::move(m_source);
    std::vector<FieldDef> oldDefs;
    for (auto& f : m_fields)
        oldDefs.push_back(f->m_def);
    m_source = std::move(fresh);
    try {
        for (size_t i = 0; i < defs.size(); ++i)
            m_fields[i]->m_def = defs[i];
        BuildOrder();
        BuildView();
    } catch (...) {
        m_source = std::move(old);
        for (size_t i = 0; i < oldDefs.size(); ++i)
            m_fields[i]->m_def = oldDefs[i];
        BuildOrder();
        BuildView();
        PositionOn(0);
        throw;
    }
    m_fileWatch.Update(state);

    int64_t position = 0;
    if (record >= 0 && m_activeIndex && key.size() == static_cast<size_t>(IndexFieldCount())) {
        RecordBuffer buffer;
        InitKeyBuffer(buffer);
        for (size_t p = 0; p < key.size(); ++p) {
            const auto column = static_cast<size_t>(IndexField(static_cast<int>(p)).Column());
            buffer.values[column] = key[p];
            buffer.assigned[column] = kAssigned;
        }
        std::vector<KeyPart> parts;
        PrepareBufferKey(buffer, KeyPart::Class::Lowest, parts);
        EnsureCount();
        position = LowerBound(parts, m_viewBegin, m_viewBegin + m_count, false) - m_viewBegin;
        // Among equal keys, the same record number if it is still there.
        const int64_t exact = FindRecord(static_cast<uint32_t>(std::min<int64_t>(record, UINT32_MAX)));
        if (exact >= 0) {
            ReadKeyOfRecord(RecordAt(m_viewBegin + exact), m_probe);
            if (m_comparator.CompareKeys(m_probe.data(), parts.data(), parts.size()) == 0)
                position = exact;
        }
    } else if (record >= 0) {
        position = record - m_viewBegin;
    }
    PositionOn(position);
}

} // namespace tabwell::data
