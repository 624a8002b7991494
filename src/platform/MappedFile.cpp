/*
 * Opens a regular file and hands out its bytes through one pointer and size, backed by a guarded
 * mapping, by a heap copy when no guard slot is free, or by a static byte for an empty file. The
 * descriptor stays open so that CheckWhole can later compare the file's size with the one mapped.
 * Release undoes whichever backing is in use and serves both the destructor and move assignment.
 * Static helpers look up files by path without mapping them.
 */
#include "platform/MappedFile.h"

#include "platform/Error.h"
#include "platform/MappingGuard.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwell::platform {

namespace {
std::string SystemText(int err)
{
    return std::strerror(err);
}
} // namespace

// The destructor does not run for an object whose constructor throws, so each failing path closes
// fd itself, and m_fd takes it over only at the end.
MappedFile::MappedFile(const std::string& path) : m_path(path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since close may overwrite errno.
        int err = errno;
        throw IoError("Kann " + path + " nicht öffnen: " + SystemText(err), path);
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        throw IoError("Kann " + path + " nicht lesen: " + SystemText(err), path);
    }
    // A directory can be opened read-only too, so the open alone does not prove there are bytes to
    // map.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError("Kann " + path + " nicht öffnen: keine Datei", path);
    }
    m_size = static_cast<size_t>(st.st_size);
    if (m_size > 0) {
        void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            int err = errno;
            ::close(fd);
            throw IoError("Kann " + path + " nicht lesen: " + SystemText(err), path);
        }
        m_slot = MappingGuard::Register(p, m_size);
        if (m_slot != MappingGuard::kNoSlot) {
            m_data = static_cast<const uint8_t*>(p);
            m_mapped = true;
        } else {
            // No guard for another mapping: the bytes are read instead, so a file cut short meanwhile can
            // only give a short read, never a fault.
            ::munmap(p, m_size);
            ReadWhole(fd, path);
        }
    } else {
        // mmap refuses a length of zero. The static byte gives a non-null pointer, and m_mapped
        // stays false so that Release does not unmap it.
        static const uint8_t kEmpty = 0;
        m_data = &kEmpty;
    }
    m_fd = fd;
    m_open = true;
}

void MappedFile::ReadWhole(int fd, const std::string& path)
{
    m_copy.resize(m_size);
    size_t done = 0;
    while (done < m_size) {
        const ssize_t n = ::pread(fd, m_copy.data() + done, m_size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before m_size bytes came: with 10000 expected and 6000 read,
        // the error carries offset 6000 and both sizes.
        if (n <= 0) {
            const int err = n < 0 ? errno : 0;
            ::close(fd);
            m_copy.clear();
            if (err != 0)
                throw IoError("Kann " + path + " nicht lesen: " + SystemText(err), path);
            throw FormatError(path, done, messages::FileCutShort(m_size, done));
        }
        done += static_cast<size_t>(n);
    }
    m_data = m_copy.data();
}

MappedFile::~MappedFile()
{
    Release();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
{
    *this = std::move(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        // Frees what this object holds before its fields are overwritten; the self-check above
        // keeps that from destroying the source.
        Release();
        m_path = std::move(other.m_path);
        m_data = other.m_data;
        m_size = other.m_size;
        m_fd = other.m_fd;
        m_slot = other.m_slot;
        m_copy = std::move(other.m_copy); // the buffer moves whole, so m_data stays valid
        m_mapped = other.m_mapped;
        m_open = other.m_open;
        // The source must give up pointer, descriptor and slot, or its destructor would unmap and
        // close what now belongs here.
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_fd = -1;
        other.m_slot = MappingGuard::kNoSlot;
        other.m_mapped = false;
        other.m_open = false;
    }
    return *this;
}

void MappedFile::Release()
{
    if (m_mapped && m_data) {
        // The slot goes first: once unmapped, the addresses may be reused, and a slot still
        // covering them would let the fault handler put zero pages over foreign memory.
        MappingGuard::Unregister(m_slot);
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_copy.clear();
    m_data = nullptr;
    m_size = 0;
    m_fd = -1;
    m_slot = MappingGuard::kNoSlot;
    m_mapped = false;
    m_open = false;
}

void MappedFile::CheckWhole() const
{
    if (!m_open || m_size == 0)
        return;
    // Neither test is enough alone. With 4096-byte pages, a file cut from 5000 to 4500 bytes loses
    // no page and raises no fault, so only the size shows it; a file cut and grown again shows
    // only the fault mark.
    const bool faulted = m_mapped && MappingGuard::Faulted(m_slot);
    uint64_t now = m_size;
    struct stat st
    {
    };
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
        now = static_cast<uint64_t>(st.st_size);
    if (faulted || now < m_size)
        throw FormatError(m_path, now < m_size ? now : m_size, messages::FileCutShort(m_size, now));
}

bool MappedFile::Stat(const std::string& path, int64_t& mtimeNs, uint64_t& size)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005. Both outputs stay
    // untouched when stat fails.
    mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool MappedFile::Exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string MappedFile::FindCompanion(const std::string& tablePath, const std::string& extension)
{
    namespace fs = std::filesystem;
    fs::path table(tablePath);
    // A bare "orders.db" is searched for in the current folder, so the result then starts with
    // "./".
    fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    // The extension brings its own dot, and only the last one of the table is replaced: "a.b.db"
    // with ".mb" looks for "a.b.mb".
    std::string wanted = UpperAscii(table.stem().string() + extension);
    fs::path exact = dir / (table.stem().string() + extension);
    if (Exists(exact.string()))
        return exact.string();
    // With an error code a folder that cannot be read ends the loop instead of throwing, and the
    // result is empty.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (UpperAscii(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path().string();
    }
    return {};
}

} // namespace tabwell::platform
