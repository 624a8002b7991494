#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabwell::platform {

// The new contents of one file, prepared in a temporary file beside it and put in its place by a rename, so
// a stop at any moment leaves either the old file or the new one, never a mixture. The temporary file
// starts as a copy of the file (when it exists), or empty for contents made whole elsewhere, and takes
// writes at any offset; Commit syncs it to disk and renames it over the file. A replacement that is not
// committed removes its temporary file.
class FileReplacement
{
public:
    enum class Start
    {
        CopyOfFile,
        Empty,
    };
    // Raises IoError naming the file when the temporary file cannot be made.
    explicit FileReplacement(std::string target, Start start = Start::CopyOfFile);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    const std::string& Target() const { return m_target; }
    // The temporary file, for a writer that opens files by name (it is there and empty at the start).
    const std::string& TempPath() const { return m_temp; }
    uint64_t Size() const { return m_size; }
    void Write(uint64_t offset, const void* data, size_t size);
    void Write(uint64_t offset, const std::vector<uint8_t>& bytes)
    {
        Write(offset, bytes.data(), bytes.size());
    }
    void Append(const void* data, size_t size) { Write(m_size, data, size); }
    void Truncate(uint64_t size);
    // Writes everything to disk; the file itself is not changed yet.
    void Sync();
    // Renames the synced temporary file over the file.
    void Commit();

    // Commits several replacements that belong together: all are synced first, then renamed in the given
    // order, so the file that refers to the others goes last.
    static void CommitAll(const std::vector<FileReplacement*>& files);

    // For tests: called before each step ("copy", "write", "sync", "rename") with the target; a hook that
    // throws makes the step fail as a failing disk would.
    using FaultHook = std::function<void(std::string_view step, const std::string& target)>;
    static void SetFaultHook(FaultHook hook);

private:
    void Fail(const std::string& what) const;
    void Step(std::string_view step) const;

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    uint64_t m_size = 0;
    bool m_synced = false;
    bool m_committed = false;
};

} // namespace tabwell::platform
