#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabwell::platform {
class MessageService;
}

namespace tabwell::filter {

// Names the user directory of the filter memory. Nothing in the program changes it, so all memory lives in
// the directory of user 0.
inline constexpr int16_t kUserNumber = 0;

// The value remembered for key (exact, with case), cut to maxLength characters; the empty text when there is
// none or the memory cannot be used (also a filter.dat that cannot be opened). dataDir is the per-user data
// directory. Raises IoError when a read of the opened file fails, or the file is damaged (a length that is
// not a multiple of 512).
std::string LoadFilter(int16_t userNumber, const std::string& dataDir, const std::string& key,
                       size_t maxLength, platform::MessageService& messages);

// Stores value for key, replacing an earlier value of the same key, else appending a record. Texts longer
// than 255 bytes are cut at a character boundary. Stores nothing when the directory or file cannot be had;
// raises IoError when the write fails (the file on disk then stays as it was).
void SaveFilter(int16_t userNumber, const std::string& dataDir, const std::string& key,
                const std::string& value, platform::MessageService& messages);

} // namespace tabwell::filter
