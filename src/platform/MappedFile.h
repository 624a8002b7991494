#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tabwell::platform {

// A file mapped read-only into memory. Readers take its bytes and never open files themselves, so a fuzz
// target can hand them a buffer instead. An empty file maps to a valid, empty span.
//
// Another program may cut the file short while it is mapped. A read past the new end then finds zeros
// instead of killing the program (MappingGuard), and CheckWhole tells the owner the bytes are no longer the
// file's; the readers call it through TableSource::CheckFiles.
class MappedFile
{
public:
    MappedFile() = default;
    // Raises IoError naming the path and the system's text when the file cannot be opened or mapped.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }
    bool IsOpen() const { return m_open; }
    // Raises FormatError naming the file when it has been cut short since it was mapped: a read met a page
    // past its end, or the file is now shorter than the bytes handed out.
    void CheckWhole() const;

    // The file's modification time in nanoseconds and its size, to tell whether it changed on disk.
    static bool Stat(const std::string& path, int64_t& mtimeNs, uint64_t& size);
    static bool Exists(const std::string& path);
    // The path of a companion file: same folder and base name, the given extension, matched without regard
    // to case against the files that exist ("CUSTOMER.DB" + ".MB" finds "customer.mb"); empty when none.
    static std::string FindCompanion(const std::string& tablePath, const std::string& extension);

private:
    void Release();
    void ReadWhole(int fd, const std::string& path);
    std::string m_path;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    int m_fd = -1;               // kept open to learn the file's size later
    int m_slot = -1;             // of MappingGuard
    std::vector<uint8_t> m_copy; // the bytes when no guard slot was left for a mapping
    bool m_mapped = false;
    bool m_open = false;
};

} // namespace tabwell::platform
