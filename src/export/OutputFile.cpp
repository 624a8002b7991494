#include "export/OutputFile.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwell::exporting {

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
    // Opened without O_TRUNC: the file is emptied only once it is known not to be one that must be kept.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    struct stat st{};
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

void OutputFile::Flush()
{
    size_t done = 0;
    while (done < m_used) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_used - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_used = 0;
            Fail(errno);
        }
        if (n == 0) {
            m_used = 0;
            Fail(0);
        }
        done += static_cast<size_t>(n);
    }
    m_used = 0;
}

void OutputFile::WriteThrough(const char* data, size_t size)
{
    if (m_fd < 0)
        throw IoError(platform::messages::CannotWriteTo(m_name), m_name);
    if (m_failed)
        Fail(0);
    m_total += size;
    if (m_used + size > m_buffer.size()) {
        Flush();
        if (size >= m_buffer.size()) {
            // Larger than the whole buffer: hand it over in place.
            size_t done = 0;
            while (done < size) {
                ssize_t n = ::write(m_fd, data + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    Fail(n < 0 ? errno : 0);
                done += static_cast<size_t>(n);
            }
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
    if (!m_failed && m_used > 0) {
        try {
            Flush();
        } catch (const tabwell::Error&) {
            // m_failed and m_error tell the caller.
        }
    }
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
