#include "export/OutputFile.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tabwell::exporting {

bool OutputFile::WriteAll(int fd, const char* data, size_t size, int& errorNumber)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            errorNumber = n < 0 ? errno : 0;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The thread that writes full buffers. The writer queues a buffer and takes an empty one to fill; it waits
// only when every buffer is full, the thread only when none is. Each wakes the other only while that one
// waits, as a wake-up costs a system call. After a refused write the thread writes nothing more.
struct OutputFile::Background
{
    // Buffers queued at most: enough that neither side waits for the other's moment of not running.
    static constexpr int kQueued = 3;

    // Blocks queued at most, counting those of bytes handed over in place.
    static constexpr size_t kQueuedBlocks = 6;

    struct Block
    {
        std::vector<char> bytes;
        size_t size = 0;
        // Bytes handed over in place: written from `data`, and `owner` let go of then.
        std::shared_ptr<const std::string> owner;
        const char* data = nullptr;
    };

    std::mutex mutex;
    std::condition_variable given; // the thread waits for a full buffer
    std::condition_variable taken; // the writer waits for an empty one, or for the queue to be written
    std::deque<Block> full;
    std::vector<std::vector<char>> empty;
    bool writing = false; // the thread has a buffer in hand
    bool threadWaits = false;
    bool writerWaits = false;
    bool failed = false;
    int errorNumber = 0;
    bool quit = false;
    std::thread thread;

    // The writer's wait, with the lock held, until `ready` or a refused write; the refused write's error
    // number, or -1 when there was none.
    template <class Ready>
    int WriterWait(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        if (!ready() && !failed) {
            writerWaits = true;
            taken.wait(lock, [&] { return ready() || failed; });
            writerWaits = false;
        }
        return failed ? errorNumber : -1;
    }

    explicit Background(size_t bufferSize)
    {
        for (int i = 0; i < kQueued; ++i)
            empty.emplace_back(bufferSize);
    }

    void Run(int fd)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            if (full.empty()) {
                threadWaits = true;
                given.wait(lock, [this] { return quit || !full.empty(); });
                threadWaits = false;
                if (full.empty())
                    return;
            }
            Block block = std::move(full.front());
            full.pop_front();
            writing = true;
            const bool skip = failed;
            lock.unlock();
            int error = 0;
            const bool written =
                skip || WriteAll(fd, block.owner ? block.data : block.bytes.data(), block.size, error);
            block.owner.reset();
            lock.lock();
            if (!written && !failed) {
                failed = true;
                errorNumber = error;
            }
            writing = false;
            if (!block.bytes.empty())
                empty.push_back(std::move(block.bytes));
            if (writerWaits)
                taken.notify_one();
        }
    }
};

OutputFile::OutputFile() = default;

OutputFile::~OutputFile()
{
    Close();
}

bool OutputFile::Create(const std::string& path, const std::vector<platform::FileIdentity>& keep)
{
    Close();
    m_name = path;
    m_failed = false;
    m_error.clear();
    m_kept = -1;
    m_used = 0;
    m_total = 0;
    m_handedOn = false;
    // Opened without O_TRUNC: the file is emptied only once it is known not to be one that must be kept.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        m_error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    const platform::FileIdentity opened{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    for (size_t i = 0; i < keep.size(); ++i) {
        if (keep[i] == opened) {
            ::close(fd);
            m_kept = static_cast<int>(i);
            return false;
        }
    }
    // Devices and pipes (/dev/null, /dev/full, a FIFO) take no truncation, as O_TRUNC ignored them.
    if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        m_error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_owned = true;
    m_buffer.resize(kBufferSize);
    return true;
}

bool OutputFile::CreateBeside(const std::string& path)
{
    Close();
    std::string name = path + ".XXXXXX";
    m_failed = false;
    m_error.clear();
    m_used = 0;
    m_total = 0;
    m_handedOn = false;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        m_name = path;
        m_error = std::strerror(errno);
        return false;
    }
    // mkostemp makes the file for its owner alone; the finished output gets the rights a new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    m_name = name;
    m_fd = fd;
    m_owned = true;
    m_buffer.resize(kBufferSize);
    return true;
}

void OutputFile::Attach(int fd, std::string name)
{
    Close();
    m_fd = fd;
    m_owned = false;
    m_name = std::move(name);
    m_failed = false;
    m_kept = -1;
    m_error.clear();
    m_used = 0;
    m_total = 0;
    m_handedOn = false;
    m_buffer.resize(kBufferSize);
}

void OutputFile::Fail(int errorNumber)
{
    if (!m_failed) {
        m_failed = true;
        m_error = errorNumber ? std::strerror(errorNumber) : "short write";
    }
    throw IoError(platform::messages::CannotWriteTo(m_name) + ": " + m_error, m_name);
}

void OutputFile::WaitForBackground()
{
    Background& background = *m_background;
    std::unique_lock<std::mutex> lock(background.mutex);
    const int refused =
        background.WriterWait(lock, [&] { return background.full.empty() && !background.writing; });
    if (refused >= 0) {
        lock.unlock();
        m_used = 0;
        Fail(refused);
    }
}

void OutputFile::StopBackground()
{
    if (!m_background)
        return;
    {
        std::lock_guard<std::mutex> lock(m_background->mutex);
        m_background->quit = true;
    }
    m_background->given.notify_one();
    m_background->thread.join();
    m_background.reset();
}

void OutputFile::Flush(bool start)
{
    if (m_used == 0)
        return;
    // The first buffer is handed to the system by the writer itself, so that an output that takes no bytes
    // at all (a full disk, a closed pipe) fails at the record that overflowed the buffer.
    if (!m_background && start && m_handedOn) {
        try {
            auto background = std::make_unique<Background>(m_buffer.size());
            background->thread = std::thread([b = background.get(), fd = m_fd] { b->Run(fd); });
            m_background = std::move(background);
        } catch (const std::exception&) {
            // No thread or memory to be had: the writer hands its buffers to the system itself.
        }
    }
    if (m_background) {
        Background& background = *m_background;
        std::unique_lock<std::mutex> lock(background.mutex);
        const int refused = background.WriterWait(lock, [&] { return !background.empty.empty(); });
        if (refused >= 0) {
            lock.unlock();
            m_used = 0;
            Fail(refused);
        }
        background.full.push_back(Background::Block{std::move(m_buffer), m_used, nullptr, nullptr});
        m_buffer = std::move(background.empty.back());
        background.empty.pop_back();
        m_used = 0;
        const bool wake = background.threadWaits;
        lock.unlock();
        if (wake)
            background.given.notify_one();
        return;
    }
    int errorNumber = 0;
    const bool written = WriteAll(m_fd, m_buffer.data(), m_used, errorNumber);
    m_used = 0;
    if (!written)
        Fail(errorNumber);
    m_handedOn = true;
}

void OutputFile::WriteShared(std::shared_ptr<const std::string> owner, const char* data, size_t size)
{
    if (!TakesShared()) {
        Write(data, size);
        return;
    }
    // What is buffered goes first, then these bytes as they are.
    Flush(true);
    Background& background = *m_background;
    std::unique_lock<std::mutex> lock(background.mutex);
    const int refused =
        background.WriterWait(lock, [&] { return background.full.size() < Background::kQueuedBlocks; });
    if (refused >= 0) {
        lock.unlock();
        Fail(refused);
    }
    Background::Block block;
    block.size = size;
    block.owner = std::move(owner);
    block.data = data;
    background.full.push_back(std::move(block));
    m_total += size;
    const bool wake = background.threadWaits;
    lock.unlock();
    if (wake)
        background.given.notify_one();
}

void OutputFile::WriteThrough(const char* data, size_t size)
{
    if (m_fd < 0)
        throw IoError(platform::messages::CannotWriteTo(m_name), m_name);
    if (m_failed)
        Fail(0);
    m_total += size;
    if (m_used + size > m_buffer.size()) {
        Flush(true);
        if (size >= m_buffer.size()) {
            // Larger than the whole buffer: handed over in place, once what came before it is written.
            if (m_background)
                WaitForBackground();
            int errorNumber = 0;
            if (!WriteAll(m_fd, data, size, errorNumber))
                Fail(errorNumber);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, data, size);
    m_used += size;
}

bool OutputFile::Close()
{
    if (m_fd < 0)
        return !m_failed;
    if (!m_failed) {
        try {
            Flush(false);
            if (m_background)
                WaitForBackground();
        } catch (const tabwell::Error&) {
            // m_failed and m_error tell the caller.
        }
    }
    StopBackground();
    m_used = 0;
    if (m_owned) {
        if (::close(m_fd) != 0 && !m_failed) {
            m_failed = true;
            m_error = std::strerror(errno);
        }
    }
    m_fd = -1;
    m_owned = false;
    return !m_failed;
}

} // namespace tabwell::exporting
