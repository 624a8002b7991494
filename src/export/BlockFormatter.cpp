#include "export/BlockFormatter.h"

#include "data/TableSource.h"
#include "platform/Strings.h"

#include <algorithm>
#include <system_error>

namespace tabwell::exporting {

namespace {

// A Columns line, counted with the CR LF in front of it and its separators, stays below this many bytes.
constexpr size_t kLineLimit = 2048;
// Blocks in flight per worker: enough that a worker rarely waits for the writer to free a slot.
constexpr int kSlotsPerWorker = 3;
constexpr int kMaxThreads = 8;

} // namespace

void BlockFormatter::CutValue(std::string &out, size_t start, int64_t size)
{
    if (size <= 0) {
        out.resize(start);
        return;
    }
    const size_t bytes = out.size() - start;
    if (bytes <= static_cast<uint64_t>(size))
        return; // no more characters than bytes
    const std::string_view kept =
        platform::Utf8Left(std::string_view(out).substr(start), static_cast<size_t>(size));
    out.resize(start + kept.size());
}

int BlockFormatter::DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores <= 1)
        return 1;
    return static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
}

BlockFormatter::BlockFormatter(PiecePlan plan) : m_plan(std::move(plan))
{
    m_plan.blockRecords = std::max<uint32_t>(m_plan.blockRecords, 1);
    m_plan.threads = std::max(m_plan.threads, 1);
    m_blocks = (static_cast<int64_t>(m_plan.records) + m_plan.blockRecords - 1) / m_plan.blockRecords;
    m_slots.resize(static_cast<size_t>(m_plan.threads) * kSlotsPerWorker);
}

BlockFormatter::~BlockFormatter() { StopWorkers(); }

std::unique_ptr<BlockFormatter> BlockFormatter::Start(const data::TableSource &source, PiecePlan plan)
{
    std::unique_ptr<BlockFormatter> formatter(new BlockFormatter(std::move(plan)));
    for (int i = 0; i < formatter->m_plan.threads; ++i) {
        std::unique_ptr<data::TableSource> copy = source.Clone();
        if (!copy)
            return nullptr;
        formatter->m_sources.push_back(std::move(copy));
    }
    try {
        for (auto &copy : formatter->m_sources)
            formatter->m_threads.emplace_back([f = formatter.get(), s = copy.get()] { f->Work(*s); });
    } catch (const std::system_error &) {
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
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void BlockFormatter::Work(data::TableSource &source)
{
    const auto slots = static_cast<int64_t>(m_slots.size());
    while (true) {
        int64_t block = 0;
        Slot *slot = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Block b goes into slot b % slots, free once the writer has moved past block b - slots.
            m_slotFreed.wait(lock, [&] {
                return m_stop || m_nextBlock >= m_blocks || m_nextBlock < m_currentBlock + slots;
            });
            if (m_stop || m_nextBlock >= m_blocks)
                return;
            block = m_nextBlock++;
            slot = &m_slots[static_cast<size_t>(block % slots)];
        }
        FormatBlock(source, block, *slot);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot->block = block;
            slot->ready = true;
        }
        m_blockReady.notify_all();
    }
}

void BlockFormatter::FormatBlock(data::TableSource &source, int64_t block, Slot &slot)
{
    std::string &text = slot.text;
    text.clear();
    slot.ends.clear();
    const uint32_t first = static_cast<uint32_t>(block) * m_plan.blockRecords;
    const uint32_t end = std::min(m_plan.records, first + m_plan.blockRecords);
    const std::vector<PieceColumn> &columns = m_plan.columns;
    try {
        for (uint32_t n = first; n < end; ++n) {
            const uint8_t *record = source.Record(n);
            if (!record)
                break;
            const size_t start = text.size();
            if (m_plan.layout == PieceLayout::Columns) {
                if (m_plan.headerWritten || n > 0)
                    text.append("\r\n", 2);
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (i > 0)
                        text.push_back(m_plan.separator);
                    const size_t value = text.size();
                    source.AppendText(record, columns[i].column, m_plan.format, text);
                    if (columns[i].cut)
                        CutValue(text, value, columns[i].size);
                }
                // The line only grows value by value, so the limit is passed at its end if anywhere.
                if (text.size() - start >= kLineLimit) {
                    text.resize(start);
                    break;
                }
            } else {
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (n > 0 || i > 0)
                        text.append("\r\n", 2);
                    const size_t value = text.size();
                    source.AppendText(record, columns[i].column, m_plan.format, text);
                    if (columns[i].cut)
                        CutValue(text, value, columns[i].size);
                }
            }
            slot.ends.push_back(static_cast<uint32_t>(text.size()));
        }
    } catch (...) {
        // The writer formats this record itself and meets the error there.
        text.resize(slot.ends.empty() ? 0 : slot.ends.back());
    }
}

bool BlockFormatter::Piece(uint32_t n, std::string_view &piece)
{
    if (m_failed)
        return false;
    if (n >= m_plan.records) {
        m_failed = true;
        StopWorkers();
        return false;
    }
    const int64_t block = n / m_plan.blockRecords;
    if (!m_current || m_current->block != block) {
        const auto slots = static_cast<int64_t>(m_slots.size());
        Slot &slot = m_slots[static_cast<size_t>(block % slots)];
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_currentBlock = block; // every block before it is written and its slot free again
            m_slotFreed.notify_all();
            m_blockReady.wait(lock, [&] { return slot.block == block && slot.ready; });
        }
        m_current = &slot;
    }
    const size_t index = n - static_cast<uint32_t>(block) * m_plan.blockRecords;
    const std::vector<uint32_t> &ends = m_current->ends;
    if (index >= ends.size()) {
        m_failed = true;
        StopWorkers();
        return false;
    }
    const uint32_t begin = index == 0 ? 0 : ends[index - 1];
    piece = std::string_view(m_current->text.data() + begin, ends[index] - begin);
    return true;
}

} // namespace tabwell::exporting
