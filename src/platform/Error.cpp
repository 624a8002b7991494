/*
 * Composes the message of a FormatError, such as "a.db: bad header (Offset 16)".
 */
#include "platform/Error.h"

namespace tabwell {

// The base is built first, so file is read for the message before it is moved into m_file.
FormatError::FormatError(std::string file, uint64_t offset, const std::string& what)
    : Error(file + ": " + what + " (Offset " + std::to_string(offset) + ")", ErrorCode::Format),
      m_file(std::move(file)), m_offset(offset)
{
}

} // namespace tabwell
