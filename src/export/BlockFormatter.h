#pragma once

#include "platform/FormatSettings.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tabwell::data {
class TableSource;
}

namespace tabwell::exporting {

// The layout a piece is formatted for.
enum class PieceLayout
{
    Columns, // CR LF (unless it is the file's first line), the values joined by the separator
    Lines,   // each value with CR LF in front of it, except the very first value of the file
    Custom,  // what the plan's record formatter writes (the migration formats)
};

// Formats whole records for the Custom layout; each worker has one of its own.
class PieceFormatter
{
public:
    virtual ~PieceFormatter() = default;
    // Appends the bytes of record n of the natural order; false (nothing appended) when the writer must
    // format it itself.
    virtual bool Format(data::TableSource &source, const uint8_t *record, uint32_t n, std::string &out) = 0;
};

// One selected row as the workers format it: the reader's column and the cut of string fields.
struct PieceColumn
{
    int column = 0;
    bool cut = false;
    int64_t size = 0;
};

struct PiecePlan
{
    PieceLayout layout = PieceLayout::Columns;
    char separator = ' ';
    bool headerWritten = false; // Columns: a field-name line stands before the first record's line
    std::vector<PieceColumn> columns;
    platform::FormatSettings format;
    uint32_t records = 0; // records 0 .. records-1 of the reader's natural order
    uint32_t blockRecords = 4096;
    int threads = 2;
    // Custom layout: makes the formatter of one worker.
    std::function<std::unique_ptr<PieceFormatter>()> makeFormatter;
};

// Formats the bytes that the export writers give each record, ahead of them, on worker threads: each worker
// takes the next block of consecutive records and formats it through its own copy of the reader into a
// buffer of its own; the writer takes the pieces in record order. Only records that every row passes
// unchanged can be handed out this way, which is the caller's concern. A record the workers cannot format
// (a reader error, a Columns line reaching the limit) is not handed out: the writer formats it, and every
// later one, itself, so errors arise exactly where they would without the workers.
class BlockFormatter
{
public:
    // nullptr when the reader cannot make independent copies.
    static std::unique_ptr<BlockFormatter> Start(const data::TableSource &source, PiecePlan plan);
    ~BlockFormatter(); // stops and joins the workers
    BlockFormatter(const BlockFormatter &) = delete;
    BlockFormatter &operator=(const BlockFormatter &) = delete;

    // The piece of record n. Records are asked for in order, from 0, each once. False when the workers did
    // not format it; they are then stopped and no later piece is handed out either.
    bool Piece(uint32_t n, std::string_view &piece);

    // Keeps the first `size` characters of the text appended since `start` (at most its bytes; nothing for
    // a size of 0 or less): the cut of a string field's value, shared with the sequential writers.
    static void CutValue(std::string &out, size_t start, int64_t size);
    // The bytes of the first `size` characters of a value of `bytes` bytes.
    static size_t CutLength(const char *value, size_t bytes, int64_t size);
    // Worker threads for this machine: its cores, at most 8; 1 on a single core.
    static int DefaultThreads();

private:
    struct Slot
    {
        std::string text;
        std::vector<uint32_t> ends; // end of each formatted record's piece in text
        int64_t block = -1;
        bool ready = false;
    };

    explicit BlockFormatter(PiecePlan plan);
    void Work(data::TableSource &source);
    // Formats one block into the slot; stops at the first record that cannot be formatted.
    void FormatBlock(data::TableSource &source, int64_t block, Slot &slot, PieceFormatter *formatter);
    void StopWorkers();

    PiecePlan m_plan;
    int64_t m_blocks = 0;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<data::TableSource>> m_sources;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_slotFreed;  // workers wait for their block's slot
    std::condition_variable m_blockReady; // the writer waits for its block
    int64_t m_nextBlock = 0;              // the next block a worker takes
    int64_t m_currentBlock = 0; // the block the writer reads; the slots of the blocks before it are free
    bool m_stop = false;
    bool m_failed = false; // a piece was not handed out: no later one is either
    Slot *m_current = nullptr;
};

} // namespace tabwell::exporting
