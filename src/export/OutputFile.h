#pragma once

#include "platform/FileIdentity.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabwell::exporting {

// The destination of an export: a file created anew (or a descriptor handed over, such as standard output)
// written through a buffer. The writers hand it one piece per line or per value; it reaches the system in
// large blocks. Once an output has filled its buffer, a thread of its own hands the full buffers to the
// system while the writer fills the next one, so that the system's copying does not hold the writer up.
// A failing write raises IoError and the file stays failed: the first full buffer's at once, a later one's
// that the thread met at the next Write that hands a buffer on. Close flushes what is buffered and reports
// whether everything reached the file.
class OutputFile
{
public:
    static constexpr size_t kBufferSize = 1024 * 1024;

    OutputFile();
    ~OutputFile(); // closes, ignoring a failure (call Close to learn of it)
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file anew (an existing one is emptied). False when it cannot be created; Error() says why.
    // A file that turns out, once opened, to be one of `keep` is closed as it was, neither emptied nor
    // written: false, and KeptIndex() names it. The caller checks the path before, so that nothing is
    // created for it; this check holds also when the path is changed in between (a link put in its place).
    bool Create(const std::string& path, const std::vector<platform::FileIdentity>& keep = {});
    // The position in `keep` of the file the last Create refused; -1 when it refused none.
    int KeptIndex() const { return m_kept; }
    // The descriptor written to; -1 while closed.
    int Descriptor() const { return m_fd; }
    // Creates a new file of a name not taken yet beside `path` (the path with a random ending), for an output
    // that is renamed into place once it is complete. False when it cannot be made; Error() says why.
    bool CreateBeside(const std::string& path);
    // Writes to a descriptor that stays open after Close (standard output).
    void Attach(int fd, std::string name);

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Name() const { return m_name; }
    // Raises IoError when the system refuses the bytes (disk full, device gone).
    void Write(const char* data, size_t size)
    {
        // The common case, a line or a value that fits into the buffer, stays inline.
        if (m_used + size <= m_buffer.size() && !m_failed && m_fd >= 0) {
            std::memcpy(m_buffer.data() + m_used, data, size);
            m_used += size;
            m_total += size;
            return;
        }
        WriteThrough(data, size);
    }
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Whether WriteShared hands bytes on without copying them: once the writing thread runs.
    bool TakesShared() const { return m_background != nullptr && !m_failed && m_fd >= 0; }
    // Writes `size` bytes at `data`, which lie in `owner`: the writing thread writes them from there and
    // lets go of `owner` once they are written. Without the thread, they are copied as Write does.
    void WriteShared(std::shared_ptr<const std::string> owner, const char* data, size_t size);
    // Flushes and closes; false when any write of this file failed. Safe to call twice.
    bool Close();
    bool Failed() const { return m_failed; }
    // The system's text of the first failure; empty when there was none.
    const std::string& Error() const { return m_error; }
    // Bytes handed to Write so far.
    size_t BytesWritten() const { return m_total; }

    // Hands every byte of the block to the system; false with the system's error number (0: it took
    // nothing) when it refused them.
    static bool WriteAll(int fd, const char* data, size_t size, int& errorNumber);

private:
    struct Background;

    void WriteThrough(const char* data, size_t size);
    // Hands the buffered bytes on: to the thread, which is started first when `start` says so, or straight
    // to the system without one.
    void Flush(bool start);
    // Waits until the thread has written what it was given; raises its failure.
    void WaitForBackground();
    void StopBackground();
    void Fail(int errorNumber);

    int m_fd = -1;
    int m_kept = -1;
    bool m_owned = false;
    bool m_failed = false;
    std::string m_name;
    std::string m_error;
    std::vector<char> m_buffer;
    std::unique_ptr<Background> m_background;
    bool m_handedOn = false; // the system has taken a full buffer of this file
    size_t m_used = 0;
    size_t m_total = 0;
};

} // namespace tabwell::exporting
