#pragma once

#include "platform/FileIdentity.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tabwell::data {

// What a table knows of its file on disk, to see when another program has changed it: the time, size and
// identity (device and inode) the file had when it was read, and when the table last looked.
class FileWatch
{
public:
    // The file as it stood just before a read.
    struct State
    {
        std::string path;
        int64_t time = 0;
        uint64_t size = 0;
    };
    // The file's time and size now (zero when it cannot be stat'ed), taken before it is read again.
    static State Stat(const std::string& path);

    // Watches the file at `path` from now on, as it stands now, taken before it is opened; a file that
    // cannot be stat'ed is not watched.
    void Watch(const std::string& path);
    // After a re-read: the file as it stood before it, the watch staying on or off as it was.
    void Update(const State& state);
    void Stop() { m_known = false; }
    // Whether the table has a file it read and watches.
    bool Known() const { return m_known; }
    // Whether the file at `path` differs from what was read (time, size or identity). A file gone or
    // unreadable counts as unchanged: the table keeps showing what it read.
    bool Changed(const std::string& path) const;
    // Whether both watch a file and saw it alike: the same time, size and identity.
    bool SameAs(const FileWatch& other) const
    {
        return m_known && other.m_known && m_time == other.m_time && m_size == other.m_size &&
               m_identity == other.m_identity;
    }

    void SetInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    // Marks a look at the file now.
    void Looked();
    // Whether a check interval has passed since the last look; if so, this is the next look.
    bool LookDue();

private:
    int64_t m_time = 0;
    uint64_t m_size = 0;
    // Every change the engine writes replaces the file, so a file another program replaced within the file
    // system's timestamp granularity still differs here.
    std::optional<platform::FileIdentity> m_identity;
    bool m_known = false;
    std::chrono::milliseconds m_interval{100};
    std::chrono::steady_clock::time_point m_lastLook;
};

} // namespace tabwell::data
