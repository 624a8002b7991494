#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::filter {

// filter.dat: records of 512 bytes without a header. Offset 0 the key's length (0..255), 1..255 the key,
// 256 the value's length, 257..511 the value. Texts are written as UTF-8; a text that is not valid UTF-8
// comes from an older installation and is read as Windows-1252.
inline constexpr size_t kFilterRecordSize = 512;
inline constexpr size_t kFilterTextSize = 255;
inline constexpr const char* kFilterFileName = "filter.dat";

// The filter file of one call, read whole into memory (it grows by one small record per key). `position` is
// the record the next write goes to, as the sequential search leaves it.
struct FilterFile
{
    std::string path;
    std::string bytes;
    size_t position = 0; // record number
};

// One record as read: key and value in UTF-8.
struct FilterRecord
{
    std::string key;
    std::string value;
};

// The directory path with "/" appended; creates it (one level) when missing. 0 on success, -1 after the
// error box "Fehler beim Erstellen des Benutzerveichnisses: " + path.
int EnsureDirectory(const std::string& path, platform::MessageService& messages);

// <dataDir>/USER/<userNumber>.~~~/, created as needed. 0 or -1 (the box of EnsureDirectory was shown).
int UserDirectory(int16_t userNumber, const std::string& dataDir, std::string& directory,
                  platform::MessageService& messages);

// Reads filter.dat of the user directory, creating it empty when it does not exist yet. -1 when the
// directory or the file cannot be had (no further message): also for a filter.dat that exists but cannot be
// opened for reading and writing, or is no plain file, which is left as it is. A read that fails once the
// file is open raises IoError.
int OpenFilterFile(int16_t userNumber, const std::string& dataDir, FilterFile& file,
                   platform::MessageService& messages);

// Reads record after record from file.position. On a match, position stays on that record and the result is
// 0; at the end the result is -1 and position is the end, where the next write appends. An incomplete last
// record raises IoError.
int FindFilterRecord(const std::string& key, FilterFile& file, FilterRecord& record);

// Writes one record at file.position and replaces the file on disk atomically. Raises IoError.
void WriteFilterRecord(FilterFile& file, const std::string& key, const std::string& value);

// A text as stored: UTF-8 cut to 255 bytes at a character boundary.
std::string StoredFilterText(const std::string& text);

} // namespace tabwell::filter
