#pragma once

#include "export/WorkerConditions.h"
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
    Columns, // CR LF, then the values joined by the separator
    Lines,   // each value with CR LF in front of it
    Custom,  // what the plan's record formatter writes (the migration formats)
};

// Formats whole records for the Custom layout; each worker has one of its own.
class PieceFormatter
{
public:
    virtual ~PieceFormatter() = default;
    // Appends the bytes of the record at position n of the walk; false (nothing appended) when the writer
    // must format it itself.
    virtual bool Format(data::TableSource& source, const uint8_t* record, uint32_t n, std::string& out) = 0;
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
    std::vector<PieceColumn> columns;
    platform::FormatSettings format;
    // The records in the order the writer walks them: positions 0 .. records-1 are the record numbers
    // order[first + n] of the reader's natural order, or first + n without an order.
    std::shared_ptr<const std::vector<uint32_t>> order;
    uint32_t first = 0;
    uint32_t records = 0;
    // The record test; records it rejects are not formatted.
    WorkerConditions conditions;
    uint32_t blockRecords = 4096;
    int threads = 2;
    // Custom layout: makes the formatter of one worker.
    std::function<std::unique_ptr<PieceFormatter>()> makeFormatter;
};

// The piece of one position: its bytes (a CR LF in front of every line or value, even the file's first,
// which the writer leaves out) and the workers' answer of the record test.
struct Piece
{
    std::string_view bytes;
    // The text the bytes lie in; it stays valid for as long as this is held.
    const std::shared_ptr<std::string>* owner = nullptr;
    WorkerVerdict verdict = WorkerVerdict::Pass;
    uint32_t steps = 0;     // the test's steps the record reached
    bool formatted = false; // false for a record the workers found rejected
};

// Tests and formats the records of an export ahead of the writer, on worker threads: each worker takes the
// next block of consecutive positions of the order and tests and formats its records through its own copy
// of the reader into a buffer of its own; the writer takes the pieces in order. Whether the writer may use
// a worker's answer of the record test is its own concern (see WorkerConditions). A record the workers
// cannot format (a reader error) is not handed out: the writer tests and formats it, and every later one,
// itself, so errors arise exactly where they would without the workers.
class BlockFormatter
{
public:
    // nullptr when the reader cannot make independent copies.
    static std::unique_ptr<BlockFormatter> Start(const data::TableSource& source, PiecePlan plan);
    ~BlockFormatter(); // stops and joins the workers
    BlockFormatter(const BlockFormatter&) = delete;
    BlockFormatter& operator=(const BlockFormatter&) = delete;

    // The piece of position n. Positions are asked for in order, from 0, each once. False when the workers
    // did not get through it; they are then stopped and no later piece is handed out either.
    bool Take(uint32_t n, Piece& piece)
    {
        // Within the block the writer reads (an n before it wraps round to a large index).
        const uint32_t index = n - m_currentFirst;
        if (index < m_currentCount) {
            Hand(index, piece);
            return true;
        }
        return TakeFromBlock(n, piece);
    }
    // Stops the workers; no later piece is handed out.
    void Stop();

    // Keeps the first `size` characters of the text appended since `start` (at most its bytes; nothing for
    // a size of 0 or less): the cut of a string field's value, shared with the sequential writers.
    static void CutValue(std::string& out, size_t start, int64_t size);
    // The bytes of the first `size` characters of a value of `bytes` bytes.
    static size_t CutLength(const char* value, size_t bytes, int64_t size);
    // Worker threads for this machine and layout: the cores the process may use, at most 8 for Columns and
    // Lines, whose writer is the slower side beyond that, and at most 16 for the migration formats, whose
    // records take a worker two to three times as long; 1 on a single core.
    static int DefaultThreads(PieceLayout layout);

private:
    // What a slot holds of one position, side by side so that the writer reads one stream of them.
    struct Entry
    {
        uint32_t end;  // the end of the position's piece in the slot's text
        uint32_t mark; // the verdict in the low byte, kFormatted above it, the steps from kStepsShift on
    };
    static constexpr uint32_t kFormatted = 0x100;
    static constexpr int kStepsShift = 9;

    struct Slot
    {
        // Handed on with the pieces; a worker fills a text of its own while the old one is still held.
        std::shared_ptr<std::string> text = std::make_shared<std::string>();
        std::vector<Entry> entries;
        int64_t block = -1;
        bool ready = false;
    };

    explicit BlockFormatter(PiecePlan plan);
    void Hand(uint32_t index, Piece& piece) const
    {
        const Entry* entries = m_current->entries.data();
        const uint32_t begin = index == 0 ? 0 : entries[index - 1].end;
        const uint32_t mark = entries[index].mark;
        piece.bytes = std::string_view(m_current->text->data() + begin, entries[index].end - begin);
        piece.owner = &m_current->text;
        piece.verdict = static_cast<WorkerVerdict>(mark & 0xFF);
        piece.formatted = (mark & kFormatted) != 0;
        piece.steps = mark >> kStepsShift;
    }
    // Take for a position past the pieces of the current block: waits for the next block.
    bool TakeFromBlock(uint32_t n, Piece& piece);
    void Work(data::TableSource& source);
    // Formats one block into the slot; stops at the first record that cannot be formatted.
    void FormatBlock(data::TableSource& source, int64_t block, Slot& slot, PieceFormatter* formatter);
    void StopWorkers();
    // Gives the slot a text no one holds any more in place of its own, which the writer still holds;
    // with the lock held.
    void TakeSpareText(Slot& slot);

    PiecePlan m_plan;
    int64_t m_blocks = 0;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<data::TableSource>> m_sources;
    // Texts the slots gave up while the writer held them; free again once it has let go of them.
    std::vector<std::shared_ptr<std::string>> m_spareTexts;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_slotFreed;  // workers wait for their block's slot
    std::condition_variable m_blockReady; // the writer waits for its block
    int64_t m_nextBlock = 0;              // the next block a worker takes
    int64_t m_currentBlock = 0; // the block the writer reads; the slots of the blocks before it are free
    int m_slotWaiters = 0;      // workers waiting for a free slot
    bool m_writerWaits = false; // the writer waits for its block
    bool m_stop = false;
    bool m_failed = false; // a piece was not handed out: no later one is either
    Slot* m_current = nullptr;
    uint32_t m_currentFirst = 0; // the position of the current block's first piece
    uint32_t m_currentCount = 0; // the pieces it holds; 0 once no more are handed out
};

} // namespace tabwell::exporting
