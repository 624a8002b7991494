/*
 * Builds a file's new contents under a temporary name and swaps them in by rename. The constructor
 * settles the real target, creates the temporary file and, if asked, fills it from the old one.
 * Write and Truncate then change it and clear m_synced, Sync sets that flag, and Commit syncs only
 * if it is still clear before renaming. Steps call the shared fault hook first, so a throwing hook
 * stops them before they touch the disk.
 */
#include "platform/FileReplacement.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwell::platform {

namespace fs = std::filesystem;

namespace {

// One hook serves all replacements in the process; it is empty until SetFaultHook fills it.
FileReplacement::FaultHook& Hook()
{
    static FileReplacement::FaultHook hook;
    return hook;
}

// A rename is an entry in the folder, so the folder itself needs the fsync. A bare name such as
// "a.ini" has an empty parent path, which stands for the current directory. Failures are ignored
// because the rename has already happened.
void SyncDirectory(const std::string& path)
{
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty())
        dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void FileReplacement::SetFaultHook(FaultHook hook)
{
    Hook() = std::move(hook);
}

void FileReplacement::Step(std::string_view step) const
{
    if (Hook())
        Hook()(step, m_target);
}

void FileReplacement::Fail(const std::string& what) const
{
    throw IoError(messages::CannotWriteTo(m_target) + " (" + what + ")", m_target);
}

FileReplacement::FileReplacement(std::string target, Start start) : m_target(std::move(target))
{
    // A link stays a link: the file it leads to is the one replaced.
    std::error_code ec;
    if (fs::is_symlink(m_target, ec)) {
        const fs::path resolved = fs::weakly_canonical(m_target, ec);
        if (!ec)
            m_target = resolved.string();
    }
    static std::atomic<unsigned> counter{0};
    const fs::path path(m_target);
    // Built from the resolved target, so both names share a folder and the rename stays within it.
    // For /data/a.ini, process 812 and the first replacement this gives /data/.a.ini.tmp-812-1;
    // the counter keeps several replacements of one file in a process apart.
    m_temp = (path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                    "-" + std::to_string(++counter)))
                 .string();
    struct stat original
    {
    };
    const bool existed = ::stat(m_target.c_str(), &original) == 0;
    // O_EXCL refuses a name that is already there, so a leftover file is never overwritten.
    m_fd = ::open(m_temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                  existed ? (original.st_mode & 07777) : 0666);
    if (m_fd < 0)
        Fail(std::strerror(errno));
    // The new file keeps the old one's permission bits exactly, whatever the umask took from them above.
    if (existed && ::fchmod(m_fd, original.st_mode & 07777) != 0) {
        // Saved because close and unlink may change errno before the message is built.
        const int err = errno;
        ::close(m_fd);
        ::unlink(m_temp.c_str());
        m_fd = -1;
        Fail(std::strerror(err));
    }
    if (!existed || start == Start::Empty)
        return;
    // The destructor does not run for an object whose constructor throws, so the handler below
    // closes and removes the temporary file itself.
    try {
        Step("copy");
        const int in = ::open(m_target.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            Fail(std::strerror(errno));
        // The kernel copies (and may share extents); a plain read/write loop where it cannot.
        uint64_t copied = 0;
        bool ok = true;
        while (copied < static_cast<uint64_t>(original.st_size)) {
            const ssize_t n = ::copy_file_range(in, nullptr, m_fd, nullptr,
                                                static_cast<size_t>(original.st_size) - copied, 0);
            // Zero also ends the loop, as no progress would otherwise repeat forever. An empty
            // original never enters it and keeps ok true.
            if (n <= 0) {
                ok = false;
                break;
            }
            copied += static_cast<uint64_t>(n);
        }
        // The failed attempt may have moved both file positions and left part of the data, so the
        // plain copy starts over from an empty file.
        if (!ok) {
            copied = 0;
            ::lseek(in, 0, SEEK_SET);
            ::lseek(m_fd, 0, SEEK_SET);
            if (::ftruncate(m_fd, 0) != 0) {
                ::close(in);
                Fail(std::strerror(errno));
            }
            std::vector<char> buffer(1 << 16);
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0) {
                    const int err = errno;
                    ::close(in);
                    Fail(std::strerror(err));
                }
                if (n == 0)
                    break;
                if (::write(m_fd, buffer.data(), static_cast<size_t>(n)) != n) {
                    const int err = errno;
                    ::close(in);
                    Fail(std::strerror(err));
                }
                copied += static_cast<uint64_t>(n);
            }
        }
        ::close(in);
        m_size = copied;
    } catch (...) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
        m_fd = -1;
        throw;
    }
}

FileReplacement::~FileReplacement()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temp.c_str());
}

// pwrite may take fewer bytes than asked, so the loop goes on from done, and it ignores the file
// position left by the copy.
void FileReplacement::Write(uint64_t offset, const void* data, size_t size)
{
    Step("write");
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
    // Only a write past the end grows the size: with 100 bytes held, 20 bytes at offset 90 make it
    // 110, at offset 10 it stays 100.
    m_size = std::max<uint64_t>(m_size, offset + size);
    m_synced = false;
}

void FileReplacement::Truncate(uint64_t size)
{
    Step("write");
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        Fail(std::strerror(errno));
    m_size = size;
    m_synced = false;
}

void FileReplacement::Sync()
{
    Step("sync");
    if (::fsync(m_fd) != 0)
        Fail(std::strerror(errno));
    m_synced = true;
}

void FileReplacement::Commit()
{
    if (!m_synced)
        Sync();
    Step("rename");
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        Fail(std::strerror(errno));
    // From here the temporary name no longer exists, and the flag keeps the destructor from
    // unlinking it.
    m_committed = true;
    ::close(m_fd);
    m_fd = -1;
    // Make the rename itself durable; the new file is in place either way.
    SyncDirectory(m_target);
}

// A sync that fails throws before the first rename, while every target is still unchanged. Commit
// then finds m_synced set and goes straight to its rename.
void FileReplacement::CommitAll(const std::vector<FileReplacement*>& files)
{
    for (FileReplacement* f : files)
        f->Sync();
    for (FileReplacement* f : files)
        f->Commit();
}

} // namespace tabwell::platform
