#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabwell::platform {

// A file mapped read-only into memory. Readers take its bytes and never open files themselves, so a fuzz
// target can hand them a buffer instead. An empty file maps to a valid, empty span.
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

    // The file's modification time in nanoseconds and its size, to tell whether it changed on disk.
    static bool Stat(const std::string& path, int64_t& mtimeNs, uint64_t& size);
    static bool Exists(const std::string& path);
    // The path of a companion file: same folder and base name, the given extension, matched without regard
    // to case against the files that exist ("CUSTOMER.DB" + ".MB" finds "customer.mb"); empty when none.
    static std::string FindCompanion(const std::string& tablePath, const std::string& extension);

private:
    void Release();
    std::string m_path;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;
    bool m_open = false;
};

} // namespace tabwell::platform
