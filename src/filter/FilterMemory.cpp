#include "filter/FilterMemory.h"

#include "filter/FilterFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/MessageService.h"
#include "platform/Strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tabwell::filter {

namespace fs = std::filesystem;
namespace msg = platform::messages;

namespace {

// The old runtime's I/O error numbers, which the platform's message names: 100 a read past the end, 101 a
// failed write.
constexpr int kReadPastEnd = 100;
constexpr int kWriteFailed = 101;

std::string DecodeStoredText(std::string_view bytes)
{
    if (platform::IsValidUtf8(bytes))
        return std::string(bytes);
    static const platform::CodePage* ansi = platform::CodePage::Find(1252);
    return ansi ? ansi->ToUtf8(bytes) : std::string(bytes);
}

std::string ErrnoText()
{
    return std::strerror(errno);
}

// Replaces the file by a complete new one: a temporary file beside it, flushed to disk, then renamed over it.
// A crash or a full disk at any point leaves either the old or the new file, never a torn record.
void ReplaceFile(const std::string& path, const std::string& bytes)
{
    const fs::path target(path);
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()));
    mode_t mode = 0644;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw IoError(msg::CannotWriteTo(path) + " (" + ErrnoText() + ")", path);
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    std::string reason;
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (!ok)
        reason = ErrnoText();
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = ErrnoText();
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = ErrnoText();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw IoError(msg::IoErrorCode(kWriteFailed) + ": " + path + " (" + reason + ")", path);
    }
    // Make the rename itself durable; a failure here leaves the new file in place, so it is not an error.
    const int dirFd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void PutText(std::string& record, size_t offset, const std::string& text)
{
    const std::string stored = StoredFilterText(text);
    record[offset] = static_cast<char>(stored.size());
    std::memcpy(record.data() + offset + 1, stored.data(), stored.size());
}

} // namespace

std::string StoredFilterText(const std::string& text)
{
    if (text.size() <= kFilterTextSize)
        return text;
    size_t cut = kFilterTextSize;
    // Step back over continuation bytes so the cut never splits a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

int EnsureDirectory(const std::string& path, platform::MessageService& messages)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return 0;
    if (!fs::create_directory(path, ec) && !fs::is_directory(path, ec)) {
        messages.Error("Fehler beim Erstellen des Benutzerveichnisses: " + path);
        return -1;
    }
    return 0;
}

int UserDirectory(int16_t userNumber, const std::string& dataDir, std::string& directory,
                  platform::MessageService& messages)
{
    directory.clear();
    // The data directory stands for the program's own directory, which always exists on the original
    // platform; a fresh account may not have it yet, so it is made with its parents.
    std::string base = platform::AddPathSeparator(dataDir, std::string::npos);
    {
        std::error_code ec;
        if (!fs::is_directory(base, ec)) {
            fs::create_directories(base, ec);
            if (!fs::is_directory(base, ec)) {
                messages.Error("Fehler beim Erstellen des Benutzerveichnisses: " + dataDir);
                return -1;
            }
        }
    }
    const std::string user = base + "USER";
    if (EnsureDirectory(user, messages) != 0)
        return -1;
    const std::string own = user + "/" + std::to_string(userNumber) + ".~~~";
    if (EnsureDirectory(own, messages) != 0)
        return -1;
    directory = own + "/";
    return 0;
}

int OpenFilterFile(int16_t userNumber, const std::string& dataDir, FilterFile& file,
                   platform::MessageService& messages)
{
    std::string directory;
    if (UserDirectory(userNumber, dataDir, directory, messages) != 0)
        return -1;
    file.path = directory + kFilterFileName;
    file.bytes.clear();
    file.position = 0;
    std::error_code ec;
    if (!fs::exists(file.path, ec)) {
        // Only a file that is not there is made anew: one that exists but cannot be opened now keeps what
        // the user saved in it.
        std::ofstream create(file.path, std::ios::binary);
        if (!create)
            return -1;
        create.close();
        return create ? 0 : -1;
    }
    // The file is opened for reading and writing, as each call may write it. One that cannot be (a directory
    // of that name, a file the user may not read or write) is a memory that cannot be used: no message, and
    // nothing is stored over it.
    const int fd = ::open(file.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string reason = ErrnoText();
            ::close(fd);
            throw IoError(msg::CannotOpenFile(file.path, reason), file.path);
        }
        if (n == 0)
            break;
        file.bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return 0;
}

int FindFilterRecord(const std::string& key, FilterFile& file, FilterRecord& record)
{
    // Stored keys are cut to 255 bytes, so a longer key finds the record it was stored under.
    const std::string wanted = StoredFilterText(key);
    const size_t records = file.bytes.size() / kFilterRecordSize;
    for (size_t n = file.position; n <= records; ++n) {
        const size_t offset = n * kFilterRecordSize;
        if (offset == file.bytes.size()) {
            file.position = n;
            return -1;
        }
        if (offset + kFilterRecordSize > file.bytes.size())
            throw IoError(msg::IoErrorCode(kReadPastEnd) + ": " + file.path, file.path);
        const char* raw = file.bytes.data() + offset;
        const size_t keyLength = static_cast<unsigned char>(raw[0]);
        const size_t valueLength = static_cast<unsigned char>(raw[256]);
        record.key = DecodeStoredText(std::string_view(raw + 1, keyLength));
        if (record.key == wanted) {
            record.value = DecodeStoredText(std::string_view(raw + 257, valueLength));
            file.position = n;
            return 0;
        }
    }
    file.position = records;
    return -1;
}

void WriteFilterRecord(FilterFile& file, const std::string& key, const std::string& value)
{
    std::string record(kFilterRecordSize, '\0');
    PutText(record, 0, key);
    PutText(record, 256, value);
    const size_t offset = file.position * kFilterRecordSize;
    std::string bytes = file.bytes;
    if (offset >= bytes.size())
        bytes.resize(offset);
    bytes.replace(offset, std::min(kFilterRecordSize, bytes.size() - offset), record);
    ReplaceFile(file.path, bytes);
    file.bytes = std::move(bytes);
}

std::string LoadFilter(int16_t userNumber, const std::string& dataDir, const std::string& key,
                       size_t maxLength, platform::MessageService& messages)
{
    FilterFile file;
    if (OpenFilterFile(userNumber, dataDir, file, messages) != 0)
        return {};
    FilterRecord record;
    if (FindFilterRecord(key, file, record) != 0)
        return {};
    return std::string(platform::Utf8Left(record.value, maxLength));
}

void SaveFilter(int16_t userNumber, const std::string& dataDir, const std::string& key,
                const std::string& value, platform::MessageService& messages)
{
    FilterFile file;
    if (OpenFilterFile(userNumber, dataDir, file, messages) != 0)
        return;
    FilterRecord record;
    FindFilterRecord(key, file, record);
    WriteFilterRecord(file, key, value);
}

} // namespace tabwell::filter
