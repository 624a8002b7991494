#include "export/BlockFormatter.h"

#include "data/TableSource.h"
#include "platform/Cores.h"
#include "platform/Strings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

namespace tabwell::exporting {

namespace {

// Blocks in flight per worker: enough that a worker rarely waits for the writer to free a slot.
constexpr int kSlotsPerWorker = 3;
constexpr int kMaxThreads = 8;
constexpr int kMaxCustomThreads = 16;

} // namespace

size_t BlockFormatter::CutLength(const char* value, size_t bytes, int64_t size)
{
    if (size <= 0)
        return 0;
    if (bytes <= static_cast<uint64_t>(size))
        return bytes; // no more characters than bytes
    return platform::Utf8Left(std::string_view(value, bytes), static_cast<size_t>(size)).size();
}

void BlockFormatter::CutValue(std::string& out, size_t start, int64_t size)
{
    out.resize(start + CutLength(out.data() + start, out.size() - start, size));
}

int BlockFormatter::DefaultThreads(PieceLayout layout)
{
    return std::min(platform::UsableCores(), layout == PieceLayout::Custom ? kMaxCustomThreads : kMaxThreads);
}

BlockFormatter::BlockFormatter(PiecePlan plan) : m_plan(std::move(plan))
{
    m_plan.blockRecords = std::max<uint32_t>(m_plan.blockRecords, 1);
    m_plan.threads = std::max(m_plan.threads, 1);
    m_blocks = (static_cast<int64_t>(m_plan.records) + m_plan.blockRecords - 1) / m_plan.blockRecords;
    // Beyond eight workers each takes two slots, so that the texts in flight stay near what eight workers
    // with three slots each hold.
    const int slotsPerWorker = m_plan.threads > kMaxThreads ? 2 : kSlotsPerWorker;
    m_slots.resize(static_cast<size_t>(m_plan.threads) * static_cast<size_t>(slotsPerWorker));
}

BlockFormatter::~BlockFormatter()
{
    StopWorkers();
}

std::unique_ptr<BlockFormatter> BlockFormatter::Start(const data::TableSource& source, PiecePlan plan)
{
    std::unique_ptr<BlockFormatter> formatter(new BlockFormatter(std::move(plan)));
    for (int i = 0; i < formatter->m_plan.threads; ++i) {
        std::unique_ptr<data::TableSource> copy = source.Clone();
        if (!copy)
            return nullptr;
        formatter->m_sources.push_back(std::move(copy));
    }
    try {
        for (auto& copy : formatter->m_sources)
            formatter->m_threads.emplace_back([f = formatter.get(), s = copy.get()] { f->Work(*s); });
    } catch (const std::system_error&) {
        return nullptr; // no threads to be had: the destructor joins the ones that started
    }
    return formatter;
}

void BlockFormatter::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_slotFreed.notify_all();
    m_blockReady.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void BlockFormatter::Work(data::TableSource& source)
{
    const auto slots = static_cast<int64_t>(m_slots.size());
    std::unique_ptr<PieceFormatter> formatter;
    if (m_plan.layout == PieceLayout::Custom) {
        try {
            formatter = m_plan.makeFormatter ? m_plan.makeFormatter() : nullptr;
        } catch (...) {
        }
    }
    while (true) {
        int64_t block = 0;
        Slot* slot = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Block b goes into slot b % slots, free once the writer has moved past block b - slots.
            ++m_slotWaiters;
            m_slotFreed.wait(lock, [&] {
                return m_stop || m_nextBlock >= m_blocks || m_nextBlock < m_currentBlock + slots;
            });
            --m_slotWaiters;
            if (m_stop || m_nextBlock >= m_blocks)
                return;
            block = m_nextBlock++;
            slot = &m_slots[static_cast<size_t>(block % slots)];
            // A text the writer still holds (its bytes on their way to the file) is left to it, and the
            // slot takes one let go of before.
            if (slot->text.use_count() > 1)
                TakeSpareText(*slot);
        }
        std::atomic_thread_fence(std::memory_order_acquire); // whoever held the slot's text is done with it
        FormatBlock(source, block, *slot, formatter.get());
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot->block = block;
            slot->ready = true;
            wake = m_writerWaits;
        }
        // Only the writer waits for blocks, and only while it says so; waking it costs a system call.
        if (wake)
            m_blockReady.notify_one();
    }
}

void BlockFormatter::TakeSpareText(Slot& slot)
{
    std::shared_ptr<std::string> held = std::move(slot.text);
    for (std::shared_ptr<std::string>& spare : m_spareTexts) {
        if (spare.use_count() == 1) {
            slot.text = std::move(spare);
            spare = std::move(held);
            return;
        }
    }
    slot.text = std::make_shared<std::string>();
    m_spareTexts.push_back(std::move(held));
}

namespace {

// Makes text `size` bytes long, keeping its first `used`, in memory of just that size: a string that grows
// in place at least doubles what it holds.
void GrowText(std::string& text, size_t used, size_t size)
{
    std::string larger;
    larger.reserve(size);
    larger.assign(text.data(), used);
    larger.resize(size);
    text.swap(larger);
}

} // namespace

void BlockFormatter::FormatBlock(data::TableSource& source, int64_t block, Slot& slot,
                                 PieceFormatter* formatter)
{
    // The values are written straight into the slot's text. It only ever grows, so that it is not filled
    // anew for every block; `used` is how much of it this block holds, and the entries' ends mark the pieces.
    // Where it is short it grows to what the block's records so far say the whole block takes, so that every
    // slot's text ends up a little larger than the largest block it held (doubling would leave most of them
    // twice that once blocks vary around a power of two).
    const uint32_t first = static_cast<uint32_t>(block) * m_plan.blockRecords;
    const uint32_t end = std::min(m_plan.records, first + m_plan.blockRecords);
    const std::vector<PieceColumn>& columns = m_plan.columns;
    std::string& text = *slot.text;
    slot.entries.clear();
    size_t used = 0;
    const auto room = [&](size_t more) {
        if (text.size() - used < more) {
            const size_t done = slot.entries.size();
            const size_t left = end - first - done;
            // With the room of one record's values on top, which every value asks for before it is written.
            const size_t estimate = done == 0 ? size_t{1} << 16
                                              : used + (used / done + 1) * left + used / 64 +
                                                    columns.size() * (2 + data::kTextRoom);
            GrowText(text, used, std::max({used + more, text.size() + text.size() / 8, estimate}));
        }
        return text.data() + used;
    };
    const uint32_t* order = m_plan.order ? m_plan.order->data() + m_plan.first : nullptr;
    const bool columnsLayout = m_plan.layout == PieceLayout::Columns;
    const bool tests = !m_plan.conditions.Empty();
    if (m_plan.layout == PieceLayout::Custom) {
        // A worker without a formatter formats nothing: the writer then formats every record itself. The
        // record test passes every record here (ExportRun gives no other to this layout).
        text.resize(0);
        try {
            for (uint32_t n = first; formatter && n < end; ++n) {
                const uint8_t* record = source.Record(order ? order[n] : m_plan.first + n);
                if (!record || !formatter->Format(source, record, n, text) || text.size() > UINT32_MAX)
                    break;
                slot.entries.push_back(Entry{static_cast<uint32_t>(text.size()),
                                             static_cast<uint32_t>(WorkerVerdict::Pass) | kFormatted});
            }
        } catch (...) {
            // The writer formats this record itself and meets the error there.
        }
        return;
    }
    std::string scratchText;
    data::Value scratchValue;
    // An index order reaches the records all over the file: their bytes are asked for a few records ahead.
    constexpr uint32_t kPrefetchAhead = 8;
    if (order) {
        for (uint32_t n = first; n < end && n < first + kPrefetchAhead; ++n)
            source.Prefetch(order[n]);
    }
    try {
        for (uint32_t n = first; n < end; ++n) {
            if (order && n + kPrefetchAhead < end)
                source.Prefetch(order[n + kPrefetchAhead]);
            const uint8_t* record = source.Record(order ? order[n] : m_plan.first + n);
            if (!record)
                break;
            uint32_t steps = 0;
            const WorkerVerdict verdict =
                tests ? m_plan.conditions.Test(source, record, steps, scratchText, scratchValue)
                      : WorkerVerdict::Pass;
            uint32_t mark = static_cast<uint32_t>(verdict) | steps << kStepsShift;
            if (verdict != WorkerVerdict::Skip) {
                if (columnsLayout) {
                    std::memcpy(room(2), "\r\n", 2);
                    used += 2;
                }
                for (size_t i = 0; i < columns.size(); ++i) {
                    // Room for the line break or separator in front of the value, and the value.
                    char* p = room(2 + data::kTextRoom);
                    if (!columnsLayout) {
                        *p++ = '\r';
                        *p++ = '\n';
                    } else if (i > 0) {
                        *p++ = m_plan.separator;
                    }
                    char* const value = p;
                    p = source.PutText(record, columns[i].column, m_plan.format, p);
                    if (columns[i].cut)
                        p = value + CutLength(value, static_cast<size_t>(p - value), columns[i].size);
                    used = static_cast<size_t>(p - text.data());
                }
                mark |= kFormatted;
            }
            slot.entries.push_back(Entry{static_cast<uint32_t>(used), mark});
        }
    } catch (...) {
        // The writer tests and formats this record itself and meets the error there.
    }
}

void BlockFormatter::Stop()
{
    m_failed = true;
    m_currentCount = 0;
    StopWorkers();
}

bool BlockFormatter::TakeFromBlock(uint32_t n, Piece& piece)
{
    if (m_failed)
        return false;
    if (n >= m_plan.records) {
        Stop();
        return false;
    }
    const int64_t block = n / m_plan.blockRecords;
    const auto first = static_cast<uint32_t>(block) * m_plan.blockRecords;
    if (m_current && m_current->block == block) {
        Stop(); // the workers did not get through this block
        return false;
    }
    const auto slots = static_cast<int64_t>(m_slots.size());
    Slot& slot = m_slots[static_cast<size_t>(block % slots)];
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_currentBlock = block; // every block before it is written and its slot free again
        // One more slot is free, for one waiting worker; it is woken with the lock let go, so that it does
        // not wait for the lock at once.
        if (m_slotWaiters > 0) {
            lock.unlock();
            m_slotFreed.notify_one();
            lock.lock();
        }
        if (!(slot.block == block && slot.ready)) {
            m_writerWaits = true;
            m_blockReady.wait(lock, [&] { return slot.block == block && slot.ready; });
            m_writerWaits = false;
        }
    }
    m_current = &slot;
    m_currentFirst = first;
    m_currentCount = static_cast<uint32_t>(slot.entries.size());
    // The entries were written on another core: they are asked for all at once rather than a cache line at
    // a time as the records come.
    const char* entries = reinterpret_cast<const char*>(slot.entries.data());
    const size_t bytes = slot.entries.size() * sizeof(Entry);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(entries + offset);
    const uint32_t index = n - first;
    if (index >= m_currentCount) {
        Stop();
        return false;
    }
    Hand(index, piece);
    return true;
}

} // namespace tabwell::exporting
